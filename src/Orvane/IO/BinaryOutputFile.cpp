#include "Orvane/IO/BinaryOutputFile.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Orvane/IO/ArchiveException.h"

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
}

} // namespace Orvane
