/*
 * Lists and extracts zip members through minizip. Listing and opening share one archive cursor, so
 * getFilenames() and openFile() both drop the current member before moving it. openFile() checks
 * the declared size and records it; readCurrentFile() then asks for exactly that many bytes,
 * closes the member and clears the selection. Each read therefore needs its own openFile() first.
 */
#include "Orvane/IO/ZipArchiveReader.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

#include <cstdio>
#include <unistd.h>

#include <unzip.h>

namespace Orvane {

namespace {

bool isFolderEntry(const std::string& name)
{
    // A folder is recognised by its trailing separator alone. The empty test comes first because
    // back() on an empty string is undefined.
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The archive opened through FileHelper, so that a FIFO or device in its
// place is refused instead of waited on; minizip's own stdio functions do the rest.
voidpf openRegularArchive(voidpf, const void* path, int)
{
    const int fd = FileHelper::openRegularFile(static_cast<const char*>(path));
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    // Once fdopen succeeds the FILE owns the descriptor and closing the FILE closes both; after a
    // failure it is still ours to close.
    if (file == nullptr) ::close(fd);
    return file;
}

unzFile openArchive(const std::string& path)
{
    zlib_filefunc64_def functions;
    // The defaults go in first, since filling the table afterwards would overwrite our open
    // function.
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = openRegularArchive;
    return unzOpen2_64(path.c_str(), &functions);
}

} // namespace

ZipArchiveReader::ZipArchiveReader(const std::string& path) : mArchive(openArchive(path))
{
}

ZipArchiveReader::~ZipArchiveReader()
{
    if (mArchive == nullptr) return;
    _closeCurrentFile();
    unzClose(mArchive);
}

void ZipArchiveReader::_closeCurrentFile()
{
    // The result is ignored because the member is being abandoned, and its data is not handed to
    // anyone.
    if (mFileOpen) unzCloseCurrentFile(mArchive);
    mFileOpen = false;
    mCurrentSize = 0;
    mCurrentName.clear();
}

std::vector<std::string> ZipArchiveReader::getFilenames()
{
    std::vector<std::string> names;
    if (mArchive == nullptr) return names;
    _closeCurrentFile();
    for (int status = unzGoToFirstFile(mArchive); status == UNZ_OK; status = unzGoToNextFile(mArchive)) {
        unz_file_info64 info;
        // The first call passes no name buffer and just learns the name's length; the second fills
        // a string of that size. A broken entry ends the listing, and the names found so far are
        // returned.
        if (unzGetCurrentFileInfo64(mArchive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        std::string name(info.size_filename, '\0');
        if (!name.empty() &&
            unzGetCurrentFileInfo64(mArchive, &info, &name[0], static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK) {
            break;
        }
        if (isFolderEntry(name)) continue;
        Log::infof("ZipArchive found file: {%s}", name.c_str());
        names.push_back(name);
    }
    return names;
}

bool ZipArchiveReader::openFile(const std::string& name)
{
    if (mArchive == nullptr) return false;
    _closeCurrentFile();
    // The 1 asks minizip for a case-sensitive match.
    if (isFolderEntry(name) || unzLocateFile(mArchive, name.c_str(), 1) != UNZ_OK) {
        Log::errorf("File {%s} not found in archive!", name.c_str());
        return false;
    }
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(mArchive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        Log::errorf("File {%s} in archive has a broken entry!", name.c_str());
        return false;
    }
    // Checked before the caller can size a buffer from getCurrentFileSize(). A member of exactly
    // 67108864 bytes still passes.
    if (info.uncompressed_size > MaxMemberSize) {
        Log::errorf("File {%s} in archive claims %llu bytes, more than the %llu allowed!", name.c_str(),
                    static_cast<unsigned long long>(info.uncompressed_size),
                    static_cast<unsigned long long>(MaxMemberSize));
        return false;
    }
    const int opened = unzOpenCurrentFile(mArchive);
    if (opened != UNZ_OK) {
        Log::errorf("File {%s} in archive cannot be opened (%d)!", name.c_str(), opened);
        return false;
    }
    // Set only after every check has passed, so a failed open keeps the cleared state from
    // _closeCurrentFile().
    mFileOpen = true;
    mCurrentSize = static_cast<std::size_t>(info.uncompressed_size);
    mCurrentName = name;
    Log::infof("Found file %s in archive, size is %ld uncompressed.", name.c_str(), static_cast<long>(mCurrentSize));
    return true;
}

bool ZipArchiveReader::readCurrentFile(void* buffer)
{
    if (mArchive == nullptr || !mFileOpen) {
        Log::error("No file of the archive is open for reading!");
        return false;
    }
    // The size fits an unsigned: it is at most MaxMemberSize.
    const int got = mCurrentSize == 0 ? 0 : unzReadCurrentFile(mArchive, buffer, static_cast<unsigned>(mCurrentSize));
    Log::infof("%d", got);
    // minizip reports errors as negative numbers; testing the sign first keeps the cast from
    // turning one into a huge size.
    bool ok = got >= 0 && static_cast<std::size_t>(got) == mCurrentSize;
    // Closing checks the CRC once every declared byte has been read.
    const int closed = unzCloseCurrentFile(mArchive);
    mFileOpen = false;
    // A checksum failure is reported only when all bytes came; a short read goes to the branch
    // below, which prints the count.
    if (ok && closed != UNZ_OK) {
        Log::errorf("File {%s} in archive is damaged (%d)!", mCurrentName.c_str(), closed);
        ok = false;
    } else if (!ok) {
        Log::errorf("File {%s} in archive gave %d of its %ld bytes!", mCurrentName.c_str(), got,
                    static_cast<long>(mCurrentSize));
    }
    mCurrentSize = 0;
    mCurrentName.clear();
    return ok;
}

} // namespace Orvane
