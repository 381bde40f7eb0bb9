#pragma once

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>

namespace Orvane {

// File-system questions; failures show only in the results.
class FileHelper {
public:
    // True for a file or a folder.
    static bool fileExists(const std::string& path);
    // True for anything at the name, a link that leads nowhere included (the
    // link itself is looked at). The path may be relative to a folder given by
    // an open descriptor.
    static bool entryExists(const std::string& path, int folder = AT_FDCWD);
    // Bytes; 0 when the status cannot be read.
    static std::uint64_t fileSize(const std::string& path);
    static bool deleteFile(const std::string& path);

    // A descriptor (blocking, closed on exec) of a regular file opened for
    // reading, or -1 when the path is missing or names anything else. A
    // symbolic link is followed (players keep files of theirs as links), and
    // what it leads to must be a regular file. A FIFO or device in the file's
    // place is refused without waiting for a writer.
    static int openRegularFile(const std::string& path);
    // Whether openRegularFile opens the path (for a file another library opens itself).
    static bool isRegularFile(const std::string& path);
    // The whole content of a regular file. False, with `out` empty, when the
    // path is missing, names a folder or anything but a regular file, cannot
    // be read, or holds more than maxBytes; nothing is thrown. A FIFO or
    // device in the file's place is refused without waiting for a writer.
    static bool readWholeFile(const std::string& path, std::string& out,
                              std::uint64_t maxBytes = kDefaultMaxReadBytes);
    // Replaces the file with the bytes, whole or not at all (BinaryOutputFile:
    // a temporary beside it, synced, renamed over it, the folder synced).
    // False, with the old file kept, on any failure; nothing is thrown. Then
    // systemError, when given, gets the errno of the call the system refused
    // (ENOSPC: the disk is full), 0 where none was.
    static bool replaceWholeFile(const std::string& path, const std::string& bytes, int* systemError = nullptr);
    // Renames a damaged file the player owns to path + ".backup-" + a local
    // time stamp (and "-2", "-3"... when taken), keeping it for a look later.
    // A link is renamed itself, so what it leads to stays as it is. The path
    // may be relative to a folder given by an open descriptor. The new name,
    // or "" when it could not be renamed.
    static std::string moveAside(const std::string& path, int folder = AT_FDCWD);
    // The most moveAside adds to a name: ".backup-YYYYmmdd-HHMMSS-NN" (a
    // hundredth keep-aside of one name within a second is not met).
    static constexpr std::size_t kLongestAsideSuffix = sizeof(".backup-20240101-000000-99") - 1;
    // Keeps what stands at the path (a file, or a link itself, never what it
    // leads to, or a FIFO; no folder) under the name moveAside would give it,
    // and leaves it where it is: a second name of the same entry (a hard
    // link) where the file system makes one, else, for a regular file, a
    // whole copy, synced. A name of that kind that is the same entry already
    // (a second name an earlier keep-aside made, cut short before the entry
    // was replaced) is the copy, and no other is made. The folder is synced.
    // The copy's name, or "" when none could be kept (nothing is then left
    // at a new name).
    static std::string keepCopyAside(const std::string& path);
    // Puts the file's bytes on the disk (fsync). False when it could not.
    static bool syncFile(const std::string& path);
    // Puts the entries of the folder a path lies in on the disk, so that a
    // rename or a new name there outlasts a power cut. The path may be
    // relative to a folder given by an open descriptor. False when it could not.
    static bool syncFolderOf(const std::string& path, int folder = AT_FDCWD);
    // The file a symbolic link at the path leads to, through a chain of links
    // (a relative one from its link's folder); the path itself when it names
    // no link. The file need not exist. "" for a chain that loops or runs on
    // past the system's limit.
    static std::string linkTarget(const std::string& path);

    // What a player's file or folder name needs to find there.
    enum class EntryKind { File, Folder };
    // A symbolic link whose end cannot be reached now: where it leads, and
    // the system's errno for why (ENOENT: a folder that is not there).
    struct LinkOutOfReach {
        std::string leadsTo;
        int error = 0;
        // "<where it leads> (<the system's words>)", for the log and the player.
        std::string told() const;
    };
    // The link at the path when it leads where the system cannot reach now:
    // for a file, the folder the file lies in (at the end of the links) is
    // not there, or cannot be reached (a network folder offline, a disk that
    // does not answer, a folder on the way the player may not enter); for a
    // folder, the folder itself. Players keep files as links into a sync
    // folder or onto another disk, which may be there at the next start: such
    // a link is the player's, never kept aside nor replaced, and nothing is
    // made in its place or where it leads. Anything that is no folder where
    // a folder belongs on the way (a FIFO, a file: ENOTDIR) is as out of
    // reach as a folder that is not there: it may stand in the folder's place
    // only while that is away. Nothing for anything else: no link, a link
    // whose end can be reached, or one that never can (a loop).
    static std::optional<LinkOutOfReach> linkOutOfReach(const std::string& path, EntryKind kind);
    // The system's errno (EACCES) when a regular file stands at the path
    // (through links) that this user may not read, or that is another user's
    // and this user may not write (as a backup restored by root leaves it).
    // Such a file of the player's is left as it is, neither taken for a
    // damaged one nor replaced, and not saved while it stays so. 0 for
    // anything else: nothing there, a file this user may read and write or
    // owns (one made read-only is replaced whole by a save, as an editor
    // saves it), anything but a regular file.
    static int refusedToThisUser(const std::string& path);
    // Whether a symbolic link stands at the path that leads to nothing a save
    // can use as that kind now: a chain that loops, or that ends at anything
    // but that kind (for a file, a regular file), or out of reach
    // (linkOutOfReach). A link to a file not there yet, in a folder that is,
    // is usable (the save makes the file). For a folder, no folder is ever
    // made at a link's end, outside the folder the link stands in.
    static bool isUnusableLink(const std::string& path, EntryKind kind);
    // Keeps such a link aside (moveAside: the link itself, so what it leads to
    // stays as it is), logged, so that the file or folder can be made in its
    // place; one out of reach is left as it is (logged), and the name is not
    // free. False when such a link still stands.
    static bool keepAsideUnusableLink(const std::string& path, EntryKind kind);
    // Whether a file's first bytes (up to the number asked for; fewer when
    // the file is shorter) are those of the game's file of a kind.
    using FileHead = std::function<bool(const std::string& head)>;
    // Keeps aside (moveAside, logged) a symbolic link at the path that leads
    // to something there that is no file whose first headSize bytes are ours:
    // a file of the player's that is not the game's file of that kind (what,
    // for the log), which a save through the link would replace. A link to
    // such a file of the game's, or to none yet, stays for the save to write
    // through. False only when such a link stands and could not be moved.
    static bool keepAsideLinkToOtherFile(const std::string& path, std::size_t headSize, const FileHead& ours,
                                         const char* what);
    // A folder at the path, made when missing in the folder above it (which
    // must be there: no folder above is made). A folder there, or a link to
    // one, is kept; a link that leads to no folder is kept aside first, one
    // out of reach left as it is (keepAsideUnusableLink). False when no
    // folder stands there afterwards (a file in its place, a link out of reach).
    static bool makeFolder(const std::string& path);
    // Frees a name the game makes up for a file of its own (a scratch or
    // staged file, a download, the salvage of a database): the player keeps
    // nothing there that the game may write through or delete with its
    // contents. A folder there, which may hold the player's files, is kept
    // aside (moveAside), logged; anything else (a file the game left, a link
    // itself and never what it leads to, a FIFO, a socket) is removed. False
    // when something still stands there.
    static bool freeOwnName(const std::string& path);
    // Replaces the file at such a name with the bytes, as replaceWholeFile
    // does, but nothing at the name is written through
    // (BinaryOutputFile::OwnName).
    static bool replaceOwnFile(const std::string& path, const std::string& bytes, int* systemError = nullptr);
    // Removes a file that has been used up. A link at the path stays, as a
    // save keeps it: the regular file it leads to is removed, and the next
    // save through the link makes it again; a link that leads to no file a
    // save can use is kept aside (keepAsideUnusableLink). Anything else at
    // the path is removed. False when something stays that should have gone.
    static bool removeKeepingLink(const std::string& path);

    // Above any file the game reads whole (levels, tables, scripts, packs' entries).
    static constexpr std::uint64_t kDefaultMaxReadBytes = 64ull * 1024 * 1024;
};

} // namespace Orvane
