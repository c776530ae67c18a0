#pragma once
// Four floats worked on together, lane by lane (a GCC and Clang vector type): each lane gets the
// same single-precision operations, in the same order, as the scalar code would do, so the same
// bits. For the engine's own inner loops over matrix columns.
#include <cstdint>
#include <cstring>

namespace eng {

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* f) {
    Float4 v;
    std::memcpy(&v, f, sizeof v);
    return v;
}

inline void Store4(float* f, Float4 v) { std::memcpy(f, &v, sizeof v); }

// std::fabs of every lane (the sign bit cleared).
inline Float4 Abs4(Float4 v) { return (Float4)((Int4)v & 0x7fffffff); }

}  // namespace eng
