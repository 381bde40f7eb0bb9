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

    // The HMAC-SHA1 of a file's bytes, read chunkBytes at a time; false when
    // the path is not a readable regular file or the library fails.
    static bool hmacSha1OfFile(const std::string& key, const std::string& path, std::string& mac,
                               std::size_t chunkBytes = 1024);

    // AES-128 in ECB mode without padding: the key is 16 bytes and the data a
    // multiple of 16 bytes; false otherwise or when the library fails.
    static bool aes128EcbEncrypt(const std::string& key, const std::string& data, std::string& out);

    // The 32 lower-case hexadecimal digits of the MD5 of the bytes (a digest
    // the backend's protocol fixes, not a protection); empty when the library fails.
    static std::string md5Hex(const std::string& bytes);

    // A new random (version 4) UUID in its canonical upper-case text form,
    // 8-4-4-4-12 hexadecimal digits; empty when there is no random source.
    static std::string newUUIDString();
};

} // namespace Platform
