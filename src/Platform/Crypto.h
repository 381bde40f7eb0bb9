#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// The few cryptographic primitives the game needs, over OpenSSL's EVP
// interfaces; nothing else in the game includes OpenSSL. Byte strings in and
// out; thread-safe (no state).
class Crypto {
public:
    // The 20-byte HMAC-SHA1 of data under key; empty when the library fails.
    static std::string hmacSha1(const std::string& key, const std::string& data);

    // Standard Base64 alphabet with "=" padding, no line breaks.
    static std::string base64Encode(const std::string& bytes);

    // Bytes from the system's cryptographic random source; false when it failed.
    static bool randomBytes(std::size_t count, std::string& out);
};

} // namespace Platform
