#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvane {

// The one safe way to put numbers and names into a text that comes from a
// text table, a pack or a download. Such a text is never a printf format:
// this walks it and fills only the placeholders it understands, in order,
// from the values the caller gives, with each value's own type.
//
// Placeholders: %d %i %u (and with l, ll, z or h), %f, %s, %@, %%, with an
// optional '0' flag, a width and a precision (".3"). A placeholder without a
// value, or one it does not know, stays in the text as written; extra values
// are ignored. Nothing is ever read beyond the values given.
//
//     TextFormat::format(text, {TextFormat::Arg(stars), TextFormat::Arg(name)});
class TextFormat {
public:
    class Arg {
    public:
        Arg(int value) : mKind(Kind::Integer), mInteger(value) {}
        Arg(unsigned value) : mKind(Kind::Integer), mInteger(value) {}
        Arg(long value) : mKind(Kind::Integer), mInteger(value) {}
        Arg(long long value) : mKind(Kind::Integer), mInteger(value) {}
        Arg(unsigned long value) : mKind(Kind::Integer), mInteger(static_cast<std::int64_t>(value)) {}
        Arg(double value) : mKind(Kind::Real), mReal(value) {}
        Arg(float value) : mKind(Kind::Real), mReal(value) {}
        Arg(const char* value) : mKind(Kind::Text), mText(value != nullptr ? value : "") {}
        Arg(std::string value) : mKind(Kind::Text), mText(std::move(value)) {}

        enum class Kind { Integer, Real, Text };
        Kind kind() const { return mKind; }
        std::int64_t integer() const { return mInteger; }
        double real() const { return mReal; }
        const std::string& text() const { return mText; }

    private:
        Kind mKind;
        std::int64_t mInteger = 0;
        double mReal = 0.0;
        std::string mText;
    };

    static std::string format(const std::string& text, const std::vector<Arg>& args);
};

} // namespace Orvane
