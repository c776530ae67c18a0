/*
 * Compares names byte by byte, ignoring case, for Parse.
 */
#include "frame/RQ_Game_Enum.h"

bool RQ_Game_Enum::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Negative char values are undefined input to tolower, hence the casts.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
