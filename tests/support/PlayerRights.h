#pragma once

// Files a player cannot write, in a test that may run as root. Root writes
// past every file's mode, so while a PlayerRights lives, the calling thread
// reaches files with the rights of a player of its own ("nobody", through
// setfsuid, which holds for this thread alone: the game's main thread, where
// it opens its database and saves). Run as a player, the modes alone hold.
#include <string>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

class PlayerRights {
public:
    PlayerRights()
    {
        if (::geteuid() != 0) {
            mTaken = true;
            return;
        }
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
        // An invalid id changes nothing and tells the one in force.
        mTaken = ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(kNobody);
        if (!mTaken) giveBack();
    }
    ~PlayerRights()
    {
        if (::geteuid() == 0) giveBack();
    }
    PlayerRights(const PlayerRights&) = delete;
    PlayerRights& operator=(const PlayerRights&) = delete;

    // False when a test run as root could not take a player's rights.
    bool taken() const { return mTaken; }

    // Makes the file or folder the player's, with the mode (a link itself,
    // never what it leads to, changes owner). False when it could not.
    static bool give(const std::string& path, mode_t mode)
    {
        if (::geteuid() == 0 && ::lchown(path.c_str(), kNobody, kNobody) != 0) return false;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return false;
        return S_ISLNK(st.st_mode) || ::chmod(path.c_str(), mode) == 0;
    }

private:
    static constexpr uid_t kNobody = 65534;

    static void giveBack()
    {
        ::setfsuid(0);
        ::setfsgid(0);
    }

    bool mTaken = false;
};

} // namespace TestSupport
