/*
 * Turns lists of fields into single lines and back. format escapes each field before it joins them
 * with tabs, so a raw tab in a line can only be a separator; parse relies on this by cutting at
 * tabs first and unescaping each piece after. Both parse and unescape refuse bad input instead of
 * repairing it.
 */
#include "Platform/HelperLine.h"

namespace Platform {

namespace {

// Only lower-case digits count, the ones escape writes; -1 marks anything else.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string HelperLine::escape(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default:
            // The cast matters where char is signed: a byte from 0x80 up would be negative, pass
            // as below 0x20 and be escaped. Byte 0x1b gives digits 1 and 11, written \x1b.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                static const char* const kHex = "0123456789abcdef";
                out += "\\x";
                out += kHex[static_cast<unsigned char>(c) >> 4];
                out += kHex[static_cast<unsigned char>(c) & 15];
            } else {
                out += c;
            }
            break;
        }
    }
    return out;
}

// On failure the field may hold the part decoded so far; parse throws it away.
bool HelperLine::unescape(const std::string& text, std::string& field)
{
    field.clear();
    field.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return false;
        if (c != '\\') {
            field += static_cast<char>(c);
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': field += '\\'; break;
        case 't': field += '\t'; break;
        case 'n': field += '\n'; break;
        case 'r': field += '\r'; break;
        case '0': field += '\0'; break;
        case 'x': {
            // Here i stands on the x. For \x1b alone the size is 4 and i + 2 is 3, which fits; for
            // \x1 the size is 3 and it is refused.
            if (i + 2 >= text.size()) return false;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            field += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

std::string HelperLine::format(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        line += escape(fields[i]);
    }
    line += '\n';
    return line;
}

bool HelperLine::parse(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    if (line.size() > kMaxLineBytes) return false;
    std::size_t start = 0;
    // An empty line gives one empty field, and a tab at the end gives a last empty field.
    while (true) {
        const std::size_t tab = line.find('\t', start);
        const std::size_t end = tab == std::string::npos ? line.size() : tab;
        std::string field;
        if (!unescape(line.substr(start, end - start), field)) {
            fields.clear();
            return false;
        }
        fields.push_back(std::move(field));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return true;
}

} // namespace Platform
