/*
 * Converts between libplist's node trees and the plain PropertyList tree. parse checks the size,
 * tells binary from XML, walks a binary document's object graph before libplist reads it, and
 * copies the nodes with fromNode; toXml and toBinary go the other way through toNode. A value's
 * fields are shared between types and read according to mType. A dictionary is two parallel lists,
 * mKeys and mValues, which set keeps at the same length and searches in a line.
 */
#include "Platform/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <plist/plist.h>

namespace Platform {

namespace {

using PlistHandle = std::unique_ptr<void, void (*)(plist_t)>;

// A double cut to an integer type, held to its range (NaN gives 0): values
// from outside may be anything.
template <typename Integer>
Integer clampedToInteger(double value)
{
    // NaN is the one value that is not equal to itself.
    if (!(value == value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
    // The bounds are tested before the cast, since casting a double outside the range is
    // undefined. The largest 64-bit integer rounds up to 2^63 as a double, which no longer fits,
    // so the test must include equality.
    if (value >= static_cast<double>(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

// Reads size bytes, most significant first: 01 02 gives 258. The caller makes sure that the bytes
// exist and that size is at most 8, beyond which the upper ones would be shifted out.
std::uint64_t bigEndian(const std::string& bytes, std::size_t at, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// libplist's binary reader recurses once per level and expands shared
// objects into copies, so a hostile document could overflow the stack or
// grow without end. Walk the object graph first, without recursion: refused
// when malformed, nested deeper than kMaxDepth or over kMaxBinaryNodes.
bool binaryShapeIsSafe(const std::string& bytes)
{
    constexpr std::size_t kTrailer = 32;
    constexpr std::size_t kMaxBinaryNodes = 200000;
    if (bytes.size() < 8 + kTrailer) return false;
    // The trailer holds the width of an offset in byte 6 and of an object reference in byte 7,
    // then three 8-byte numbers: the object count, the index of the root and the position of the
    // offset table.
    const std::size_t t = bytes.size() - kTrailer;
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[t + 6]);
    const std::size_t refSize = static_cast<unsigned char>(bytes[t + 7]);
    const std::uint64_t count = bigEndian(bytes, t + 8, 8);
    const std::uint64_t top = bigEndian(bytes, t + 16, 8);
    const std::uint64_t table = bigEndian(bytes, t + 24, 8);
    // Dividing the room by offsetSize avoids a product that could wrap: 100 bytes of 2-byte
    // offsets hold at most 50 objects. Once this has passed, offsetOf stays within the bytes for
    // any object below count.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count ||
        table >= t || count > (t - table) / offsetSize) {
        return false;
    }
    auto offsetOf = [&](std::uint64_t object) {
        return bigEndian(bytes, static_cast<std::size_t>(table + object * offsetSize), offsetSize);
    };

    std::vector<std::pair<std::uint64_t, int>> stack{{top, 0}};
    std::size_t visited = 0;
    while (!stack.empty()) {
        const auto [object, depth] = stack.back();
        stack.pop_back();
        // Visits are counted, not distinct objects, so a shared object counts once for each
        // reference, as it would be copied. A cycle ends here too, because its depth keeps
        // growing.
        if (++visited > kMaxBinaryNodes || depth > PropertyList::kMaxDepth) return false;
        const std::uint64_t at = offsetOf(object);
        // An object must lie after the 8-byte header and before the trailer.
        if (at < 8 || at >= t) return false;
        const unsigned marker = static_cast<unsigned char>(bytes[static_cast<std::size_t>(at)]);
        const unsigned kind = marker >> 4;
        // Only arrays (0xA), sets (0xC) and dictionaries (0xD) refer to other objects; the rest
        // end their branch.
        if (kind != 0xA && kind != 0xC && kind != 0xD) continue;
        std::uint64_t items = marker & 0x0F;
        std::uint64_t refs = at + 1;
        if (items == 0x0F) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (refs >= t) return false;
            const unsigned intMarker = static_cast<unsigned char>(bytes[static_cast<std::size_t>(refs)]);
            // The low four bits are a power of two: marker 0x12 means a count of 4 bytes.
            const std::size_t intSize = std::size_t(1) << (intMarker & 0x0F);
            if ((intMarker >> 4) != 0x1 || intSize > 8 || refs + 1 + intSize > t) return false;
            items = bigEndian(bytes, static_cast<std::size_t>(refs + 1), intSize);
            refs += 1 + intSize;
        }
        // A dictionary has a key reference and a value reference per entry, so 3 entries mean 6
        // references. The room is tested before doubling, so the product cannot wrap.
        if (kind == 0xD) {
            if (items > (t - refs) / refSize / 2) return false;
            items *= 2;
        }
        if (items > (t - refs) / refSize || items > kMaxBinaryNodes) return false;
        for (std::uint64_t i = 0; i < items; ++i) {
            const std::uint64_t child = bigEndian(bytes, static_cast<std::size_t>(refs + i * refSize), refSize);
            // References are indexes into the offset table, so one at or past count has no entry
            // there.
            if (child >= count) return false;
            stack.emplace_back(child, depth + 1);
        }
    }
    return true;
}

// Copies a node and everything below it into out by recursion. A false from any level ends the
// whole conversion and may leave out half filled, which is why parse works on a local value.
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
        // The pointer belongs to the node, so the bytes are copied; the explicit length keeps any
        // NUL bytes among them.
        out = PropertyList::data(d != nullptr ? std::string(d, static_cast<std::size_t>(length)) : std::string());
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Seconds and microseconds become one number: 10 and 500000 give 10.5.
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
            // A null key marks the end of the dictionary; an empty dictionary stops here at once
            // with ok still true.
            if (key == nullptr) break;
            PropertyList item;
            ok = value != nullptr && fromNode(value, item, depth + 1);
            if (ok) out.set(key, std::move(item));
            // The key is a copy that the caller must free, on failure too; the value still belongs
            // to the tree.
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

// Builds a new libplist tree by recursion. Each child passes into its parent's ownership, so the
// caller frees only the root.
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
        // The seconds are cut towards zero and the rest keeps the sign: -1.5 gives -1 and -500000.
        // Both parts are clamped, since a date beyond 32-bit seconds leaves a large rest.
        const auto sec = clampedToInteger<int32_t>(value.asReal());
        return plist_new_date(sec, clampedToInteger<int32_t>((value.asReal() - sec) * 1e6));
    }
    case PropertyList::Type::Array: {
        plist_t node = plist_new_array();
        for (const PropertyList& item : value.items()) plist_array_append_item(node, toNode(item));
        return node;
    }
    case PropertyList::Type::Dictionary: {
        plist_t node = plist_new_dict();
        // find cannot give null here, because the key comes from the same dictionary.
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
    // Both number fields are filled, so asReal works on an integer as well.
    p.mReal = static_cast<double>(value);
    return p;
}

PropertyList PropertyList::real(double value)
{
    PropertyList p;
    p.mType = Type::Real;
    p.mReal = value;
    // Lets asInteger answer for a real, cut towards zero: -2.7 gives -2.
    p.mInteger = clampedToInteger<std::int64_t>(value);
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
    // A date is stored like a real and differs only in its type, which also keeps the two from
    // comparing equal.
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
    // On any other type the value is dropped without a sign to the caller.
    if (mType == Type::Array) mValues.push_back(std::move(value));
}

// The pointer leads into mValues, so it holds only until the dictionary is changed or destroyed.
// Null means a missing key or a value that is not a dictionary.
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
            // Replacing a value leaves the key at its old place, and no key ever stands twice.
            mValues[i] = std::move(value);
            return;
        }
    }
    mKeys.push_back(key);
    mValues.push_back(std::move(value));
}

bool PropertyList::parse(const std::string& bytes, PropertyList& out)
{
    // out is cleared first and filled only at the very end, so every failing return leaves None.
    out = PropertyList();
    if (bytes.empty() || bytes.size() > kMaxBytes) return false;
    plist_t root = nullptr;
    // The cast loses nothing: kMaxBytes is far below the 32-bit limit.
    const auto length = static_cast<uint32_t>(bytes.size());
    if (plist_is_binary(bytes.data(), length)) {
        if (!binaryShapeIsSafe(bytes)) return false;
        plist_from_bin(bytes.data(), length, &root);
        // The binary reader takes keys holding a NUL byte, which libplist then
        // asserts on when they are read back; passed through its XML form
        // they come back plain.
        char* xml = nullptr;
        uint32_t xmlLength = 0;
        if (root != nullptr) {
            plist_to_xml(root, &xml, &xmlLength);
            plist_free(root);
            root = nullptr;
        }
        // Null after a failed binary read as well as a failed conversion; root is already freed or
        // was never made.
        if (xml == nullptr) return false;
        plist_from_xml(xml, xmlLength, &root);
        plist_to_xml_free(xml);
    } else {
        plist_from_xml(bytes.data(), length, &root);
    }
    if (root == nullptr) return false;
    // From here on the handle frees the tree on every return.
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
    // The buffer is libplist's own, so it is copied and then given back through libplist's
    // matching function.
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
        // A NaN makes a value unequal even to its own copy.
        return mReal == other.mReal;
    case Type::Text:
    case Type::Data:
        return mText == other.mText;
    case Type::Array:
        return mValues == other.mValues;
    case Type::Dictionary:
        if (mKeys.size() != other.mKeys.size()) return false;
        // The order of keys does not matter. As keys are unique and the counts agree, looking up
        // this side's keys in the other is enough.
        for (std::size_t i = 0; i < mKeys.size(); ++i) {
            const PropertyList* v = other.find(mKeys[i]);
            if (v == nullptr || *v != mValues[i]) return false;
        }
        return true;
    }
    return false;
}

} // namespace Platform
