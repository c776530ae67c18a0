// Where the preference store lives. The store itself is the SQLite backend's.
#include "platform/prefs/Prefs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace eng {

std::string Prefs::DefaultDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The base directory rules ignore a relative XDG_DATA_HOME.
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "quorvane").string();
    const char* home = std::getenv("HOME");
    if (home && home[0]) return (fs::path(home) / ".local/share/quorvane").string();
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0])
        return (fs::path(pw->pw_dir) / ".local/share/quorvane").string();
    return "quorvane";
}

std::string Prefs::FileIn(std::string_view directory) {
    return (fs::path(directory) / "prefs.sqlite3").string();
}

}  // namespace eng
