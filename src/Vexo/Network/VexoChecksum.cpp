/*
 * Computes keyed HMAC-SHA1 checksums and returns them as Base64 text. Texts and bytes go through
 * the two-argument hashFromString, files through hashFromPath, and a file URL is first decoded to
 * a path. The forms without a key argument read the API secret at each call, so their results
 * follow the current settings.
 */
#include "Vexo/Network/VexoChecksum.h"

#include "Platform/Crypto.h"
#include "Vexo/Network/VexoAppSettings.h"

namespace {

// Gives -1 for a character that is no hexadecimal digit, which hashFromURL uses to recognise a
// broken escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string VexoChecksum::hashFromString(const std::string& text)
{
    return hashFromString(text, VexoAppSettings::apiSecret());
}

std::string VexoChecksum::hashFromString(const std::string& text, const std::string& key)
{
    // The 20-byte MAC makes 7 groups of up to 3 bytes, hence 7 * 4 = 28 characters.
    return base64EncodedStringFromData(Platform::Crypto::hmacSha1(key, text));
}

std::string VexoChecksum::hashFromData(const std::string& bytes)
{
    return hashFromString(bytes);
}

bool VexoChecksum::hashFromPath(const std::string& path, std::string& hash)
{
    std::string mac;
    if (!Platform::Crypto::hmacSha1OfFile(VexoAppSettings::apiSecret(), path, mac, 1024)) {
        // A failure leaves an empty hash, so a caller's earlier value cannot pass for this file's.
        hash.clear();
        return false;
    }
    hash = base64EncodedStringFromData(mac);
    return true;
}

bool VexoChecksum::hashFromURL(const std::string& fileURL, std::string& hash)
{
    static const std::string kScheme = "file://";
    hash.clear();
    // The scheme must match exactly, lower case included.
    if (fileURL.compare(0, kScheme.size(), kScheme) != 0) return false;
    std::string path;
    for (std::size_t i = kScheme.size(); i < fileURL.size(); ++i) {
        // Only a "%" followed by two hexadecimal digits is decoded: "%20" gives 2 * 16 + 0 = 32, a
        // space. A "%" that is cut short or malformed stays in the path as written.
        if (fileURL[i] == '%' && i + 2 < fileURL.size() && hexValue(fileURL[i + 1]) >= 0 &&
            hexValue(fileURL[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hexValue(fileURL[i + 1]) * 16 + hexValue(fileURL[i + 2])));
            i += 2;
        } else if (fileURL[i] == '?' || fileURL[i] == '#') {
            // A raw "?" or "#" ends the path. An escaped one, such as "%3F", was decoded by the
            // branch above and stays part of the file name.
            break;
        } else {
            path.push_back(fileURL[i]);
        }
    }
    return hashFromPath(path, hash);
}

std::string VexoChecksum::base64EncodedStringFromData(const std::string& bytes)
{
    return Platform::Crypto::base64Encode(bytes);
}
