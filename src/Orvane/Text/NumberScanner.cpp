/*
 * Reads floats and ints from a character range through std::from_chars, which takes no notice of
 * the locale. Both scanners work on a local pointer and write the result and the cursor together
 * at the end, so a failed scan leaves both as they were. scanFloats repeats scanFloat over a
 * zero-terminated text.
 */
#include "Orvane/Text/NumberScanner.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace Orvane {

namespace {

const char* skipSpace(const char* p, const char* end)
{
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

} // namespace

bool NumberScanner::scanFloat(const char*& cursor, const char* end, float& out)
{
    const char* p = skipSpace(cursor, end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own after ours: "+-1" must not scan.
    if (p >= end || *p == '+' || *p == '-') return false;
    float value = 0.0f;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ptr == p) return false;
    // from_chars still moves ptr past a number it cannot represent, so the scan succeeds and the
    // cursor gets beyond it.
    if (result.ec == std::errc::result_out_of_range) {
        // The value is left unspecified by from_chars; read it as 0.
        value = 0.0f;
    }
    out = negative ? -value : value;
    cursor = result.ptr;
    return true;
}

bool NumberScanner::scanInt(const char*& cursor, const char* end, int& out)
{
    const char* p = skipSpace(cursor, end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || *p == '+' || *p == '-') return false;
    // The sign is applied after the digits are read, so those of -2147483648 must first fit as a
    // positive number; an int could not hold them.
    long long value = 0;
    const auto result = std::from_chars(p, end, value, 10);
    if (result.ptr == p || result.ec != std::errc()) return false;
    if (negative) value = -value;
    if (value < -2147483648LL || value > 2147483647LL) return false;
    out = static_cast<int>(value);
    cursor = result.ptr;
    return true;
}

int NumberScanner::scanFloats(const char* text, float* out, int count)
{
    if (text == nullptr) return 0;
    const char* cursor = text;
    const char* end = text + std::strlen(text);
    // Stops at the first text that is no number: "1 2 x" with a count of 3 returns 2 and leaves
    // out[2] untouched.
    int read = 0;
    while (read < count && scanFloat(cursor, end, out[read])) ++read;
    return read;
}

} // namespace Orvane
