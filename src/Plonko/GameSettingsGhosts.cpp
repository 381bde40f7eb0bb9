// The ghost upload queue, the ghost package and the friend-ghost list.
#include "Plonko/GameSettings.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/IO/ZipArchiveCreator.h"
#include "Orvane/IO/ZipArchiveReader.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/StringHelper.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/HashWrapper.h"
#include "Plonko/Message_UploadGhostRequest.h"
#include "Plonko/SafePath.h"

namespace Plonko {

std::function<std::int64_t()> GameSettings::sTimeSource;

namespace {

constexpr std::int64_t kFriendGhostLifetimeHours = 4;

// The folder of the player's best-time ghosts.
std::string ghostFolder()
{
    return GameSettings::UserStoreBasePath + "/GhostReplays";
}

// The player's best-time ghost files of a level.
std::string ghostBase(const std::string& level)
{
    return ghostFolder() + "/" + Orvane::StringHelper::removeExtension(level);
}

bool readWholeFile(const std::string& path, std::string& out)
{
    return Orvane::FileHelper::readWholeFile(path, out);
}

// The car file named first in a ".carinfo" file.
bool readCarOfGhost(const std::string& infoPath, std::string& car)
{
    std::string bytes;
    if (!readWholeFile(infoPath, bytes)) return false;
    try {
        std::istringstream in(bytes);
        Orvane::BinaryReader r(in);
        r.Read(car);
        // The name becomes a path under the car folders: never a folder or a parent.
        if (SafePath::isPlainFileName(car)) return true;
        Orvane::Log::errorf("the ghost information {%s} names no car file", infoPath.c_str());
        return false;
    } catch (const std::exception& e) {
        Orvane::Log::errorf("the ghost information {%s} cannot be read: %s", infoPath.c_str(), e.what());
        return false;
    }
}

// A ghost package: a zip whose first member is the ghost's replay, "ghost.bin"
// (a local file header, its name after the 30 bytes of fixed fields).
constexpr std::size_t kZipNameAt = 30;
bool isGhostPackageHead(const std::string& head)
{
    const std::string& name = QuivoConstant::GhostReplayFile;
    if (head.size() < kZipNameAt + name.size() || head.compare(0, 4, std::string("PK\x03\x04", 4)) != 0) return false;
    const std::size_t nameLength = static_cast<unsigned char>(head[26]) | static_cast<unsigned char>(head[27]) << 8;
    return nameLength == name.size() && head.compare(kZipNameAt, name.size(), name) == 0;
}

// What every ghost metadata file begins with: the writer's preamble and the header.
std::string metaDataSignature()
{
    std::ostringstream bytes(std::ios::binary);
    Orvane::BinaryWriter w(bytes);
    w.Write(QuivoConstant::GhostMetaDataHeader);
    return bytes.str();
}

bool writeMetaData(const std::string& path, std::int32_t bestTime, const std::string& car)
{
    // A link the player keeps here to a file of theirs is no metadata of ours:
    // it is kept aside, never written through.
    const std::string signature = metaDataSignature();
    if (!Orvane::FileHelper::keepAsideLinkToOtherFile(
            path, signature.size(), [&signature](const std::string& head) { return head == signature; },
            "ghost metadata"))
        return false;
    try {
        Orvane::BinaryOutputFile file(path);
        Orvane::BinaryWriter w(file.stream());
        w.Write(QuivoConstant::GhostMetaDataHeader);
        w.Write(true);
        w.Write(bestTime);
        w.Write(car);
        file.commit();
        return true;
    } catch (const std::exception& e) {
        Orvane::Log::error(e.what());
        return false;
    }
}

// The zip is made in a scratch file beside its place and replaces the package
// whole (FileHelper::replaceWholeFile) only once it reads back as exactly the
// replay's bytes.
bool writeGhostZip(const std::string& path, const std::string& replayPath)
{
    const std::string scratch = path + ".building";
    std::string replay;
    if (!readWholeFile(replayPath, replay)) return false;
    // A link the player keeps here to a file of theirs that is no ghost
    // package is kept aside, never written through.
    if (!Orvane::FileHelper::keepAsideLinkToOtherFile(path, kZipNameAt + QuivoConstant::GhostReplayFile.size(),
                                                      isGhostPackageHead, "ghost package"))
        return false;

    // The scratch name is the game's own: whatever stands there goes first
    // (a FIFO would hold the write in open(), a link would lead it out of
    // the folder; a folder is kept aside).
    if (!Orvane::FileHelper::freeOwnName(scratch)) return false;
    bool ok;
    {
        Orvane::ZipArchiveCreator zip(scratch);
        ok = zip.isOpen() && zip.addFileToZip(replayPath, QuivoConstant::GhostReplayFile);
        ok = zip.close() && ok;
    }
    if (ok) {
        Orvane::ZipArchiveReader check(scratch);
        std::string member;
        ok = check.openFile(QuivoConstant::GhostReplayFile);
        if (ok) {
            member.assign(check.getCurrentFileSize(), '\0');
            ok = check.readCurrentFile(&member[0]) && member == replay;
        }
    }
    std::string package;
    ok = ok && readWholeFile(scratch, package) && Orvane::FileHelper::replaceWholeFile(path, package);
    Orvane::FileHelper::deleteFile(scratch);
    return ok;
}

} // namespace

void GameSettings::queueNewGhost(std::string level, bool force)
{
    Orvane::Log::infof("queueNewGhost: %s", level.c_str());
    if (!force && !ShareMyGhosts) {
        Orvane::Log::info("ghost sharing turned off, ignoring!");
        return;
    }
    for (const GhostQueueEntry& e : QueuedGhostUploads) {
        if (e.mLevelFile == level) return;
    }
    // Level names also come back from settings files; they name files of ours only.
    if (!SafePath::isPlainFileName(level)) {
        Orvane::Log::errorf("{%s} is not a level file name; no ghost queued", level.c_str());
        return;
    }

    if (keepsNoRecordOf(level)) {
        Orvane::Log::infof("%s keeps no best time; no ghost queued", level.c_str());
        return;
    }

    const std::string base = ghostBase(level);
    if (!GhostFileSet::settle(base) || !Orvane::FileHelper::fileExists(base + ".carreplay") ||
        !Orvane::FileHelper::fileExists(base + ".carinfo")) {
        return;
    }
    GhostQueueEntry entry;
    if (!readCarOfGhost(base + ".carinfo", entry.mCarFile)) return;
    entry.mLevelFile = level;
    entry.mBestTime = getLevelFieldInt(level, QuivoConstant::BestTime);
    entry.mLevelHash = hashLevelSTDString(level);
    entry.mCarHash = hashCarSTDString(entry.mCarFile);
    QueuedGhostUploads.push_back(entry);
    if (!force) saveSettings();
}

void GameSettings::settleStagedGhosts()
{
    const std::string suffix = std::string(GhostFileSet::kManifestExtension) + GhostFileSet::kStagedSuffix;
    std::error_code error;
    std::vector<std::string> bases;
    for (std::filesystem::directory_iterator it(ghostFolder(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            bases.push_back(ghostFolder() + "/" + name.substr(0, name.size() - suffix.size()));
        }
    }
    for (const std::string& base : bases) {
        const std::optional<GhostFileSet::Staged> staged = GhostFileSet::staged(base);
        // Only a level's own name, naming this very set.
        if (!staged || !SafePath::isPlainFileName(staged->mLevel) || ghostBase(staged->mLevel) != base) {
            Orvane::Log::warningf("the pending ghost manifest of %s names no level's best time; it is dropped",
                                  base.c_str());
            GhostFileSet::dropStaged(base);
            continue;
        }
        const int best = getLevelFieldInt(staged->mLevel, QuivoConstant::BestTime);
        if (best != staged->mBestTime) {
            // The finish it waited for was never stored: the ghost of the best time stored stays.
            Orvane::Log::infof("the ghost staged for a best time of %d ms in %s was never stored; it is dropped",
                               static_cast<int>(staged->mBestTime), staged->mLevel.c_str());
            GhostFileSet::dropStaged(base);
            continue;
        }
        try {
            GhostFileSet::publishStaged(base);
        } catch (const std::exception& e) {
            Orvane::Log::errorf("the ghost staged for the best time of %s could not be put in place: %s",
                                staged->mLevel.c_str(), e.what());
            continue;
        }
        Orvane::Log::warningf("the best-time ghost of %s, staged at the finish, is in place", staged->mLevel.c_str());
        // As the finish would have, had it run to its end.
        queueNewGhost(staged->mLevel, false);
    }
}

void GameSettings::uploadQueuedGhost()
{
    Orvane::Log::infof("uploadQueuedGhost: queueSize:%d", static_cast<int>(QueuedGhostUploads.size()));
    if (GhostUploadInProgress) {
        // The platform layer fails the running upload when it is stuck.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_GHOST_UPLOAD_BUSY));
        return;
    }
    if (QueuedGhostUploads.empty()) return;

    const GhostQueueEntry entry = QueuedGhostUploads.front();
    const std::string base = SafePath::isPlainFileName(entry.mLevelFile) ? ghostBase(entry.mLevelFile) : "";
    const std::string replayPath = base + ".carreplay";
    // The ghosts' folder kept as a link into a place the system cannot reach
    // now (a disk not mounted yet): the ghost is there again at a start that
    // reaches it, and waits in the queue for it.
    if (!base.empty() && Orvane::FileHelper::linkOutOfReach(ghostFolder(), Orvane::FileHelper::EntryKind::Folder)) {
        Orvane::Log::warningf("the ghost of %s cannot be reached; it stays queued", entry.mLevelFile.c_str());
        return;
    }
    // Nothing to send: the entry goes, but it was not uploaded. A level the
    // game keeps no record of (an earlier build queued How to Play's) has no
    // best time to send with it.
    const char* dropped = nullptr;
    if (base.empty() || !Orvane::FileHelper::fileExists(replayPath) ||
        !Orvane::FileHelper::fileExists(base + ".carinfo")) {
        dropped = "is gone";
    } else if (keepsNoRecordOf(entry.mLevelFile)) {
        dropped = "is of a level that keeps no best time";
    }
    if (dropped != nullptr) {
        Orvane::Log::warningf("the ghost of %s %s; dropped from the upload queue without uploading",
                              entry.mLevelFile.c_str(), dropped);
        QueuedGhostUploads.erase(QueuedGhostUploads.begin());
        saveSettings();
        return;
    }
    if (!GhostFileSet::settle(base)) {
        // The files are there but their manifest refuses them: the level's
        // next load decides (the ghost races again with its manifest made
        // anew, or its files are kept aside, and the entry goes then). Until
        // then it waits behind the others rather than holding them up.
        Orvane::Log::warningf("the ghost of %s waits in the upload queue until its level's load has checked it",
                              entry.mLevelFile.c_str());
        if (QueuedGhostUploads.size() > 1) {
            std::rotate(QueuedGhostUploads.begin(), QueuedGhostUploads.begin() + 1, QueuedGhostUploads.end());
            saveSettings();
        }
        return;
    }

    const std::string metaDataPath = UserStoreBasePath + "/" + QuivoConstant::GhostMetaDataFile;
    const std::string ghostDataPath = UserStoreBasePath + "/" + QuivoConstant::GhostReplayFile;
    if (!writeMetaData(metaDataPath, entry.mBestTime, entry.mCarFile) || !writeGhostZip(ghostDataPath, replayPath)) {
        Orvane::Log::errorf("the ghost package of %s could not be written; it stays queued",
                            entry.mLevelFile.c_str());
        return;
    }

    // Set first: the platform layer may answer from inside the broadcast.
    GhostUploadInProgress = true;
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Message_UploadGhostRequest(entry.mLevelFile, entry.mCarFile, metaDataPath, ghostDataPath, entry.mLevelHash,
                                   entry.mCarHash, entry.mBestTime));
}

void GameSettings::ghostUploadSuccess(std::string level)
{
    Orvane::Log::infof("ghostUploadSuccess: %s", level.c_str());
    for (auto it = QueuedGhostUploads.begin(); it != QueuedGhostUploads.end(); ++it) {
        if (it->mLevelFile == level) {
            QueuedGhostUploads.erase(it);
            saveSettings();
            break;
        }
    }
    GhostUploadInProgress = false;
}

void GameSettings::ghostUploadFail(std::string level)
{
    Orvane::Log::infof("ghostUploadFail: %s", level.c_str());
    GhostUploadInProgress = false;
}

void GameSettings::setFriendGhostURLForLevel(std::string level, bool isMe, std::string url, std::string friendName)
{
    FriendGhostEntry entry;
    entry.mURL = url;
    entry.mFriendName = friendName;
    entry.mIsMe = isMe;
    entry.mTimeStamp = static_cast<std::int32_t>(getCurrentTime());
    FriendGhostList[level] = entry;
}

bool GameSettings::friendGhostListHasURLForLevel(std::string level)
{
    auto it = FriendGhostList.find(level);
    if (it == FriendGhostList.end()) return false;
    const std::int64_t ageHours = (getCurrentTime() - it->second.mTimeStamp) / 3600;
    if (ageHours < kFriendGhostLifetimeHours) return true;
    FriendGhostList.erase(it);
    return false;
}

std::string GameSettings::friendGhostURLForLevel(std::string level)
{
    auto it = FriendGhostList.find(level);
    return it == FriendGhostList.end() ? std::string() : it->second.mURL;
}

std::string GameSettings::friendGhostNameForLevel(std::string level)
{
    auto it = FriendGhostList.find(level);
    return it == FriendGhostList.end() ? std::string() : it->second.mFriendName;
}

bool GameSettings::friendGhostForLevelIsMe(std::string level)
{
    auto it = FriendGhostList.find(level);
    return it == FriendGhostList.end() ? true : it->second.mIsMe;
}

void GameSettings::removeGhostListEntryForLevel(std::string level)
{
    FriendGhostList.erase(level);
}

void GameSettings::setTimeSource(std::function<std::int64_t()> source)
{
    sTimeSource = std::move(source);
}

std::int64_t GameSettings::getCurrentTime()
{
    return sTimeSource ? sTimeSource() : static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace Plonko
