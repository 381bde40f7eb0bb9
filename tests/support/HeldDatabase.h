#pragma once

// A database file that another program holds, as a database browser, a
// backup tool or a second copy of the game holds one: a python3 child opens
// it with its own sqlite3, begins a transaction of the given kind and reads
// in it ("EXCLUSIVE": nobody else reads or writes; "IMMEDIATE": others read,
// none writes; "DEFERRED": a read, others read and write but none commits)
// until the test lets it go. The child rolls back, so the file is left as it
// was.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace TestSupport {

class HeldDatabase {
public:
    HeldDatabase(const std::string& path, const std::string& kind)
    {
        static const char* const kScript = "import sqlite3, sys\n"
                                           "db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=60)\n"
                                           "db.execute('BEGIN ' + sys.argv[2])\n"
                                           "db.execute('SELECT COUNT(*) FROM sqlite_master').fetchall()\n"
                                           "print('held', flush=True)\n"
                                           "sys.stdin.read()\n"
                                           "db.execute('ROLLBACK')\n"
                                           "print('let go', flush=True)\n";
        int toChild[2];
        int fromChild[2];
        // Not inherited by the game a test starts next: the child's input
        // ends only when this end of it is closed.
        if (::pipe2(toChild, O_CLOEXEC) != 0) return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<std::string> argv = {"python3", "-c", kScript, path, kind};
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        if (posix_spawnp(&mChild, "python3", &actions, nullptr, pointers.data(), environ) != 0) mChild = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        mToChild = toChild[1];
        mFromChild = fromChild[0];
        mHeld = mChild > 0 && readLine() == "held";
    }
    ~HeldDatabase() { end(); }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    // Whether the child holds the database.
    bool held() const { return mHeld; }

    // Lets the database go without waiting for it (from a log sink too).
    void release()
    {
        if (mToChild >= 0) ::close(mToChild);
        mToChild = -1;
    }

    // Lets it go and waits for the child's end: true when it rolled back
    // and ended cleanly.
    bool end()
    {
        release();
        bool clean = false;
        if (mChild > 0) {
            clean = mHeld && readLine() == "let go";
            int status = 0;
            clean = ::waitpid(mChild, &status, 0) == mChild && WIFEXITED(status) && WEXITSTATUS(status) == 0 && clean;
            mChild = -1;
        }
        if (mFromChild >= 0) ::close(mFromChild);
        mFromChild = -1;
        return clean;
    }

private:
    std::string readLine()
    {
        std::string line;
        char c = 0;
        while (mFromChild >= 0 && ::read(mFromChild, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    pid_t mChild = -1;
    int mToChild = -1;
    int mFromChild = -1;
    bool mHeld = false;
};

// The names in a user folder that are the progress database's: "Zq3.db", the
// files SQLite keeps beside it, copies kept aside and a salvage made of it.
inline std::vector<std::string> progressDatabaseFiles(const std::string& user)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(user)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Zq3.db", 0) == 0 || name.rfind("progress-salvage", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace TestSupport
