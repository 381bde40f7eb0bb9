#pragma once

// Files a player cannot write, in a test that may run as root. Root writes
// past every file's mode, so while a PlayerRights lives, the calling thread
// reaches files with the rights of a player of its own ("nobody", through
// setfsuid, which holds for this thread alone: the game's main thread, where
// it opens its database and saves; a thread it starts meanwhile keeps them
// for its life). Run as a player, the modes alone hold.
// The player reaches no further than a player would: not into a checkout in
// a folder only its owner can enter, where the build's content may lie
// (readableCopy puts what the game reads where the player can read it). A
// game started as a process of its own runs as the player through launcher().
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

    // A copy of the folder at to (which must not exist yet, its parent must)
    // that the player reads as an installed game's files: folders 0755,
    // files 0644. The folders above to must let the player pass (give).
    static bool readableCopy(const std::string& from, const std::string& to)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec || ::chmod(to.c_str(), 0755) != 0) return false;
        for (fs::recursive_directory_iterator it(to, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::file_status status = it->symlink_status(ec);
            if (fs::is_symlink(status)) continue;
            if (::chmod(it->path().c_str(), fs::is_directory(status) ? 0755 : 0644) != 0) return false;
        }
        return !ec;
    }

    // A copy of the game's bundle (the game beside its Content folder) at to,
    // which the player reads and runs as an installed game.
    static bool playableCopy(const std::string& bundle, const std::string& to)
    {
        return readableCopy(bundle, to) && ::chmod((to + "/plonko3").c_str(), 0755) == 0;
    }

    // What a program is started through to run as the player, its arguments
    // after it: setpriv, for a test run as root; nothing for one run as a player.
    static std::vector<std::string> launcher()
    {
        if (::geteuid() != 0) return {};
        const std::string id = std::to_string(kNobody);
        return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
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
