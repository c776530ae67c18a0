#pragma once
// Console log with three levels. Every line goes to stderr and to any active capture, which tests
// read to check the fixed texts the game writes.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

struct Log {
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);
    // Logs once per run for a given key (the text itself when key is empty).
    static void WarningOnce(std::string_view text);
    // Forgets which once-per-run lines were written (a test that starts a run of its own).
    static void ResetOnce();
    // Lines below this level are not printed to stderr (captures still see them).
    static void SetPrintLevel(LogLevel level);
    static int ErrorCount();
    // Inside a catch block: the message of the exception being handled ("unknown exception" when
    // it is not a std::exception).
    static std::string CurrentExceptionText();
};

// Collects every log line written while it lives (nested captures all see the lines).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogEntry>& Entries() const { return entries_; }
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    friend struct Log;
    std::vector<LogEntry> entries_;
};

}  // namespace eng
