// What stands beside a database at the names of SQLite's own files, judged
// before SQLite reads it: journals and logs SQLite itself left (made here by
// python's sqlite3, then changed field by field as the file format lays
// them out) against the database they lie beside.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Plonko/DatabaseCompanions.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "support/HeldDatabase.h"
#include "support/PlayerRights.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"

namespace DatabaseCompanionsTests {

using Plonko::DatabaseCompanions;
namespace fs = std::filesystem;

namespace {

// python's sqlite3 on a database: the lines run, then an exit that leaves
// the files as they are.
void python(const std::string& database, const std::string& lines)
{
    // Standard error goes into the same output, so a failing script's traceback appears in the
    // assertion's message.
    std::string out;
    // The lines stand inside a double-quoted shell word, so they may hold single quotes but no
    // double quotes. With isolation_level=None python opens no transaction of its own: a statement
    // commits by itself unless the lines say BEGIN. os._exit skips the closing of the connection,
    // which would otherwise tidy away the journal or log the tests need. An exception ends python
    // before that exit, with a status other than 0. The assertion leaves only this helper, not the
    // test that called it.
    ASSERT_EQ(TestSupport::ShellCommand::run("python3 -c \"import os, sqlite3, sys\nc = sqlite3.connect(sys.argv[1], "
                                             "isolation_level=None)\n" +
                                                 lines + "\nos._exit(0)\" '" + database + "' 2>&1",
                                             out),
              0)
        << out;
}

// A write cut short after a small cache spilled its first pages (the first
// page among them) to the file: a hot journal.
const char* const kCutWrite =
    "c.execute('PRAGMA cache_size = 10'); c.execute('BEGIN'); c.execute('UPDATE LevelInfo SET BestTime = 5'); "
    "c.execute('CREATE TABLE junk (x)'); c.execute('WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
    "WHERE i < 3000) INSERT INTO junk SELECT randomblob(500) FROM n')";

std::string bytesOf(const std::string& path)
{
    return TestSupport::readFileBytes(path);
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, flushed and closed at the end of the statement, so a read or a
    // copy right after it sees the new bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint32_t word(const std::string& bytes, std::size_t at)
{
    // The first byte is the highest: 00 00 10 00 reads as 4096. The cast to unsigned char keeps a
    // byte of 0x80 or more from being sign-extended over the bytes already read, and at() throws
    // on a file too short to hold the word.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// The file with the big-endian word at the offset set.
void setWord(const std::string& path, std::size_t at, std::uint32_t value)
{
    std::string bytes = bytesOf(path);
    // Shifts of 24, 16, 8 and 0 put the highest byte first, so 1000 is stored as 00 00 03 E8. The
    // file keeps its length, because at() throws instead of growing it.
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (24 - 8 * i));
    writeBytes(path, bytes);
}

// The fields of a journal's header and of a database's.
constexpr std::size_t kRecords = 8;
// Counted in pages, not bytes; a rollback brings the database back to this length.
constexpr std::size_t kOriginalSize = 16;
constexpr std::size_t kSectorSize = 20;
constexpr std::size_t kPageSize = 24;
// The same offset as kPageSize, but in the database file: the two must not be swapped between a
// journal and its database.
constexpr std::size_t kChangeCounter = 24;

// Prepares three databases for the cases: the player's copy, that copy with a hot journal beside
// it, and a second copy with a history of its own and its own hot journal. The cases work on
// copies made by place(), so these originals stay as SetUp left them.
class DatabaseCompanionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The player's copy, and the same copy after a write cut short.
        players = folder.file("players.db");
        fs::copy_file(TestSupport::seedDatabasePath(), players);
        TestSupport::execOn(players, "UPDATE LevelInfo SET BestTime = 41234 WHERE Filename = 'spiral.scene'");
        // Read after the player's update and before the copies are made, so it is the count that
        // the journal in "cut" was begun on. The expected verdicts are worked out from it.
        counter = word(bytesOf(players), kChangeCounter);
        fs::create_directories(folder.file("cut"));
        fs::copy_file(players, folder.file("cut/Zq3.db"));
        python(folder.file("cut/Zq3.db"), kCutWrite);
        ASSERT_TRUE(fs::exists(folder.file("cut/Zq3.db-journal")));
        // Another copy: a write the player's never saw, then one cut short.
        fs::create_directories(folder.file("other"));
        fs::copy_file(players, folder.file("other/Zq3.db"));
        // The first update stands outside a transaction and so commits, which moves this copy's
        // count to counter + 1 before the cut write begins. Its journal therefore names a count
        // that the player's copy never had.
        python(folder.file("other/Zq3.db"), std::string("c.execute('UPDATE LevelInfo SET BestTime = 4242'); ") +
                                                kCutWrite);
    }

    // A folder of the case's own with the database and the journal copied in.
    std::string place(const std::string& name, const std::string& database, const std::string& journal)
    {
        // The name must be new within the test, since copy_file throws when its target exists. An
        // empty journal path means that no journal is copied, and the case then makes its own or
        // does without.
        const std::string at = folder.file(name);
        fs::create_directories(at);
        fs::copy_file(database, at + "/Zq3.db");
        if (!journal.empty()) fs::copy_file(journal, at + "/Zq3.db-journal");
        return at + "/Zq3.db";
    }

    TestSupport::TempFolder folder;
    std::string players;
    std::uint32_t counter = 0;  // the player's copy's, before the write cut short
};

// What the verdict says: "own", "stranger: <what>" or "refused: <why>".
std::string told(const DatabaseCompanions::Verdict& verdict)
{
    // A refusal is looked at before a stranger, and a verdict with both texts empty means the file
    // belongs to the database.
    if (!verdict.refusal.empty()) return "refused: " + verdict.refusal;
    if (!verdict.stranger.empty()) return "stranger: " + verdict.stranger;
    return "own";
}

TEST_F(DatabaseCompanionsTest, AJournalIsTheDatabasesOwnOnlyAsFarAsItCanBeTold)
{
    const std::string cutDatabase = folder.file("cut/Zq3.db");
    const std::string cutJournal = folder.file("cut/Zq3.db-journal");
    // The length of the file as the cut write left it, spilled pages included, and not the length
    // it had before. The two cases without records compare the journal's size field with this
    // number.
    const std::size_t pages = fs::file_size(cutDatabase) / 4096;
    struct Case {
        const char* what;
        std::string database;
        std::string journal;
        // Runs on the case's own copies once they are in place and before the verdict is asked
        // for; where no journal was copied in, this step has to make one.
        std::function<void(const std::string& database)> change;
        std::string verdict;
    };
    const auto journalWord = [](std::size_t at, std::uint32_t value) {
        // Captured by value, because the parameters are gone by the time the case runs the
        // returned function.
        return [at, value](const std::string& database) { setWord(database + "-journal", at, value); };
    };
    const auto databaseCounter = [](std::uint32_t value) {
        // A journal begun at count 7 still belongs to a database at 8, since the cut write may
        // have put its own first page down already. At 9 or at 6 the database has a different
        // history, and the journal is a stranger.
        return [value](const std::string& database) { setWord(database, kChangeCounter, value); };
    };
    const auto none = [](const std::string&) {};
    const std::vector<Case> cases = {
        {"the database's own hot journal", cutDatabase, cutJournal, none, "own"},
        {"its own, the database's first page committed", cutDatabase, cutJournal, databaseCounter(counter + 1),
         "own"},
        {"its own, as journals before SQLite 3.5.8 name no page size", cutDatabase, cutJournal, journalWord(kPageSize, 0),
         "own"},
        {"a journal that puts back no page, and the database of its size", cutDatabase, cutJournal,
         [&](const std::string& database) {
             // With no records there is no page to put back, so the size the journal names is what
             // is left to compare. Here it equals the file's own length, and the journal passes.
             setWord(database + "-journal", kRecords, 0);
             setWord(database + "-journal", kOriginalSize, static_cast<std::uint32_t>(pages));
         },
         "own"},
        {"the database written twice more than the journal's", cutDatabase, cutJournal, databaseCounter(counter + 2),
         "stranger: another copy's journal (it was begun on a database written " + std::to_string(counter) +
             " times, and this one was written " + std::to_string(counter + 2) + " times)"},
        {"the database written once less than the journal's", cutDatabase, cutJournal, databaseCounter(counter - 1),
         "stranger: another copy's journal (it was begun on a database written " + std::to_string(counter) +
             " times, and this one was written " + std::to_string(counter - 1) + " times)"},
        {"another copy's, which saw a write this one did not", players, folder.file("other/Zq3.db-journal"), none,
         "stranger: another copy's journal (it was begun on a database written " + std::to_string(counter + 1) +
             " times, and this one was written " + std::to_string(counter) + " times)"},
        {"pages of another size", cutDatabase, cutJournal, journalWord(kPageSize, 1024),
         "stranger: another copy's journal (its pages are of 1024 bytes, and the database's of 4096)"},
        {"a journal that puts back no page, yet names another size", cutDatabase, cutJournal,
         [&](const std::string& database) {
             setWord(database + "-journal", kRecords, 0);
             // Three pages fewer than the file has: rolling back would cut the database short
             // without putting back a single page, so the journal is taken for another copy's.
             setWord(database + "-journal", kOriginalSize, static_cast<std::uint32_t>(pages - 3));
         },
         "stranger: another copy's journal (it puts back no page, yet would make the database " +
             std::to_string(pages - 3) + " pages long, not " + std::to_string(pages) + ")"},
        {"a sector size no power of two", cutDatabase, cutJournal, journalWord(kSectorSize, 1000),
         "stranger: a journal whose header is damaged or cut short"},
        {"a journal shorter than its header's sector", cutDatabase, cutJournal,
         [](const std::string& database) { fs::resize_file(database + "-journal", 100); },
         "stranger: a journal whose header is damaged or cut short"},
        {"beside an empty database", cutDatabase, cutJournal,
         [](const std::string& database) { fs::resize_file(database, 0); },
         "stranger: a journal beside an empty database"},
        {"a journal SQLite committed and kept (journal_mode PERSIST)", players, "",
         [](const std::string& database) {
             // In this mode a commit zeroes the journal's header and leaves the file in place, so
             // a zeroed header alone does not make a file a stranger.
             python(database, "c.execute('PRAGMA journal_mode = PERSIST'); c.execute('UPDATE LevelInfo SET "
                              "BestTime = 7')");
         },
         "own"},
        {"a journal cut short before its first sync", players, "",
         [](const std::string& database) {
             // The transaction is neither committed nor rolled back when python exits, so the
             // journal stays behind as it was begun.
             python(database, "c.execute('BEGIN'); c.execute('UPDATE LevelInfo SET BestTime = 7')");
         },
         "own"},
        {"an empty journal (journal_mode TRUNCATE)", players, "",
         [](const std::string& database) {
             // In this mode a commit cuts the journal to no bytes but keeps its name, so the file
             // exists and has no header to judge.
             python(database, "c.execute('PRAGMA journal_mode = TRUNCATE'); c.execute('UPDATE LevelInfo SET "
                              "BestTime = 7')");
         },
         "own"},
        {"the player's file whose first 8 bytes are zeros", players, "",
         [](const std::string& database) {
             // The zeros fill the place of a journal's opening bytes, and text follows at once
             // where the other header fields would be. The length is given to std::string because
             // a plain literal would end at its first zero.
             writeBytes(database + "-journal", std::string(8, '\0') + "the player's notes\n");
         },
         "stranger: a file that is no journal"},
        {"a zeroed header with bytes in its sector", players, "",
         [](const std::string& database) {
             // The single "x" lies at offset 300, past the header's fields but still in its
             // sector. This is what sets the file apart from a journal that SQLite zeroed and
             // kept.
             writeBytes(database + "-journal", std::string(300, '\0') + "x" + std::string(4000, '\0'));
         },
         "stranger: a file that is no journal"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A numbered folder for each case keeps one case's changes out of the next.
        const std::string database = place("case" + std::to_string(n++), c.database, c.journal);
        c.change(database);
        // Checked after the change and not before, since several cases create their journal only
        // in that step.
        ASSERT_TRUE(fs::exists(database + "-journal"));

        EXPECT_EQ(told(DatabaseCompanions::judge(database, "-journal")), c.verdict);
    }

    // Another program's write under way: its journal is its own, whatever it holds.
    // (Put there once it holds the lock: its SQLite would roll it back first.)
    const std::string held = place("held", players, "");
    // The same database and journal as in the case of another copy's journal above, where the
    // verdict is "stranger"; the write lock held here is what turns it into "own". The writer has
    // to live until the verdict is given.
    TestSupport::HeldDatabase writer(held, "IMMEDIATE");
    ASSERT_TRUE(writer.held());
    fs::copy_file(folder.file("other/Zq3.db-journal"), held + "-journal");
    EXPECT_EQ(told(DatabaseCompanions::judge(held, "-journal")), "own");
}

// A hot journal of the database's own that the game may not write, or in a
// folder it may not write: it cannot be rolled back, and the verdict says
// which file stands in the way and why.
TEST_F(DatabaseCompanionsTest, AHotJournalThatCannotBeRolledBackIsRefusedWithWhatStandsInTheWay)
{
    using TestSupport::PlayerRights;
    // The judging below runs with the player's rights, which must be enough to pass through the
    // temporary folder; otherwise a denial could come from there and not from the case.
    ASSERT_TRUE(PlayerRights::give(folder.path(), 0755));
    struct Case {
        const char* what;
        mode_t folderMode, journalMode;
        std::string inTheWay;
    };
    // In the second case the journal itself can be written, but removing a file needs write
    // permission on its folder, so the rollback could not be finished.
    const std::vector<Case> cases = {
        {"the journal read-only", 0755, 0444, "{journal}"},
        {"the folder read-only", 0555, 0644, "the folder {folder}"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string database = place("rights" + std::to_string(n++), folder.file("cut/Zq3.db"),
                                           folder.file("cut/Zq3.db-journal"));
        const std::string journal = database + "-journal";
        const std::string at = fs::path(database).parent_path().string();
        ASSERT_TRUE(PlayerRights::give(database, 0644));
        ASSERT_TRUE(PlayerRights::give(journal, c.journalMode));
        // Set last, because nothing more can be placed in the folder once it is read-only.
        ASSERT_TRUE(PlayerRights::give(at, c.folderMode));
        std::string inTheWay = c.inTheWay;
        // Swaps the braces and the name in them for the real path. In "the folder {folder}" the
        // braces stand at 11 and 18, so 18 - 11 + 1 = 8 characters are replaced.
        inTheWay.replace(inTheWay.find('{'), inTheWay.find('}') - inTheWay.find('{') + 1,
                         inTheWay.find("folder") != std::string::npos ? at : journal);
        DatabaseCompanions::Verdict verdict;
        {
            // Held only for the judging, in a block of its own; the verdict is declared outside so
            // that it can be compared afterwards. Without the player's rights the case would prove
            // nothing when run as root, whom these modes do not stop.
            PlayerRights player;
            ASSERT_TRUE(player.taken());
            verdict = DatabaseCompanions::judge(database, "-journal");
        }
        EXPECT_EQ(told(verdict), "refused: " + journal + " beside it holds a write cut short, which cannot be "
                                                         "rolled back: " +
                                     inTheWay + " cannot be written: Permission denied");
        // Gives the owner write permission again, without which the files in a 0555 folder could
        // not be removed with the temporary folder.
        fs::permissions(at, fs::perms::owner_all);
    }
}

TEST_F(DatabaseCompanionsTest, AWriteAheadLogIsStrangeBesideADatabaseThatKeepsNone)
{
    // A log holding a commit, from a copy of the player's opened in WAL mode.
    const std::string logged = place("logged", players, "");
    // A last connection that closes in order moves the log into the database and deletes it; the
    // abrupt exit leaves the log with its commit.
    python(logged, "c.execute('PRAGMA journal_mode = WAL'); c.execute('UPDATE LevelInfo SET BestTime = 4242')");
    ASSERT_TRUE(fs::exists(logged + "-wal"));
    using TestSupport::PlayerRights;
    ASSERT_TRUE(PlayerRights::give(folder.path(), 0755));
    // The copied file's header says that it keeps a write-ahead log, while the player's copy used
    // by the next helper says that it keeps none.
    const auto written = [&](const std::string& at) { fs::copy_file(logged, at); };
    const auto rollbackJournal = [&](const std::string& at) { fs::copy_file(players, at); };
    struct Case {
        const char* what;
        std::function<void(const std::string& database)> database;
        bool anotherUsers;  // the log another user's, which the player may not read
        std::string verdict;
    };
    // The log is the same in each case; what varies is the database beside it and whether the log
    // can be read. An unreadable log is a stranger where the database keeps none, but beside a
    // database that does keep one it may hold commits, so the verdict is a refusal.
    const std::vector<Case> cases = {
        {"beside the database it was written by", written, false, "own"},
        {"beside the player's copy, which keeps a rollback journal", rollbackJournal, false,
         "stranger: a write-ahead log, beside a database that keeps none"},
        {"beside an empty database", [](const std::string& at) { writeBytes(at, ""); }, false,
         "stranger: a write-ahead log, beside a database that keeps none"},
        {"another user's, beside the player's copy", rollbackJournal, true,
         "stranger: a file the game may not read, beside a database that keeps no write-ahead log"},
        {"another user's, beside the database it was written by", written, true, "refused: {} beside it cannot be "
                                                                               "read: Permission denied"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = folder.file("wal" + std::to_string(n++));
        fs::create_directories(at);
        c.database(at + "/Zq3.db");
        fs::copy_file(logged + "-wal", at + "/Zq3.db-wal");
        std::string verdict = c.verdict;
        // Only the refusal carries the {} mark; replace() would throw if given the position of a
        // mark that was not found.
        if (verdict.find("{}") != std::string::npos) verdict.replace(verdict.find("{}"), 2, at + "/Zq3.db-wal");
        DatabaseCompanions::Verdict judged;
        if (c.anotherUsers) {
            ASSERT_TRUE(PlayerRights::give(at, 0755));
            ASSERT_TRUE(PlayerRights::give(at + "/Zq3.db", 0644));
            // Nobody's to read (the test may run as a player, whose own it is).
            fs::permissions(at + "/Zq3.db-wal", fs::perms::none);
            // Taken after the modes are set, since setting them needs the test's own rights, and
            // held to the end of this branch so that the judging runs under it.
            PlayerRights player;
            ASSERT_TRUE(player.taken());
            judged = DatabaseCompanions::judge(at + "/Zq3.db", "-wal");
        } else {
            judged = DatabaseCompanions::judge(at + "/Zq3.db", "-wal");
        }
        EXPECT_EQ(told(judged), verdict);
    }
}

} // namespace
} // namespace DatabaseCompanionsTests
