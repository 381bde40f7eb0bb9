#include <csignal>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "support/TempFolder.h"

namespace BinaryOutputFileTests {

using Orvane::ArchiveException;
using Orvane::BinaryOutputFile;
using Orvane::BinaryWriter;
using Orvane::FileHelper;
using TestSupport::readFileBytes;

TEST(BinaryOutputFile, CommitReplacesTheFileWhole)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.write("save.bin", "old");
    {
        BinaryOutputFile file(path);
        BinaryWriter writer(file.stream());
        writer.Write("new");
        EXPECT_EQ(readFileBytes(path), "old"); // untouched until the commit
        file.commit();
    }
    EXPECT_EQ(readFileBytes(path).size(), 36u + 4u + 3u);
    EXPECT_FALSE(FileHelper::fileExists(path + ".tmp"));
}

TEST(BinaryOutputFile, AnAbandonedSaveKeepsTheOldFile)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.write("save.bin", "old");
    try {
        BinaryOutputFile file(path);
        BinaryWriter writer(file.stream());
        writer.Write(1);
        throw std::runtime_error("save ended half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFileBytes(path), "old");
    EXPECT_FALSE(FileHelper::fileExists(path + ".tmp"));
}

TEST(BinaryOutputFile, AFileThatCannotBeCreatedThrowsAtTheHeader)
{
    TestSupport::TempFolder folder;
    BinaryOutputFile file(folder.file("missing/save.bin"));
    EXPECT_FALSE(file.isOpen());
    EXPECT_THROW(BinaryWriter writer(file.stream()), ArchiveException);
    EXPECT_THROW(file.commit(), ArchiveException);
}

TEST(BinaryOutputFile, ADiskThatFillsUpIsReportedAndKeepsTheOldFile)
{
    // A file-size limit makes the kernel refuse bytes past it, like a full disk.
    TestSupport::TempFolder folder;
    const std::string path = folder.write("save.bin", "old");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    // 5000 bytes wait in the stream's buffer and fail at the flush in
    // commit; 20000 bytes go past the buffer and fail in the write itself.
    int threw = 0;
    for (std::size_t size : {5000u, 20000u}) {
        try {
            BinaryOutputFile file(path);
            BinaryWriter writer(file.stream());
            writer.Write(std::string(size, 'x'));
            file.commit();
        } catch (const ArchiveException& e) {
            threw += e.getCode() == ArchiveException::OUTPUT_STREAM_ERROR;
        }
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(threw, 2);
    EXPECT_EQ(readFileBytes(path), "old");
    EXPECT_FALSE(FileHelper::fileExists(path + ".tmp"));
}

} // namespace BinaryOutputFileTests
