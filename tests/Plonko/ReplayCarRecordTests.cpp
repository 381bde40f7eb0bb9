// Where the picture a car record names lies: a best-time ghost's or a saved
// replay's painted skin, named by its place in the user folder so that a
// folder moved or restored elsewhere keeps its paint, and never looked for
// outside the folder, whatever a record (an older game's, or one a pack or
// a player put there) names.
#include <string>

#include <gtest/gtest.h>

#include "Plonko/ReplayCarRecord.h"

namespace ReplayCarRecordTests {
namespace {

using Plonko::ReplayCarRecord;

TEST(ReplayCarRecord, APictureIsNamedByItsPlaceInTheUserFolderAndFoundThereWhereverTheFolderLies)
{
    const std::string then = "/home/ann/.local/share/Orvane/Plonko3";
    const std::string now = "/media/backup/Plonko3";
    const struct {
        const char* picture;
        const char* place;
    } written[] = {
        {"/home/ann/.local/share/Orvane/Plonko3/GhostReplays/intro_first_roll.png", "GhostReplays/intro_first_roll.png"},
        {"/home/ann/.local/share/Orvane/Plonko3/Replays/12.png", "Replays/12.png"},
        // Beside the folder, not in it.
        {"/home/ann/.local/share/Orvane/Plonko3x/Replays/12.png", ""},
        {"/home/ann/Pictures/photo.png", ""},
    };
    for (const auto& w : written) {
        SCOPED_TRACE(w.picture);
        EXPECT_EQ(ReplayCarRecord::picturePlace(then, w.picture), w.place);
    }

    const struct {
        const char* recorded;
        std::string found;  // in the folder where it lies now
    } read[] = {
        {"GhostReplays/intro_first_roll.png", now + "/GhostReplays/intro_first_roll.png"},
        {"Replays/12.png", now + "/Replays/12.png"},
        // An older game's record: the folder's path when it was written.
        {"/home/ann/.local/share/Orvane/Plonko3/GhostReplays/intro_first_roll.png",
         now + "/GhostReplays/intro_first_roll.png"},
        {"/home/ann/.local/share/Orvane/Plonko3/Replays/12.png", now + "/Replays/12.png"},
        // A folder of that name on the old path is not the one that held it.
        {"/srv/Replays/games/Plonko3/Replays/7.png", now + "/Replays/7.png"},
        // Nothing outside the folder.
        {"/etc/passwd", ""},
        {"/home/ann/Pictures/photo.png", ""},
        {"/home/ann/.local/share/Orvane/Plonko3/GhostReplays/sub/x.png", ""},
        {"/GhostReplays/", ""},
        {"/GhostReplays/.hidden.png", ""},
        {"../outside.png", ""},
        {"GhostReplays/../../outside.png", ""},
        {"Replays//12.png", ""},
        {"", ""},
    };
    for (const auto& r : read) {
        SCOPED_TRACE(r.recorded);
        EXPECT_EQ(ReplayCarRecord::pictureIn(now, r.recorded), r.found);
    }
}

} // namespace
} // namespace ReplayCarRecordTests
