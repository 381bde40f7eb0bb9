#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/FileHelper.h"
#include "support/TempFolder.h"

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

    // A replacement that cannot be made (the temporary's place is a folder) keeps the old file;
    // the folder is kept aside, so the next one goes through.
    ASSERT_EQ(::mkdir((path + ".tmp").c_str(), 0700), 0);
    EXPECT_FALSE(FileHelper::replaceWholeFile(path, "new"));
    EXPECT_TRUE(FileHelper::readWholeFile(path, out));
    EXPECT_EQ(out, bytes);
    EXPECT_TRUE(FileHelper::replaceWholeFile(path, "new"));
    EXPECT_TRUE(FileHelper::readWholeFile(path, out));
    EXPECT_EQ(out, "new");
    std::filesystem::remove_all(folder);
}

// A link is followed; only what it leads to is judged, so a link to a FIFO
// is refused as the FIFO is, without waiting for a writer.
TEST(FileHelper, AFifoOrDeviceInTheFilesPlaceIsRefusedAtOnceAndALinkAsWhatItLeadsTo)
{
    TestSupport::TempFolder folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = folder.write("file", "bytes");
    auto link = [&](const std::string& name, const std::string& target) {
        EXPECT_EQ(::symlink(target.c_str(), folder.file(name).c_str()), 0) << name;
        return folder.file(name);
    };

    struct Case {
        const char* what;
        std::string path;
        bool read;
    };
    const Case cases[] = {
        {"a FIFO with no writer", fifo, false},
        {"a device", "/dev/null", false},
        {"a link to a file", link("link", file), true},
        {"a relative link to a link to a file", link("relative", "link"), true},
        {"a link to a FIFO", link("to-fifo", "fifo"), false},
        {"a link to a folder", link("to-folder", folder.path()), false},
        {"a link to nothing", link("dangling", "none"), false},
        {"a link that loops", link("loop", "loop"), false},
    };
    for (const Case& c : cases) {
        auto reading = std::async(std::launch::async, [&c] {
            std::string out = "stale";
            const bool ok = FileHelper::readWholeFile(c.path, out);
            return ok ? out : "refused:" + out;
        });
        // A reader stuck in open() is let go by opening the FIFO's other end,
        // so the fault fails the case instead of hanging the program.
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << c.what << ": the read waited for a writer";
        }
        EXPECT_EQ(reading.get(), c.read ? "bytes" : "refused:") << c.what;
    }
}

// Makes what a folder holds, by path below it: "<folder>", "<link> target" or
// a file's bytes (TestSupport::folderEntries's terms).
void makeEntries(const TestSupport::TempFolder& folder, const std::map<std::string, std::string>& entries)
{
    for (const auto& [name, what] : entries) {
        const std::string at = folder.file(name);
        if (what == "<folder>") {
            std::filesystem::create_directories(at);
        } else if (what.rfind("<link> ", 0) == 0) {
            std::filesystem::create_symlink(what.substr(7), at);
        } else {
            folder.write(name, what);
        }
    }
}

std::map<std::string, std::string> entriesNow(const TestSupport::TempFolder& folder)
{
    return TestSupport::withoutTimeStamps(TestSupport::folderEntries(folder.path()));
}

// A player's folder (u/Replays) is made in the user folder only: a link there
// to a folder is kept and used, and one that leads to no folder (nothing, a
// loop, a file) is kept aside, the link as it is, and the folder made in its
// place, never at the link's end. A file there is left alone.
TEST(FileHelper, AFolderIsMadeInPlaceOfALinkThatLeadsToNoFolder)
{
    const std::string kept = "u/Replays.backup-<time>";
    struct Case {
        const char* what;
        std::map<std::string, std::string> before; // besides the user folder "u"
        bool made;
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        {"nothing there", {}, true, {{"u/Replays", "<folder>"}}},
        {"a link to a folder", {{"u/Replays", "<link> ../theirs"}, {"theirs", "<folder>"}}, true,
         {{"u/Replays", "<link> ../theirs"}, {"theirs", "<folder>"}}},
        {"a link to nothing, its folder there", {{"u/Replays", "<link> ../gone"}}, true,
         {{"u/Replays", "<folder>"}, {kept, "<link> ../gone"}}},
        {"a link into a folder that is not there", {{"u/Replays", "<link> ../none/gone"}}, true,
         {{"u/Replays", "<folder>"}, {kept, "<link> ../none/gone"}}},
        {"a link that loops", {{"u/Replays", "<link> Replays"}}, true,
         {{"u/Replays", "<folder>"}, {kept, "<link> Replays"}}},
        {"a link to a file", {{"u/Replays", "<link> ../file"}, {"file", "theirs"}}, true,
         {{"u/Replays", "<folder>"}, {kept, "<link> ../file"}, {"file", "theirs"}}},
        {"a file", {{"u/Replays", "mine"}}, false, {{"u/Replays", "mine"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        std::filesystem::create_directory(folder.file("u"));
        makeEntries(folder, c.before);
        EXPECT_EQ(FileHelper::makeFolder(folder.file("u/Replays")), c.made);
        std::map<std::string, std::string> after = c.after;
        after["u"] = "<folder>";
        EXPECT_EQ(entriesNow(folder), after);
    }
}

// A file used up once read goes; a link at its name stays and the file it led
// to goes, so that the next save through the link makes it again. A link that
// leads to no file a save can use is kept aside.
TEST(FileHelper, ARemovedFilesLinkStaysAndWhatItLedToGoes)
{
    const std::string kept = "u/restore.bin.backup-<time>";
    struct Case {
        const char* what;
        std::map<std::string, std::string> before; // besides the user folder "u"
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        {"nothing there", {}, {}},
        {"a file", {{"u/restore.bin", "old"}}, {}},
        {"a link to a file", {{"u/restore.bin", "<link> ../dot/restore.bin"}, {"dot", "<folder>"},
                              {"dot/restore.bin", "old"}},
         {{"u/restore.bin", "<link> ../dot/restore.bin"}, {"dot", "<folder>"}}},
        {"a link to a file not there yet", {{"u/restore.bin", "<link> ../dot/restore.bin"}, {"dot", "<folder>"}},
         {{"u/restore.bin", "<link> ../dot/restore.bin"}, {"dot", "<folder>"}}},
        {"a link into a folder that is not there", {{"u/restore.bin", "<link> ../dot/restore.bin"}},
         {{kept, "<link> ../dot/restore.bin"}}},
        {"a link to a folder", {{"u/restore.bin", "<link> ../dot"}, {"dot", "<folder>"}},
         {{kept, "<link> ../dot"}, {"dot", "<folder>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        std::filesystem::create_directory(folder.file("u"));
        makeEntries(folder, c.before);
        EXPECT_TRUE(FileHelper::removeKeepingLink(folder.file("u/restore.bin")));
        std::map<std::string, std::string> after = c.after;
        after["u"] = "<folder>";
        EXPECT_EQ(entriesNow(folder), after);
    }
}

} // namespace FileHelperTests
