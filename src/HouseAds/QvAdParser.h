#pragma once

#include <map>
#include <string>

// Reads a house-ad answer: every element named "ad" at any depth (XPath
// "//ad", in document order); each child element gives one entry, its name
// the key and the content of its last child that is not a text node (a CDATA
// section) the value. Empty keys or values give nothing; later ads replace
// earlier values. An unreadable answer gives an empty table.
class QvAdParser {
public:
    static constexpr std::size_t kMaxAnswerBytes = 256u * 1024u;

    static std::map<std::string, std::string> createAdDictionaryFromData(const std::string& bytes);

    // The link a touch offers: the part after the last "vxrawurl=", else after
    // the last "clickthrough=", else the whole value.
    static std::string linkTarget(const std::string& linkURL);
    // Every occurrence of from replaced by to (the picture host rewrite).
    static std::string replacingAll(std::string text, const std::string& from, const std::string& to);
};
