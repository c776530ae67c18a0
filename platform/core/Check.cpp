/*
 * Writes a failed check's message, condition and place to stderr as one line, then aborts the
 * process, so control never returns to the caller.
 */
#include "platform/core/Check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace eng::detail {

void CheckFailed(const char* condition, const char* message, const char* file, int line) {
    std::string text = std::string("Check failed: ") + message + " (" + condition + ") at " + file + ":" +
                       std::to_string(line);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace eng::detail
