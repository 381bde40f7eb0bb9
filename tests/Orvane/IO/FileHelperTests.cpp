#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/FileHelper.h"

namespace FileHelperTests {

using Orvane::FileHelper;

TEST(FileHelper, ExistsSizeAndDelete)
{
    const std::string path = ::testing::TempDir() + "filehelper_" + std::to_string(::getpid()) + ".bin";
    EXPECT_FALSE(FileHelper::fileExists(path));
    EXPECT_EQ(FileHelper::fileSize(path), 0u);
    EXPECT_FALSE(FileHelper::deleteFile(path));

    std::ofstream(path, std::ios::binary) << "12345";
    EXPECT_TRUE(FileHelper::fileExists(path));
    EXPECT_EQ(FileHelper::fileSize(path), 5u);
    EXPECT_TRUE(FileHelper::fileExists(::testing::TempDir())) << "folders exist too";
    EXPECT_TRUE(FileHelper::deleteFile(path));
    EXPECT_FALSE(FileHelper::fileExists(path));
}

TEST(FileHelper, AWholeFileIsReadOrRefusedWithoutThrowing)
{
    const std::string folder = ::testing::TempDir() + "filehelper_read_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/f.bin";
    const std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(FileHelper::replaceWholeFile(path, bytes));
    std::string out = "stale";
    EXPECT_TRUE(FileHelper::readWholeFile(path, out));
    EXPECT_EQ(out, bytes);

    struct Case { const char* what; std::string path; std::uint64_t max; };
    const Case refused[] = {{"missing", folder + "/none", 100}, {"a folder", folder, 100}, {"over the cap", path, 3}};
    for (const Case& c : refused) {
        out = "stale";
        EXPECT_FALSE(FileHelper::readWholeFile(c.path, out, c.max)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }

    // A replacement that cannot be made (the temporary's place is a folder) keeps the old file.
    ASSERT_EQ(::mkdir((path + ".tmp").c_str(), 0700), 0);
    EXPECT_FALSE(FileHelper::replaceWholeFile(path, "new"));
    EXPECT_TRUE(FileHelper::readWholeFile(path, out));
    EXPECT_EQ(out, bytes);
    ::rmdir((path + ".tmp").c_str());
    FileHelper::deleteFile(path);
    ::rmdir(folder.c_str());
}

} // namespace FileHelperTests
