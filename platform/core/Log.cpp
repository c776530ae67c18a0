/*
 * Passes each log line to the live captures and, from the print level up, to stderr. Levels
 * compare by their order in the enum, Info lowest. A capture is registered by address from its
 * constructor to its destructor.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <set>

namespace eng {
namespace {
// A static inside a function is built on first use, so logging from another file's static
// initialiser still finds the list ready.
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}
LogLevel g_printLevel = LogLevel::Info;
int g_errors = 0;
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) ++g_errors;
    for (LogCapture* c : Captures()) c->entries_.push_back({level, std::string(text)});
    if (level < g_printLevel) return;
    const char* tag = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
    // The length is passed along because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%s%.*s\n", tag, int(text.size()), text.data());
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

namespace {
// std::less<> lets find take a string_view without building a string.
std::set<std::string, std::less<>>& SeenOnce() {
    static std::set<std::string, std::less<>> seen;
    return seen;
}
}  // namespace

void Log::WarningOnce(std::string_view text) {
    auto& seen = SeenOnce();
    // The whole text is the key, so a message with a changing number in it is logged again for
    // each number.
    if (seen.find(text) != seen.end()) return;
    seen.emplace(text);
    Warning(text);
}

void Log::ResetOnce() { SeenOnce().clear(); }

void Log::SetPrintLevel(LogLevel level) { g_printLevel = level; }
int Log::ErrorCount() { return g_errors; }

std::string Log::CurrentExceptionText() {
    try {
        // Rethrows the exception in flight just to learn its type; outside a catch block this
        // would end in std::terminate.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
    auto& c = Captures();
    // Removal is by address, so captures may end in any order.
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool LogCapture::Contains(std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; });
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(text) != std::string::npos;
    });
}

int LogCapture::Count(LogLevel level) const {
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace eng
