/*
 * Shortens text after its first dot: "12.345" with count 2 keeps five characters, "12.34".
 */
#include "frame/RQ_Game_String.h"

#include <algorithm>

std::string RQ_Game_String::TrimAfterDot(const std::string& text, int count) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return text;
    const long keep = std::clamp<long>(long(dot) + 1 + count, 0, long(text.size()));
    return text.substr(0, size_t(keep));
}
