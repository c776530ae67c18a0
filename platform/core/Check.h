#pragma once
// QV_CHECK(condition, message): states what must hold at an engine entry point, where a bad value
// is the calling code's mistake (not bad content: content errors are logged and defaulted where
// content is read). In checked builds (QV_CHECKS, on in the sanitizer build the tests run) a
// failed check logs the condition, the message and the place and stops the program; otherwise
// it compiles to nothing and the condition is not evaluated.
#include <cmath>

#include "platform/core/Math.h"

namespace eng::detail {
[[noreturn]] void CheckFailed(const char* condition, const char* message, const char* file, int line);
}  // namespace eng::detail

#if defined(QV_CHECKS)
#define QV_CHECK(condition, message)                                                  \
    do {                                                                              \
        if (!(condition)) ::eng::detail::CheckFailed(#condition, message, __FILE__, __LINE__); \
    } while (false)
#else
#define QV_CHECK(condition, message)     \
    do {                                 \
        (void)sizeof(!(condition));      \
    } while (false)
#endif

namespace eng {
// Helpers for the usual conditions.
inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace eng
