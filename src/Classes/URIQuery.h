#pragma once

#include <map>
#include <string>

// Query strings and percent escapes of links, and the common HTML entities:
// the one place where a link's query is read or written.
//
// Parsing splits at "&" or ";", keeps only pieces with exactly one "=",
// percent-decodes both sides and lets a later name replace an earlier one; a
// piece that does not decode is skipped. Building escapes every character
// that is not allowed in a URL, "%" itself, and "&", "=", ";", "#" and "+",
// so a value can never add a name of its own or end the query.
class URIQuery {
public:
    // How decoded bytes must read: ASCII refuses any byte of 0x80 or above,
    // UTF-8 refuses a malformed sequence.
    enum Encoding { ENC_ASCII, ENC_UTF8 };

    static std::map<std::string, std::string> queryDictionary(const std::string& query,
                                                              Encoding encoding = ENC_UTF8);
    // Pairs in the map's order, "name=value" joined by "&"; empty for none.
    static std::string stringWithQueryDictionary(const std::map<std::string, std::string>& pairs);

    // Escapes (UTF-8, upper-case hex) every byte that may not stand in a URL
    // (RFC 2396: outside the reserved and unreserved sets) and "%", except the
    // characters of leave; the characters of also are escaped as well.
    static std::string encodePercentEscapes(const std::string& text, const std::string& leave = std::string(),
                                            const std::string& also = std::string());
    // Decodes every escape first, then escapes as above; the text unchanged
    // when it does not decode.
    static std::string encodePercentEscapesStrictly(const std::string& text);
    // False (out untouched) for a "%" without two hex digits after it, or
    // bytes the encoding refuses.
    static bool decodeAllPercentEscapes(const std::string& text, std::string& out, Encoding encoding = ENC_UTF8);

    // "&amp;", "&apos;", "&quot;", "&lt;", "&gt;" replaced in this order, each
    // over the whole result of the one before.
    static std::string replaceHTMLEntities(const std::string& text);

    // A link as it may be logged: scheme, host and path only. Queries and
    // fragments can carry the device's digest or a token.
    static std::string forLog(const std::string& url);
    // Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
    static bool isValidUTF8(const std::string& text);
};
