#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayableObject.h"

namespace ReplayRecord {

// The archive header every record is written after.
constexpr std::size_t kHeaderBytes = 36;

// The object's record as the bytes after the archive header.
inline std::string write(Orvane::ReplayableObject& object)
{
    std::ostringstream out(std::ios::binary);
    {
        Orvane::BinaryWriter writer(out);
        object.serializeToBinary(writer);
    }
    return out.str().substr(kHeaderBytes);
}

// Reads a record (bytes after the header) into the object; returns its length.
inline float read(Orvane::ReplayableObject& object, const std::string& record)
{
    std::ostringstream header(std::ios::binary);
    {
        Orvane::BinaryWriter writer(header);
    }
    std::istringstream in(header.str() + record, std::ios::binary);
    Orvane::BinaryReader reader(in);
    return object.buildFromBinary(reader);
}

// Little-endian fields for building records by hand.
inline std::string u32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string f32(float f)
{
    std::uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    return u32(v);
}

inline std::string u8(unsigned v)
{
    return std::string(1, static_cast<char>(v));
}

} // namespace ReplayRecord
