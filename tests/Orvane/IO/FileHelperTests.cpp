#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <utility>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/FileHelper.h"
#include "support/PlayerRights.h"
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
        } else if (what == "<fifo>") {
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << name;
        } else {
            folder.write(name, what);
        }
    }
}

std::map<std::string, std::string> entriesNow(const TestSupport::TempFolder& folder)
{
    return TestSupport::withoutTimeStamps(TestSupport::folderEntries(folder.path()));
}

// Which links lead where the system cannot reach now, where, and why: the
// end of a chain of links (relative ones from their own link's folder). For
// a file, its folder is what must be there; for a folder, the folder itself.
// Anything but a folder where that folder should be (a file, a FIFO) is as
// far out of reach as nothing there. A link that never leads anywhere (a
// loop) is no such link, nor is one whose end is there, of any kind.
TEST(FileHelper, ALinkIsOutOfReachWhenTheFolderItLeadsIntoIsNotThere)
{
    using Kind = FileHelper::EntryKind;
    struct Case {
        const char* what;
        std::map<std::string, std::string> entries; // "u/name" is asked about
        std::string fileLeadsTo;                     // "" for none out of reach
        std::string folderLeadsTo;
        int error = ENOENT;                          // why, when out of reach
    };
    const Case cases[] = {
        {"no link", {{"u/name", "mine"}}, "", ""},
        {"nothing there", {}, "", ""},
        {"a link into a folder that is not there", {{"u/name", "<link> ../away/name"}}, "u/../away/name",
         "u/../away/name"},
        {"a link into a folder that is not there, through others",
         {{"u/name", "<link> ../dot/name"}, {"dot", "<link> away/sync"}}, "u/../dot/name", "u/../dot/name"},
        {"a link whose folder on the way is a link that leads nowhere",
         {{"u/name", "<link> ../mnt/disk/name"}, {"mnt", "<folder>"}, {"mnt/disk", "<link> gone"}},
         "u/../mnt/disk/name", "u/../mnt/disk/name"},
        {"a chain of links, the last into a folder not there",
         {{"u/name", "<link> ../middle"}, {"middle", "<link> away/name"}}, "u/../away/name", "u/../away/name"},
        {"a link to nothing yet, in a folder that is there", {{"u/name", "<link> ../dot/name"}, {"dot", "<folder>"}},
         "", "u/../dot/name"},
        {"a link to a file", {{"u/name", "<link> ../file"}, {"file", "theirs"}}, "", ""},
        {"a link to a folder", {{"u/name", "<link> ../dot"}, {"dot", "<folder>"}}, "", ""},
        {"a link that loops", {{"u/name", "<link> name"}}, "", ""},
        {"a link through a file where a folder belongs", {{"u/name", "<link> ../file/name"}, {"file", "theirs"}},
         "u/../file/name", "u/../file/name", ENOTDIR},
        {"a link through a FIFO where a folder belongs", {{"u/name", "<link> ../fifo/name"}, {"fifo", "<fifo>"}},
         "u/../fifo/name", "u/../fifo/name", ENOTDIR},
        {"a link through a link to a file where a folder belongs",
         {{"u/name", "<link> ../dot/name"}, {"dot", "<link> file"}, {"file", "theirs"}}, "u/../dot/name",
         "u/../dot/name", ENOTDIR},
        {"a link to a FIFO", {{"u/name", "<link> ../fifo"}, {"fifo", "<fifo>"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        std::filesystem::create_directory(folder.file("u"));
        makeEntries(folder, c.entries);
        const std::string path = folder.file("u/name");
        for (const auto& [kind, expected] :
             {std::pair(Kind::File, c.fileLeadsTo), std::pair(Kind::Folder, c.folderLeadsTo)}) {
            SCOPED_TRACE(kind == Kind::File ? "as a file" : "as a folder");
            const std::optional<FileHelper::LinkOutOfReach> away = FileHelper::linkOutOfReach(path, kind);
            EXPECT_EQ(away ? away->leadsTo : "", expected.empty() ? "" : folder.file(expected));
            if (away) {
                EXPECT_EQ(away->error, c.error);
                EXPECT_EQ(away->told(), away->leadsTo + " (" + std::strerror(c.error) + ")");
                EXPECT_TRUE(FileHelper::isUnusableLink(path, kind)) << "nothing can be saved through it now";
            }
        }
    }
}

// A link through a folder the player may not enter cannot be reached either
// (as a network folder that does not answer cannot): out of reach, with the
// system's reason, as a file and as a folder.
TEST(FileHelper, ALinkThroughAFolderThePlayerMayNotEnterIsOutOfReach)
{
    TestSupport::TempFolder folder;
    ASSERT_TRUE(TestSupport::PlayerRights::give(folder.path(), 0755));
    std::filesystem::create_directories(folder.file("locked/sync"));
    std::filesystem::create_directory(folder.file("u"));
    std::filesystem::create_symlink("../locked/sync/name", folder.file("u/name"));
    ASSERT_EQ(::chmod(folder.file("locked").c_str(), 0), 0);
    {
        TestSupport::PlayerRights player;
        ASSERT_TRUE(player.taken());
        for (const FileHelper::EntryKind kind : {FileHelper::EntryKind::File, FileHelper::EntryKind::Folder}) {
            const std::optional<FileHelper::LinkOutOfReach> away =
                FileHelper::linkOutOfReach(folder.file("u/name"), kind);
            ASSERT_TRUE(away.has_value());
            EXPECT_EQ(away->leadsTo, folder.file("u/../locked/sync/name"));
            EXPECT_EQ(away->error, EACCES);
        }
    }
    // For the folder's removal, whoever runs the test.
    ::chmod(folder.file("locked").c_str(), 0700);
}

// Which files the player may not read or write, and the system's reason: a
// regular file (through links) the player may not read, or another user's
// (root's, as a restored backup leaves them) the player may not write;
// never a file the player may use or owns, nor anything that is no file.
TEST(FileHelper, AFileThePlayerMayNotReadOrWriteIsRefusedWithTheSystemsReason)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> entries;  // "u/name" is asked about
        std::map<std::string, mode_t> players;       // entries given to the player, with their modes
        std::map<std::string, mode_t> roots;         // root's, with their modes
        int refusal;
    };
    const Case cases[] = {
        {"the player's file", {{"u/name", "mine"}}, {{"u/name", 0600}}, {}, 0},
        {"the player's file made read-only", {{"u/name", "mine"}}, {{"u/name", 0400}}, {}, 0},
        {"the player's file made unreadable", {{"u/name", "mine"}}, {{"u/name", 0200}}, {}, EACCES},
        {"root's file only root may read", {{"u/name", "root's"}}, {}, {{"u/name", 0600}}, EACCES},
        {"root's file others may read", {{"u/name", "root's"}}, {}, {{"u/name", 0644}}, EACCES},
        {"root's file anyone may write", {{"u/name", "root's"}}, {}, {{"u/name", 0666}}, 0},
        {"a link to root's file", {{"u/name", "<link> ../file"}, {"file", "root's"}}, {}, {{"file", 0600}}, EACCES},
        {"a link to the player's file", {{"u/name", "<link> ../file"}, {"file", "mine"}}, {{"file", 0600}}, {}, 0},
        {"root's folder", {{"u/name", "<folder>"}}, {}, {{"u/name", 0700}}, 0},
        {"root's FIFO", {{"u/name", "<fifo>"}}, {}, {{"u/name", 0600}}, 0},
        {"nothing", {}, {}, {}, 0},
        {"a link to nothing", {{"u/name", "<link> ../none"}}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another user's files are made by root only.
        if (!c.roots.empty() && ::geteuid() != 0) continue;
        TestSupport::TempFolder folder;
        ASSERT_TRUE(TestSupport::PlayerRights::give(folder.path(), 0755));
        std::filesystem::create_directory(folder.file("u"));
        ASSERT_TRUE(TestSupport::PlayerRights::give(folder.file("u"), 0755));
        makeEntries(folder, c.entries);
        for (const auto& [name, mode] : c.players) ASSERT_TRUE(TestSupport::PlayerRights::give(folder.file(name), mode));
        for (const auto& [name, mode] : c.roots) ASSERT_EQ(::chmod(folder.file(name).c_str(), mode), 0);
        TestSupport::PlayerRights player;
        ASSERT_TRUE(player.taken());
        EXPECT_EQ(FileHelper::refusedToThisUser(folder.file("u/name")), c.refusal);
    }
}

// A player's folder (u/Replays) is made in the user folder only: a link there
// to a folder is kept and used, and one that leads to no folder (a loop, a
// file) is kept aside, the link as it is, and the folder made in its place,
// never at the link's end. A link to a folder that cannot be reached now (not
// there, or into a folder not there) is left as it is, with no folder made:
// the player's folder may be there at the next start. A file there is left
// alone.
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
        {"a link to nothing, its folder there", {{"u/Replays", "<link> ../gone"}}, false,
         {{"u/Replays", "<link> ../gone"}}},
        {"a link into a folder that is not there", {{"u/Replays", "<link> ../none/gone"}}, false,
         {{"u/Replays", "<link> ../none/gone"}}},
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
// leads to no file a save can use is kept aside; one into a folder out of
// reach now stays as it is, and nothing was removed.
TEST(FileHelper, ARemovedFilesLinkStaysAndWhatItLedToGoes)
{
    const std::string kept = "u/restore.bin.backup-<time>";
    struct Case {
        const char* what;
        std::map<std::string, std::string> before; // besides the user folder "u"
        std::map<std::string, std::string> after;
        bool removed = true;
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
         {{"u/restore.bin", "<link> ../dot/restore.bin"}}, false},
        {"a link that loops", {{"u/restore.bin", "<link> restore.bin"}}, {{kept, "<link> restore.bin"}}},
        {"a link to a folder", {{"u/restore.bin", "<link> ../dot"}, {"dot", "<folder>"}},
         {{kept, "<link> ../dot"}, {"dot", "<folder>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        std::filesystem::create_directory(folder.file("u"));
        makeEntries(folder, c.before);
        EXPECT_EQ(FileHelper::removeKeepingLink(folder.file("u/restore.bin")), c.removed);
        std::map<std::string, std::string> after = c.after;
        after["u"] = "<folder>";
        EXPECT_EQ(entriesNow(folder), after);
    }
}

} // namespace FileHelperTests
