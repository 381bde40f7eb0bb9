/*
 * Escapes text byte by byte for signatures and URLs; both public methods share percentEscaped and
 * differ in the marks they add to the escaped set.
 */
#include "Vexo/Network/VexoOAURLEncodingAdditions.h"

#include <cstring>

namespace {

std::string percentEscaped(const std::string& text, const char* alsoEscaped)
{
    static const char kLegal[] = "-_.!~*'();/?:@&=+$,";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // strchr also finds the closing zero of kLegal, so a zero byte needs its own test to come
        // out as %00.
        const bool legal = alphanumeric || (c != 0 && std::strchr(kLegal, c) != nullptr);
        if (legal && (alphanumeric || std::strchr(alsoEscaped, c) == nullptr)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // The high four bits, then the low four: '&' is 0x26 and gives %26.
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0F]);
        }
    }
    return out;
}

} // namespace

std::string VexoOAURLEncodingAdditions::encodedURLParameterString(const std::string& text)
{
    // Leaves letters, digits and - _ . ~ as they are.
    return percentEscaped(text, ":/=&@,!+(')*$?;");
}

std::string VexoOAURLEncodingAdditions::encodedURLString(const std::string& text)
{
    // '%' is not legal, so text escaped before is escaped again: %20 becomes %2520.
    return percentEscaped(text, ":/=?&+");
}
