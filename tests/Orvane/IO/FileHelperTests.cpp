#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Orvane/IO/FileHelper.h"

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
