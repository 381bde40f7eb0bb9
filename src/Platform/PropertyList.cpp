#include "Platform/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <plist/plist.h>

namespace Platform {

namespace {

using PlistHandle = std::unique_ptr<void, void (*)(plist_t)>;

bool fromNode(plist_t node, PropertyList& out, int depth)
{
    if (depth > PropertyList::kMaxDepth) return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = PropertyList::boolean(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Negative integers are kept in two's complement.
        out = PropertyList::integer(static_cast<std::int64_t>(v));
        return true;
    }
    case PLIST_REAL: {
        double v = 0.0;
        plist_get_real_val(node, &v);
        out = PropertyList::real(v);
        return true;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        out = PropertyList::text(s != nullptr ? std::string(s, static_cast<std::size_t>(length)) : std::string());
        return true;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* d = plist_get_data_ptr(node, &length);
        out = PropertyList::data(d != nullptr ? std::string(d, static_cast<std::size_t>(length)) : std::string());
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        out = PropertyList::date(sec + usec / 1e6);
        return true;
    }
    case PLIST_ARRAY: {
        out = PropertyList::array();
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            PropertyList item;
            if (!fromNode(plist_array_get_item(node, i), item, depth + 1)) return false;
            out.append(std::move(item));
        }
        return true;
    }
    case PLIST_DICT: {
        out = PropertyList::dictionary();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (key == nullptr) break;
            PropertyList item;
            ok = value != nullptr && fromNode(value, item, depth + 1);
            if (ok) out.set(key, std::move(item));
            std::free(key);
            if (!ok) break;
        }
        std::free(it);
        return ok;
    }
    default:
        // Keys and UIDs never stand as values of the documents we read.
        out = PropertyList();
        return true;
    }
}

plist_t toNode(const PropertyList& value)
{
    switch (value.type()) {
    case PropertyList::Type::Boolean:
        return plist_new_bool(value.asBool() ? 1 : 0);
    case PropertyList::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.asInteger()));
    case PropertyList::Type::Real:
        return plist_new_real(value.asReal());
    case PropertyList::Type::Text:
        return plist_new_string(value.asText().c_str());
    case PropertyList::Type::Data:
        return plist_new_data(value.asText().data(), value.asText().size());
    case PropertyList::Type::Date: {
        const auto sec = static_cast<int32_t>(value.asReal());
        return plist_new_date(sec, static_cast<int32_t>((value.asReal() - sec) * 1e6));
    }
    case PropertyList::Type::Array: {
        plist_t node = plist_new_array();
        for (const PropertyList& item : value.items()) plist_array_append_item(node, toNode(item));
        return node;
    }
    case PropertyList::Type::Dictionary: {
        plist_t node = plist_new_dict();
        for (const std::string& key : value.keys()) plist_dict_set_item(node, key.c_str(), toNode(*value.find(key)));
        return node;
    }
    case PropertyList::Type::None:
        break;
    }
    // Nothing has no property-list form; an empty text keeps the shape.
    return plist_new_string("");
}

} // namespace

PropertyList PropertyList::boolean(bool value)
{
    PropertyList p;
    p.mType = Type::Boolean;
    p.mInteger = value ? 1 : 0;
    return p;
}

PropertyList PropertyList::integer(std::int64_t value)
{
    PropertyList p;
    p.mType = Type::Integer;
    p.mInteger = value;
    p.mReal = static_cast<double>(value);
    return p;
}

PropertyList PropertyList::real(double value)
{
    PropertyList p;
    p.mType = Type::Real;
    p.mReal = value;
    p.mInteger = static_cast<std::int64_t>(value);
    return p;
}

PropertyList PropertyList::text(std::string value)
{
    PropertyList p;
    p.mType = Type::Text;
    p.mText = std::move(value);
    return p;
}

PropertyList PropertyList::data(std::string bytes)
{
    PropertyList p = text(std::move(bytes));
    p.mType = Type::Data;
    return p;
}

PropertyList PropertyList::date(double secondsSince2001)
{
    PropertyList p = real(secondsSince2001);
    p.mType = Type::Date;
    return p;
}

PropertyList PropertyList::array()
{
    PropertyList p;
    p.mType = Type::Array;
    return p;
}

PropertyList PropertyList::dictionary()
{
    PropertyList p;
    p.mType = Type::Dictionary;
    return p;
}

void PropertyList::append(PropertyList value)
{
    if (mType == Type::Array) mValues.push_back(std::move(value));
}

const PropertyList* PropertyList::find(const std::string& key) const
{
    if (mType != Type::Dictionary) return nullptr;
    for (std::size_t i = 0; i < mKeys.size(); ++i) {
        if (mKeys[i] == key) return &mValues[i];
    }
    return nullptr;
}

void PropertyList::set(const std::string& key, PropertyList value)
{
    if (mType != Type::Dictionary) return;
    for (std::size_t i = 0; i < mKeys.size(); ++i) {
        if (mKeys[i] == key) {
            mValues[i] = std::move(value);
            return;
        }
    }
    mKeys.push_back(key);
    mValues.push_back(std::move(value));
}

bool PropertyList::parse(const std::string& bytes, PropertyList& out)
{
    out = PropertyList();
    if (bytes.empty() || bytes.size() > kMaxBytes) return false;
    plist_t root = nullptr;
    const auto length = static_cast<uint32_t>(bytes.size());
    if (plist_is_binary(bytes.data(), length)) {
        plist_from_bin(bytes.data(), length, &root);
    } else {
        plist_from_xml(bytes.data(), length, &root);
    }
    if (root == nullptr) return false;
    PlistHandle handle(root, &plist_free);
    PropertyList value;
    if (!fromNode(root, value, 0)) return false;
    out = std::move(value);
    return true;
}

std::string PropertyList::toXml() const
{
    PlistHandle root(toNode(*this), &plist_free);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (xml == nullptr) return std::string();
    std::string out(xml, length);
    plist_to_xml_free(xml);
    return out;
}

std::string PropertyList::toBinary() const
{
    PlistHandle root(toNode(*this), &plist_free);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    if (bin == nullptr) return std::string();
    std::string out(bin, length);
    plist_to_bin_free(bin);
    return out;
}

bool PropertyList::operator==(const PropertyList& other) const
{
    if (mType != other.mType) return false;
    switch (mType) {
    case Type::None:
        return true;
    case Type::Boolean:
    case Type::Integer:
        return mInteger == other.mInteger;
    case Type::Real:
    case Type::Date:
        return mReal == other.mReal;
    case Type::Text:
    case Type::Data:
        return mText == other.mText;
    case Type::Array:
        return mValues == other.mValues;
    case Type::Dictionary:
        if (mKeys.size() != other.mKeys.size()) return false;
        for (std::size_t i = 0; i < mKeys.size(); ++i) {
            const PropertyList* v = other.find(mKeys[i]);
            if (v == nullptr || *v != mValues[i]) return false;
        }
        return true;
    }
    return false;
}

} // namespace Platform
