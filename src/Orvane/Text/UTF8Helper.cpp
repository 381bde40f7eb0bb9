/*
 * Decodes UTF-8 and finds character boundaries by the top bits of the bytes. nextCodePoint is the
 * walker: it gets the sequence length from getNumCodeBytes and the value from decimalForUTF8Bytes.
 * Counting and removing the last character need no decoding, since continuation bytes can be told
 * by their 10 prefix.
 */
#include "Orvane/Text/UTF8Helper.h"

namespace Orvane {

int UTF8Helper::getNumCodeBytes(unsigned int leadByte)
{
    if ((leadByte & 0x80u) == 0) return 1;
    if ((leadByte & 0xE0u) == 0xC0u) return 2;
    if ((leadByte & 0xF0u) == 0xE0u) return 3;
    if ((leadByte & 0xF8u) == 0xF0u) return 4;
    // Continuation bytes (0x80 to 0xBF) and 0xF8 upward cannot start a sequence.
    return 0;
}

unsigned int UTF8Helper::decimalForUTF8Bytes(const unsigned char* bytes, int count, std::size_t available)
{
    if (count >= 1 && count <= 4 && static_cast<std::size_t>(count) > available) return kInvalidCodePoint;
    switch (count) {
    case 1: return bytes[0];
    case 2: return (bytes[0] & 0x1Fu) * 64u + (bytes[1] & 0x3Fu);
    // For E2 82 AC this is 2 * 4096 + 2 * 64 + 44 = 8364, or U+20AC.
    case 3: return (bytes[0] & 0x0Fu) * 4096u + (bytes[1] & 0x3Fu) * 64u + (bytes[2] & 0x3Fu);
    case 4:
        return (bytes[0] & 0x07u) * 262144u + (bytes[1] & 0x3Fu) * 4096u + (bytes[2] & 0x3Fu) * 64u +
               (bytes[3] & 0x3Fu);
    default: return 0;
    }
}

bool UTF8Helper::nextCodePoint(const char* text, std::size_t length, std::size_t& index, unsigned int& codePoint)
{
    if (text == nullptr || index >= length) return false;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text) + index;
    const int count = getNumCodeBytes(bytes[0]);
    if (count == 0) {
        codePoint = kInvalidCodePoint;
        // Skips one byte, so decoding can pick up again at the next lead byte. Every true return
        // moves index forward, so a caller's loop ends.
        index += 1;
        return true;
    }
    if (static_cast<std::size_t>(count) > length - index) {
        codePoint = kInvalidCodePoint;
        // A sequence cut off by the end of the text gives one invalid code point and finishes the
        // walk.
        index = length;
        return true;
    }
    codePoint = decimalForUTF8Bytes(bytes, count, length - index);
    index += static_cast<std::size_t>(count);
    return true;
}

std::size_t UTF8Helper::countCodePoints(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0u) != 0x80u) ++count;
    return count;
}

bool UTF8Helper::popBackCodePoint(std::string& text)
{
    if (text.empty()) return false;
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
    // With "a" followed by C3 A9, end steps back from 2 to 1 and both bytes go, leaving "a".
    text.erase(end);
    return true;
}

} // namespace Orvane
