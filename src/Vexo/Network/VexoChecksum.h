#pragma once

#include <string>

// Keyed checksums of texts, bytes and files: the Base64 text (28 characters)
// of their HMAC-SHA1. The key is the backend's API secret
// (VexoAppSettings::apiSecret); the forms with a key argument are for
// callers that choose the key themselves (the game's content digests, which
// use the same secret when one is configured). Thread-safe.
class VexoChecksum {
public:
    static std::string hashFromString(const std::string& text);
    static std::string hashFromString(const std::string& text, const std::string& key);
    static std::string hashFromData(const std::string& bytes);
    // Of a file's content, read 1,024 bytes at a time; false ("nothing") when
    // the path is missing or names a folder.
    static bool hashFromPath(const std::string& path, std::string& hash);
    // Of the file named by a "file://" URL (its path percent-decoded).
    static bool hashFromURL(const std::string& fileURL, std::string& hash);

    // Standard Base64 with "=" padding; empty for empty input.
    static std::string base64EncodedStringFromData(const std::string& bytes);
};
