/*
 * Writes files into a new zip archive through minizip, one deflated member at a time. The
 * constructor creates the archive, addFileToZip() streams a file into it and close() writes the
 * central directory. A member that fails after its entry was begun sets mFailed, which stays set,
 * so close() reports false even if later files went in well.
 */
#include "Orvane/IO/ZipArchiveCreator.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace Orvane {

const char* const ZipArchiveCreator::ArchiveComment = "created by ZipArchiveCreator";

namespace {

// The member's date is the source file's modification time, as zip tools do.
zip_fileinfo memberInfo(int fd)
{
    zip_fileinfo info = {};
    struct stat st;
    // The date is taken from the open descriptor, so it belongs to the very file being packed; if
    // that fails, the current time is used.
    std::time_t when = ::fstat(fd, &st) == 0 ? st.st_mtime : std::time(nullptr);
    std::tm local = {};
    // tm_year counts from 1900, so 80 means 1980, the earliest year a zip date can hold. Older
    // files get 1 January 1980.
    if (localtime_r(&when, &local) != nullptr && local.tm_year >= 80) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        // minizip takes the full year, so 124 becomes 2024, but a month counted from 0, which is
        // why tm_mon goes in unchanged.
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    } else {
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_year = 1980;
    }
    return info;
}

} // namespace

ZipArchiveCreator::ZipArchiveCreator(const std::string& path) : mArchive(zipOpen64(path.c_str(), APPEND_STATUS_CREATE))
{
}

ZipArchiveCreator::~ZipArchiveCreator()
{
    close();
}

bool ZipArchiveCreator::addFileToZip(const std::string& path, const std::string& nameInZip)
{
    if (mArchive == nullptr) return false;
    // Opened through FileHelper: a FIFO or device in the file's place is refused, not waited on.
    const int fd = FileHelper::openRegularFile(path);
    // The archive has not been touched yet, so mFailed stays false and close() can still succeed.
    if (fd < 0) return false;

    const zip_fileinfo info = memberInfo(fd);
    const int opened = zipOpenNewFileInZip(mArchive, nameInZip.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    Log::infof("openNewFileInZip... ret[%d]", opened);
    if (opened != ZIP_OK) {
        ::close(fd);
        mFailed = true;
        return false;
    }

    // The file goes in in pieces, so its size does not matter.
    std::vector<char> buffer(1 << 20);
    int written = ZIP_OK;
    bool readAll = true;
    while (written == ZIP_OK) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A signal interrupted the read before any data came; written is still ZIP_OK, so the loop
        // tries again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // 0 is the normal end of the file; a negative result means the member is cut short.
            readAll = got == 0;
            break;
        }
        written = zipWriteInFileInZip(mArchive, buffer.data(), static_cast<unsigned>(got));
    }
    ::close(fd);
    Log::infof("WriteInFileInZip... ret[%d]", written);
    // The member is closed even after a failure, so the archive stays readable.
    const int closed = zipCloseFileInZip(mArchive);
    Log::infof("CloseFileInZip... ret[%d]", closed);
    const bool ok = written == ZIP_OK && readAll && closed == ZIP_OK;
    if (!ok) mFailed = true;
    return ok;
}

bool ZipArchiveCreator::close()
{
    if (mArchive == nullptr) return false;
    const int closed = zipClose(mArchive, ArchiveComment);
    // zipClose has released the handle. Clearing it keeps the destructor from closing twice and
    // makes a second close() return false.
    mArchive = nullptr;
    if (closed != ZIP_OK) Log::errorf("the zip archive could not be completed (%d)", closed);
    return closed == ZIP_OK && !mFailed;
}

} // namespace Orvane
