/*
 * Checks how a file name becomes the variant for the current platform, first by editing the name
 * alone and then by looking for files that exist. The fixture builds a temporary tree, makes its
 * "here" folder the working directory and gives "base" to the manager as base path. A test sets
 * the platform, creates empty-handed or matching files as needed, and compares the name returned.
 * The manager is reached through getInstancePtr and outlives each test, so its settings are put
 * back afterwards.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Orvane/Devices/PlatformManager.h"

namespace PlatformManagerTests {

using Orvane::PlatformManager;
namespace fs = std::filesystem;

namespace {

// A scratch folder with a "here" folder (relative names are tried in the
// working directory) and a "base" folder standing for the bundle.
class PlatformManagerTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running side by side out of each
    // other's files. The base path ends in a slash because the manager's results are compared with
    // base() joined directly to the name.
    void SetUp() override
    {
        mRoot = fs::path(::testing::TempDir()) / ("platform_" + std::to_string(::getpid()));
        fs::create_directories(mRoot / "base" / "data.v2");
        fs::create_directories(mRoot / "here");
        mOldCwd = fs::current_path();
        fs::current_path(mRoot / "here");
        mManager = PlatformManager::getInstancePtr();
        mManager->setBasePath((mRoot / "base").string() + "/");
    }
    // The working directory is restored before the tree is deleted, since the process would
    // otherwise be left standing in a removed folder. Platform and base path are reset so that the
    // next test does not inherit them.
    void TearDown() override
    {
        fs::current_path(mOldCwd);
        fs::remove_all(mRoot);
        mManager->setCurrentPlatform(PlatformManager::PT_NOT_SET);
        mManager->setBasePath("");
    }
    void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    std::string base() const { return (mRoot / "base").string() + "/"; }

    fs::path mRoot;
    fs::path mOldCwd;
    PlatformManager* mManager = nullptr;
};

} // namespace

// Works on the name only, as no such file is created. The dot in "dir.x" checks that the tag goes
// before the extension's dot and not before the first dot of the path.
TEST_F(PlatformManagerTest, TagAppending)
{
    struct Case { PlatformManager::PlatformType type; const char* result; };
    const Case cases[] = {{PlatformManager::PT_TABLET, "dir.x/layout-iPad.bin"},
                          {PlatformManager::PT_HIGH_RES, "dir.x/layout@2x.bin"},
                          {PlatformManager::PT_OTHER, "dir.x/layout.bin"},
                          {PlatformManager::PT_NOT_SET, "dir.x/layout.bin"}};
    for (const Case& c : cases) {
        mManager->setCurrentPlatform(c.type);
        EXPECT_EQ(mManager->appendPlatformTagToFilename("dir.x/layout.bin"), c.result);
    }
}

TEST_F(PlatformManagerTest, VariantsNextToTheName)
{
    // Relative names land in the "here" folder, the working directory set by SetUp.
    touch("a.png");
    touch("a@2x.png");
    touch("a-iPad.png");
    struct Case { PlatformManager::PlatformType type; const char* result; };
    const Case cases[] = {{PlatformManager::PT_TABLET, "a-iPad.png"},
                          {PlatformManager::PT_HIGH_RES, "a@2x.png"},
                          {PlatformManager::PT_OTHER, "a.png"},
                          {PlatformManager::PT_NOT_SET, "a.png"}};
    for (const Case& c : cases) {
        mManager->setCurrentPlatform(c.type);
        EXPECT_EQ(mManager->getPlatformSpecificFilename("a.png"), c.result) << c.type;
    }
    fs::remove("a-iPad.png");
    mManager->setCurrentPlatform(PlatformManager::PT_TABLET);
    // A tablet without its own variant takes the high resolution file before the plain one.
    EXPECT_EQ(mManager->getPlatformSpecificFilename("a.png"), "a@2x.png");
}

TEST_F(PlatformManagerTest, FallsBackToTheBasePath)
{
    touch(mRoot / "base" / "data.v2" / "b.xml");
    touch(mRoot / "base" / "data.v2" / "b@2x.xml");
    mManager->setCurrentPlatform(PlatformManager::PT_HIGH_RES);
    // Nothing matches in the working directory, so the base path is searched, again with the
    // tagged name ahead of the plain one.
    EXPECT_EQ(mManager->getPlatformSpecificFilename("data.v2/b.xml"), base() + "data.v2/b@2x.xml");
    mManager->setCurrentPlatform(PlatformManager::PT_OTHER);
    EXPECT_EQ(mManager->getPlatformSpecificFilename("data.v2/b.xml"), base() + "data.v2/b.xml");
    // A name found nowhere still comes back, untagged and under the base path, so a result does
    // not prove that the file exists.
    EXPECT_EQ(mManager->getPlatformSpecificFilename("nowhere.png"), base() + "nowhere.png");
}

} // namespace PlatformManagerTests
