#include "Plonko/LongPathVfs.h"

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plonko {

namespace {

const char* const kName = "plonko-long-paths";

sqlite3_vfs* unixVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

std::mutex& namesLock()
{
    static std::mutex lock;
    return lock;
}

// A descriptor of each folder a long path has named, open for the run: a
// file SQLite opened through it is found again by that name (whether it has
// moved, its shared memory), so it is never closed. A folder replaced at its
// path since gets a descriptor of its own.
int folderDescriptor(const std::string& folder)
{
    static std::map<std::string, int> descriptors;
    struct stat now {};
    if (::stat(folder.c_str(), &now) != 0) return -1;
    const auto known = descriptors.find(folder);
    struct stat held {};
    if (known != descriptors.end() && ::fstat(known->second, &held) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino) {
        return known->second;
    }
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) descriptors[folder] = fd;
    return fd;
}

// The name "unix" is given for a path: the path itself when "unix" takes it,
// else the same file through its folder's descriptor; null when the folder
// of a longer one cannot be had ("unix" would copy such a path into buffers
// of its own limit). "unix" keeps the name it opened a file with, unowned,
// for as long as the file is open, and reads URI parameters after its end:
// every name made is kept for the run (a run names a handful), ended by the
// empty parameter list.
const char* unixName(sqlite3_vfs* vfs, const char* path)
{
    if (path == nullptr || path[0] != '/' || std::strlen(path) <= static_cast<std::size_t>(unixVfs(vfs)->mxPathname))
        return path;
    const std::string whole(path);
    const std::size_t slash = whole.rfind('/');
    std::lock_guard<std::mutex> hold(namesLock());
    const int fd = folderDescriptor(slash == 0 ? std::string("/") : whole.substr(0, slash));
    if (fd < 0) return nullptr;
    std::string name = "/proc/self/fd/" + std::to_string(fd) + whole.substr(slash);
    name.append(3, '\0');
    static std::set<std::string> names;
    return names.insert(name).first->c_str();
}

// A temporary file (no path) is "unix"'s to name.
int openFile(sqlite3_vfs* vfs, const char* path, sqlite3_file* file, int flags, int* outFlags)
{
    const char* name = unixName(vfs, path);
    if (path != nullptr && name == nullptr) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return unixVfs(vfs)->xOpen(unixVfs(vfs), name, file, flags, outFlags);
}

int deleteFile(sqlite3_vfs* vfs, const char* path, int syncFolder)
{
    const char* name = unixName(vfs, path);
    return name != nullptr ? unixVfs(vfs)->xDelete(unixVfs(vfs), name, syncFolder) : SQLITE_IOERR_DELETE;
}

// What cannot be reached is not there.
int accessFile(sqlite3_vfs* vfs, const char* path, int flags, int* result)
{
    const char* name = unixName(vfs, path);
    if (name == nullptr) {
        *result = 0;
        return SQLITE_OK;
    }
    return unixVfs(vfs)->xAccess(unixVfs(vfs), name, flags, result);
}

// "unix" makes a full path within the room it is given (resolving links),
// ours, not within its own limit.
int fullPathname(sqlite3_vfs* vfs, const char* path, int size, char* out)
{
    return unixVfs(vfs)->xFullPathname(unixVfs(vfs), path, size, out);
}

sqlite3_vfs* registered()
{
    sqlite3_vfs* base = sqlite3_vfs_find("unix");
    if (base == nullptr) return nullptr;
    static sqlite3_vfs vfs;
    vfs = *base;
    vfs.pNext = nullptr;
    vfs.zName = kName;
    vfs.pAppData = base;
    vfs.mxPathname = PATH_MAX;
    vfs.xOpen = &openFile;
    vfs.xDelete = &deleteFile;
    vfs.xAccess = &accessFile;
    vfs.xFullPathname = &fullPathname;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

} // namespace

const char* LongPathVfs::name()
{
    static sqlite3_vfs* const vfs = registered();
    return vfs != nullptr ? vfs->zName : nullptr;
}

} // namespace Plonko
