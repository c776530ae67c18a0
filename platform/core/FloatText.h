#pragma once
// Number text of the saved data: floats in the C locale, in the shortest form that reads back to
// the same float ("1", "0.5", "1 2 3", never "1.000000"), whatever the user's locale. Reading
// accepts surrounding spaces, a sign, exponents and a decimal comma.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Shortest text that reads back to the same float. Huge and tiny values use an exponent
// ("1e+20"); negative zero is written "-0" (it reads back as negative zero). ParseFloat reads
// every text written here: an infinity or NaN is never written, the fallback is (0 when the
// fallback is not finite either), and a warning says so once per run.
std::string FormatFloat(float v);
std::string FormatFloat(float v, float fallback);

// Parses a whole text as a float: spaces around it, an optional sign, an exponent and one
// decimal comma in place of the point are accepted. Empty text, anything left over, "inf",
// "nan" and values beyond the float range give false and leave out untouched.
bool ParseFloat(std::string_view s, float& out);

std::string FormatInt(long long v);

// Decimal text with an optional sign and surrounding spaces; false (out untouched) on anything
// else or on overflow of int.
bool ParseInt(std::string_view s, int& out);

// The values' float texts joined by single spaces ("1 2 3").
std::string FormatFloats(std::initializer_list<float> values);
std::string FormatFloats(const float* values, int count);

// Exactly count floats separated by whitespace. On any failure (a bad number, fewer or more
// numbers) returns false and leaves out untouched.
bool ParseFloats(std::string_view s, float* out, int count);

// Every whitespace-separated float of the text. False (out untouched) when one does not parse.
bool ParseFloats(std::string_view s, std::vector<float>& out);

}  // namespace eng
