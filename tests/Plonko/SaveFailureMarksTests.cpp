// The marks of failed saves not told yet: only an empty regular file at a
// mark's name is one. Whatever else the player keeps at such a name (a file
// with text in it, an empty folder, a FIFO, a link) is never read as a mark,
// written, or removed once the failure has been told.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plonko/SaveFailureMarks.h"
#include "support/LogCapture.h"
#include "support/PlayersEntries.h"
#include "support/TempFolder.h"

namespace SaveFailureMarksTests {
namespace {

namespace fs = std::filesystem;
using Plonko::GameSettings;
using Plonko::SaveFailureMarks;

const SaveFailureMarks::Failure kHeld{GameSettings::SavedFile::Progress, GameSettings::SaveFailure::Held};
const char* const kHeldName = "untold-progress-held";

TEST(SaveFailureMarks, OnlyAnEmptyFileAtAMarksNameIsOneAndNothingElseThereIsWrittenOrRemoved)
{
    TestSupport::TempFolder folder;
    const std::string user = folder.path() + "/user";
    const std::string mark = user + "/" + kHeldName;
    const std::string elsewhere = folder.path() + "/elsewhere";
    for (const TestSupport::PlayersEntry& c : TestSupport::playersEntries()) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        fs::remove_all(elsewhere);
        fs::create_directories(user);
        c.make(mark, elsewhere);
        const std::map<std::string, std::string> before = TestSupport::folderEntries(user);
        ASSERT_EQ(before.count(kHeldName), 1u);

        EXPECT_TRUE(SaveFailureMarks::marked(user).empty()) << "taken for a mark";
        TestSupport::LogCapture log;
        EXPECT_FALSE(SaveFailureMarks::mark(user, kHeld)) << "marked in the player's place";
        EXPECT_TRUE(log.has("something of the player's is there")) << log.text();
        EXPECT_EQ(TestSupport::folderEntries(user), before) << "written";
        SaveFailureMarks::unmark(user, kHeld);
        EXPECT_EQ(TestSupport::folderEntries(user), before) << "removed once told";
        EXPECT_TRUE(SaveFailureMarks::marked(user).empty());
    }
}

// The game's own mark: made, found, kept while marked again, and removed once told.
TEST(SaveFailureMarks, AMarkIsMadeFoundAndRemovedOnceTold)
{
    TestSupport::TempFolder folder;
    ASSERT_TRUE(SaveFailureMarks::mark(folder.path(), kHeld));
    const std::map<std::string, std::string> marked = {{kHeldName, ""}};
    EXPECT_EQ(TestSupport::folderEntries(folder.path()), marked);
    EXPECT_TRUE(SaveFailureMarks::mark(folder.path(), kHeld)) << "a mark already there";
    EXPECT_EQ(SaveFailureMarks::marked(folder.path()), std::vector<SaveFailureMarks::Failure>{kHeld});
    SaveFailureMarks::unmark(folder.path(), kHeld);
    EXPECT_TRUE(TestSupport::folderEntries(folder.path()).empty());
    EXPECT_TRUE(SaveFailureMarks::marked(folder.path()).empty());
}

// Each file the player is told of, for each reason, has a mark of its own
// that the next start finds.
TEST(SaveFailureMarks, EveryFailureTheGameTellsHasAMarkOfItsOwn)
{
    using File = GameSettings::SavedFile;
    using Why = GameSettings::SaveFailure;
    TestSupport::TempFolder folder;
    std::vector<SaveFailureMarks::Failure> all;
    for (File file : {File::Settings, File::Replays, File::Suspend, File::Progress, File::Ghost}) {
        for (Why why : {Why::CannotWrite, Why::DiskFull, Why::Held}) {
            ASSERT_TRUE(SaveFailureMarks::mark(folder.path(), {file, why}));
            all.push_back({file, why});
        }
    }
    EXPECT_EQ(TestSupport::folderEntries(folder.path()).size(), all.size()) << "two failures share a mark";
    std::vector<SaveFailureMarks::Failure> found = SaveFailureMarks::marked(folder.path());
    std::sort(found.begin(), found.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(found, all);
}

} // namespace
} // namespace SaveFailureMarksTests
