#include "Orvane/IO/BinaryOutputFile.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

// Puts the file's bytes on the disk before the rename makes them the file,
// so a crash cannot leave an empty file where the old one was.
bool syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Puts the rename itself on the disk: until the folder is synced, a crash may
// bring back the old name's entry.
bool syncFolderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

BinaryOutputFile::BinaryOutputFile(const std::string& path)
    : mPath(path), mTemporaryPath(path + ".tmp"),
      mStream(mTemporaryPath, std::ios::out | std::ios::binary | std::ios::trunc)
{
}

BinaryOutputFile::~BinaryOutputFile()
{
    if (mCommitted) return;
    if (mStream.is_open()) mStream.close();
    std::remove(mTemporaryPath.c_str());
}

void BinaryOutputFile::prepare()
{
    if (mCommitted) throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, mPath + " already written");
    if (mPrepared) return;
    bool ok = mStream.is_open();
    if (ok) {
        mStream.flush();
        ok = static_cast<bool>(mStream);
        mStream.close();
        ok = ok && !mStream.fail();
    }
    ok = ok && syncFile(mTemporaryPath);
    if (!ok) {
        std::remove(mTemporaryPath.c_str());
        throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, "could not write " + mPath);
    }
    mPrepared = true;
}

void BinaryOutputFile::commit()
{
    prepare();
    if (std::rename(mTemporaryPath.c_str(), mPath.c_str()) != 0) {
        std::remove(mTemporaryPath.c_str());
        throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, "could not write " + mPath);
    }
    mCommitted = true;
    // The new file is in place either way; only its survival of a power cut is in doubt.
    if (!syncFolderOf(mPath)) Log::warningf("could not sync the folder of %s", mPath.c_str());
}

} // namespace Orvane
