/*
 * Turns link queries into name and value pairs and back, with helpers for HTML entities and log
 * lines. Reading cuts the query into pieces first and decodes each side afterwards, so an escaped
 * "&" or "=" stays part of its value; writing escapes each side before joining, for the same
 * reason. Decoded bytes must pass the encoding check before they reach the pairs. No function
 * keeps state between calls.
 */
#include "Classes/URIQuery.h"

#include <cctype>

namespace {

int queryHexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RFC 2396's reserved and unreserved characters: the ones a URL may carry as they are.
bool allowedInURL(unsigned char c)
{
    // The unsigned parameter keeps bytes from 0x80 up within the range isalnum accepts.
    if (std::isalnum(c) != 0) return true;
    for (const char* p = ";/?:@&=+$,-_.!~*'()"; *p != '\0'; ++p)
        if (c == static_cast<unsigned char>(*p)) return true;
    return false;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    std::size_t start = 0;
    // The search resumes behind the piece just replaced and never looks at out, so inserted text
    // is not replaced again. from must not be empty, as start moves on by its length.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(text, start, std::string::npos);
    text.swap(out);
}

} // namespace

bool URIQuery::isValidUTF8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        unsigned int cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 could only begin overlong forms, and anything above 0xF4 lies past
        // U+10FFFF, so neither is accepted as a lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07u;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0u) != 0x80u) return false;
            // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Catches what the lead byte alone cannot: E0 80 AF comes to 0x2F, an overlong form, and
        // ED A0 80 to 0xD800, a surrogate.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool URIQuery::decodeAllPercentEscapes(const std::string& text, std::string& out, Encoding encoding)
{
    // Built apart from out, so a failure halfway leaves out as it was, and text and out may be the
    // same string.
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int hi = queryHexValue(text[i + 1]);
        const int lo = queryHexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    if (encoding == ENC_ASCII) {
        for (unsigned char c : decoded)
            if (c >= 0x80) return false;
    } else if (!isValidUTF8(decoded)) {
        return false;
    }
    out.swap(decoded);
    return true;
}

std::map<std::string, std::string> URIQuery::queryDictionary(const std::string& query, Encoding encoding)
{
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < query.size()) {
        std::size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        // From "a=1&b&c=2=3;a=4", "b" has no "=" and "c=2=3" has two, so both are dropped, and the
        // last piece changes a from 1 to 4.
        if (eq != std::string::npos && piece.find('=', eq + 1) == std::string::npos) {
            std::string name;
            std::string value;
            if (decodeAllPercentEscapes(piece.substr(0, eq), name, encoding) &&
                decodeAllPercentEscapes(piece.substr(eq + 1), value, encoding))
                out[name] = value;
        }
        start = end + 1;
    }
    return out;
}

std::string URIQuery::encodePercentEscapes(const std::string& text, const std::string& leave, const std::string& also)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool left = leave.find(static_cast<char>(c)) != std::string::npos;
        // also wins over leave. "%" is not among the allowed characters, so "50%" becomes "50%25"
        // unless leave names it.
        const bool escape = also.find(static_cast<char>(c)) != std::string::npos || (!left && !allowedInURL(c));
        if (escape) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string URIQuery::encodePercentEscapesStrictly(const std::string& text)
{
    std::string decoded;
    // Decoding first avoids double escapes: "a%20b" and "a b" both give "a%20b".
    if (!decodeAllPercentEscapes(text, decoded)) return text;
    return encodePercentEscapes(decoded);
}

std::string URIQuery::stringWithQueryDictionary(const std::map<std::string, std::string>& pairs)
{
    // "+" reads as a blank to many servers; the others would split or end the query.
    static const std::string kAlso = "+=;&#";
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        out += encodePercentEscapes(name, std::string(), kAlso);
        out += '=';
        out += encodePercentEscapes(value, std::string(), kAlso);
    }
    return out;
}

std::string URIQuery::replaceHTMLEntities(const std::string& text)
{
    std::string out = text;
    // With "&amp;" first, "&amp;lt;" turns into "&lt;" here and into "<" further down.
    replaceAll(out, "&amp;", "&");
    replaceAll(out, "&apos;", "'");
    replaceAll(out, "&quot;", "\"");
    replaceAll(out, "&lt;", "<");
    replaceAll(out, "&gt;", ">");
    return out;
}

std::string URIQuery::forLog(const std::string& url)
{
    // The query is cut off before the authority is searched, so a "://" or "@" inside it cannot
    // mislead the steps below.
    const std::size_t cut = url.find_first_of("?#");
    std::string out = cut == std::string::npos ? url : url.substr(0, cut) + " (query not shown)";
    // A user name or password in the authority is not shown either.
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t hostEnd = out.find('/', hostStart);
        const std::size_t at = out.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
        if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    }
    return out;
}
