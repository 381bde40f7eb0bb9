#pragma once

#include <string>

namespace Plonko {

// Keyed digests of the game's content: the Base64 text (28 characters) of the
// HMAC-SHA1 of a file's text followed by a fixed text. Scores and ghosts carry
// the digests of their level and car files, so the backend can tell the
// game's own files.
//
// The key is the backend's API secret and the fixed text is the one the
// backend expects, both from the configuration ("api_secret" and
// "content_hash_text", see UserConfiguration). Without a configured secret
// there is no backend to talk to, and the digests are keyed with a random key
// made once per installation and kept, owner-only, in the user store's
// "digest.key" (read through a link, as players keep dotfiles, and made where
// a link to no key yet leads; anything else there that cannot be used is kept
// aside before a new key is made). No key is made while the settings it signs
// are left as they are (GameSettings::settingsLeftAsTheyAre). Main thread only.
class HashWrapper {
public:
    static const char* const KeyFileName; // "digest.key"

    // Reads the key and the fixed text; makes the installation key when no
    // secret is configured. False (digests then use an empty key) when no key
    // could be had. The digests load the keys themselves, from
    // GameSettings::UserStoreBasePath, when this was not called.
    static bool loadKeys(const std::string& userStorePath);
    // Sets both directly (tests, tools).
    static void setKeys(const std::string& key, const std::string& fixedText);
    // Forgets them, so that the next digest loads them again.
    static void clearKeys();

    // Base64 of the HMAC-SHA1 of the bytes under the key.
    static std::string hashFromString(const std::string& bytes);
    // The digest of a file's text + the fixed text; a missing file or one that
    // is not valid UTF-8 has no text, and digests as the empty input.
    static std::string hashFileText(const std::string& path);

    // Base64 of the HMAC-SHA1 of raw bytes under this installation's own key
    // ("digest.key", made when absent), whatever secret is configured: the
    // player's files (the settings file) are guarded by it. False when there
    // is no key (no user store, the settings left as they are, or a key that
    // cannot be written: then systemError, when given, gets the errno why).
    static bool hashWithInstallationKey(const std::string& bytes, std::string& digest, int* systemError = nullptr);

private:
    static void _loadIfNeeded();

    static bool sLoaded;
    static std::string sKey;
    static std::string sFixedText;
    static std::string sInstallationKey; // empty until loaded
};

// The digest of the file at the path.
std::string hashFileSTDString(std::string path);
// A car file: under the content folder's "/Cars/" when it is there, else the user store's.
std::string hashCarSTDString(std::string car);
// A level file: the content folder's "/ScenesCompiled/" when it is there, else the user store's "/Scenes/".
std::string hashLevelSTDString(std::string level);

} // namespace Plonko
