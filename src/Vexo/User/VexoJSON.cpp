/*
 * Turns a property list into JSON text. writeValue and writeMembers call each other to walk nested
 * containers and append to one output string, while quoted escapes keys and texts alike. The
 * public JSONString methods accept a container and answer other values with an empty string, which
 * a caller can test for.
 */
#include "Vexo/User/VexoJSON.h"

#include <cinttypes>
#include <cstdio>

#include "Platform/PropertyList.h"

using Platform::PropertyList;

namespace {

// Declared ahead because writeMembers and writeValue call each other.
void writeValue(const PropertyList& value, VexoJSON::Layout layout, std::string& out);

// Compact "[a,b]"; spaced "[ a, b  ]": every member but the last is followed
// by ", ", the last by " ", and the container closes with " ]" (so "{  }" when
// empty), the layout the analytics backend reads.
void writeMembers(const PropertyList& container, VexoJSON::Layout layout, std::string& out)
{
    const bool dictionary = container.isDictionary();
    const bool spaced = layout == VexoJSON::Layout::Spaced;
    out += dictionary ? "{" : "[";
    if (spaced) out += " ";
    const std::size_t count = dictionary ? container.keys().size() : container.items().size();
    for (std::size_t i = 0; i < count; ++i) {
        if (dictionary) {
            const std::string& key = container.keys()[i];
            out += VexoJSON::quoted(key);
            // Spaced, a dictionary with a = 1 comes out as { "a" : 1  } with two blanks before the
            // brace: one after the last member, one for the closing.
            out += spaced ? " : " : ":";
            // The key comes from keys(), so find has an entry to return.
            writeValue(*container.find(key), layout, out);
        } else {
            writeValue(container.items()[i], layout, out);
        }
        if (i + 1 < count) out += spaced ? ", " : ",";
        else if (spaced) out += " ";
    }
    if (spaced) out += " ";
    out += dictionary ? "}" : "]";
}

void writeValue(const PropertyList& value, VexoJSON::Layout layout, std::string& out)
{
    char number[64];
    switch (value.type()) {
    case PropertyList::Type::Dictionary:
    case PropertyList::Type::Array:
        writeMembers(value, layout, out);
        break;
    case PropertyList::Type::Integer:
        std::snprintf(number, sizeof(number), "%" PRId64, value.asInteger());
        out += number;
        break;
    case PropertyList::Type::Real:
        // 17 significant digits bring a double back unchanged when read, at the price of longer
        // texts: 0.1 is written 0.10000000000000001.
        std::snprintf(number, sizeof(number), "%.17g", value.asReal());
        out += number;
        break;
    case PropertyList::Type::Boolean:
        out += value.asBool() ? "true" : "false";
        break;
    case PropertyList::Type::None:
        out += "null";
        break;
    default:
        out += VexoJSON::quoted(value.asText());
        break;
    }
}

} // namespace

std::string VexoJSON::quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        // Unsigned, so UTF-8 bytes from 0x80 up are not negative and do not pass for control
        // characters; they are copied as they are.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out.push_back(ch);
            }
        }
    }
    out += "\"";
    return out;
}

std::string VexoJSON::JSONString(const PropertyList& value, Layout layout)
{
    // A lone text or number is refused here, though writeValue could write it.
    if (!value.isDictionary() && value.type() != PropertyList::Type::Array) return std::string();
    std::string out;
    writeValue(value, layout, out);
    return out;
}

std::string VexoJSON::JSONStringFromArray(const PropertyList& array, Layout layout)
{
    return array.type() == PropertyList::Type::Array ? JSONString(array, layout) : std::string();
}

std::string VexoJSON::JSONStringFromDictionary(const PropertyList& dictionary, Layout layout)
{
    return dictionary.isDictionary() ? JSONString(dictionary, layout) : std::string();
}
