#pragma once

#include <fcntl.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/types.h>

namespace Orvane {

// A file the player owns, replaced whole or not at all: the bytes go to
// "<path>.tmp", and commit() flushes, syncs and closes it, renames it over the
// path and syncs the folder so the rename lasts. A file that is not committed
// (an exception ended the save) is removed and the old file stays as it was.
// A symbolic link at the path is kept: the file it leads to is the one
// replaced, its temporary beside it (a link that leads to no file that can be
// written, FileHelper::isUnusableLink, is kept aside and the file written in
// its place; one out of reach now, FileHelper::linkOutOfReach, is left and
// the file not written). Nothing at the temporary name is written
// through; a folder there is kept aside (FileHelper::moveAside) and that one
// save fails. Every file the player owns is written through this class (or
// FileHelper::replaceWholeFile, which uses it).
//
//     BinaryOutputFile file(path);
//     BinaryWriter writer(file.stream());   // throws when the file did not open
//     ...
//     file.commit();                        // throws when any byte did not reach the disk
//
// Private files (keys, files placed in the user store from outside) use
// BinaryOutputFile::Private(): the temporary file is made afresh with the
// given mode (owner-only by default), never through a link planted at its
// name, and may be placed in a folder given by an open descriptor, so that a
// folder reached without following links stays the one written to. A link at
// the path of a private file is not followed: the file replaces the link.
//
// A name the game makes up for a file of its own (a staged copy, a download,
// a scratch file) uses BinaryOutputFile::OwnName: the player keeps nothing
// there, so nothing there is written through. The file replaces whatever
// stands at the name (a link itself, never what it leads to, a FIFO, a
// socket); a folder there is kept aside first (FileHelper::freeOwnName).
class BinaryOutputFile {
public:
    // What the temporary file's name adds to the file's.
    static constexpr const char* kTemporarySuffix = ".tmp";
    // The most a write adds to a file's name: its temporary's ending, and a
    // folder found at the temporary's name kept aside under it, stamped.
    static std::size_t longestEnding();

    struct Private {
        mode_t mode = 0600;
        // The folder the path is relative to, or AT_FDCWD. Not owned; it must
        // stay open until the file is committed or dropped.
        int folder = AT_FDCWD;
    };

    struct OwnName {};

    explicit BinaryOutputFile(const std::string& path);
    BinaryOutputFile(const std::string& path, const Private& options);
    BinaryOutputFile(const std::string& path, OwnName);
    ~BinaryOutputFile();

    BinaryOutputFile(const BinaryOutputFile&) = delete;
    BinaryOutputFile& operator=(const BinaryOutputFile&) = delete;

    // Binary, truncated. Not open when the temporary file could not be created;
    // the stream is then bad, and a BinaryWriter on it throws at once.
    std::ostream& stream() { return mStream; }
    bool isOpen() const { return mFd >= 0; }

    // Throws ArchiveException OUTPUT_STREAM_ERROR, naming the path, when
    // anything failed, with the errno of the call the system refused (the
    // open, a write, the sync, the rename; ENOSPC for a full disk) where one
    // was; the old file is then kept. At most once.
    void commit();
    // The first half of commit(): every byte on the disk in the temporary
    // file, which is not renamed yet. Lets files that belong together be
    // written whole before any of them is published. Throws as commit() does.
    void prepare();

    // The errno of the first call the system refused so far; 0 while none was.
    int getSystemError() const;
    const std::string& getPath() const { return mPath; }
    const std::string& getTemporaryPath() const { return mTemporaryPath; }

private:
    class DescriptorBuffer;

    void _open(int flags, mode_t mode, bool replaceStale);
    // The file did not open, for the errno given: the stream is bad.
    void _fail(int refusal);
    void _removeTemporary();

    std::string mPath;
    std::string mTemporaryPath;
    int mFolder;
    int mFd = -1;
    std::unique_ptr<DescriptorBuffer> mBuffer;
    std::ostream mStream;
    bool mPrepared = false;
    bool mCommitted = false;
};

} // namespace Orvane
