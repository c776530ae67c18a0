#pragma once
// Text helpers.
#include <string>

class RQ_Game_String {
public:
    // The text up to and including count characters after its first "." (a text without "." is
    // returned unchanged).
    static std::string TrimAfterDot(const std::string& text, int count);
};
