#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Orvane {
class BinaryReader;
class GameScreen;
} // namespace Orvane

// The suspend file "restore.bin" in the user store: the global selections and,
// for every screen on the stack from the bottom up, its id and then its own
// block, then a CRC-32 of all of it (a damaged file starts a fresh game, as
// a missing one does; every value read is range-checked as well). Written when the game goes to the background or ends; read once by
// the next launch, which rebuilds that stack or, for any fault in the file,
// starts a fresh game. Either way the file is gone afterwards. A link the
// player keeps at its name stays when it led to a suspend file (the file
// goes: FileHelper::removeKeepingLink); a link to anything else is kept
// aside and what it leads to left as it is, never removed or written over.
// Anything else at the name that is no file of the game's (the player's
// notes, a folder, a FIFO) is kept aside whole; a broken suspend file goes.
// A file the player may not read or write (another user's) is left as it
// is, rebuilt from when it can be read, and no suspend is saved that run.
class SuspendFile {
public:
    static constexpr std::uint8_t kVersion = 2; // 2: the checksum at the end
    // A suspend file is a few kilobytes; anything far larger is not ours.
    static constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

    // What starts a fresh game (the shell's; null: none is started, which is
    // logged). Set before anything is restored.
    static void setFreshGameStarter(std::function<void()> start) { sStartFreshGame = std::move(start); }

    // GameSettings::UserStoreBasePath + "/restore.bin".
    static std::string getPath();

    // Held (from the launch until the start has read the file or passed it
    // over), a save leaves a file at the name as it is: that is a suspended
    // game the player has not had back yet. Once a save finds no file there,
    // what it writes is this run's own and the hold ends.
    static void setHeldForStart(bool held) { sHeldForStart = held; }
    // The start goes another way than the file (a fresh game asked for, a
    // link's screens): it stays unread for a later suspend to replace, and
    // the hold ends. Anything at its name that is no suspend file is kept
    // aside, as restore does. The player is told when no suspend can
    // be written where the next goes, as restore tells it.
    static void passOver(const std::string& path);

    // Queues the pause panel when the top screen is a level that can pause.
    static void pauseRunningLevel();

    // Queues the pause panel over a running level, then writes the file
    // atomically. While a rebuild from the file is still loading, the file
    // it was read from is written back instead (the stack holds only the
    // loading screen yet); while held, nothing is written. False, leaving any
    // earlier file in place, when it could not be written (the player is told
    // through GameSettings::saveFailed), or when a file this user may not
    // read or write stands at the name (left as it is: the start told).
    static bool save(const std::string& path);

    // Rebuilds the saved stack (true: the screens are queued) or starts a
    // fresh game (false). The file is used up on every path but one (a file
    // this user may not read or write is left as it is): a file of the
    // game's own is deleted, whatever it held; through a link, only a
    // suspend file (its checksum holds) is deleted and the link kept;
    // anything else is kept aside (a link itself, what it leads to left as
    // it is). A file that cannot be deleted would come
    // back at every start: the player is told, as of a failed save; so too
    // when the folder the next suspend goes in cannot be written, since a
    // close could not tell it. Ends the hold.
    static bool restore(const std::string& path);

    // The loader's call after the screen at index (0 = bottom) has preloaded:
    // hands it its block. A block that fails to read starts a fresh game.
    static void screenLoaded(Orvane::GameScreen* screen, int index);

    // Drops a rebuild's remaining input (the game is going to the
    // background): later screens get no state.
    static void closeInput();
    static bool isRestoring() { return sReader != nullptr; }

private:
    struct Selections;
    static void _readSelections(Orvane::BinaryReader& reader, Selections& out);
    static void _applySelections(const Selections& in);
    static bool _selectionsInRange(const Selections& in);
    // Checks and strips the checksum at the end of the file's bytes.
    static bool _checksumHolds(std::string& bytes);
    // Removes the file read, or keeps aside what does not belong at the name:
    // through a link, anything whose checksum fails; else anything but a file
    // of the game's own (one that begins as a suspend file does, or is empty).
    static void _useUp(const std::string& path, bool belongs);
    // Keeps aside what stands at the name and is no suspend file: a link
    // itself (what it leads to is left as it is), anything else whole.
    static void _keepAside(const std::string& path);
    // Whether a file this user may not read or write stands at the name
    // (FileHelper::refusedToThisUser: another user's, as a backup restored
    // by root leaves it): it is left as it is, and no suspend is saved
    // over it.
    static bool _leftAsItIs(const std::string& path);
    // Tells the player, once a run, when the next suspend cannot be written
    // where it goes (its folder cannot be written).
    static void _tellIfNoneCanBeWritten(const std::string& path);
    static bool _write(const std::string& path, const std::string& bytes);
    // file: the bytes read, written back by a save until the rebuild is on the stack.
    static bool _restoreStateVer1(Orvane::BinaryReader& reader, const std::shared_ptr<const std::string>& file);
    static void _queueLoad(const std::vector<Orvane::GameScreen*>& screens,
                           const std::shared_ptr<const std::string>& file);
    static void _endInput();
    static void _startFreshGame();

    static std::unique_ptr<std::istringstream> sStream;
    static std::unique_ptr<Orvane::BinaryReader> sReader;
    static int sRestoreScreenCount;
    static int sTotalRestoreScreenCount;
    static bool sFailed;
    static std::function<void()> sStartFreshGame;
    static bool sHeldForStart;
    // Owned by the rebuild's loading screen: alive as long as it is.
    static std::weak_ptr<const std::string> sRebuildFile;
};
