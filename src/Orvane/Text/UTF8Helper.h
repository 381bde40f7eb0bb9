#pragma once

#include <cstddef>
#include <string>

namespace Orvane {

// Decodes UTF-8 for the bitmap fonts. Continuation bytes are not validated.
class UTF8Helper {
public:
    // Stands for a sequence that cannot be decoded (bad lead byte, cut short).
    static constexpr unsigned int kInvalidCodePoint = 0xFFFD;

    // Length of the sequence a lead byte starts: 1 to 4, or 0 for a
    // continuation byte or an invalid lead.
    static int getNumCodeBytes(unsigned int leadByte);
    // Code point of `count` bytes, of which `available` are readable; 0 when
    // count is outside 1..4, kInvalidCodePoint when the sequence is cut short
    // (count > available). No byte past `available` is read.
    static unsigned int decimalForUTF8Bytes(const unsigned char* bytes, int count, std::size_t available);

    // Decodes the sequence at `index` and moves `index` past it; false at the
    // end of the text. A bad lead byte is skipped alone and a sequence cut short
    // by the end of the text ends the walk; both yield kInvalidCodePoint, and no
    // byte past the text is read.
    static bool nextCodePoint(const char* text, std::size_t length, std::size_t& index, unsigned int& codePoint);
    static bool nextCodePoint(const std::string& text, std::size_t& index, unsigned int& codePoint)
    {
        return nextCodePoint(text.data(), text.size(), index, codePoint);
    }

    // Characters (code points) of a text: every byte that is not a continuation byte.
    static std::size_t countCodePoints(const std::string& text);
    // Removes the last character (its lead byte and continuation bytes); false when empty.
    static bool popBackCodePoint(std::string& text);
};

} // namespace Orvane
