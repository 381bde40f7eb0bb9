// The built game, headless, given a user folder it cannot have: the start
// stops (exit status 1), says why in its true words, and makes nothing
// first. A link on the way to the folder that leads nowhere is named as
// such; the system's data folder under a home too deep is refused before
// any of its folders is made, and one under a home just shallow enough is
// played.
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "support/ScriptedGame.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"

namespace UserFolderRefusedTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// The longest path the system takes, its closing NUL not counted.
constexpr std::size_t kLongestPath = 4095;

// Every entry below a folder, by path, and what it is ("link" with where it leads).
std::map<std::string, std::string> entriesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        const fs::file_status status = entry->symlink_status();
        entries[entry->path().string()] = fs::is_symlink(status)     ? "link " + fs::read_symlink(entry->path()).string()
                                          : fs::is_directory(status) ? "folder"
                                                                     : "other";
    }
    return entries;
}

class UserFolderRefused : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
    }

    // The game started for five frames with the environment's own changes
    // first and the given switches; its exit status, and what it printed.
    int start(const std::string& environment, const std::string& switches, std::string& out)
    {
        return TestSupport::ShellCommand::run(environment + " '" + kGame + "' --fixed-dt 0.016666667 --frames 5 " +
                                                  switches + " 2>&1",
                                              out);
    }

    TestSupport::TempFolder dir;
};

TEST_F(UserFolderRefused, ALinkThatLeadsNowhereOnTheWayToTheFolderIsNamedAndNothingIsMade)
{
    const fs::path base = dir.path();
    fs::create_symlink(base / "unmounted" / "disk", base / "away");
    fs::create_symlink("circle", base / "circle");
    for (const char* name : {"away", "circle"}) {
        SCOPED_TRACE(name);
        const fs::path user = base / name / "games" / "Plonko3";
        const std::map<std::string, std::string> before = entriesBelow(base);
        std::string out;

        EXPECT_EQ(start("", "--user-folder '" + user.string() + "'", out), 1) << out;

        EXPECT_NE(out.find("plonko3: no user folder " + (base / name).string() +
                           ": a link that leads nowhere, on the way to " + user.string() + "\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("File exists"), std::string::npos) << out;
        EXPECT_EQ(entriesBelow(base), before) << "made: " << out;
    }
}

TEST_F(UserFolderRefused, TheSystemsDataFolderUnderAHomeTooDeepIsRefusedBeforeAnyOfItsFoldersIsMade)
{
    // The room the game's files take below the folder, as it says of a folder where none fits.
    std::string probe;
    start("", "--user-folder '" + dir.path() + "/" + std::string(kLongestPath - dir.path().size() - 1, 'p') + "'",
          probe);
    std::smatch more;
    ASSERT_TRUE(std::regex_search(probe, more, std::regex("they take up to ([0-9]+) bytes more"))) << probe;
    const std::size_t room = std::stoul(more[1]);
    const std::string inHome = "/.local/share/Orvane/Plonko3";

    for (const std::size_t past : {std::size_t{1}, std::size_t{0}}) {
        const bool refused = past == 1;
        SCOPED_TRACE(refused ? "a byte too deep" : "just deep enough");
        const fs::path base = fs::path(dir.path()) / "homes";
        fs::remove_all(base);
        const std::size_t length = kLongestPath - room - inHome.size() + past;
        std::string home = base.string();
        while (home.size() + 1 + 200 + 1 + 10 < length) home += "/" + std::string(200, 'h');
        home += "/" + std::string(length - home.size() - 1, 'h');
        fs::create_directories(home);
        const std::string user = home + inHome;
        std::string out;

        const int status = start("env -u XDG_DATA_HOME HOME='" + home + "'", "", out);

        if (refused) {
            EXPECT_EQ(status, 1) << out;
            EXPECT_NE(out.find("plonko3: no user folder " + user + ": a path too long for the game's files in it"),
                      std::string::npos)
                << out;
            EXPECT_TRUE(fs::is_empty(home)) << "made before the refusal: " << out;
        } else {
            EXPECT_EQ(status, 0) << out;
            EXPECT_TRUE(fs::is_regular_file(user + "/Zq3.db")) << out;
        }
        std::string removed;
        TestSupport::ShellCommand::run("rm -rf -- '" + base.string() + "' 2>&1", removed);
    }
}

} // namespace
} // namespace UserFolderRefusedTests
