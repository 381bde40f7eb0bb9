// What a start that made the progress database anew has yet to tell, kept
// for the next start: told only of the database file it was written of.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plonko/UntoldSalvage.h"
#include "support/TempFolder.h"

namespace UntoldSalvageTests {

using Plonko::UntoldSalvage;
namespace fs = std::filesystem;

namespace {

// Each case writes a note beside a database, changes something on disk, then reads the note back.
// Two outcomes are checked: whether the note is told, and what is left at its name. A refused note
// file is gone after the read, while a folder there stays.
TEST(UntoldSalvage, ANoteIsToldOnlyOfTheDatabaseFileItWasWrittenOf)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& database, const std::string& note)> change;
        bool told;
        const char* atTheNotesName;  // what stands there after the read: "note", "nothing", "folder"
    };
    const std::vector<Case> cases = {
        {"the database it was written of", [](const std::string&, const std::string&) {}, true, "note"},
        {"the database through a link the player keeps",
         [](const std::string& database, const std::string&) {
             // The database file itself only moves to a new name and the old name becomes a link
             // to it, so a reader that follows the link still finds the file the note was written
             // of.
             fs::rename(database, database + ".real");
             fs::create_symlink(database + ".real", database);
         },
         true, "note"},
        {"a copy of it in its place (a backup restored over it)",
         [](const std::string& database, const std::string&) {
             // The copy has the same bytes and ends at the same path, yet it is another file. Path
             // and content therefore can't be enough to recognise the database.
             fs::copy_file(database, database + ".copy");
             fs::rename(database + ".copy", database);
         },
         false, "nothing"},
        {"no database", [](const std::string& database, const std::string&) { fs::remove(database); }, false,
         "nothing"},
        {"the note cut short",
         [](const std::string&, const std::string& note) { fs::resize_file(note, fs::file_size(note) / 2); }, false,
         "nothing"},
        {"a folder of the player's at the note's name",
         [](const std::string&, const std::string& note) {
             // The note has to go first, since a folder can't be created where a file stands.
             fs::remove(note);
             fs::create_directory(note);
         },
         false, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        const std::string database = folder.file("Zq3.db");
        const std::string notePath = folder.file(UntoldSalvage::fileName());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the note is written of the file.
        std::ofstream(database) << "the new database";
        UntoldSalvage note;
        // The space, the two-byte UTF-8 letter, the semicolon and the line break must all come
        // back unchanged, so the note's format can't be confused by them.
        note.keptAs = folder.file("Zq3.db.backup-20240101-000000 \xc3\xbc;\nline");
        note.nothingCarried = false;
        note.lost = {{"BrushInfo", false}, {"table \"of a pack\"", true}};
        ASSERT_TRUE(note.write(folder.path(), database));
        c.change(database, notePath);

        // Reading also acts on the disk, which is why the note's name is looked at after this
        // call.
        const std::optional<UntoldSalvage> read = UntoldSalvage::read(folder.path(), database);

        EXPECT_EQ(read.has_value(), c.told);
        if (c.told && read) {
            EXPECT_EQ(read->keptAs, note.keptAs);
            EXPECT_FALSE(read->nothingCarried);
            ASSERT_EQ(read->lost.size(), 2u);
            EXPECT_EQ(read->lost[0].table, "BrushInfo");
            EXPECT_FALSE(read->lost[0].all);
            EXPECT_EQ(read->lost[1].table, "table \"of a pack\"");
            EXPECT_TRUE(read->lost[1].all);
        }
        // A missing path gives a "not found" status here instead of throwing, and a link would not
        // be followed but show as "other".
        const fs::file_status status = fs::symlink_status(notePath);
        const std::string stands = fs::is_directory(status)      ? "folder"
                                   : fs::is_regular_file(status) ? "note"
                                                                 : (fs::exists(status) ? "other" : "nothing");
        EXPECT_EQ(stands, c.atTheNotesName);
    }
}

} // namespace
} // namespace UntoldSalvageTests
