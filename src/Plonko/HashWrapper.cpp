#include "Plonko/HashWrapper.h"

#include <cstring>
#include <filesystem>
#include <vector>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Platform/Crypto.h"
#include "Plonko/GameSettings.h"
#include "Plonko/UserConfiguration.h"
#include "Vexo/Network/VexoChecksum.h"

namespace Plonko {

const char* const HashWrapper::KeyFileName = "digest.key";
bool HashWrapper::sLoaded = false;
std::string HashWrapper::sKey;
std::string HashWrapper::sFixedText;
std::string HashWrapper::sInstallationKey;

namespace {

constexpr std::size_t kInstallationKeyBytes = 32;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t length;
        unsigned int min;
        unsigned int cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string toHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

// Owner-only, through a temporary file made afresh (BinaryOutputFile::Private),
// so the key file is whole or absent and never readable by others. False
// with the errno the system refused it with (0 where none).
bool writeKeyFile(const std::string& path, const std::string& text, int& systemError)
{
    try {
        Orvane::BinaryOutputFile file(path, Orvane::BinaryOutputFile::Private{});
        file.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
        file.commit();
    } catch (const std::exception& e) {
        // The caller says which key could not be written.
        systemError = Orvane::ArchiveException::systemErrorOf(e);
        return false;
    }
    return true;
}

// The key file's text when it is a regular file of this user's, reached
// through any links (players keep dotfiles as links). A key others may read
// is made private again; one that cannot be is not used.
bool readPrivateKeyFile(const std::string& path, std::string& text)
{
    // FileHelper's open: a FIFO in the key's place must not hold the start in open().
    const int fd = Orvane::FileHelper::openRegularFile(path);
    if (fd < 0) return false;
    struct stat st {};
    bool usable = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && st.st_size < 4096;
    if (usable && (st.st_mode & 077) != 0) {
        Orvane::Log::warningf("the digest key {%s} was readable by others; it is made private", path.c_str());
        usable = ::fchmod(fd, 0600) == 0;
    }
    if (usable) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        usable = n >= 0;
        if (usable) text.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!usable) Orvane::Log::warningf("the digest key {%s} is not private to this user", path.c_str());
    return usable;
}

bool installationKey(const std::string& userStorePath, std::string& key, int* systemError = nullptr)
{
    const std::string path = userStorePath + "/" + HashWrapper::KeyFileName;
    std::string text;
    std::error_code ec;
    if (readPrivateKeyFile(path, text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (text.size() >= 2 * kInstallationKeyBytes) {
            key = text;
            return true;
        }
    }
    // A link to a key where the system cannot reach now (a disk not mounted
    // yet) is the player's key, there again at a later start: no key is had
    // this run, and none is made in its place.
    if (const auto away = Orvane::FileHelper::linkOutOfReach(path, Orvane::FileHelper::EntryKind::File)) {
        Orvane::Log::errorf("the digest key {%s} is a link to %s, which cannot be reached: it is left as it is, "
                            "and no key is made",
                            path.c_str(), away->told().c_str());
        if (systemError != nullptr) *systemError = away->error;
        return false;
    }
    // A key is one with the settings it signs: while any file of theirs is
    // left as it is (another user's, a link to a file not there yet beside
    // settings that are), a key made now would never match them.
    const std::vector<GameSettings::SettingsFileLeft> left = GameSettings::settingsLeftAsTheyAre(userStorePath);
    if (!left.empty()) {
        Orvane::Log::errorf("the digest key {%s} is not made while the settings are left as they are (%s)",
                            path.c_str(), left.front().told.c_str());
        if (systemError != nullptr) *systemError = left.front().error;
        return false;
    }
    // A link to a key not there yet, in a folder that is (the player's
    // dotfiles, a sync folder): the key is made where it leads, and the link
    // stays. Whatever else stands at the key's name and could not be used (a
    // damaged key, a folder, a FIFO, a link to any of these or that loops)
    // is kept aside under its own name, a link as the link: the new key is
    // never written over it nor through it.
    std::string keyAt = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        !Orvane::FileHelper::isUnusableLink(path, Orvane::FileHelper::EntryKind::File) &&
        !Orvane::FileHelper::entryExists(Orvane::FileHelper::linkTarget(path))) {
        keyAt = Orvane::FileHelper::linkTarget(path);
        Orvane::Log::infof("the digest key {%s} is a link to %s, where a new key is made", path.c_str(),
                           keyAt.c_str());
    } else if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
        const std::string kept = Orvane::FileHelper::moveAside(path);
        if (kept.empty()) {
            Orvane::Log::errorf("the digest key {%s} cannot be used nor moved aside; no key is made", path.c_str());
            return false;
        }
        Orvane::Log::warningf("the digest key {%s} cannot be used; it is kept as {%s} and a new one is made",
                              path.c_str(), kept.c_str());
    }
    std::string bytes;
    if (!Platform::Crypto::randomBytes(kInstallationKeyBytes, bytes)) {
        Orvane::Log::error("no random source for the digest key");
        return false;
    }
    key = toHex(bytes);
    int refusal = 0;
    if (!writeKeyFile(keyAt, key + "\n", refusal)) {
        Orvane::Log::errorf("could not write the digest key {%s}%s%s", keyAt.c_str(), refusal != 0 ? ": " : "",
                            refusal != 0 ? std::strerror(refusal) : "");
        if (systemError != nullptr) *systemError = refusal;
        return false;
    }
    return true;
}

} // namespace

bool HashWrapper::loadKeys(const std::string& userStorePath)
{
    sLoaded = true;
    sKey.clear();
    sFixedText.clear();
    UserConfiguration::getValue(userStorePath, "content_hash_text", sFixedText);
    if (UserConfiguration::getValue(userStorePath, "api_secret", sKey)) return true;
    if (userStorePath.empty()) {
        Orvane::Log::error("no user store for the digest key");
        return false;
    }
    return installationKey(userStorePath, sKey);
}

void HashWrapper::setKeys(const std::string& key, const std::string& fixedText)
{
    sLoaded = true;
    sKey = key;
    sFixedText = fixedText;
}

void HashWrapper::clearKeys()
{
    sLoaded = false;
    sKey.clear();
    sFixedText.clear();
    sInstallationKey.clear();
}

void HashWrapper::_loadIfNeeded()
{
    if (!sLoaded) loadKeys(GameSettings::UserStoreBasePath);
}

std::string HashWrapper::hashFromString(const std::string& bytes)
{
    _loadIfNeeded();
    return VexoChecksum::hashFromString(bytes, sKey);
}

std::string HashWrapper::hashFileText(const std::string& path)
{
    _loadIfNeeded();
    std::string text;
    if (!Orvane::FileHelper::readWholeFile(path, text) || !isValidUTF8(text)) return hashFromString(std::string());
    return hashFromString(text + sFixedText);
}

bool HashWrapper::hashWithInstallationKey(const std::string& bytes, std::string& digest, int* systemError)
{
    if (sInstallationKey.empty()) {
        if (GameSettings::UserStoreBasePath.empty()) {
            Orvane::Log::error("no user store for the digest key");
            return false;
        }
        if (!installationKey(GameSettings::UserStoreBasePath, sInstallationKey, systemError)) {
            sInstallationKey.clear();
            return false;
        }
    }
    digest = VexoChecksum::hashFromString(bytes, sInstallationKey);
    return digest.size() == 28;
}

std::string hashFileSTDString(std::string path)
{
    return HashWrapper::hashFileText(path);
}

std::string hashCarSTDString(std::string car)
{
    std::string path = GameSettings::ContentBasePath + "/Cars/" + car;
    if (!Orvane::FileHelper::fileExists(path)) path = GameSettings::UserStoreBasePath + "/Cars/" + car;
    return HashWrapper::hashFileText(path);
}

std::string hashLevelSTDString(std::string level)
{
    std::string path = GameSettings::ContentBasePath + "/ScenesCompiled/" + level;
    if (!Orvane::FileHelper::fileExists(path)) path = GameSettings::UserStoreBasePath + "/Scenes/" + level;
    return HashWrapper::hashFileText(path);
}

} // namespace Plonko
