#pragma once
// Where frames spend their time, for benchmarks: while a profile is active, the engine adds the
// seconds of each facility module's work and of each pass over the world's components to it.
#include <map>
#include <string>

namespace eng {

struct FrameProfile {
    std::map<std::string, double> seconds;  // by module type name, or "components: <pass>"
    static inline FrameProfile* active = nullptr;
};

}  // namespace eng
