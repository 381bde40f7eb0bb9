#pragma once

// A disk that fills up, for the saves that meet one: a small tmpfs mounted
// over a folder while a SmallDisk lives (a test run as root may mount; one
// that may not sees mounted() false and skips, saying whyNot()).
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

class SmallDisk {
public:
    explicit SmallDisk(const std::string& folder) : mFolder(folder)
    {
        mMounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m,mode=0755") == 0;
        if (!mMounted) mWhyNot = std::strerror(errno);
    }
    ~SmallDisk()
    {
        // Detached: what the game still holds open there goes with it.
        if (mMounted) ::umount2(mFolder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mMounted; }
    const std::string& whyNot() const { return mWhyNot; }

    // Writes a file of its own on the disk until no byte more fits; false
    // when the disk never said it was full (ENOSPC).
    bool fill() const
    {
        const int fd = ::open((mFolder + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        static const char zeros[65536] = {};
        ssize_t n = 0;
        while ((n = ::write(fd, zeros, sizeof(zeros))) > 0) {
        }
        const bool full = n < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::string mFolder;
    bool mMounted = false;
    std::string mWhyNot;
};

} // namespace TestSupport
