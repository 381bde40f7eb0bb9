/*
 * Wraps OpenSSL's digest, MAC, cipher and random functions in calls that work on byte strings.
 * Contexts and the open file belong to unique_ptrs, so the early returns release them. The
 * functions that return a string give an empty one on failure; those that return a bool leave
 * their output empty when it is false. The two HMAC functions give the same result for the same
 * bytes, one from memory and the other from a file in pieces.
 */
#include "Platform/Crypto.h"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <unistd.h>

#include "Orvane/IO/FileHelper.h"

namespace Platform {

std::string Crypto::hmacSha1(const std::string& key, const std::string& data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    // EVP_Q_mac accepts a null key pointer only with length 0; keep it valid.
    static const unsigned char kNoKey = 0;
    const unsigned char* keyBytes =
        key.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA1", nullptr, keyBytes, key.size(),
                  reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, sizeof(mac),
                  &length) == nullptr) {
        return std::string();
    }
    // Built with an explicit length, since a MAC may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string Crypto::md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The upper half goes first and a leading zero is kept: 0x0A gives "0a".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::string Crypto::base64Encode(const std::string& bytes)
{
    if (bytes.empty()) return std::string();
    // Four characters per started group of three bytes, plus the terminator.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    // EVP_EncodeBlock() does not count the terminator it writes, so this cuts it off: 4 input
    // bytes get a buffer of 9 and keep 8 characters.
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

bool Crypto::randomBytes(std::size_t count, std::string& out)
{
    out.assign(count, '\0');
    // Asking for nothing succeeds with an empty string, so tell failure by the result and not by
    // the emptiness.
    if (count == 0) return true;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        out.clear();
        return false;
    }
    return true;
}

bool Crypto::hmacSha1OfFile(const std::string& key, const std::string& path, std::string& mac, std::size_t chunkBytes)
{
    mac.clear();
    // With a chunk of 0, fread would return 0 at once and the file would pass for an empty one.
    if (chunkBytes == 0) return false;
    // Opened through FileHelper (closed on exec, a FIFO or device refused
    // without waiting for a writer).
    const int fd = Orvane::FileHelper::openRegularFile(path);
    if (fd < 0) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
    // fdopen() takes over the descriptor only when it succeeds. After a failure it must be closed
    // by hand; otherwise fclose() closes it with the stream.
    if (!file) {
        ::close(fd);
        return false;
    }

    std::unique_ptr<EVP_MAC, void (*)(EVP_MAC*)> algorithm(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
    if (!algorithm) return false;
    std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> context(EVP_MAC_CTX_new(algorithm.get()), &EVP_MAC_CTX_free);
    // The parameter keeps a pointer to this array rather than a copy, so the array must last until
    // EVP_MAC_init() has read it. The length 0 lets OpenSSL measure the string.
    char digestName[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digestName, 0), OSSL_PARAM_construct_end()};
    static const unsigned char kNoKey = 0;
    // A null key would tell EVP_MAC_init() that no key is given, which differs from a key of
    // length 0.
    const unsigned char* keyBytes = key.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(key.data());
    if (!context || EVP_MAC_init(context.get(), keyBytes, key.size(), params) != 1) return false;

    std::string chunk(chunkBytes, '\0');
    for (;;) {
        // A short read does not end the loop, only an empty one does: 2500 bytes at 1024 a time
        // come as 1024, 1024 and 452.
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (n == 0) break;
        if (EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(chunk.data()), n) != 1) return false;
    }
    // fread also returns 0 on an error; without this test the MAC of the part read so far would
    // pass for the whole file's.
    if (std::ferror(file.get())) return false;
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (EVP_MAC_final(context.get(), out, &length, sizeof(out)) != 1) return false;
    mac.assign(reinterpret_cast<const char*>(out), length);
    return true;
}

bool Crypto::aes128EcbEncrypt(const std::string& key, const std::string& data, std::string& out)
{
    out.clear();
    // Empty data passes this test and gives an empty result with true.
    if (key.size() != 16 || data.size() % 16 != 0) return false;
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // With padding left on, the final call would append a whole block to data that already fills
    // its blocks: 32 bytes would become 48.
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        return false;
    }
    std::string buffer(data.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto* target = reinterpret_cast<unsigned char*>(buffer.data());
    if (EVP_EncryptUpdate(context.get(), target, &written, reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), target + written, &last) != 1) {
        return false;
    }
    buffer.resize(static_cast<std::size_t>(written + last));
    out = buffer;
    return true;
}

std::string Crypto::newUUIDString()
{
    std::string bytes;
    if (!randomBytes(16, bytes)) return std::string();
    // The version replaces the upper half of byte 6, so 0xAB becomes 0x4B. The variant sets the
    // top two bits of byte 8 to 10, so 0xFF becomes 0xBF.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes make groups of 4, 2, 2, 2 and 6 bytes, two digits each.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        // Where char is signed, a byte above 0x7F would otherwise shift to a negative index.
        const auto b = static_cast<unsigned char>(bytes[i]);
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

} // namespace Platform
