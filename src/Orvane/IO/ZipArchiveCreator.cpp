#include "Orvane/IO/ZipArchiveCreator.h"
#include "Orvane/IO/Log.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace Orvane {

const char* const ZipArchiveCreator::ArchiveComment = "created by ZipArchiveCreator";

namespace {

// The member's date is the source file's modification time, as zip tools do.
zip_fileinfo memberInfo(const std::string& path)
{
    zip_fileinfo info = {};
    struct stat st;
    std::time_t when = ::stat(path.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    std::tm local = {};
    if (localtime_r(&when, &local) != nullptr && local.tm_year >= 80) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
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
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;

    const zip_fileinfo info = memberInfo(path);
    const int opened = zipOpenNewFileInZip(mArchive, nameInZip.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    Log::infof("openNewFileInZip... ret[%d]", opened);
    if (opened != ZIP_OK) {
        mFailed = true;
        return false;
    }

    // The file goes in in pieces, so its size does not matter.
    std::vector<char> buffer(1 << 20);
    int written = ZIP_OK;
    bool readAll = true;
    while (written == ZIP_OK) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got > 0) written = zipWriteInFileInZip(mArchive, buffer.data(), static_cast<unsigned>(got));
        if (!in) {
            readAll = in.eof() && !in.bad();
            break;
        }
    }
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
    mArchive = nullptr;
    if (closed != ZIP_OK) Log::errorf("the zip archive could not be completed (%d)", closed);
    return closed == ZIP_OK && !mFailed;
}

} // namespace Orvane
