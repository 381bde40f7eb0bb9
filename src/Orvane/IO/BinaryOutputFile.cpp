#include "Orvane/IO/BinaryOutputFile.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/IO/SystemErrorBuffer.h"

namespace Orvane {

namespace {

// False with errno set when the system took fewer bytes (EIO for a write
// that took none without saying why).
bool writeAllTo(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Buffers the bytes and hands them to write(2); after the first refused
// write every further one fails too, so the stream stays bad. It keeps why
// the file took no more: the refused write's errno, or the one refuse() is
// given for the file's other calls.
class BinaryOutputFile::DescriptorBuffer : public SystemErrorBuffer {
public:
    // fd -1: a file that did not open, whose every write fails.
    explicit DescriptorBuffer(int fd) : mFd(fd), mFailed(fd < 0) { setp(mBuffer, mBuffer + sizeof(mBuffer)); }

    void refuse(int error)
    {
        mFailed = true;
        _refused(error);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!_drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        if (count < epptr() - pptr()) return std::streambuf::xsputn(bytes, count);
        // Large writes skip the buffer.
        if (!_drain()) return 0;
        if (!writeAllTo(mFd, bytes, static_cast<std::size_t>(count))) {
            refuse(errno);
            return 0;
        }
        return count;
    }

    int sync() override { return _drain() ? 0 : -1; }

private:
    bool _drain()
    {
        const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
        if (mFailed) return false;
        if (pending > 0 && !writeAllTo(mFd, pbase(), pending)) {
            refuse(errno);
            return false;
        }
        setp(mBuffer, mBuffer + sizeof(mBuffer));
        return true;
    }

    int mFd;
    bool mFailed;
    char mBuffer[8192];
};

std::size_t BinaryOutputFile::longestEnding()
{
    return std::strlen(kTemporarySuffix) + FileHelper::kLongestAsideSuffix;
}

BinaryOutputFile::BinaryOutputFile(const std::string& path) : mPath(path), mFolder(AT_FDCWD), mStream(nullptr)
{
    // A link at the path stays a link: the file it leads to is replaced,
    // with its temporary beside it, as a desktop editor saves through the
    // links players keep their files as. One into a place out of reach now
    // (a disk not mounted yet) stays as it is, and this save is not made:
    // nothing is written in the player's file's place. A link that leads to
    // no file that can ever be written (a loop, a folder or FIFO at its end)
    // would fail every save while it stands: it is kept aside, never written
    // through, and the file is written in its place.
    if (const std::optional<FileHelper::LinkOutOfReach> away =
            FileHelper::linkOutOfReach(path, FileHelper::EntryKind::File)) {
        Log::warningf("{%s} is a link to %s, which cannot be reached: it is left as it is, and not written",
                      path.c_str(), away->told().c_str());
        _fail(away->error);
        return;
    }
    const bool nameFree = FileHelper::keepAsideUnusableLink(path, FileHelper::EntryKind::File);
    const std::string target = FileHelper::linkTarget(path);
    if (!nameFree || target.empty()) {
        mStream.setstate(std::ios::badbit);
        return;
    }
    mPath = target;
    mTemporaryPath = mPath + kTemporarySuffix;
    _open(O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666, false);
}

BinaryOutputFile::BinaryOutputFile(const std::string& path, OwnName)
    : mPath(path), mTemporaryPath(path + kTemporarySuffix), mFolder(AT_FDCWD), mStream(nullptr)
{
    // The rename replaces anything at the name but a folder.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !FileHelper::freeOwnName(path)) {
        _fail(EISDIR);
        return;
    }
    _open(O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666, false);
}

BinaryOutputFile::BinaryOutputFile(const std::string& path, const Private& options)
    : mPath(path), mTemporaryPath(path + kTemporarySuffix), mFolder(options.folder), mStream(nullptr)
{
    // A stale temporary file (or a link planted at its name) is removed,
    // never written through, whatever its mode.
    _open(O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode, true);
}

void BinaryOutputFile::_open(int flags, mode_t mode, bool replaceStale)
{
    // Non-blocking, so that a FIFO at the temporary name cannot hold the save
    // in open() until something reads it.
    flags |= O_NONBLOCK;
    mFd = ::openat(mFolder, mTemporaryPath.c_str(), flags, mode);
    int refusal = mFd < 0 ? errno : 0;
    struct stat st;
    if (mFd >= 0 && (::fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(mFd);
        mFd = -1;
    }
    // The temporary name is the writer's own. A FIFO, device, socket or link
    // there holds nothing of the player's (a link is never followed): it is
    // removed and the file made afresh, as is a stale file for private files.
    // A folder there may hold something: it is kept aside, never emptied,
    // and this save fails and is reported as any failed save is, so that the
    // move is heard of; the next save finds the name free.
    struct stat entry;
    if (mFd < 0 && ::fstatat(mFolder, mTemporaryPath.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(entry.st_mode)) {
            const std::string kept = FileHelper::moveAside(mTemporaryPath, mFolder);
            if (kept.empty()) Log::errorf("a folder stands at {%s}; it cannot be moved aside", mTemporaryPath.c_str());
            else Log::warningf("a folder stood at {%s}; it is kept as {%s}", mTemporaryPath.c_str(), kept.c_str());
        } else if ((replaceStale || !S_ISREG(entry.st_mode)) && ::unlinkat(mFolder, mTemporaryPath.c_str(), 0) == 0) {
            mFd = ::openat(mFolder, mTemporaryPath.c_str(), flags | O_EXCL, mode);
            if (mFd < 0) refusal = errno;
        }
    }
    if (mFd < 0) {
        _fail(refusal);
        return;
    }
    // The mode asked for, whatever the umask left of it.
    if (replaceStale && ::fchmod(mFd, mode) != 0) {
        refusal = errno;
        ::close(mFd);
        mFd = -1;
        _removeTemporary();
        _fail(refusal);
        return;
    }
    mBuffer = std::make_unique<DescriptorBuffer>(mFd);
    mStream.rdbuf(mBuffer.get());
}

void BinaryOutputFile::_fail(int refusal)
{
    // A buffer that refuses every byte, so that a writer on the stream can
    // say why as well.
    mBuffer = std::make_unique<DescriptorBuffer>(-1);
    mBuffer->refuse(refusal);
    mStream.rdbuf(mBuffer.get());
    mStream.setstate(std::ios::badbit);
}

int BinaryOutputFile::getSystemError() const
{
    return mBuffer ? mBuffer->getSystemError() : 0;
}

void BinaryOutputFile::_removeTemporary()
{
    ::unlinkat(mFolder, mTemporaryPath.c_str(), 0);
}

BinaryOutputFile::~BinaryOutputFile()
{
    if (mCommitted) return;
    if (mFd >= 0) ::close(mFd);
    if (mFd >= 0 || mPrepared) _removeTemporary();
}

void BinaryOutputFile::prepare()
{
    if (mCommitted) throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, mPath + " already written");
    if (mPrepared) return;
    bool ok = mFd >= 0;
    if (ok) {
        mStream.flush();
        ok = static_cast<bool>(mStream);
        // The bytes on the disk before the rename makes them the file, so a
        // crash cannot leave an empty file where the old one was.
        if (ok && ::fsync(mFd) != 0) {
            ok = false;
            mBuffer->refuse(errno);
        }
        if (::close(mFd) != 0 && ok) {
            ok = false;
            mBuffer->refuse(errno);
        }
        mFd = -1;
        mStream.rdbuf(nullptr);
        if (!ok) _removeTemporary();
    }
    if (!ok) throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, "could not write " + mPath, getSystemError());
    mPrepared = true;
}

void BinaryOutputFile::commit()
{
    prepare();
    if (::renameat(mFolder, mTemporaryPath.c_str(), mFolder, mPath.c_str()) != 0) {
        const int refusal = errno;
        if (mBuffer) mBuffer->refuse(refusal);
        _removeTemporary();
        mPrepared = false;
        mCommitted = true; // nothing left to remove
        throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, "could not write " + mPath, refusal);
    }
    mCommitted = true;
    // The new file is in place either way; only its survival of a power cut is in doubt.
    // Until the folder is synced, a crash may bring back the old name's entry.
    if (!FileHelper::syncFolderOf(mPath, mFolder)) Log::warningf("could not sync the folder of %s", mPath.c_str());
}

} // namespace Orvane
