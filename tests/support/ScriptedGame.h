#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace TestSupport {

// The environment the game's own process runs headless in: offscreen video,
// no sound device, no leak report (Mesa's driver leaks at exit), and no
// runtime folder, so that the link socket lives in the fresh user folder.
inline void useHeadlessGameEnvironment()
{
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("XDG_RUNTIME_DIR");
}

// Starts the built game headless on a script at a fixed step, with its user
// folder, appending its screen stack to stackFile at each dump and at the
// end, and its standard output and error going to outFile; more switches
// after them. Through the launcher's program and arguments first when one is
// given (TestSupport::PlayerRights::launcher(), to run it as a player). The
// child's id, or -1 when it could not be started.
inline pid_t startScriptedGame(const std::string& executable, const std::string& scriptFile,
                               const std::string& stackFile, const std::string& userFolder,
                               const std::vector<std::string>& more, const std::string& outFile,
                               const std::vector<std::string>& launcher = {})
{
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {executable, "--fixed-dt", "0.016666667", "--script", scriptFile, "--dump-stack",
                             stackFile, "--user-folder", userFolder});
    argv.insert(argv.end(), more.begin(), more.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The files of one scripted run in a folder of the test's own: the script
// written, the game started on it, and what it printed and dumped read back
// once it has ended. A script's hold at a frame (holdAt: a "hold-until" of
// a file of that frame's) stands the game still there until the test lets
// it go on (goOn): whatever the test does from outside meanwhile (another
// program's lock taken, files looked at) meets the game at that frame,
// however loaded the machine.
struct ScriptedRunFiles {
    explicit ScriptedRunFiles(const std::filesystem::path& folder)
        : script(folder / "script.txt"), out(folder / "out.txt"), stack(folder / "stack.txt"), go(folder / "go")
    {
    }

    // The script written (the last run's stack and go files removed) and
    // the game started (through the launcher, as startScriptedGame): the child's id, or -1.
    pid_t start(const std::string& executable, const std::string& text, const std::string& userFolder,
                const std::vector<std::string>& more, const std::vector<std::string>& launcher = {}) const
    {
        std::filesystem::remove(stack);
        std::filesystem::remove_all(go);
        std::filesystem::create_directories(go);
        std::ofstream(script) << text;
        return startScriptedGame(executable, script.string(), stack.string(), userFolder, more, out.string(),
                                 launcher);
    }
    std::string printed() const { return read(out); }
    std::string dumped() const { return read(stack); }
    // The game's exit status once it has ended on its own, -1 when it was
    // killed by a signal.
    static int waitForExit(pid_t pid)
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A run to its end: started as start() does, waited for, and what it
    // printed and dumped; started is false when it could not be.
    struct Ended {
        bool started = false;
        int exitStatus = -1;
        std::string printed;
        std::string dumped;
    };
    Ended run(const std::string& executable, const std::string& text, const std::string& userFolder,
              const std::vector<std::string>& more = {}, const std::vector<std::string>& launcher = {}) const
    {
        Ended ended;
        const pid_t pid = start(executable, text, userFolder, more, launcher);
        if (pid <= 0) return ended;
        ended.started = true;
        ended.exitStatus = waitForExit(pid);
        ended.printed = printed();
        ended.dumped = dumped();
        return ended;
    }
    // The script line that stands the game still at the frame until goOn(frame).
    std::string holdAt(int frame) const
    {
        return std::to_string(frame) + " hold-until " + (go / std::to_string(frame)).string() + "\n";
    }
    void goOn(int frame) const { std::ofstream(go / std::to_string(frame)).close(); }

    std::filesystem::path script;
    std::filesystem::path out;
    std::filesystem::path stack;
    std::filesystem::path go;

private:
    static std::string read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// The settings file's fields in a user folder and whether its digest
// matches, as "name=value" lines, decoded by Python beside the game (through
// any links); "" when it could not be run.
// changes: "--set NAME=VALUE" and "--queue ENTRY" switches (quoted for
// the shell), which rewrite the pair with those fields changed instead.
inline std::string settingsFields(const std::filesystem::path& user, const std::string& changes = "")
{
    const std::filesystem::path script =
        std::filesystem::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "Plonko" / "settings_fields.py";
    const std::string command = "python3 '" + script.string() + "' " + changes + " '" +
                                (user / "settings.bin").string() + "' '" + (user / "ango.bin").string() + "' '" +
                                (user / "digest.key").string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

} // namespace TestSupport
