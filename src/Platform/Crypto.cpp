#include "Platform/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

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
    return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string Crypto::base64Encode(const std::string& bytes)
{
    if (bytes.empty()) return std::string();
    // Four characters per started group of three bytes, plus the terminator.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

bool Crypto::randomBytes(std::size_t count, std::string& out)
{
    out.assign(count, '\0');
    if (count == 0) return true;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace Platform
