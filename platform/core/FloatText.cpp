/*
 * Converts numbers to text and back through std::to_chars and std::from_chars, which ignore the
 * locale. The single-value parsers trim the text, drop a plus sign and require the conversion to
 * use up all that is left; they write to the caller's output only after success. The list
 * functions are built on the single-value ones, so both follow the same rules for bad and
 * non-finite numbers.
 */
#include "platform/core/FloatText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/core/Log.h"

namespace eng {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// std::from_chars takes a leading '-' but no '+'; drops one '+' that is followed by a digit,
// point or comma (so "+-1" and "+" stay invalid).
std::string_view SkipPlus(std::string_view s) {
    if (s.size() >= 2 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

// Splits on whitespace; calls f(token) for each token until f returns false.
template <class F>
bool ForEachToken(std::string_view s, F&& f) {
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i == s.size()) break;
        size_t j = i;
        while (j < s.size() && !IsSpace(s[j])) ++j;
        if (!f(s.substr(i, j - i))) return false;
        i = j;
    }
    return true;
}

}  // namespace

std::string FormatFloat(float v) { return FormatFloat(v, 0.0f); }

std::string FormatFloat(float v, float fallback) {
    if (!std::isfinite(v)) {
        // WarningOnce remembers whole texts, so the value must stay out of this one: with it, each
        // bad value would log a line of its own.
        Log::WarningOnce("Float text: a value that is not a finite number was written as its default");
        v = std::isfinite(fallback) ? fallback : 0.0f;
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return std::string();  // cannot happen with 64 chars
    return std::string(buf, end);
}

bool ParseFloat(std::string_view s, float& out) {
    s = SkipPlus(Trim(s));
    if (s.empty()) return false;
    // A copy is needed because the comma is replaced in place. "1,5" becomes "1.5"; "1,000"
    // therefore reads as 1, not as a thousand, and "1,5.2" fails on the leftover ".2".
    std::string buf(s);
    const size_t comma = buf.find(',');
    if (comma != std::string::npos) {
        if (buf.find(',', comma + 1) != std::string::npos) return false;
        buf[comma] = '.';
    }
    float v = 0;
    const char* end = buf.data() + buf.size();
    auto [ptr, ec] = std::from_chars(buf.data(), end, v, std::chars_format::general);
    // from_chars itself accepts "inf" and "nan", so finiteness is tested here; the pointer test
    // refuses text such as "1.5x".
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string FormatInt(long long v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return std::string();
    return std::string(buf, end);
}

bool ParseInt(std::string_view s, int& out) {
    s = SkipPlus(Trim(s));
    if (s.empty()) return false;
    int v = 0;
    const char* end = s.data() + s.size();
    // "12.0" stops at the point and fails the end test, so whole floats are not taken as ints.
    auto [ptr, ec] = std::from_chars(s.data(), end, v, 10);
    if (ec != std::errc() || ptr != end) return false;
    out = v;
    return true;
}

std::string FormatFloats(const float* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += FormatFloat(values[i]);
    }
    return text;
}

std::string FormatFloats(std::initializer_list<float> values) {
    return FormatFloats(values.begin(), int(values.size()));
}

bool ParseFloats(std::string_view s, float* out, int count) {
    if (count < 0) return false;
    std::vector<float> values;
    if (!ParseFloats(s, values) || values.size() != size_t(count)) return false;
    for (int i = 0; i < count; ++i) out[i] = values[size_t(i)];
    return true;
}

bool ParseFloats(std::string_view s, std::vector<float>& out) {
    std::vector<float> values;
    // Commas belong to the numbers here and do not separate them: "1,2 3" gives 1.2 and 3. Blank
    // text calls nothing and succeeds with an empty list.
    bool ok = ForEachToken(s, [&](std::string_view token) {
        float v = 0;
        if (!ParseFloat(token, v)) return false;
        values.push_back(v);
        return true;
    });
    if (!ok) return false;
    out = std::move(values);
    return true;
}

}  // namespace eng
