// The settings file "settings.bin" and its digest file "ango.bin".
#include "Plonko/GameSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <sstream>
#include <vector>

#include <sys/stat.h>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Text/StringHelper.h"
#include "Plonko/HashWrapper.h"

namespace Plonko {

bool GameSettings::sLoadingSettings = false;
bool GameSettings::sSaveDeferred = false;
std::string GameSettings::sSettingsKeptAs;

const std::string& GameSettings::settingsKeptAs()
{
    return sSettingsKeptAs;
}

namespace {

// Smallest encodings of one list element, for bounding the counts read.
constexpr std::size_t kMinQueueEntryBytes = 4 * 4 + 4;  // four empty strings and the time
constexpr std::size_t kMinSwitchBytes = 4 + 1;          // empty name and the switch
constexpr std::size_t kMinFriendGhostBytes = 4 + 4 + 1 + 4;
constexpr std::size_t kMinLevelNameBytes = 4;
constexpr std::size_t kMaxDigestFileSize = 4096;

std::string settingsPath()
{
    return GameSettings::UserStoreBasePath + "/" + QuivoConstant::GameSettingsFile;
}

std::string digestPath()
{
    return GameSettings::UserStoreBasePath + "/" + QuivoConstant::GameSettingsHashFile;
}

// A regular file at the path, through any links.
bool regularFileAt(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A link whose end is a file not there yet, in a folder that is: a save
// would make the file there.
bool linkToNoFileYet(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    const std::string target = Orvane::FileHelper::linkTarget(path);
    return !target.empty() && !Orvane::FileHelper::entryExists(target) &&
           !Orvane::FileHelper::isUnusableLink(path, Orvane::FileHelper::EntryKind::File);
}

// Logs each file of the set left as it is; true when there was one.
bool settingsLeft()
{
    const std::vector<GameSettings::SettingsFileLeft> left =
        GameSettings::settingsLeftAsTheyAre(GameSettings::UserStoreBasePath);
    for (const GameSettings::SettingsFileLeft& file : left) {
        Orvane::Log::warningf("in {%s}, %s: the settings are left as they are", GameSettings::UserStoreBasePath.c_str(),
                              file.told.c_str());
    }
    return !left.empty();
}

// The whole file, when it is a regular file of at most maxSize bytes.
bool readSmallFile(const std::string& path, std::size_t maxSize, std::string& out)
{
    if (Orvane::FileHelper::readWholeFile(path, out, maxSize)) return true;
    if (Orvane::FileHelper::fileExists(path)) Orvane::Log::errorf("{%s} is not a file of ours", path.c_str());
    return false;
}

// The one string of a digest file; false when it is missing or damaged.
bool readDigestFile(const std::string& path, std::string& digest)
{
    std::string bytes;
    if (!readSmallFile(path, kMaxDigestFileSize, bytes)) return false;
    try {
        std::istringstream in(bytes, std::ios::in | std::ios::binary);
        Orvane::BinaryReader reader(in);
        reader.Read(digest);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A save stopped between its two renames leaves the new settings file beside
// the old digest file, with the new digest waiting in "ango.bin.tmp". When
// that one matches, the save is finished now.
bool finishInterruptedSave(const std::string& computed)
{
    // The writer keeps a link at the name and leaves the new digest beside the file it leads to.
    const std::string digestFile = Orvane::FileHelper::linkTarget(digestPath());
    const std::string pending = digestFile + ".tmp";
    std::string digest;
    if (computed.empty() || digestFile.empty() || !readDigestFile(pending, digest) || digest != computed) return false;
    if (std::rename(pending.c_str(), digestFile.c_str()) != 0) {
        Orvane::Log::errorf("could not finish the interrupted save of {%s}", digestPath().c_str());
    }
    return true;
}

// What every file of the pair begins with, as its writer writes it: the
// settings file's header, and the digest's length (28 Base64 characters).
std::string settingsHead()
{
    std::ostringstream head(std::ios::out | std::ios::binary);
    Orvane::BinaryWriter(head).Write(QuivoConstant::GameSettingsFileHeader);
    return head.str();
}

std::string digestHead()
{
    std::ostringstream head(std::ios::out | std::ios::binary);
    const std::string digest(28, ' ');
    Orvane::BinaryWriter(head).Write(digest);
    return head.str().substr(0, head.str().size() - digest.size());
}

// What is kept aside for a file of the pair at the path: where a link of the
// player's leads, when that is a file of the game's (it begins as one does),
// so that the link stays and the next save writes through it again; else
// what stands at the name, a link to anything else (the player's notes)
// itself, leaving what it leads to as it is.
std::string whereToKeepAside(const std::string& path, const std::string& head)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const std::string target = Orvane::FileHelper::linkTarget(path);
    std::string bytes;
    if (!target.empty() && Orvane::FileHelper::readWholeFile(target, bytes, GameSettings::MaxSettingsFileSize) &&
        bytes.compare(0, head.size(), head) == 0) {
        return target;
    }
    return path;
}

// A settings file that did not load is kept for the player, with its digest
// file, and the next save starts a new pair. Where it was kept, or "".
std::string moveDamagedPairAside()
{
    const std::string settings = whereToKeepAside(settingsPath(), settingsHead());
    const std::string backup = GameSettings::_moveAside(settings);
    if (backup.empty()) return backup;
    Orvane::Log::warningf("the settings file could not be used; it is kept as {%s}", backup.c_str());
    if (Orvane::FileHelper::fileExists(digestPath())) {
        // Under the same stamp, so that the two are seen to belong together.
        const std::string digest = whereToKeepAside(digestPath(), digestHead());
        const std::string paired = digest + backup.substr(settings.size());
        if (Orvane::FileHelper::entryExists(paired) || std::rename(digest.c_str(), paired.c_str()) != 0) {
            GameSettings::_moveAside(digest);
        }
    }
    return backup;
}

// Fields 3 to 20, the same in both versions.
void readSelectionOptionsAndRecords(Orvane::BinaryReader& r)
{
    r.Read(GameSettings::SelectedCar);
    std::string skin;
    bool builtIn = false;
    bool editable = false;
    r.Read(skin);
    r.Read(builtIn);
    r.Read(editable);
    // Built-in skins may have changed from PNG to JPEG pictures since the file was written.
    if (builtIn && Orvane::StringHelper::getExtension(skin) == ".png" &&
        !Orvane::FileHelper::fileExists(GameSettings::ContentBasePath + "/Textures/Cars/" + skin)) {
        skin = Orvane::StringHelper::changeExtension(skin, ".jpg");
    }
    GameSettings::SelectedMaterial = MaterialInfo(skin, builtIn, editable);

    r.Read(GameSettings::SelectedBrush);
    r.Read(GameSettings::SelectedBrushColor.R);
    r.Read(GameSettings::SelectedBrushColor.G);
    r.Read(GameSettings::SelectedBrushColor.B);
    r.Read(GameSettings::SelectedBrushColor.A);

    float volume = 0.0f;
    r.Read(volume);
    GameSettings::getSoundManager()->setSoundVolume(volume);
    r.Read(volume);
    GameSettings::getSoundManager()->setMusicVolume(volume);

    r.Read(GameSettings::AccelerometerSensitivity);
    r.Read(GameSettings::LongestWheelie);
    r.Read(GameSettings::LongestFreeFall);
    r.Read(GameSettings::LevelsFinishedBig);
    r.Read(GameSettings::LevelsFinishedUpsideDown);
    r.Read(GameSettings::ShareMyGhosts);
    r.Read(GameSettings::DownloadFriendGhosts);
}

// Fields 23 to 28, the same in both versions.
void readCountersAndSoundSwitches(Orvane::BinaryReader& r)
{
    std::int32_t reserved = 0;
    r.Read(reserved);
    r.Read(GameSettings::LaunchCount);
    r.Read(GameSettings::SignificantEventsCount);
    r.Read(GameSettings::ShouldPromptForRating);

    const std::int32_t switches = r.ReadCount(kMinSwitchBytes);
    for (std::int32_t i = 0; i < switches; ++i) {
        std::string name;
        bool useRecording = false;
        r.Read(name);
        r.Read(useRecording);
        GameSettings::mCustomSoundSettings[name] = useRecording;
    }
}

} // namespace

std::vector<GameSettings::SettingsFileLeft> GameSettings::settingsLeftAsTheyAre(const std::string& folder)
{
    std::vector<SettingsFileLeft> left;
    if (folder.empty()) return left;
    const std::string names[] = {QuivoConstant::GameSettingsFile, QuivoConstant::GameSettingsHashFile,
                                 HashWrapper::KeyFileName};
    const std::string paths[] = {folder + "/" + names[0], folder + "/" + names[1], folder + "/" + names[2]};
    // What each file goes with: the settings file and its digest with each
    // other, the key with both.
    const std::vector<int> partners[] = {{1}, {0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const std::string& path = paths[i];
        if (const auto away = Orvane::FileHelper::linkOutOfReach(path, Orvane::FileHelper::EntryKind::File)) {
            left.push_back({names[i] + ", a link to " + away->told(), true, away->error});
            continue;
        }
        if (const int refusal = Orvane::FileHelper::refusedToThisUser(path)) {
            left.push_back({names[i] + " (" + std::strerror(refusal) + ")", false, refusal});
            continue;
        }
        // A link to no file yet beside a file of the set that is there: the
        // link's file is not made yet, or is on a disk not mounted yet (its
        // mount point an empty folder). Made now, it would never match what
        // is there, nor what comes back with the disk.
        bool partnerThere = false;
        for (const int partner : partners[i]) partnerThere = partnerThere || regularFileAt(paths[partner]);
        if (partnerThere && linkToNoFileYet(path)) {
            left.push_back({names[i] + ", a link to " + Orvane::FileHelper::linkTarget(path) + " (" +
                                std::strerror(ENOENT) + ")",
                            true, ENOENT});
        }
    }
    return left;
}

bool GameSettings::saveSettings()
{
    if (UserStoreBasePath.empty()) {
        Orvane::Log::error("no user store; the settings were not saved");
        return false;
    }
    if (sLoadingSettings) {
        // Writing now would replace the file being read with what was read so far.
        sSaveDeferred = true;
        return true;
    }
    // A minimise or a close in the first moments of a start comes before the
    // load: the defaults in memory would replace the player's car, skin,
    // counters and queued uploads.
    std::error_code present;
    if (settingsPath() != sSettingsKnownAt &&
        (std::filesystem::exists(std::filesystem::symlink_status(settingsPath(), present)) ||
         !settingsLeftAsTheyAre(UserStoreBasePath).empty())) {
        Orvane::Log::infof("{%s} has not been read; it is left as it is", settingsPath().c_str());
        return true;
    }

    std::ostringstream out(std::ios::out | std::ios::binary);
    try {
        Orvane::BinaryWriter w(out);
        w.Write(QuivoConstant::GameSettingsFileHeader);
        w.Write(static_cast<unsigned char>(SettingsFileVersion));
        w.Write(SelectedCar);
        w.Write(SelectedMaterial.mFilename);
        w.Write(SelectedMaterial.mBuiltIn);
        w.Write(SelectedMaterial.mEditable);
        w.Write(SelectedBrush);
        w.Write(static_cast<unsigned char>(SelectedBrushColor.R));
        w.Write(static_cast<unsigned char>(SelectedBrushColor.G));
        w.Write(static_cast<unsigned char>(SelectedBrushColor.B));
        w.Write(static_cast<unsigned char>(SelectedBrushColor.A));
        w.Write(getSoundManager()->getSoundVolume());
        w.Write(getSoundManager()->getMusicVolume());
        w.Write(AccelerometerSensitivity);
        w.Write(LongestWheelie);
        w.Write(LongestFreeFall);
        w.Write(LevelsFinishedBig);
        w.Write(LevelsFinishedUpsideDown);
        w.Write(ShareMyGhosts);
        w.Write(DownloadFriendGhosts);

        w.Write(static_cast<std::int32_t>(QueuedGhostUploads.size()));
        for (const GhostQueueEntry& e : QueuedGhostUploads) {
            w.Write(e.mLevelFile);
            w.Write(e.mCarFile);
            w.Write(e.mLevelHash);
            w.Write(e.mCarHash);
            w.Write(e.mBestTime);
        }

        w.Write(static_cast<std::int32_t>(0)); // reserved
        w.Write(LaunchCount);
        w.Write(SignificantEventsCount);
        w.Write(ShouldPromptForRating);

        w.Write(static_cast<std::int32_t>(mCustomSoundSettings.size()));
        for (const auto& entry : mCustomSoundSettings) {
            w.Write(entry.first);
            w.Write(entry.second);
        }

        w.Write(static_cast<std::int32_t>(FriendGhostList.size()));
        for (const auto& entry : FriendGhostList) {
            w.Write(entry.first);
            w.Write(entry.second.mURL);
            w.Write(entry.second.mIsMe);
            w.Write(entry.second.mTimeStamp);
        }
    } catch (const std::exception& e) {
        Orvane::Log::errorf("the settings could not be written: %s", e.what());
        saveFailed(SavedFile::Settings, Orvane::ArchiveException::systemErrorOf(e));
        return false;
    }
    const std::string bytes = out.str();

    // The digest first: without a key there is no use in a new settings file.
    std::string digest;
    int keyRefusal = 0;
    if (!HashWrapper::hashWithInstallationKey(bytes, digest, &keyRefusal)) {
        Orvane::Log::error("no digest key; the settings were not saved");
        saveFailed(SavedFile::Settings, keyRefusal);
        return false;
    }

    // Both files are whole on the disk before either is renamed into place.
    // A stop between the two renames is finished by the next load, which
    // finds the new digest in "ango.bin.tmp".
    try {
        Orvane::BinaryOutputFile settingsFile(settingsPath());
        settingsFile.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        settingsFile.prepare();
        Orvane::BinaryOutputFile digestFile(digestPath());
        {
            Orvane::BinaryWriter w(digestFile.stream());
            w.Write(digest);
        }
        digestFile.prepare();
        settingsFile.commit();
        digestFile.commit();
    } catch (const std::exception& e) {
        Orvane::Log::errorf("the settings were not saved: %s", e.what());
        saveFailed(SavedFile::Settings, Orvane::ArchiveException::systemErrorOf(e));
        return false;
    }
    sSettingsKnownAt = settingsPath();
    return true;
}

void GameSettings::loadSettings()
{
    if (UserStoreBasePath.empty()) return;
    sSettingsKnownAt.clear();
    sSettingsKeptAs.clear();
    if (settingsLeft()) {
        // Not a first start either.
        LaunchCount = 2;
        return;
    }
    // Read, found missing, or moved aside as unreadable: from here on a save
    // writes what this run holds.
    sSettingsKnownAt = settingsPath();
    std::error_code error;
    if (!std::filesystem::exists(settingsPath(), error)) return;

    std::string bytes;
    if (!readSmallFile(settingsPath(), MaxSettingsFileSize, bytes)) {
        sSettingsKeptAs = moveDamagedPairAside();
        return;
    }

    sLoadingSettings = true;
    sSaveDeferred = false;
    bool damaged = false;
    try {
        std::string computed;
        if (!HashWrapper::hashWithInstallationKey(bytes, computed)) computed.clear();

        std::istringstream in(bytes, std::ios::in | std::ios::binary);
        Orvane::BinaryReader r(in);
        std::string header;
        unsigned char version = 0;
        r.Read(header);
        r.Read(version);
        Orvane::Log::info("Settings File Opened for Read");
        Orvane::Log::infof("File version: %d --- Current Version: %d", version, SettingsFileVersion);

        if (version == 1) {
            _loadSettingsVer1(r);
        } else if (version == 2) {
            // A missing, damaged or different digest file is all the same: the
            // settings file is not ours as it stands. The digest expected is
            // never shown, so that it cannot be used to sign an edited file.
            std::string stored;
            const bool haveStored = readDigestFile(digestPath(), stored);
            Orvane::Log::info("comparing settings.bin hashes...");
            const bool match =
                (haveStored && !computed.empty() && computed == stored) || finishInterruptedSave(computed);
            if (match) {
                Orvane::Log::info("got a match, loading settings!");
                _loadSettingsVer2(r);
            } else {
                Orvane::Log::warning("the settings file's digest did not match; it is not loaded");
                // Not a first start either.
                LaunchCount = 2;
                damaged = true;
            }
        } else {
            Orvane::Log::errorf("settings file version %d is not one we read", version);
            damaged = true;
        }
    } catch (const std::exception&) {
        Orvane::Log::error("GameSettings::load() threw an exception!");
        damaged = true;
    }
    sLoadingSettings = false;
    if (damaged) sSettingsKeptAs = moveDamagedPairAside();

    if (sSaveDeferred) {
        sSaveDeferred = false;
        saveSettings();
    }
}

void GameSettings::_loadSettingsVer2(Orvane::BinaryReader& r)
{
    readSelectionOptionsAndRecords(r);

    const std::int32_t queued = r.ReadCount(kMinQueueEntryBytes);
    QueuedGhostUploads.clear();
    for (std::int32_t i = 0; i < queued; ++i) {
        GhostQueueEntry e;
        r.Read(e.mLevelFile);
        r.Read(e.mCarFile);
        r.Read(e.mLevelHash);
        r.Read(e.mCarHash);
        r.Read(e.mBestTime);
        QueuedGhostUploads.push_back(e);
    }
    GhostUploadInProgress = false;

    readCountersAndSoundSwitches(r);

    const std::int32_t friends = r.ReadCount(kMinFriendGhostBytes);
    for (std::int32_t i = 0; i < friends; ++i) {
        std::string level;
        FriendGhostEntry e;
        r.Read(level);
        r.Read(e.mURL);
        r.Read(e.mIsMe);
        r.Read(e.mTimeStamp);
        FriendGhostList[level] = e;
    }
}

void GameSettings::_loadSettingsVer1(Orvane::BinaryReader& r)
{
    readSelectionOptionsAndRecords(r);

    // Only level names were kept: the entries are rebuilt from the ghost files.
    const std::int32_t queued = r.ReadCount(kMinLevelNameBytes);
    for (std::int32_t i = 0; i < queued; ++i) {
        std::string level;
        r.Read(level);
        queueNewGhost(level, false);
    }
    GhostUploadInProgress = false;

    readCountersAndSoundSwitches(r);
}

} // namespace Plonko
