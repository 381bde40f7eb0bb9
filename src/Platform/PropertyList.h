#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// One value of a property list: a plain tree the rest of the game can hold
// without libplist (which only this layer includes). Reading is bounded: a
// document over kMaxBytes or nested deeper than kMaxDepth is refused.
class PropertyList {
public:
    enum class Type { None, Boolean, Integer, Real, Text, Data, Date, Array, Dictionary };

    static constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;
    static constexpr int kMaxDepth = 64;

    PropertyList() = default;
    static PropertyList boolean(bool value);
    static PropertyList integer(std::int64_t value);
    static PropertyList real(double value);
    static PropertyList text(std::string value);
    static PropertyList data(std::string bytes);
    static PropertyList date(double secondsSince2001);
    static PropertyList array();
    static PropertyList dictionary();

    Type type() const { return mType; }
    bool isNone() const { return mType == Type::None; }
    bool isDictionary() const { return mType == Type::Dictionary; }
    bool isText() const { return mType == Type::Text; }

    bool asBool() const { return mInteger != 0; }
    std::int64_t asInteger() const { return mInteger; }
    double asReal() const { return mReal; }
    // The characters of a text, the bytes of data; empty for other types.
    const std::string& asText() const { return mText; }

    // Arrays (empty for other types).
    const std::vector<PropertyList>& items() const { return mValues; }
    void append(PropertyList value);

    // Dictionaries: keys in the order they were first set.
    const std::vector<std::string>& keys() const { return mKeys; }
    const PropertyList* find(const std::string& key) const;
    void set(const std::string& key, PropertyList value);
    std::size_t size() const { return mValues.size(); }

    // XML or binary; false (and out = None) for anything else and for a
    // document too large or too deep.
    static bool parse(const std::string& bytes, PropertyList& out);
    std::string toXml() const;
    std::string toBinary() const;

    bool operator==(const PropertyList& other) const;
    bool operator!=(const PropertyList& other) const { return !(*this == other); }

private:
    Type mType = Type::None;
    std::int64_t mInteger = 0;
    double mReal = 0.0;
    std::string mText;
    std::vector<std::string> mKeys;      // dictionaries
    std::vector<PropertyList> mValues;   // array items, dictionary values
};

} // namespace Platform
