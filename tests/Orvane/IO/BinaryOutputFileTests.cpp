#include <csignal>
#include <stdexcept>
#include <string>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "support/FifoWatch.h"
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

// Anything but a regular file at the temporary name is stale: removed and
// made afresh, never opened and waited on (a FIFO would hold the save in
// open() until something read it).
TEST(BinaryOutputFile, AFifoOrStaleFileAtTheTemporaryNameIsReplacedWithoutWaiting)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a stale file", [](const std::string& tmp) { std::ofstream(tmp) << "stale bytes, longer than the new"; }},
        {"a FIFO", [](const std::string& tmp) { ASSERT_TRUE(TestSupport::FifoWatch::make(tmp)); }},
    };
    for (const auto& c : cases) {
        TestSupport::TempFolder folder;
        const std::string path = folder.write("save.bin", "old");
        c.make(path + ".tmp");
        TestSupport::FifoWatch watch({path + ".tmp"});
        {
            BinaryOutputFile file(path);
            file.stream() << "new";
            file.commit();
        }
        EXPECT_EQ(watch.stop(), std::vector<std::string>()) << c.what << ": held in open()";
        EXPECT_EQ(readFileBytes(path), "new") << c.what;
        EXPECT_FALSE(FileHelper::fileExists(path + ".tmp")) << c.what;
    }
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

unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// Sets the umask for a scope, so modes read back do not depend on the shell's.
struct ScopedUmask {
    explicit ScopedUmask(mode_t mask) : mOld(::umask(mask)) {}
    ~ScopedUmask() { ::umask(mOld); }
    mode_t mOld;
};

TEST(BinaryOutputFile, FilesGetTheModeAskedForWhateverTheUmask)
{
    const struct {
        const char* name;
        bool isPrivate;
        mode_t mode;
        mode_t umask;
        unsigned expected;
    } cases[] = {
        {"a plain file keeps the umask's mode", false, 0, 022, 0644},
        {"a private file is owner-only", true, 0600, 022, 0600},
        {"a private file is owner-only under an open umask", true, 0600, 0, 0600},
        {"a private file gets its mode though the umask is tighter", true, 0640, 077, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        const std::string path = folder.write("key", "old");
        ::chmod(path.c_str(), 0666);
        ScopedUmask mask(c.umask);
        {
            std::unique_ptr<BinaryOutputFile> file =
                c.isPrivate ? std::make_unique<BinaryOutputFile>(path, BinaryOutputFile::Private{c.mode})
                            : std::make_unique<BinaryOutputFile>(path);
            // Already while the bytes are written, not only once they are in place.
            if (c.isPrivate) {
                EXPECT_EQ(modeOf(file->getTemporaryPath()), c.expected);
            }
            file->stream() << "new";
            file->commit();
        }
        EXPECT_EQ(modeOf(path), c.expected);
        EXPECT_EQ(readFileBytes(path), "new");
    }
}

TEST(BinaryOutputFile, APrivateFileIsNotWrittenThroughALinkAtItsTemporaryName)
{
    namespace fs = std::filesystem;
    TestSupport::TempFolder folder;
    const std::string victim = folder.write("victim", "theirs");
    ::chmod(victim.c_str(), 0644);
    const std::string path = folder.write("key", "old");
    fs::create_symlink(victim, path + ".tmp");
    {
        BinaryOutputFile file(path, BinaryOutputFile::Private{});
        ASSERT_TRUE(file.isOpen());
        file.stream() << "new";
        file.commit();
    }
    EXPECT_EQ(readFileBytes(victim), "theirs");
    EXPECT_EQ(modeOf(victim), 0644u);
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(readFileBytes(path), "new");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
}

TEST(BinaryOutputFile, APrivateFileInAFolderGivenByDescriptorStaysThere)
{
    // The folder is reached through its descriptor, so renaming the folder's
    // path away mid-save does not move the write.
    namespace fs = std::filesystem;
    TestSupport::TempFolder folder;
    fs::create_directory(folder.file("store"));
    const int dir = ::open(folder.file("store").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    {
        BinaryOutputFile file("skin.png", BinaryOutputFile::Private{0600, dir});
        file.stream() << "bytes";
        fs::rename(folder.file("store"), folder.file("moved"));
        fs::create_directory(folder.file("store"));
        file.commit();
    }
    ::close(dir);
    EXPECT_EQ(readFileBytes(folder.file("moved/skin.png")), "bytes");
    EXPECT_EQ(modeOf(folder.file("moved/skin.png")), 0600u);
    EXPECT_FALSE(fs::exists(folder.file("store/skin.png")));
}

TEST(BinaryOutputFile, AFailedPrivateSaveKeepsTheOldFile)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> before; // sets the trap
        std::size_t bytes;
        bool commits;
        bool temporaryStays; // something stays at the temporary name
    };
    const Case cases[] = {
        {"dropped before the commit", [](const std::string&) {}, 100, false, false},
        {"a folder in the way of the temporary file (kept aside)",
         [](const std::string& path) {
             fs::create_directory(path + ".tmp");
             std::ofstream(path + ".tmp/inside") << "x";
         },
         100, true, false},
        {"the path is a folder that cannot be replaced",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
             std::ofstream(path + "/inside") << "old";
         },
         100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        const std::string path = folder.write("key", "old");
        c.before(path);
        const bool pathIsFolder = fs::is_directory(path);
        bool threw = false;
        try {
            BinaryOutputFile file(path, BinaryOutputFile::Private{});
            file.stream() << std::string(c.bytes, 'n');
            if (c.commits) file.commit();
        } catch (const ArchiveException& e) {
            threw = e.getCode() == ArchiveException::OUTPUT_STREAM_ERROR;
        }
        EXPECT_EQ(threw, c.commits);
        EXPECT_EQ(readFileBytes(pathIsFolder ? path + "/inside" : path), "old");
        EXPECT_EQ(fs::exists(fs::symlink_status(path + ".tmp")), c.temporaryStays);
    }

    // A disk that fills up, in the buffer's flush and in a write past it.
    TestSupport::TempFolder folder;
    const std::string path = folder.write("key", "old");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int threw = 0;
    for (std::size_t size : {5000u, 20000u}) {
        try {
            BinaryOutputFile file(path, BinaryOutputFile::Private{});
            file.stream() << std::string(size, 'x');
            file.commit();
        } catch (const ArchiveException& e) {
            threw += e.getCode() == ArchiveException::OUTPUT_STREAM_ERROR;
        }
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(threw, 2);
    EXPECT_EQ(readFileBytes(path), "old");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// A folder at the temporary name (the player's, perhaps, with a file in it)
// is kept aside whole; the save that met it fails and keeps the old file, and
// the next save goes through, whichever writer.
TEST(BinaryOutputFile, AFolderAtTheTemporaryNameIsKeptAsideAndTheNextSaveGoesThrough)
{
    namespace fs = std::filesystem;
    for (const bool isPrivate : {false, true}) {
        SCOPED_TRACE(isPrivate ? "private" : "plain");
        TestSupport::TempFolder folder;
        const std::string path = folder.write("save.bin", "old");
        fs::create_directories(path + ".tmp/inner");
        std::ofstream(path + ".tmp/inner/mine") << "the player's";
        auto save = [&] {
            std::unique_ptr<BinaryOutputFile> file = isPrivate
                                                         ? std::make_unique<BinaryOutputFile>(path, BinaryOutputFile::Private{})
                                                         : std::make_unique<BinaryOutputFile>(path);
            file->stream() << "new";
            file->commit();
        };
        EXPECT_THROW(save(), ArchiveException);
        EXPECT_EQ(readFileBytes(path), "old");
        save();
        EXPECT_EQ(readFileBytes(path), "new");
        const std::string kept = "save.bin.tmp.backup-<time>";
        EXPECT_EQ(TestSupport::withoutTimeStamps(TestSupport::folderEntries(folder.path())),
                  (std::map<std::string, std::string>{{"save.bin", "new"},
                                                      {kept, "<folder>"},
                                                      {kept + "/inner", "<folder>"},
                                                      {kept + "/inner/mine", "the player's"}}));
    }
}

// Links at the temporary name are removed, never written through, and the
// file is made at once; what they lead to stays as it was.
TEST(BinaryOutputFile, ALinkAtTheTemporaryNameIsNeverWrittenThrough)
{
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        bool toFolder;
    } cases[] = {{"a link to a file", false}, {"a link to a folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        const std::string path = folder.write("save.bin", "old");
        const std::string victim = c.toFolder ? folder.file("theirs") : folder.write("theirs", "their bytes");
        if (c.toFolder) fs::create_directory(victim);
        fs::create_symlink(victim, path + ".tmp");
        {
            BinaryOutputFile file(path);
            file.stream() << "new";
            file.commit();
        }
        EXPECT_EQ(TestSupport::folderEntries(folder.path()),
                  (std::map<std::string, std::string>{{"save.bin", "new"},
                                                      {"theirs", c.toFolder ? "<folder>" : "their bytes"}}));
    }
}

// A symbolic link at the path (a player's dotfile kept elsewhere) stays the
// same link: the file it leads to is replaced, through a chain of links and a
// relative one too, and one that leads to no file yet gets it made. A link
// that leads to no file that can be written (a loop, a file on the way where
// a folder belongs, a folder or FIFO at its end) is kept aside and the file
// written in its place; what it leads to stays as it was, and no folder is
// made for it. A link into a folder that is not there (a disk not mounted
// yet), or that has anything but a folder in its place, stays as it is and
// the save fails, saying why: nothing is written in the player's file's place. A private file never follows: it replaces the link and leaves
// its target. Nor does a file at a name the game makes up for its own: it
// replaces whatever stands there (a link, a FIFO, a file it left) but a
// folder, which is kept aside whole, and nothing outside is written.
TEST(BinaryOutputFile, ALinkAtThePathIsKeptAndTheFileItLeadsToIsReplaced)
{
    namespace fs = std::filesystem;
    enum class Name { Players, Private, Own };
    struct Case {
        const char* what;
        Name name;
        std::map<std::string, std::string> before; // "<folder>", "<link> target", or a file's bytes
        std::map<std::string, std::string> after;
        int refused = 0; // the errno a failed save gives
    };
    const std::map<std::string, std::string> chain = {{"save.bin", "<link> middle"},
                                                      {"middle", "<link> store/real.bin"},
                                                      {"store", "<folder>"},
                                                      {"store/real.bin", "old"}};
    const Case cases[] = {
        {"a relative link through another", Name::Players, chain,
         {{"save.bin", "<link> middle"}, {"middle", "<link> store/real.bin"}, {"store", "<folder>"},
          {"store/real.bin", "new"}}},
        {"a link to a file not there yet", Name::Players,
         {{"save.bin", "<link> store/real.bin"}, {"store", "<folder>"}},
         {{"save.bin", "<link> store/real.bin"}, {"store", "<folder>"}, {"store/real.bin", "new"}}},
        {"a link that loops", Name::Players, {{"save.bin", "<link> loop"}, {"loop", "<link> save.bin"}},
         {{"save.bin", "new"}, {"save.bin.backup-<time>", "<link> loop"}, {"loop", "<link> save.bin"}}},
        {"a link into a folder that is not there", Name::Players, {{"save.bin", "<link> gone/real.bin"}},
         {{"save.bin", "<link> gone/real.bin"}}, ENOENT},
        {"a link into a file where its folder should be", Name::Players,
         {{"save.bin", "<link> plain/real.bin"}, {"plain", "theirs"}},
         {{"save.bin", "<link> plain/real.bin"}, {"plain", "theirs"}}, ENOTDIR},
        {"a link to a folder", Name::Players,
         {{"save.bin", "<link> store"}, {"store", "<folder>"}, {"store/mine", "theirs"}},
         {{"save.bin", "new"}, {"save.bin.backup-<time>", "<link> store"}, {"store", "<folder>"},
          {"store/mine", "theirs"}}},
        {"a link to a FIFO", Name::Players, {{"save.bin", "<link> pipe"}, {"pipe", "<fifo>"}},
         {{"save.bin", "new"}, {"save.bin.backup-<time>", "<link> pipe"}, {"pipe", "<fifo>"}}},
        {"a private file", Name::Private, chain,
         {{"save.bin", "new"}, {"middle", "<link> store/real.bin"}, {"store", "<folder>"},
          {"store/real.bin", "old"}}},
        {"the game's own name, a link to a file", Name::Own, chain,
         {{"save.bin", "new"}, {"middle", "<link> store/real.bin"}, {"store", "<folder>"},
          {"store/real.bin", "old"}}},
        {"the game's own name, a link to a file not there yet", Name::Own,
         {{"save.bin", "<link> store/real.bin"}, {"store", "<folder>"}}, {{"save.bin", "new"}, {"store", "<folder>"}}},
        {"the game's own name, a folder", Name::Own, {{"save.bin", "<folder>"}, {"save.bin/mine", "theirs"}},
         {{"save.bin", "new"}, {"save.bin.backup-<time>", "<folder>"}, {"save.bin.backup-<time>/mine", "theirs"}}},
        {"the game's own name, a FIFO", Name::Own, {{"save.bin", "<fifo>"}}, {{"save.bin", "new"}}},
        {"the game's own name, a file it left", Name::Own, {{"save.bin", "old"}}, {{"save.bin", "new"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        for (const auto& [name, what] : c.before) {
            const std::string at = folder.file(name);
            if (what == "<folder>") {
                fs::create_directories(at);
            } else if (what == "<fifo>") {
                ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            } else if (what.rfind("<link> ", 0) == 0) {
                fs::create_symlink(what.substr(7), at);
            } else {
                folder.write(name, what);
            }
        }
        {
            const std::string path = folder.file("save.bin");
            std::unique_ptr<BinaryOutputFile> file =
                c.name == Name::Private ? std::make_unique<BinaryOutputFile>(path, BinaryOutputFile::Private{})
                : c.name == Name::Own   ? std::make_unique<BinaryOutputFile>(path, BinaryOutputFile::OwnName{})
                                        : std::make_unique<BinaryOutputFile>(path);
            file->stream() << "new";
            int refused = 0;
            try {
                file->commit();
            } catch (const ArchiveException& e) {
                refused = ArchiveException::systemErrorOf(e);
                EXPECT_NE(refused, 0) << e.what();
            }
            EXPECT_EQ(refused, c.refused);
        }
        EXPECT_EQ(TestSupport::withoutTimeStamps(TestSupport::folderEntries(folder.path())), c.after);
    }
}

} // namespace BinaryOutputFileTests
