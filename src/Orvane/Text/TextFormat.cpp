/*
 * Walks a text once from left to right, copying ordinary characters and replacing placeholders
 * with the caller's values. The kind stored in each Arg decides how its value is read, and the
 * conversion letter only chooses the presentation, so a mismatch between the two gives a readable
 * text. integerText and realText turn numbers into strings, and pad then brings the result to the
 * requested width.
 */
#include "Orvane/Text/TextFormat.h"

#include <cmath>
#include <cstdio>

namespace Orvane {

namespace {

// The width counts bytes, not characters, and a longer value is never cut. Zeros go between a
// minus sign and the digits: -42 at width 5 has a fill of 2 and becomes "-0042".
std::string pad(const std::string& value, int width, bool zero)
{
    if (width <= 0 || static_cast<int>(value.size()) >= width)
        return value;
    const std::size_t fill = static_cast<std::size_t>(width) - value.size();
    if (zero && !value.empty() && value[0] == '-')
        return "-" + std::string(fill, '0') + value.substr(1);
    return std::string(fill, zero ? '0' : ' ') + value;
}

std::string integerText(std::int64_t value)
{
    return std::to_string(value);
}

std::string realText(double value, int precision)
{
    // Spelled out here because the printf text for these values differs between C libraries.
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    char buffer[64];
    // Precision is clamped, so the longest finite double fits after "%.*f"
    // only up to 1e40; larger values fall back to the exponent form.
    if (std::fabs(value) >= 1e40)
        std::snprintf(buffer, sizeof(buffer), "%.*e", precision, value);
    else
        std::snprintf(buffer, sizeof(buffer), "%.*f", precision, value);
    return buffer;
}

} // namespace

std::string TextFormat::format(const std::string& text, const std::vector<Arg>& args)
{
    std::string result;
    result.reserve(text.size() + 16);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '%') {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            result += '%';
            i += 2;
            continue;
        }
        // Parse %[0][width][.precision][length]conversion.
        std::size_t j = i + 1;
        bool zero = false;
        if (j < text.size() && text[j] == '0') {
            zero = true;
            ++j;
        }
        int width = 0;
        // Reading stops once the width reaches 100, so it can be 999 at most.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && width < 100) {
            width = width * 10 + (text[j] - '0');
            ++j;
        }
        // -1 means that no precision was written; a lone dot means 0, as in printf.
        int precision = -1;
        if (j < text.size() && text[j] == '.') {
            ++j;
            precision = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && precision < 20) {
                precision = precision * 10 + (text[j] - '0');
                ++j;
            }
        }
        // Length letters are skipped without effect, since the Arg already knows the type of its
        // value.
        while (j < text.size() && (text[j] == 'l' || text[j] == 'h' || text[j] == 'z'))
            ++j;
        const char conversion = j < text.size() ? text[j] : '\0';
        const bool known = conversion == 'd' || conversion == 'i' || conversion == 'u' ||
                           conversion == 'f' || conversion == 's' || conversion == '@';
        // Neither case uses up a value. An unknown placeholder is copied up to but not including
        // the character at j, which the loop then looks at afresh: in "%5%d" the "%5" is kept and
        // "%d" is still filled. Since j is past i, the loop moves on even when the text ends after
        // a '%'.
        if (!known || next >= args.size()) {
            // Unknown or unfilled: keep the placeholder as written.
            const std::size_t end = known ? j + 1 : j;
            result.append(text, i, end - i);
            i = end;
            continue;
        }
        const Arg& arg = args[next++];
        std::string value;
        if (conversion == 'f') {
            const double real = arg.kind() == Arg::Kind::Real ? arg.real()
                              : arg.kind() == Arg::Kind::Integer ? static_cast<double>(arg.integer())
                                                                 : 0.0;
            // A text given to %f goes in whole; the precision applies to numbers, with 6 as the
            // default.
            value = arg.kind() == Arg::Kind::Text ? arg.text() : realText(real, precision < 0 ? 6 : precision);
        } else if (conversion == 's' || conversion == '@') {
            if (arg.kind() == Arg::Kind::Text)
                value = precision >= 0 ? arg.text().substr(0, static_cast<std::size_t>(precision)) : arg.text();
            else if (arg.kind() == Arg::Kind::Integer)
                value = integerText(arg.integer());
            else
                value = realText(arg.real(), precision < 0 ? 6 : precision);
        } else {
            // A real is cut toward zero, so 2.9 shows as "2". Infinity and NaN have no integer
            // value, and casting them would be undefined, hence "0".
            if (arg.kind() == Arg::Kind::Integer)
                value = integerText(arg.integer());
            else if (arg.kind() == Arg::Kind::Real)
                value = std::isfinite(arg.real()) ? integerText(static_cast<std::int64_t>(arg.real())) : "0";
            else
                value = arg.text();
        }
        // The zero flag counts for number conversions; %s and %@ are filled with spaces.
        result += pad(value, width, zero && conversion != 's' && conversion != '@');
        i = j + 1;
    }
    return result;
}

} // namespace Orvane
