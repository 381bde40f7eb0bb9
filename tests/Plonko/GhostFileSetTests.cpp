// The best-time ghost's files as one unit: a writer killed at any moment
// leaves, for a fresh reader, the set before or the set it was writing; a set
// that does not hold together is kept aside, never deleted.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Orvane/IO/FileHelper.h"
#include "Plonko/GhostFileSet.h"
#include "support/PlayersEntries.h"
#include "support/TempFolder.h"

// A keep-aside cut short: the test arms the n-th rename of this process
// (counted from arming) to fail, or to end the process right there. The
// keep-aside renames with renameat; the definition here stands in for the C
// library's in this test program and passes every other call through.
namespace GhostFileSetFaults {
std::atomic<int> sRenamesToCut{0};   // 0: none armed
std::atomic<bool> sEndAtTheCut{false};
} // namespace GhostFileSetFaults

extern "C" int renameat(int oldFolder, const char* oldPath, int newFolder, const char* newPath) noexcept
{
    if (GhostFileSetFaults::sRenamesToCut.load() > 0 && --GhostFileSetFaults::sRenamesToCut == 0) {
        if (GhostFileSetFaults::sEndAtTheCut.load()) _exit(0);
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, oldFolder, oldPath, newFolder, newPath, 0));
}

namespace GhostFileSetTests {

using Plonko::GhostFileSet;
namespace fs = std::filesystem;

namespace {

// A set whose every member names its generation; odd ones carry a picture,
// and the sizes vary so no member of one set passes for another's.
std::vector<GhostFileSet::Member> setOf(int generation)
{
    const std::string tag = "generation " + std::to_string(generation) + ";";
    std::vector<GhostFileSet::Member> members;
    members.push_back({".carreplay", tag + std::string(4000 + 37 * (generation % 50), 'r')});
    if (generation % 2 == 1) members.push_back({".png", tag + std::string(900 + generation % 13, 'p')});
    members.push_back({".carinfo", tag + std::string(20 + generation % 7, 'i')});
    return members;
}

// The generation every member of the set at base names, or -1 for a set
// that is not whole; read the way a reader reads it, settling first.
int readGeneration(const std::string& base)
{
    if (!GhostFileSet::settle(base)) return -1;
    int generation = -2;
    for (const char* extension : {".carreplay", ".carinfo"}) {
        std::string bytes;
        if (!Orvane::FileHelper::readWholeFile(base + extension, bytes)) return -1;
        const int g = std::atoi(bytes.c_str() + std::string("generation ").size());
        if (generation != -2 && g != generation) return -1;
        generation = g;
        for (const GhostFileSet::Member& m : setOf(g)) {
            if (m.mExtension == extension && m.mBytes != bytes) return -1;
        }
    }
    return generation;
}

// The folder's files by the names they were kept aside from; a file not
// kept aside fails the test.
std::map<std::string, std::string> keptAside(const std::string& folder)
{
    std::map<std::string, std::string> kept;
    for (const auto& [name, bytes] : TestSupport::regularFilesIn(folder)) {
        const std::size_t at = name.find(".backup-");
        if (at == std::string::npos) {
            ADD_FAILURE() << name << " stayed";
            continue;
        }
        kept[name.substr(0, at)] = bytes;
    }
    return kept;
}

// Runs fn in a child process and gives its exit status (or -1).
template <typename Fn>
int inChild(Fn fn)
{
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(GhostFileSet, WritesReadBackAndAStaleStagedCopyIsIgnored)
{
    TestSupport::TempFolder folder;
    const std::string base = folder.file("level1");
    EXPECT_TRUE(GhostFileSet::settle(base)) << "nothing there is no torn set";
    GhostFileSet::write(base, setOf(1));
    EXPECT_EQ(readGeneration(base), 1);
    EXPECT_TRUE(Orvane::FileHelper::fileExists(base + ".png"));
    GhostFileSet::write(base, setOf(2));
    EXPECT_EQ(readGeneration(base), 2);
    EXPECT_FALSE(Orvane::FileHelper::fileExists(base + ".png")) << "the old set's picture goes";

    // A member of another set in place, with no staged copy to finish from:
    // refused, not read.
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(base + ".carinfo", setOf(3).back().mBytes));
    EXPECT_FALSE(GhostFileSet::settle(base));
    // Kept aside, every file with its bytes, the staged copy of a write cut short too.
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(base + ".carreplay.next", "staged"));
    const std::map<std::string, std::string> before = TestSupport::regularFilesIn(folder.path());
    GhostFileSet::keepAside(base, "a test");
    EXPECT_TRUE(GhostFileSet::settle(base));
    EXPECT_FALSE(Orvane::FileHelper::fileExists(base + ".carreplay"));
    EXPECT_EQ(keptAside(folder.path()), before);
}

// The staged names are the writer's own: whatever a player (or a sync tool)
// keeps there is never written through. A link goes, what it leads to stays
// as it was; a folder is kept aside whole; the set is written all the same.
// Nor does a reader finishing a write take a link there for the staged copy.
TEST(GhostFileSet, NothingAtAStagedNameIsWrittenThroughOrTakenForTheStagedCopy)
{
    for (const TestSupport::PlayersEntry& entry : TestSupport::playersEntries()) {
        SCOPED_TRACE(entry.what);
        TestSupport::TempFolder folder;
        fs::create_directories(folder.file("ghosts"));
        fs::create_directories(folder.file("outside"));
        const std::string base = folder.file("ghosts/level1");
        GhostFileSet::write(base, setOf(1));
        for (const char* staged : {".carreplay.next", ".carinfo.next"})
            entry.make(base + staged, folder.file(std::string("outside/theirs") + staged));
        const auto outside = TestSupport::folderEntries(folder.file("outside"));
        std::map<std::string, std::string> kept;
        for (const auto& [name, what] : TestSupport::folderEntries(folder.file("ghosts"))) {
            const std::size_t at = name.find(".next");
            if (at != std::string::npos && what == "<folder>") kept[name.substr(0, at + 5) + ".backup-<time>"] = what;
        }

        GhostFileSet::write(base, setOf(2));

        EXPECT_EQ(readGeneration(base), 2);
        EXPECT_EQ(TestSupport::folderEntries(folder.file("outside")), outside);
        std::map<std::string, std::string> left;
        const auto ghosts = TestSupport::withoutTimeStamps(TestSupport::folderEntries(folder.file("ghosts")));
        for (const auto& [name, what] : ghosts) {
            if (name.find(".next") != std::string::npos) left[name] = what;
        }
        EXPECT_EQ(left, kept);
    }

    // A write cut short past its manifest, with a link at the staged name to
    // a file of exactly the new member's bytes: not renamed into the set.
    TestSupport::TempFolder folder;
    const std::string base = folder.file("level1");
    GhostFileSet::write(base, setOf(1));
    GhostFileSet::write(base, setOf(2));
    const std::string newInfo = TestSupport::readFileBytes(base + ".carinfo");
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(base + ".carinfo", setOf(1).back().mBytes));
    const std::string theirs = folder.write("theirs", newInfo);
    fs::create_symlink(theirs, base + ".carinfo.next");
    EXPECT_FALSE(GhostFileSet::settle(base));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(base + ".carinfo.next")));
    EXPECT_EQ(TestSupport::readFileBytes(theirs), newInfo);
}

// What may stand at a manifest's name: each is refused (a link that leads
// nowhere too, not taken for a set from before manifests), and a manifest
// made anew keeps it aside and vouches for the files in place.
TEST(GhostFileSet, AnythingButAManifestAtItsNameIsRefusedAndAManifestMadeAnewKeepsItAside)
{
    TestSupport::TempFolder folder;
    const std::string base = folder.file("level3");
    const std::string manifest = base + GhostFileSet::kManifestExtension;
    GhostFileSet::write(base, setOf(1));
    std::string written;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(manifest, written));
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"damaged", [&] { ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(manifest, written.substr(0, 50))); }},
        {"another set's",
         [&] {
             GhostFileSet::write(folder.file("other"), setOf(4));
             fs::rename(folder.file("other.ghostset"), manifest);
         }},
        {"a folder", [&] { fs::create_directories(manifest + "/inside"); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(manifest.c_str(), 0600), 0); }},
        {"a link that leads nowhere", [&] { fs::create_symlink(folder.file("nowhere"), manifest); }},
    };
    for (const auto& [what, put] : cases) {
        SCOPED_TRACE(what);
        fs::remove(manifest);
        put();
        EXPECT_FALSE(GhostFileSet::settle(base));
        ASSERT_TRUE(GhostFileSet::rebuildManifest(base));
        EXPECT_EQ(readGeneration(base), 1);
        std::string rebuilt;
        ASSERT_TRUE(Orvane::FileHelper::readWholeFile(manifest, rebuilt));
        EXPECT_EQ(rebuilt.size(), written.size()) << "the same three files";
        int keptAside = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("level3.ghostset.backup-", 0) != 0) continue;
            ++keptAside;
            fs::remove_all(entry.path());
        }
        EXPECT_EQ(keptAside, 1);
    }
    // Without the replay nothing vouches: no manifest is made.
    fs::remove(base + ".carreplay");
    EXPECT_FALSE(GhostFileSet::rebuildManifest(base));
    EXPECT_TRUE(Orvane::FileHelper::readWholeFile(manifest, written));
}

// A keep-aside cut short, by a rename that fails or by a stop after any of
// its moves: what stays at the set's names is still refused by the next
// start (never a set that reads as one from before manifests), and the next
// look-up of its level, or a new best time's write, finishes it with every
// file's bytes kept, also when the replay was already gone.
TEST(GhostFileSet, AKeepAsideCutShortLeavesASetTheNextStartStillRefusesAndFinishes)
{
    // The replay, its picture, its information, a staged replay and the manifest.
    constexpr int kMoves = 5;
    for (const int next : {0, 1, 2, 3}) {
        const bool stop = (next & 1) != 0;
        const bool newBest = (next & 2) != 0;
        for (int cut = 1; cut <= kMoves; ++cut) {
            SCOPED_TRACE(std::string(stop ? "a stop at move " : "a failed move ") + std::to_string(cut) +
                         (newBest ? ", then a new best time" : ", then the level's load"));
            TestSupport::TempFolder folder;
            const std::string base = folder.file("level5");
            GhostFileSet::write(base, setOf(1));
            ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(base + ".carreplay.next", "staged"));
            // The set refused for its information.
            ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(base + ".carinfo", setOf(3).back().mBytes));
            ASSERT_FALSE(GhostFileSet::settle(base));
            const std::map<std::string, std::string> before = TestSupport::regularFilesIn(folder.path());
            ASSERT_EQ(before.size(), static_cast<std::size_t>(kMoves));

            const auto keepAsideCut = [&] {
                GhostFileSetFaults::sEndAtTheCut = stop;
                GhostFileSetFaults::sRenamesToCut = cut;
                GhostFileSet::keepAside(base, "a test");
                GhostFileSetFaults::sRenamesToCut = 0;
            };
            if (stop) {
                ASSERT_EQ(inChild([&] {
                              keepAsideCut();
                              return 1;
                          }),
                          0)
                    << "the child ended at the cut";
            } else {
                keepAsideCut();
            }
            bool memberStays = false;
            for (const char* extension : {".carreplay", ".carinfo", ".png", ".carreplay.next"}) {
                memberStays = memberStays || Orvane::FileHelper::entryExists(base + extension);
            }
            if (memberStays) {
                EXPECT_FALSE(GhostFileSet::settle(base)) << "what stays reads as a set from before manifests";
            }

            // The next look-up of the level's ghost finishes it: what is left
            // without the replay at once, a replay that stayed when its load
            // refuses the set. Or a new best time's write comes first: it
            // keeps what is left without the replay aside, not written over
            // (a replay that stayed is the old ghost, which it replaces).
            const bool replayStayed = Orvane::FileHelper::entryExists(base + ".carreplay");
            if (newBest) {
                GhostFileSet::write(base, setOf(5));
                EXPECT_EQ(readGeneration(base), 5);
                if (replayStayed) continue;
                for (const GhostFileSet::Member& m : setOf(5)) fs::remove(base + m.mExtension);
                fs::remove(base + GhostFileSet::kManifestExtension);
            } else if (!GhostFileSet::keepAsideRemains(base)) {
                EXPECT_TRUE(replayStayed) << "what is left without the replay stays for good";
                GhostFileSet::keepAside(base, "a test");
            }
            EXPECT_EQ(keptAside(folder.path()), before);
        }
    }
}

// Kill a writer at random moments; a fresh process then reads the set:
// always a whole set, never older than the last one seen.
TEST(GhostFileSet, AWriterKilledAnywhereLeavesTheOldSetOrTheNew)
{
    TestSupport::TempFolder folder;
    const std::string base = folder.file("level7");
    GhostFileSet::write(base, setOf(0));
    std::mt19937 random(40);
    int seen = 0;
    int advanced = 0;
    for (int round = 0; round < 120; ++round) {
        const int from = seen + 1;
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // Says after each whole set, so the test can wait for one.
            for (int g = from;; ++g) {
                GhostFileSet::write(base, setOf(g));
                if (::write(done[1], "x", 1) != 1) _exit(1);
            }
        }
        close(done[1]);
        // Every sixth round lets a set land first (however slow the disk);
        // then the kill comes at a random moment, mostly inside a write.
        char landed = 0;
        if (round % 6 == 5) {
            ASSERT_EQ(read(done[0], &landed, 1), 1);
        }
        usleep(std::uniform_int_distribution<int>(0, 4000)(random));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        close(done[0]);

        const int read = inChild([&base] {
            const int g = readGeneration(base);
            return g < 0 ? 255 : g % 200;
        });
        ASSERT_NE(read, 255) << "torn set after kill " << round;
        ASSERT_NE(read, -1) << "the reader crashed after kill " << round;
        // The reader's settling made the set whole on the disk: read it here too.
        const int now = readGeneration(base);
        ASSERT_EQ(now % 200, read);
        ASSERT_GE(now, seen) << "an older set came back after kill " << round;
        advanced += now > seen ? 1 : 0;
        seen = now;
    }
    EXPECT_GT(advanced, 0) << "the writer should have finished sets between kills";
}

} // namespace GhostFileSetTests
