#include "Classes/SuspendFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileChecksum.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Restorable.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"

using Orvane::GameScreen;
using Orvane::Log;
using Orvane::ScreenManager;
using Plonko::GameSettings;

namespace {
// Bounds of the selections a suspend file may carry: the level menu's
// camera and root (far beyond its few hundred units) and the small ids of
// screens and game modes.
constexpr float kMaxMenuCoordinate = 1.0e6f;
constexpr float kMaxMenuViewSize = 1.0e4f;
constexpr std::int32_t kMaxScreenId = 1000;

bool isLink(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

// Whether a regular file's bytes are the game's own, whole or not: nothing
// at all, or what every suspend file begins with (its writer's preamble and
// the header). Anything else is somebody else's.
bool isOwnSuspendFile(const std::string& bytes)
{
    std::ostringstream head(std::ios::binary);
    Orvane::BinaryWriter writer(head);
    writer.Write(QuivoConstant::RestoreFileHeader);
    return bytes.empty() || bytes.compare(0, head.str().size(), head.str()) == 0;
}

// Whether what stands at the name belongs there: through a link (the
// player's own place for the suspend), only a whole suspend file (sealed);
// else a file of the game's own, whole or broken.
bool belongsAtTheName(const std::string& path, bool sealed, bool own)
{
    return isLink(path) ? sealed : own;
}
} // namespace

std::unique_ptr<std::istringstream> SuspendFile::sStream;
std::unique_ptr<Orvane::BinaryReader> SuspendFile::sReader;
int SuspendFile::sRestoreScreenCount = 0;
int SuspendFile::sTotalRestoreScreenCount = 0;
bool SuspendFile::sFailed = false;
std::function<void()> SuspendFile::sStartFreshGame;
bool SuspendFile::sHeldForStart = false;
std::weak_ptr<const std::string> SuspendFile::sRebuildFile;

// Fields 3 to 20, held until the whole stack is known to rebuild, so a broken
// file changes no selection.
struct SuspendFile::Selections {
    std::string selectedLevel;
    std::string selectedLevelName;
    std::int32_t launchedFrom = 0;
    std::int32_t gameMode = 0;
    std::string packName;
    std::string packDisplayName;
    float cameraPos[2] = {0.0f, 0.0f};
    float cameraSize[2] = {0.0f, 0.0f};
    float rootPos[2] = {0.0f, 0.0f};
    std::uint8_t rootColor[3] = {0, 0, 0};
    bool playingReplay = false;
    std::string selectedReplay;
    bool playingAll = false;
};

std::string SuspendFile::getPath()
{
    return GameSettings::UserStoreBasePath + "/" + QuivoConstant::RestoreFile;
}

void SuspendFile::pauseRunningLevel()
{
    auto* game = dynamic_cast<Plonko::Screen_Game*>(ScreenManager::peekTop());
    if (game != nullptr && game->canPause()) game->goPause();
}

bool SuspendFile::save(const std::string& path)
{
    if (_leftAsItIs(path)) return false;
    if (sHeldForStart) {
        if (Orvane::FileHelper::isRegularFile(path)) {
            Log::info("the suspend file has not been read since the last run: it is kept for the start");
            return true;
        }
        sHeldForStart = false;
    }
    if (const std::shared_ptr<const std::string> rebuilding = sRebuildFile.lock()) {
        Log::info("a rebuild from the suspend file is still loading: the file read is written back");
        return _write(path, *rebuilding);
    }
    pauseRunningLevel();

    try {
        // Written whole in memory first: the checksum that ends the file covers every byte before it.
        std::ostringstream body(std::ios::binary);
        Orvane::BinaryWriter writer(body);
        writer.Write(QuivoConstant::RestoreFileHeader);
        writer.Write(kVersion);
        writer.Write(GameSettings::SelectedLevel);
        writer.Write(GameSettings::SelectedLevelName);
        writer.Write(GameSettings::LaunchedGameplayFromScreen);
        writer.Write(GameSettings::CurrentGameMode);
        writer.Write(Plonko::Screen_LevelList::mLevelPackName);
        writer.Write(Plonko::Screen_LevelList::mLevelPackDisplayName);
        writer.Write(GameSettings::BlockMenuCameraPos.X);
        writer.Write(GameSettings::BlockMenuCameraPos.Y);
        writer.Write(GameSettings::BlockMenuCameraSize.X);
        writer.Write(GameSettings::BlockMenuCameraSize.Y);
        writer.Write(GameSettings::BlockMenuRootPosition.X);
        writer.Write(GameSettings::BlockMenuRootPosition.Y);
        writer.Write(GameSettings::BlockMenuRootColor.R);
        writer.Write(GameSettings::BlockMenuRootColor.G);
        writer.Write(GameSettings::BlockMenuRootColor.B);
        writer.Write(GameSettings::PlayingReplay);
        if (GameSettings::PlayingReplay) writer.Write(GameSettings::SelectedReplay);
        writer.Write(GameSettings::PlayingAll);

        // A question, the text entry or another overlay that is never rebuilt
        // is left off the top: the screens beneath it (a painting, a recording)
        // come back, where a stack holding it would give a fresh game.
        int n = ScreenManager::getScreenCount();
        while (n > 0 && !Plonko::ScreenFactory::isRebuildable(static_cast<int>(ScreenManager::getScreenAt(n - 1)->getName()))) --n;
        writer.Write(static_cast<std::int32_t>(n));
        for (int i = 0; i < n; ++i) writer.Write(static_cast<std::int32_t>(ScreenManager::getScreenAt(i)->getName()));
        for (int i = 0; i < n; ++i) {
            // A screen without state of its own has an empty block.
            if (auto* restorable = dynamic_cast<Plonko::Restorable*>(ScreenManager::getScreenAt(i)))
                restorable->saveState(writer);
        }
        std::string bytes = body.str();
        const std::uint32_t checksum = Orvane::FileChecksum::of(bytes);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((checksum >> (8 * i)) & 0xFF));
        return _write(path, bytes);
    } catch (const std::exception& e) {
        Log::errorf("cannot write the suspend file: %s", e.what());
        return false;
    }
}

bool SuspendFile::_write(const std::string& path, const std::string& bytes)
{
    // A save that fails is told of, as the other files' are: where the
    // player stops is lost, and an older file there comes back next time.
    try {
        Orvane::BinaryOutputFile file(path);
        if (!file.isOpen()) {
            Log::errorf("cannot write the suspend file %s", path.c_str());
            GameSettings::saveFailed(GameSettings::SavedFile::Suspend, file.getSystemError());
            return false;
        }
        file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.commit();
        return true;
    } catch (const std::exception& e) {
        Log::errorf("cannot write the suspend file: %s", e.what());
        GameSettings::saveFailed(GameSettings::SavedFile::Suspend, Orvane::ArchiveException::systemErrorOf(e));
        return false;
    }
}

void SuspendFile::_readSelections(Orvane::BinaryReader& reader, Selections& out)
{
    reader.Read(out.selectedLevel);
    reader.Read(out.selectedLevelName);
    reader.Read(out.launchedFrom);
    reader.Read(out.gameMode);
    reader.Read(out.packName);
    reader.Read(out.packDisplayName);
    reader.Read(out.cameraPos[0]);
    reader.Read(out.cameraPos[1]);
    reader.Read(out.cameraSize[0]);
    reader.Read(out.cameraSize[1]);
    reader.Read(out.rootPos[0]);
    reader.Read(out.rootPos[1]);
    reader.Read(out.rootColor[0]);
    reader.Read(out.rootColor[1]);
    reader.Read(out.rootColor[2]);
    reader.Read(out.playingReplay);
    if (out.playingReplay) reader.Read(out.selectedReplay);
    reader.Read(out.playingAll);
}

bool SuspendFile::_selectionsInRange(const Selections& in)
{
    // The level menu's camera: a view it can draw, a root on the same scale.
    const auto within = [](float v, float limit) { return std::isfinite(v) && std::fabs(v) <= limit; };
    for (float v : {in.cameraPos[0], in.cameraPos[1], in.rootPos[0], in.rootPos[1]}) {
        if (!within(v, kMaxMenuCoordinate)) return false;
    }
    for (float v : in.cameraSize) {
        if (!within(v, kMaxMenuViewSize) || v < 0.0f) return false;
    }
    return in.launchedFrom >= 0 && in.launchedFrom <= kMaxScreenId && in.gameMode >= 0 && in.gameMode <= kMaxScreenId;
}

void SuspendFile::_applySelections(const Selections& in)
{
    GameSettings::SelectedLevel = in.selectedLevel;
    // Builds before named a level without a row by its file: such a name is
    // looked up again.
    GameSettings::SelectedLevelName = in.selectedLevelName == in.selectedLevel && !in.selectedLevel.empty()
                                          ? GameSettings::getLevelName(in.selectedLevel)
                                          : in.selectedLevelName;
    GameSettings::LaunchedGameplayFromScreen = in.launchedFrom;
    GameSettings::CurrentGameMode = in.gameMode;
    Plonko::Screen_LevelList::mLevelPackName = in.packName;
    Plonko::Screen_LevelList::mLevelPackDisplayName = in.packDisplayName;
    GameSettings::BlockMenuCameraPos = Orvane::Vector2(in.cameraPos[0], in.cameraPos[1]);
    GameSettings::BlockMenuCameraSize = Orvane::Vector2(in.cameraSize[0], in.cameraSize[1]);
    GameSettings::BlockMenuRootPosition = Orvane::Vector2(in.rootPos[0], in.rootPos[1]);
    // The colour's alpha is not carried: it keeps this run's value.
    GameSettings::BlockMenuRootColor.R = in.rootColor[0];
    GameSettings::BlockMenuRootColor.G = in.rootColor[1];
    GameSettings::BlockMenuRootColor.B = in.rootColor[2];
    GameSettings::PlayingReplay = in.playingReplay;
    if (in.playingReplay) GameSettings::SelectedReplay = in.selectedReplay;
    GameSettings::PlayingAll = in.playingAll;
}

bool SuspendFile::restore(const std::string& path)
{
    _endInput();
    sRebuildFile.reset();
    sHeldForStart = false;
    // A file far larger than any suspend file, or anything but a regular
    // file in its place, is not read at all.
    std::string bytes;
    const bool fits = Orvane::FileHelper::readWholeFile(path, bytes, kMaxFileSize);
    if (!fits && !Orvane::FileHelper::fileExists(path)) {
        // No file: a fresh game.
        _tellIfNoneCanBeWritten(path);
        _startFreshGame();
        return false;
    }
    const auto file = std::make_shared<const std::string>(bytes);
    const bool ours = fits && isOwnSuspendFile(bytes);
    const bool sealed = fits && _checksumHolds(bytes);
    // Another user's file (a backup restored by root): rebuilt from when it
    // can be read, and left as it is, never removed nor written over.
    const bool left = _leftAsItIs(path);
    if (!left) {
        _useUp(path, belongsAtTheName(path, sealed, ours));
        _tellIfNoneCanBeWritten(path);
    }

    bool queued = false;
    if (fits && !sealed) {
        Log::warning("the suspend file is broken (its checksum does not match); starting a fresh game");
    } else if (fits) {
        try {
            sStream = std::make_unique<std::istringstream>(bytes, std::ios::in | std::ios::binary);
            sReader = std::make_unique<Orvane::BinaryReader>(*sStream);
            std::string header;
            sReader->Read(header);
            std::uint8_t version = 0;
            if (header == QuivoConstant::RestoreFileHeader) sReader->Read(version);
            else Log::warning("the suspend file has another header; starting a fresh game");
            if (version == kVersion) queued = _restoreStateVer1(*sReader, file);
            else if (header == QuivoConstant::RestoreFileHeader)
                Log::warningf("the suspend file has version %u; starting a fresh game", unsigned(version));
        } catch (const std::exception& e) {
            Log::warningf("the suspend file is broken (%s); starting a fresh game", e.what());
            queued = false;
        }
    } else if (left) {
        Log::warning("the suspend file cannot be read; starting a fresh game");
    } else {
        Log::warning("the suspend file is too large or not a file; starting a fresh game");
    }
    if (!queued) {
        _endInput();
        _startFreshGame();
    }
    return queued;
}

void SuspendFile::passOver(const std::string& path)
{
    sHeldForStart = false;
    if (_leftAsItIs(path)) return;
    // Nothing at the end of a link yet: the next suspend makes it there (or
    // keeps aside a link that leads nowhere it can). Anything else that is
    // no suspend file would be replaced by it.
    if (Orvane::FileHelper::fileExists(path)) {
        std::string bytes;
        const bool fits = Orvane::FileHelper::readWholeFile(path, bytes, kMaxFileSize);
        const bool ours = fits && isOwnSuspendFile(bytes);
        if (!belongsAtTheName(path, fits && _checksumHolds(bytes), ours)) _keepAside(path);
    }
    _tellIfNoneCanBeWritten(path);
}

bool SuspendFile::_leftAsItIs(const std::string& path)
{
    const int refusal = Orvane::FileHelper::refusedToThisUser(path);
    if (refusal == 0) return false;
    // The start names it to the player; the log says so at each use.
    Log::warningf("the suspend file {%s} cannot be read or written (%s): it is left as it is", path.c_str(),
                  std::strerror(refusal));
    return true;
}

void SuspendFile::_tellIfNoneCanBeWritten(const std::string& path)
{
    // Where the next suspend goes: beside the file a link the player keeps
    // leads to, or in the user folder (a link that leads nowhere a file can
    // be is kept aside by the save).
    std::string target = Orvane::FileHelper::isUnusableLink(path, Orvane::FileHelper::EntryKind::File)
                             ? path
                             : Orvane::FileHelper::linkTarget(path);
    if (target.empty()) target = path;
    const std::string folder = std::filesystem::path(target).parent_path().string();
    // Judged with the rights the game writes with. Where none can be
    // written, every minimise and close loses the place, and a close (the
    // way most players leave) cannot tell it: the player is told now, as of
    // a save that fails.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
    const int refusal = errno;
    Log::errorf("no suspend file can be written in %s (%s): where the player stops cannot be kept", folder.c_str(),
                std::strerror(refusal));
    GameSettings::saveFailed(GameSettings::SavedFile::Suspend, refusal);
}

void SuspendFile::_useUp(const std::string& path, bool belongs)
{
    // Read once. A link the player keeps at the name stays, for the next
    // suspend to be written through, when it led to a suspend file, which
    // goes; what else a link leads to is the player's (notes, another file
    // of the game's) and is left as it is. So is anything else at the name
    // but a file of the game's own, whole or broken.
    if (!belongs) {
        _keepAside(path);
        return;
    }
    // One that stays brings the same place back at every start: the player
    // is told, as of a save that fails.
    if (!Orvane::FileHelper::removeKeepingLink(path)) {
        Log::errorf("could not remove the suspend file %s", path.c_str());
        GameSettings::saveFailed(GameSettings::SavedFile::Suspend);
    }
}

void SuspendFile::_keepAside(const std::string& path)
{
    // Aside, a link no longer leads the next suspend over that file: it is
    // written in the user folder. Anything else at the name (the player's
    // notes, a folder, a FIFO) is kept whole, as a damaged settings file is,
    // rather than deleted or replaced by the next suspend.
    const bool link = isLink(path);
    const std::string kept = Orvane::FileHelper::moveAside(path);
    if (kept.empty() && link) {
        Log::errorf("{%s} is a link to no suspend file, and it cannot be moved aside; no suspend is written through it",
                    path.c_str());
        // Held, a save leaves the file at its end alone.
        sHeldForStart = true;
        return;
    }
    if (kept.empty()) {
        // It would be read again at every start: the player is told, as of a save that fails.
        Log::errorf("{%s} is no suspend file, and it cannot be moved aside", path.c_str());
        GameSettings::saveFailed(GameSettings::SavedFile::Suspend);
        return;
    }
    if (link) {
        Log::warningf("{%s} is a link to no suspend file; it is kept as {%s}, and what it leads to is left as it is",
                      path.c_str(), kept.c_str());
    } else {
        Log::warningf("{%s} is no suspend file; it is kept as {%s}", path.c_str(), kept.c_str());
    }
}

bool SuspendFile::_checksumHolds(std::string& bytes)
{
    if (bytes.size() < 4) return false;
    std::uint32_t stored = 0;
    for (int i = 3; i >= 0; --i) stored = (stored << 8) | static_cast<unsigned char>(bytes[bytes.size() - 4 + static_cast<std::size_t>(i)]);
    bytes.resize(bytes.size() - 4);
    return Orvane::FileChecksum::of(bytes) == stored;
}

bool SuspendFile::_restoreStateVer1(Orvane::BinaryReader& reader, const std::shared_ptr<const std::string>& file)
{
    Selections selections;
    _readSelections(reader, selections);
    if (!_selectionsInRange(selections)) {
        Log::warning("the suspend file holds selections out of range; starting a fresh game");
        return false;
    }
    const std::int32_t n = reader.ReadCount(4);
    if (n <= 0) return false;
    std::vector<std::int32_t> ids(static_cast<std::size_t>(n));
    for (std::int32_t& id : ids) reader.Read(id);

    std::vector<GameScreen*> screens;
    for (std::int32_t id : ids) {
        GameScreen* screen = Plonko::ScreenFactory::makeForRebuild(id);
        Log::infof("_restoreStateVer1 - screen id [%d], instance [%p]", id, static_cast<void*>(screen));
        if (screen == nullptr) {
            for (GameScreen* s : screens) delete s;
            return false;
        }
        screens.push_back(screen);
    }
    sRestoreScreenCount = n;
    // A level always comes back paused.
    if (ids.back() == static_cast<std::int32_t>(Plonko::SID_GAME)) {
        auto* panel = new Plonko::Screen_PauseGameOver();
        panel->setupWithDefault(Plonko::Screen_PauseGameOver::SD_PAUSE);
        screens.push_back(panel);
    }
    sTotalRestoreScreenCount = static_cast<int>(screens.size());

    _applySelections(selections);
    ScreenManager::prepPopAllScreens();
    _queueLoad(screens, file);
    return true;
}

void SuspendFile::_queueLoad(const std::vector<GameScreen*>& screens, const std::shared_ptr<const std::string>& file)
{
    sFailed = false;
    // Every rebuilt screen is a game screen (the factory makes nothing else).
    std::vector<Plonko::PlonkoScreen*> load;
    for (GameScreen* screen : screens) load.push_back(static_cast<Plonko::PlonkoScreen*>(screen));
    auto* loading = new Plonko::Screen_Loading();
    loading->setLoadScreens(load);
    // The file read lives as long as the loading screen: until the rebuilt
    // screens have replaced it, a suspend writes the file back.
    loading->mScreenLoadedEvent = [file](Plonko::PlonkoScreen* screen, int index) { screenLoaded(screen, index); };
    sRebuildFile = file;
    ScreenManager::prepPushScreen(loading);
    ScreenManager::flushPrepScreens();
}

void SuspendFile::screenLoaded(GameScreen* screen, int index)
{
    Log::infof("restoreScreenLoadedCallback( %p, %d )", static_cast<void*>(screen), index);
    bool error = false;
    if (index < sRestoreScreenCount && sReader) {
        try {
            if (auto* restorable = dynamic_cast<Plonko::Restorable*>(screen)) restorable->restoreState(*sReader);
        } catch (const std::exception& e) {
            Log::warningf("a saved screen could not be restored: %s", e.what());
            error = true;
        }
    }
    if (index == sTotalRestoreScreenCount - 1 || error) {
        Log::info("last screen / error!");
        _endInput();
    }
    if (error) {
        sFailed = true;
        sRebuildFile.reset();
        _startFreshGame();
    }
}

void SuspendFile::closeInput()
{
    _endInput();
}

void SuspendFile::_startFreshGame()
{
    if (sStartFreshGame) sStartFreshGame();
    else Log::error("no fresh game can be started: the screens stay as they are");
}

void SuspendFile::_endInput()
{
    sReader.reset();
    sStream.reset();
}
