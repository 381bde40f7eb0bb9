#include "Orvane/IO/FileHelper.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

// "a/b/" names the entry "a/b": with the slash, lstat would follow a link there.
std::string entryName(const std::string& path)
{
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

std::string folderOfEntry(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

} // namespace

bool FileHelper::fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool FileHelper::entryExists(const std::string& path, int folder)
{
    struct stat st;
    return ::fstatat(folder, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::uint64_t FileHelper::fileSize(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool FileHelper::deleteFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

int FileHelper::openRegularFile(const std::string& path)
{
    // Non-blocking, so that a FIFO in the file's place (or at the end of a
    // link) cannot hold the caller in open() waiting for a writer, and no
    // terminal becomes ours; what was opened is then checked to be a regular
    // file before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status == -1 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool FileHelper::isRegularFile(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

bool FileHelper::readWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes)
{
    out.clear();
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        out.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            // The file may have grown since fstat.
            if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
                ok = false;
                break;
            }
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

namespace {

bool writeWhole(BinaryOutputFile& file, const std::string& bytes, int* systemError)
{
    try {
        file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.commit();
        return true;
    } catch (const std::exception& e) {
        if (systemError != nullptr) *systemError = ArchiveException::systemErrorOf(e);
        return false;
    }
}

} // namespace

bool FileHelper::replaceWholeFile(const std::string& path, const std::string& bytes, int* systemError)
{
    BinaryOutputFile file(path);
    return writeWhole(file, bytes, systemError);
}

bool FileHelper::replaceOwnFile(const std::string& path, const std::string& bytes, int* systemError)
{
    BinaryOutputFile file(path, BinaryOutputFile::OwnName{});
    return writeWhole(file, bytes, systemError);
}

bool FileHelper::freeOwnName(const std::string& path)
{
    const std::string name = entryName(path);
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(name.c_str()) == 0 || errno == ENOENT) return true;
        Log::errorf("{%s} stands where the game's own file goes, and it cannot be removed", name.c_str());
        return false;
    }
    const std::string kept = moveAside(name);
    if (kept.empty()) {
        Log::errorf("a folder stands at {%s}, where the game's own file goes; it cannot be moved aside", name.c_str());
        return false;
    }
    Log::warningf("a folder stood at {%s}, where the game's own file goes; it is kept as {%s}", name.c_str(),
                  kept.c_str());
    return true;
}

namespace {

const char* const kAsideMark = ".backup-";

// A name moveAside may give the path that nothing stands at yet (a name is
// taken by anything there, a dangling link too).
std::string freeAsideName(const std::string& path, int folder)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string backup = path + kAsideMark + stamp;
    for (int n = 2; FileHelper::entryExists(backup, folder); ++n) {
        backup = path + kAsideMark + stamp + "-" + std::to_string(n);
    }
    return backup;
}

// A name moveAside gave the path before that is the same file as the one at
// the path; "" for none.
std::string asideNameOfSameFile(const std::string& path, const struct stat& file)
{
    const std::string folder = folderOfEntry(path);
    const std::string prefix = path.substr(path.find_last_of('/') + 1) + kAsideMark;
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return std::string();
    std::string same;
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        const std::string name = (folder == "/" ? "" : folder) + "/" + entry->d_name;
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) {
            same = name;
            break;
        }
    }
    ::closedir(entries);
    return same;
}

// The regular file's bytes written whole at a name nothing stands at.
bool copyWhole(const std::string& from, const std::string& to)
{
    const int in = FileHelper::openRegularFile(from);
    if (in < 0) return false;
    BinaryOutputFile file(to, BinaryOutputFile::OwnName{});
    bool read = true;
    char buffer[65536];
    while (read && file.stream()) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            read = got == 0;
            break;
        }
        file.stream().write(buffer, got);
    }
    ::close(in);
    if (!read) return false;
    try {
        file.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::string FileHelper::moveAside(const std::string& path, int folder)
{
    const std::string backup = freeAsideName(path, folder);
    if (::renameat(folder, path.c_str(), folder, backup.c_str()) != 0) return std::string();
    return backup;
}

std::string FileHelper::keepCopyAside(const std::string& path)
{
    struct stat file;
    if (::lstat(path.c_str(), &file) != 0 || S_ISDIR(file.st_mode)) return std::string();
    std::string backup = asideNameOfSameFile(path, file);
    if (!backup.empty()) return backup;
    backup = freeAsideName(path, AT_FDCWD);
    // No byte is written twice where a second name does. A link is named
    // again itself (linkat follows none).
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), 0) != 0 &&
        !(S_ISREG(file.st_mode) && copyWhole(path, backup))) {
        return std::string();
    }
    if (!syncFolderOf(backup)) Log::warningf("could not sync the folder of %s", backup.c_str());
    return backup;
}

bool FileHelper::syncFile(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool FileHelper::syncFolderOf(const std::string& path, int folder)
{
    const int fd = ::openat(folder, folderOfEntry(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

std::string FileHelper::linkTarget(const std::string& path)
{
    // The kernel's own limit on the links one path may pass through.
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::string();
        target.resize(static_cast<std::size_t>(n));
        const std::string::size_type slash = current.find_last_of('/');
        if (target[0] != '/' && slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        current = target;
    }
    return std::string();
}

namespace {

// What stands at the end of a link at a player's name.
enum class LinkEnd { NoLink, Usable, Unusable, OutOfReach };

// Whether a path that could not be reached for that errno may be reached
// later: not for a loop or a name past the system's limit, which no mount or
// network brings back. Anything that is no folder where a folder belongs on
// the way (a FIFO, a file: ENOTDIR) may be what stands in a folder's place
// while it is away (a sync tool's placeholder, an empty mount point's stand-in).
bool mayBeReachedLater(int error)
{
    return error != ELOOP && error != ENAMETOOLONG;
}

LinkEnd linkEnd(const std::string& name, FileHelper::EntryKind kind, FileHelper::LinkOutOfReach* away)
{
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return LinkEnd::NoLink;
    const std::string target = FileHelper::linkTarget(name);
    if (target.empty()) return LinkEnd::Unusable; // a loop
    const bool folder = kind == FileHelper::EntryKind::Folder;
    if (::stat(target.c_str(), &st) == 0) {
        return (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) ? LinkEnd::Usable : LinkEnd::Unusable;
    }
    int error = errno;
    // A file not there yet, in a folder that is: a save makes it.
    if (!folder && error == ENOENT) {
        if (::stat(folderOfEntry(target).c_str(), &st) != 0) error = errno;
        else if (S_ISDIR(st.st_mode)) return LinkEnd::Usable;
        else error = ENOTDIR;
    }
    if (!mayBeReachedLater(error)) return LinkEnd::Unusable;
    if (away != nullptr) *away = {target, error};
    return LinkEnd::OutOfReach;
}

} // namespace

std::string FileHelper::LinkOutOfReach::told() const
{
    return leadsTo + " (" + std::strerror(error) + ")";
}

std::optional<FileHelper::LinkOutOfReach> FileHelper::linkOutOfReach(const std::string& path, EntryKind kind)
{
    LinkOutOfReach away;
    if (linkEnd(entryName(path), kind, &away) != LinkEnd::OutOfReach) return std::nullopt;
    return away;
}

int FileHelper::refusedToThisUser(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    // With the rights the game reads and writes with (its effective ids, the
    // file system's own on Linux).
    const auto refusal = [&path](int mode) {
        if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return 0;
        const int error = errno;
        return error == EACCES || error == EPERM ? error : 0;
    };
    if (const int unreadable = refusal(R_OK)) return unreadable;
    // A file of this user's own made read-only is replaced whole by a save,
    // as an editor saves it; another user's is not this user's to replace.
    // (An invalid id changes nothing and gives the one the checks use.)
    const uid_t user = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    return st.st_uid == user ? 0 : refusal(W_OK);
}

bool FileHelper::isUnusableLink(const std::string& path, EntryKind kind)
{
    const LinkEnd end = linkEnd(entryName(path), kind, nullptr);
    return end == LinkEnd::Unusable || end == LinkEnd::OutOfReach;
}

bool FileHelper::keepAsideUnusableLink(const std::string& path, EntryKind kind)
{
    const std::string name = entryName(path);
    LinkOutOfReach away;
    const LinkEnd end = linkEnd(name, kind, &away);
    const char* what = kind == EntryKind::File ? "file" : "folder";
    if (end == LinkEnd::OutOfReach) {
        Log::warningf("{%s} is a link to %s, which cannot be reached: it is left as it is, and no %s is made in its "
                      "place",
                      name.c_str(), away.told().c_str(), what);
        return false;
    }
    if (end != LinkEnd::Unusable) return true;
    const std::string kept = moveAside(name);
    if (kept.empty()) {
        Log::errorf("{%s} is a link that leads to no %s that can be written, and it cannot be moved aside",
                    name.c_str(), what);
        return false;
    }
    Log::warningf("{%s} is a link that leads to no %s that can be written; it is kept as {%s}", name.c_str(), what,
                  kept.c_str());
    return true;
}

bool FileHelper::keepAsideLinkToOtherFile(const std::string& path, std::size_t headSize, const FileHead& ours,
                                          const char* what)
{
    const std::string name = entryName(path);
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    // Nothing at its end (or a loop): the save makes the file there, keeps
    // the link aside itself when it leads nowhere a file can be made, or
    // leaves it when it leads out of reach now.
    if (::stat(name.c_str(), &st) != 0) return true;
    // Only the first bytes are judged: the player's file may be large.
    std::string head(headSize, '\0');
    std::size_t got = 0;
    const int fd = openRegularFile(name);
    while (fd >= 0 && got < head.size()) {
        const ssize_t n = ::read(fd, &head[got], head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (fd >= 0) ::close(fd);
    head.resize(got);
    if (fd >= 0 && ours(head)) return true;
    const std::string kept = moveAside(name);
    if (kept.empty()) {
        Log::errorf("{%s} is a link to no %s, and it cannot be moved aside; nothing is written through it",
                    name.c_str(), what);
        return false;
    }
    Log::warningf("{%s} is a link to no %s; it is kept as {%s}, and what it leads to is left as it is", name.c_str(),
                  what, kept.c_str());
    return true;
}

bool FileHelper::makeFolder(const std::string& path)
{
    const std::string name = entryName(path);
    if (!keepAsideUnusableLink(name, EntryKind::Folder)) return false;
    if (::mkdir(name.c_str(), 0777) == 0) return true;
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileHelper::removeKeepingLink(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return std::remove(path.c_str()) == 0;
    if (isUnusableLink(path, EntryKind::File)) return keepAsideUnusableLink(path, EntryKind::File);
    // A regular file, or none yet in a folder that is there.
    const std::string target = linkTarget(path);
    return !target.empty() && (::unlink(target.c_str()) == 0 || errno == ENOENT);
}

} // namespace Orvane
