// The run's user folder: made when missing, and a start that cannot have one
// (a link that leads to no folder) tells the player why in an alert as well
// as in the log.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/RecordingServices.h"
#include "Platform/AppPaths.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace AppPathsTests {

namespace fs = std::filesystem;
using Platform::AppPaths;

namespace {

TEST(AppPaths, AUserFolderLinkThatLeadsToNoFolderIsNamedInAnAlertAndNoFolderIsMade)
{
    TestSupport::TempFolder folder;
    const fs::path base = folder.path();
    std::ofstream(base / "a-file") << "theirs";
    const std::pair<const char*, fs::path> cases[] = {
        {"dangling", base / "nothing"},
        {"into-missing", base / "missing" / "u"},
        {"loop", "loop"},
        {"to-a-file", "a-file"},
    };
    for (const auto& [name, target] : cases) {
        SCOPED_TRACE(name);
        const fs::path link = base / name;
        fs::create_symlink(target, link);
        shell::RecordingServices alerts;
        TestSupport::LogCapture log;

        EXPECT_FALSE(AppPaths::makeUserFolder(link.string(), &alerts));

        const std::string reason = link.string() + ": a link that leads to no folder";
        ASSERT_EQ(alerts.calls.size(), 1u) << ::testing::PrintToString(alerts.calls);
        EXPECT_EQ(alerts.calls[0], "alert Plonko 3: The game cannot start: there is no folder for your progress (" +
                                       reason + "). [OK] (path " + link.string() + ")");
        EXPECT_TRUE(log.has("ERROR plonko3: no user folder " + reason)) << log.text();
        EXPECT_FALSE(fs::exists(base / "nothing"));
        EXPECT_FALSE(fs::exists(base / "missing"));
        // Without a place to show it (a headless run), the log alone says it.
        EXPECT_FALSE(AppPaths::makeUserFolder(link.string(), nullptr));
    }

    // A link on the way to the folder that leads nowhere (into a folder that
    // is not there, or round in a loop) is named as such, not "File exists",
    // and nothing is made where it leads.
    fs::create_symlink(base / "gone" / "deeper", base / "away");
    fs::create_symlink("circle", base / "circle");
    for (const char* name : {"away", "circle"}) {
        SCOPED_TRACE(std::string(name) + ", on the way");
        const fs::path path = base / name / "games" / "u";
        shell::RecordingServices alerts;
        TestSupport::LogCapture log;

        EXPECT_FALSE(AppPaths::makeUserFolder(path.string(), &alerts));

        const std::string reason = (base / name).string() + ": a link that leads nowhere, on the way to " +
                                   path.string();
        ASSERT_EQ(alerts.calls.size(), 1u) << ::testing::PrintToString(alerts.calls);
        EXPECT_EQ(alerts.calls[0], "alert Plonko 3: The game cannot start: there is no folder for your progress (" +
                                       reason + "). [OK] (path " + path.string() + ")");
        EXPECT_TRUE(log.has("ERROR plonko3: no user folder " + reason)) << log.text();
        EXPECT_FALSE(fs::exists(base / "gone"));
    }

    // A link to a folder is a user folder like any other.
    fs::create_directories(base / "real");
    fs::create_symlink("real", base / "linked");
    shell::RecordingServices alerts;
    EXPECT_TRUE(AppPaths::makeUserFolder((base / "linked").string(), &alerts));
    EXPECT_TRUE(AppPaths::makeUserFolder((base / "linked" / "u").string(), &alerts));
    EXPECT_TRUE(fs::is_directory(base / "real" / "u"));
    EXPECT_EQ(alerts.calls, std::vector<std::string>());
}

// A folder so deep that the game's files below it (here up to 79 bytes past
// its path) would have paths longer than the system takes (4095 bytes) is
// refused as one that cannot be made, before any folder on the way is made;
// one where the longest fits is made.
TEST(AppPaths, AUserFolderTooDeepForTheGamesFilesIsRefusedBeforeAnythingIsMade)
{
    TestSupport::TempFolder folder;
    const std::size_t below = 79;
    const fs::path base = fs::path(folder.path()) / "deep";
    const struct {
        std::size_t length;
        bool made;
    } cases[] = {{4095 - below, true}, {4096 - below, false}, {4095, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        fs::remove_all(base);
        std::string path = base.string();
        while (path.size() + 1 + 200 + 1 + 10 < c.length) path += "/" + std::string(200, 'd');
        path += "/" + std::string(c.length - path.size() - 1, 'u');
        shell::RecordingServices alerts;
        TestSupport::LogCapture log;

        EXPECT_EQ(AppPaths::makeUserFolder(path, &alerts, below), c.made) << log.text();

        EXPECT_EQ(fs::is_directory(path), c.made);
        if (c.made) {
            EXPECT_EQ(alerts.calls, std::vector<std::string>());
            continue;
        }
        EXPECT_FALSE(fs::exists(base)) << "a folder on the way was made";
        ASSERT_EQ(alerts.calls.size(), 1u);
        const std::string told =
            "alert Plonko 3: The game cannot start: there is no folder for your progress (" + path + ": ";
        EXPECT_EQ(alerts.calls[0].rfind(told, 0), 0u) << alerts.calls[0];
    }
}

// Through a link the files land where the folder really lies: a short link
// to a folder too deep for them, or into one, is refused as a folder too
// deep is, naming where it leads, and nothing is made; where the longest fits
// it is made.
TEST(AppPaths, AUserFolderThroughALinkIsMeasuredWhereItReallyLies)
{
    TestSupport::TempFolder folder;
    const std::size_t below = 79;
    const fs::path base = fs::path(folder.path()) / "deep";
    const struct {
        std::size_t length;  // of the real folder
        bool below;          // the user folder is one below the link's, "u"
        bool made;
    } cases[] = {{4095 - below, false, true},
                 {4096 - below, false, false},
                 {4095 - below - 2, true, true},
                 {4096 - below - 2, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.below ? ", below the link" : ""));
        fs::remove_all(base);
        fs::remove(fs::path(folder.path()) / "short");
        std::string real = base.string();
        while (real.size() + 1 + 200 + 1 + 10 < c.length) real += "/" + std::string(200, 'd');
        real += "/" + std::string(c.length - real.size() - 1, 'r');
        fs::create_directories(real);
        const fs::path link = fs::path(folder.path()) / "short";
        fs::create_symlink(real, link);
        const std::string path = c.below ? (link / "u").string() : link.string();
        const std::string lies = c.below ? real + "/u" : real;
        shell::RecordingServices alerts;
        TestSupport::LogCapture log;

        EXPECT_EQ(AppPaths::makeUserFolder(path, &alerts, below), c.made) << log.text();

        EXPECT_EQ(fs::is_directory(lies), c.made || !c.below);
        if (c.made) {
            EXPECT_EQ(alerts.calls, std::vector<std::string>());
            continue;
        }
        EXPECT_TRUE(fs::is_empty(real)) << "made in a folder refused";
        ASSERT_EQ(alerts.calls.size(), 1u);
        const std::string told = "alert Plonko 3: The game cannot start: there is no folder for your progress (" +
                                 path + ": a path that leads to a folder too deep for the game's files in it (" +
                                 lies + "; they take up to 79 bytes more";
        EXPECT_EQ(alerts.calls[0].rfind(told, 0), 0u) << alerts.calls[0];
    }
}

// The system's data folder for the game is named from the environment as
// SDL names its preference path, and nothing of it is made until the start
// knows its depth holds the game's files: under a home too deep, not one
// folder is made on the way; under another, each folder made is the
// player's own (owner-only).
TEST(AppPaths, TheSystemsDataFolderIsMadeOwnerOnlyOnceItsDepthIsKnownToHoldTheGamesFiles)
{
    TestSupport::TempFolder folder;
    const std::string home = folder.path() + "/home";
    const struct {
        const char* what;
        const char* data;  // XDG_DATA_HOME; null for none
        const char* home;  // HOME; null for none
        std::string folder;
    } names[] = {
        {"the data home", "/data/x/", "/h", "/data/x/Orvane/Plonko3"},
        {"a relative data home, which the desktop's rules pass over", "data", "/h", "/h/.local/share/Orvane/Plonko3"},
        {"the home alone", nullptr, "/h", "/h/.local/share/Orvane/Plonko3"},
        {"neither", nullptr, nullptr, ""},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        TestSupport::ScopedEnv data("XDG_DATA_HOME", n.data != nullptr ? n.data : "");
        TestSupport::ScopedEnv homeEnv("HOME", n.home != nullptr ? n.home : "");
        if (n.data == nullptr) unsetenv("XDG_DATA_HOME");
        if (n.home == nullptr) unsetenv("HOME");
        EXPECT_EQ(AppPaths::userDataFolder(), n.folder);
    }

    TestSupport::ScopedEnv homeEnv("HOME", home);
    TestSupport::ScopedEnv data("XDG_DATA_HOME", "");
    unsetenv("XDG_DATA_HOME");
    const std::size_t below = 79;
    // A home whose data folder is a byte too deep, then one just deep enough.
    const std::size_t inHome = std::string("/.local/share/Orvane/Plonko3").size();
    for (const std::size_t length : {4096 - below - inHome, 4095 - below - inHome}) {
        SCOPED_TRACE(length);
        fs::remove_all(home);
        std::string path = home;
        while (path.size() + 1 + 200 + 1 + 10 < length) path += "/" + std::string(200, 'h');
        path += "/" + std::string(length - path.size() - 1, 'h');
        fs::create_directories(path);
        TestSupport::ScopedEnv deepHome("HOME", path);
        const std::string user = AppPaths::userDataFolder();
        ASSERT_EQ(user, path + "/.local/share/Orvane/Plonko3");
        const bool fits = user.size() + below <= 4095;
        shell::RecordingServices alerts;
        TestSupport::LogCapture log;

        EXPECT_EQ(AppPaths::makeUserFolder(user, &alerts, below), fits) << log.text();

        if (!fits) {
            EXPECT_TRUE(fs::is_empty(path)) << "made before the refusal";
            EXPECT_TRUE(log.has("ERROR plonko3: no user folder " + user + ": a path too long")) << log.text();
            continue;
        }
        for (const std::string& made : {path + "/.local", path + "/.local/share", path + "/.local/share/Orvane", user}) {
            EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
        }
    }
}

} // namespace
} // namespace AppPathsTests
