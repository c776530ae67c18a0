/*
 * Answers questions about the running program, such as its version, memory and folders, and takes
 * the request to quit. The two folders live in function-local statics, built on first use and
 * replaced by their setters.
 */
#include "platform/core/App.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/core/Engine.h"

#ifndef QV_VERSION
#define QV_VERSION "0.0.0"
#endif
#ifndef QV_SOURCE_DIR
#define QV_SOURCE_DIR "."
#endif

namespace eng {

namespace {
// The environment variable is read once, on first use, and wins over the source folder;
// SetContentDir replaces either.
std::string& ContentDirRef() {
    static std::string d = [] {
        if (const char* e = std::getenv("QUORVANE_CONTENT")) return std::string(e);
        return std::string(QV_SOURCE_DIR) + "/content";
    }();
    return d;
}
std::string& DataDirRef() {
    static std::string d;
    return d;
}
}  // namespace

std::string App::Version() { return QV_VERSION; }

void App::Quit() {
    quit_ = true;
    if (Engine* e = Engine::Current()) e->RequestQuit();
}

int App::SystemMemoryMB() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    // Multiplied as doubles to stay clear of integer overflow: 2097152 pages of 4096 bytes give
    // 8192.
    return int((double(pages) * double(size)) / (1024.0 * 1024.0));
}

const std::string& App::ContentDir() { return ContentDirRef(); }
void App::SetContentDir(const std::string& dir) { ContentDirRef() = dir; }
const std::string& App::DataDir() { return DataDirRef(); }
void App::SetDataDir(const std::string& dir) { DataDirRef() = dir; }

}  // namespace eng
