#pragma once

#include <string>

namespace Platform {
class PropertyList;
}

// The one JSON writer of the backend client. Two layouts: compact (the score
// queue's "scores") and spaced (the "data" of analytics events). Every text
// is escaped, so a quote or a control character in a name or a level cannot
// end a string early. Values: texts, numbers, booleans ("true"/"false"),
// nested arrays and dictionaries; data and dates are written as texts.
class VexoJSON {
public:
    enum class Layout { Compact, Spaced };

    // A dictionary or an array; the empty text for anything else.
    static std::string JSONString(const Platform::PropertyList& value, Layout layout);
    static std::string JSONStringFromArray(const Platform::PropertyList& array, Layout layout = Layout::Compact);
    static std::string JSONStringFromDictionary(const Platform::PropertyList& dictionary,
                                                Layout layout = Layout::Compact);
    // The text between double quotes, escaped.
    static std::string quoted(const std::string& text);
};
