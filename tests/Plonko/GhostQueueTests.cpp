// The ghost upload queue, the ghost package and the friend-ghost list.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/GameDataFixture.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/Message_UploadGhostRequest.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"

namespace GhostQueueTests {

using Plonko::GameSettings;
namespace fs = std::filesystem;

namespace {

// Keeps a copy of every platform message; may answer from inside the delivery.
class PlatformRecorder : public Orvane::MessageReceiver {
public:
    // The category passed to the base picks the messages this receiver is for; the upload test
    // checks that a recorded request carries the same MC_PLATFORM.
    PlatformRecorder() : Orvane::MessageReceiver(Orvane::MC_PLATFORM) {}

    // The ID is noted first, then an upload request is copied, and the answer runs last. An answer
    // that calls back into GameSettings therefore finds the request already recorded, while
    // uploadQueuedGhost is still on the stack.
    bool messageRx(const Orvane::Message& msg) override
    {
        ids.push_back(msg.getID());
        if (msg.getID() == QuivoConstant::MID_UPLOAD_GHOST) {
            // The downcast relies on the ID alone to tell the message's type, so it must stay
            // behind the ID check. A copy is stored because msg is a reference that need not
            // outlive the delivery.
            uploads.push_back(static_cast<const Plonko::Message_UploadGhostRequest&>(msg));
            // An empty std::function tests false; calling it unchecked would throw
            // std::bad_function_call in the tests that set no answer.
            if (answer) answer();
        }
        return false;
    }

    // IDs in order of arrival, busy nudges included, whereas uploads holds just the upload
    // requests. A test can thus tell "nothing sent" from "nudged but not uploaded".
    std::vector<int> ids;
    std::vector<Plonko::Message_UploadGhostRequest> uploads;
    std::function<void()> answer;
};

// Gives each test a level table with two rows, one scene file, one car file and a fresh recorder.
// The queue under test is static state in GameSettings, so the tests queue ghosts through it and
// then read QueuedGhostUploads, the recorder and the user folder.
class GhostQueue : public TestSupport::GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        database = std::make_unique<TestSupport::EmptyProgressDatabase>();
        // These two rows decide which levels may be queued: a.scene and b.scene have a best time,
        // while a name such as tut.scene has none. The 45123 comes back as mBestTime in the queue
        // entry, the request and the metadata. The star times are filler that no test here reads.
        database->exec("INSERT INTO LevelInfo (Name, Filename, BestTime, OneStarTime, TwoStarTime, ThreeStarTime,"
                       " PackName) VALUES ('L_A', 'a.scene', 45123, 1, 1, 1, 'p'),"
                       " ('L_B', 'b.scene', 61000, 1, 1, 1, 'p')");
        // No file is made for b.scene, yet the tests queue it: a level's row and ghost files are
        // enough, and its scene file is not required.
        put("user/Scenes/a.scene", "<Scene/>");
        put("content/Cars/5.car", "<Car/>");
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the database goes before the base fixture takes down what it
        // set up first.
        database.reset();
        GameDataFixture::TearDown();
    }

    // The player's best-time ghost of a level, driven with a car.
    void writeGhost(const std::string& stem, const std::string& replay, const std::string& car)
    {
        // The stem is the level's file name without its extension, so the ghost of a.scene is
        // a.carreplay with a.carinfo beside it. Both must exist before the level can be queued.
        put("user/GhostReplays/" + stem + ".carreplay", replay);
        std::ofstream info(user("GhostReplays/" + stem + ".carinfo"), std::ios::binary);
        Orvane::BinaryWriter w(info);
        // The car name has to come first, since it is the part the queue reads back as mCarFile.
        // The stream closes when the function returns, so the file is complete before a test
        // queues the ghost.
        w.Write(car);
        w.Write(std::int32_t(7)); // the rest of the file is not read here
    }

    // Returns what f printed, which lets a test check the log lines; many calls just drop the
    // result.
    std::string run(const std::function<void()>& f) { return TestSupport::printedBy(f); }

    std::unique_ptr<TestSupport::EmptyProgressDatabase> database;
    PlatformRecorder platform;
};

// Reads a member back with the system's unzip, so the package is judged by a reader other than the
// game's own code. The -p option writes the bare bytes to standard output. If the pipe cannot be
// opened the result is empty, which fails the comparison with a non-empty replay.
std::string unzipped(const std::string& zip, const std::string& member)
{
    const std::string command = "unzip -p '" + zip + "' '" + member + "'";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    // The count from fread is passed to append, so zero bytes in the replay survive. A 5000-byte
    // member arrives as 4096 bytes, then 904, and the next read returns 0 and ends the loop.
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Builds a string as the metadata file stores it: a four-byte length, lowest byte first, then the
// characters without a terminator. "5.car" becomes 05 00 00 00 followed by its five characters.
std::string archiveString(const std::string& s)
{
    const std::uint32_t n = static_cast<std::uint32_t>(s.size());
    std::string out;
    // Shifting by 0, 8, 16 and 24 bits fixes the byte order whatever the machine's own order is.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return out + s;
}

TEST_F(GhostQueue, AGhostIsQueuedOnceWithItsCarTimeAndDigestsAndTheSettingsSaved)
{
    writeGhost("a", "replay", "5.car");
    const std::string out = run([] { GameSettings::queueNewGhost("a.scene", false); });
    // The expected line is 28 characters long with its line feed; anything logged after it is left
    // out of the comparison.
    EXPECT_EQ(out.substr(0, 28), "INFO queueNewGhost: a.scene\n");
    // Fatal on failure, because the next line takes a reference to element 0, which an empty queue
    // does not have.
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
    const auto& e = GameSettings::QueuedGhostUploads[0];
    EXPECT_EQ(e.mLevelFile, "a.scene");
    EXPECT_EQ(e.mCarFile, "5.car");
    EXPECT_EQ(e.mBestTime, 45123);
    EXPECT_EQ(e.mLevelHash, Plonko::hashLevelSTDString("a.scene"));
    EXPECT_EQ(e.mCarHash, Plonko::hashCarSTDString("5.car"));
    // The scene and car files hold different text, so equal digests would mean that one file had
    // been digested for both fields.
    EXPECT_NE(e.mLevelHash, e.mCarHash);
    ASSERT_TRUE(exists(user("settings.bin")));

    // The second time changes nothing and does not save.
    fs::remove(user("settings.bin"));
    // The settings file was removed just before, so finding it again below would prove that this
    // call saved.
    run([] { GameSettings::queueNewGhost("a.scene", false); });
    EXPECT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
    EXPECT_FALSE(exists(user("settings.bin")));
}

TEST_F(GhostQueue, SharingOffQueuesOnlyWhenForcedAndMissingFilesQueueNothing)
{
    writeGhost("a", "replay", "5.car");
    GameSettings::ShareMyGhosts = false;
    // The log text shows that the sharing switch caused the refusal, rather than a missing file or
    // row.
    EXPECT_NE(run([] { GameSettings::queueNewGhost("a.scene", false); }).find("ghost sharing turned off, ignoring!"),
              std::string::npos);
    EXPECT_TRUE(GameSettings::QueuedGhostUploads.empty());
    // The second argument overrides ShareMyGhosts: the same level that was ignored a moment ago is
    // now queued.
    run([] { GameSettings::queueNewGhost("a.scene", true); });
    EXPECT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
    EXPECT_FALSE(exists(user("settings.bin"))) << "a forced queueing does not save";

    // Sharing goes back on so that the switch cannot be what refuses the names below.
    GameSettings::ShareMyGhosts = true;
    put("user/GhostReplays/b.carreplay", "only the replay");
    put("user/GhostReplays/c.carinfo", "only the information");
    put("user/GhostReplays/d.carreplay", "replay");
    put("user/GhostReplays/d.carinfo", "not an archive");
    // b.scene has a row and a replay but no .carinfo. The last name leads by way of its parent
    // folder to a's complete ghost files and must still be refused.
    for (const char* level : {"b.scene", "c.scene", "d.scene", "none.scene", "../GhostReplays/a.scene"}) {
        run([&] { GameSettings::queueNewGhost(level, false); });
    }
    // The one entry is the forced a.scene from above; none of the five names added to it.
    EXPECT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
}

TEST_F(GhostQueue, TheUploadPackageIsWrittenAndCheckedBeforeTheRequestGoesOut)
{
    std::string replay;
    // Gives bytes from 0 to 250 in a scattered order, starting 0, 138, 25. Zero bytes and a length
    // beyond one 4096-byte read would expose text handling or a cut-off copy.
    for (int i = 0; i < 5000; ++i) replay.push_back(static_cast<char>((i * 7919) % 251));
    writeGhost("a", replay, "5.car");
    writeGhost("b", "second", "5.car");
    run([] {
        GameSettings::queueNewGhost("a.scene", false);
        GameSettings::queueNewGhost("b.scene", false);
    });

    // One call sends one request even though two ghosts wait, and the log gives the queue's size
    // before anything is removed.
    const std::string out = run([] { GameSettings::uploadQueuedGhost(); });
    EXPECT_NE(out.find("uploadQueuedGhost: queueSize:2\n"), std::string::npos);
    ASSERT_EQ(platform.uploads.size(), 1u);
    const auto& m = platform.uploads[0];
    EXPECT_EQ(m.getCategory(), Orvane::MC_PLATFORM);
    EXPECT_EQ(m.mLevel, "a.scene");
    EXPECT_EQ(m.mCar, "5.car");
    EXPECT_EQ(m.mMetaDataPath, user("ghost.metadata"));
    EXPECT_EQ(m.mGhostDataPath, user("ghost.bin"));
    // The entry is still at the front of the queue after the request has gone out; it leaves when
    // a success is reported.
    EXPECT_EQ(m.mLevelHash, GameSettings::QueuedGhostUploads[0].mLevelHash);
    EXPECT_EQ(m.mCarHash, GameSettings::QueuedGhostUploads[0].mCarHash);
    EXPECT_EQ(m.mBestTime, 45123);
    // The recorder has no answer set here, so nothing has ended the upload and the flag stays up
    // for the busy check below.
    EXPECT_TRUE(GameSettings::GhostUploadInProgress);

    // Debian's unzip finds exactly the replay under the name "ghost.bin".
    EXPECT_EQ(unzipped(m.mGhostDataPath, "ghost.bin"), replay);
    // The explicit length of 10 is needed because the literal contains zero bytes; without it the
    // string would end after its first byte.
    const std::string header = archiveString("serialization::archive") +
                               std::string("\x07\x00\x04\x04\x04\x08\x01\x00\x00\x00", 10);
    // The best time is stored as four raw bytes in memory order. 45123 is 0xB043, so a
    // little-endian machine gives 43 B0 00 00.
    const std::int32_t t = 45123;
    const std::string time(reinterpret_cast<const char*>(&t), 4);
    // The whole file is compared, so any extra or reordered field fails. The level name and the
    // digests are not in it; they travel in the message.
    EXPECT_EQ(TestSupport::readFileBytes(m.mMetaDataPath),
              header + archiveString("OBAKEDEETA") + std::string("\x01", 1) + time + archiveString("5.car"));
    EXPECT_FALSE(exists(user("ghost.bin.tmp")));
    EXPECT_FALSE(exists(user("ghost.bin.building")));

    // While it runs, a call only nudges the platform layer and writes nothing.
    fs::remove(user("ghost.bin"));
    fs::remove(user("ghost.metadata"));
    // Forgets the first request, so the comparison below sees just what the second call sent.
    platform.ids.clear();
    run([] { GameSettings::uploadQueuedGhost(); });
    // Comparing the whole list also proves that no second upload request went out beside the
    // nudge.
    EXPECT_EQ(platform.ids, std::vector<int>{QuivoConstant::MID_GHOST_UPLOAD_BUSY});
    EXPECT_FALSE(exists(user("ghost.bin")));
    EXPECT_FALSE(exists(user("ghost.metadata")));
}

TEST_F(GhostQueue, AnswersRemoveTheAnsweredLevelOrKeepTheEntry)
{
    writeGhost("a", "first", "5.car");
    writeGhost("b", "second", "5.car");
    run([] {
        GameSettings::queueNewGhost("a.scene", false);
        GameSettings::queueNewGhost("b.scene", false);
        GameSettings::uploadQueuedGhost();
    });

    // A failure keeps the entry first; the next call sends it again.
    EXPECT_EQ(run([] { GameSettings::ghostUploadFail("a.scene"); }), "INFO ghostUploadFail: a.scene\n");
    EXPECT_FALSE(GameSettings::GhostUploadInProgress);
    // The failure leaves both entries in place, so a.scene is again the one to be sent.
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 2u);
    run([] { GameSettings::uploadQueuedGhost(); });
    ASSERT_EQ(platform.uploads.size(), 2u);
    EXPECT_EQ(platform.uploads[1].mLevel, "a.scene");

    // The success of the second entry removes that one and saves.
    fs::remove(user("settings.bin"));
    // The request on its way was for a.scene, yet b.scene is the entry removed: an answer is
    // matched by level name, not by position in the queue.
    EXPECT_EQ(run([] { GameSettings::ghostUploadSuccess("b.scene"); }), "INFO ghostUploadSuccess: b.scene\n");
    EXPECT_FALSE(GameSettings::GhostUploadInProgress);
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mLevelFile, "a.scene");
    EXPECT_TRUE(exists(user("settings.bin")));

    // A success for a level not queued only ends the upload.
    GameSettings::GhostUploadInProgress = true;
    // The flag was raised by hand because the success above had already cleared it; an unknown
    // name must clear it too and leave a.scene queued.
    run([] { GameSettings::ghostUploadSuccess("zzz.scene"); });
    EXPECT_FALSE(GameSettings::GhostUploadInProgress);
    EXPECT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
}

// Guards the order inside uploadQueuedGhost: the in-progress flag must be up before the request is
// sent. Raised afterwards, it would overwrite the answer's reset, and later calls would do no more
// than nudge the platform.
TEST_F(GhostQueue, AnAnswerFromInsideTheRequestEndsTheUpload)
{
    writeGhost("a", "first", "5.car");
    run([] { GameSettings::queueNewGhost("a.scene", false); });
    platform.answer = [] { GameSettings::ghostUploadFail("a.scene"); }; // no network, say
    run([] { GameSettings::uploadQueuedGhost(); });
    EXPECT_EQ(platform.uploads.size(), 1u);
    EXPECT_FALSE(GameSettings::GhostUploadInProgress);
}

TEST_F(GhostQueue, AGhostWhoseFilesAreGoneIsDroppedButNotCountedAsUploaded)
{
    writeGhost("a", "first", "5.car");
    writeGhost("b", "second", "5.car");
    run([] {
        GameSettings::queueNewGhost("a.scene", false);
        GameSettings::queueNewGhost("b.scene", false);
    });
    // The replay goes after queueing, so the loss is first noticed when the package is to be
    // built.
    fs::remove(user("GhostReplays/a.carreplay"));
    const std::string out = run([] { GameSettings::uploadQueuedGhost(); });
    // Dropping the entry must not pass through the success path, whose log line would report an
    // upload that never happened.
    EXPECT_EQ(out.find("ghostUploadSuccess"), std::string::npos) << out;
    EXPECT_TRUE(platform.uploads.empty());
    EXPECT_FALSE(GameSettings::GhostUploadInProgress);
    // The call that drops a.scene stops there; b.scene goes out with the next call.
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mLevelFile, "b.scene");
    run([] { GameSettings::uploadQueuedGhost(); });
    ASSERT_EQ(platform.uploads.size(), 1u);
    EXPECT_EQ(platform.uploads[0].mLevel, "b.scene");
}

// How to Play and the hidden levels have no row: the game keeps no best time
// of them, so their ghost is never queued, and one an earlier build queued
// (with a best time of 0) goes without being sent. A table that cannot be
// read says nothing of a level: its ghost stays queued.
TEST_F(GhostQueue, AGhostOfALevelWithoutARowIsNeitherQueuedNorSent)
{
    // The ghost files are complete, which leaves the missing table row as the reason for the
    // refusal.
    writeGhost("tut", "tutorial run", "5.car");
    writeGhost("a", "first", "5.car");
    const std::string refused = run([] { GameSettings::queueNewGhost("tut.scene", false); });
    EXPECT_TRUE(GameSettings::QueuedGhostUploads.empty()) << refused;
    EXPECT_FALSE(exists(user("settings.bin")));

    // Pushed straight into the queue, since queueNewGhost would refuse this level. It stands in
    // front of a.scene to show that it does not block what follows.
    GameSettings::GhostQueueEntry stale;
    stale.mLevelFile = "tut.scene";
    stale.mCarFile = "5.car";
    GameSettings::QueuedGhostUploads.push_back(stale);
    run([] { GameSettings::queueNewGhost("a.scene", false); });
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 2u);
    const std::string out = run([] { GameSettings::uploadQueuedGhost(); });
    EXPECT_TRUE(platform.uploads.empty()) << out;
    EXPECT_FALSE(GameSettings::GhostUploadInProgress);
    // The row is checked before the package is built, so no zip is left behind.
    EXPECT_FALSE(exists(user("ghost.bin")));
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mLevelFile, "a.scene");
    run([] { GameSettings::uploadQueuedGhost(); });
    ASSERT_EQ(platform.uploads.size(), 1u);
    EXPECT_EQ(platform.uploads[0].mLevel, "a.scene");
    EXPECT_EQ(TestSupport::readFileBytes(user("GhostReplays/tut.carreplay")), "tutorial run") << "never deleted";

    // Empties the queue and clears the in-progress flag; with the flag up, the last upload call
    // would stop at the nudge and never reach the table.
    run([] { GameSettings::ghostUploadSuccess("a.scene"); });
    GameSettings::QueuedGhostUploads.push_back(stale);
    // With the database closed, "no row" and "cannot tell" must be kept apart: the same stale
    // entry that was dropped above now has to stay.
    GameSettings::closeDatabase();
    run([] { GameSettings::uploadQueuedGhost(); });
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 1u) << "dropped on a table it could not read";
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mLevelFile, "tut.scene");
}

TEST_F(GhostQueue, AGhostWhoseManifestRefusesItWaitsBehindTheOthersUntilItsLevelHasCheckedIt)
{
    writeGhost("a", "first", "5.car");
    writeGhost("b", "second", "5.car");
    run([] {
        GameSettings::queueNewGhost("a.scene", false);
        GameSettings::queueNewGhost("b.scene", false);
    });
    // Written after queueing, so a.scene is already in the queue when its manifest turns out to be
    // unreadable.
    put("user/GhostReplays/a.ghostset", "not a manifest");
    run([] { GameSettings::uploadQueuedGhost(); });
    EXPECT_TRUE(platform.uploads.empty());
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 2u) << "the player's best run is still to be sent";
    // The refused entry moved from front to back, turning a, b into b, a, and the call sent
    // nothing.
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mLevelFile, "b.scene") << "it holds up no other";
    EXPECT_EQ(GameSettings::QueuedGhostUploads[1].mLevelFile, "a.scene");
    EXPECT_EQ(TestSupport::readFileBytes(user("GhostReplays/a.carreplay")), "first");
    // The success has to follow in the same step, or the flag would keep the next call from trying
    // a.scene at all.
    run([] {
        GameSettings::uploadQueuedGhost();
        GameSettings::ghostUploadSuccess("b.scene");
    });
    ASSERT_EQ(platform.uploads.size(), 1u);
    EXPECT_EQ(platform.uploads[0].mLevel, "b.scene");
    run([] { GameSettings::uploadQueuedGhost(); });
    EXPECT_EQ(platform.uploads.size(), 1u) << "alone in the queue, it still waits";
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);

    // The level's load found the files agree with the best time and made the manifest anew.
    ASSERT_TRUE(Plonko::GhostFileSet::rebuildManifest(user("GhostReplays/a")));
    // With a valid manifest the waiting entry goes out without being queued again.
    run([] { GameSettings::uploadQueuedGhost(); });
    ASSERT_EQ(platform.uploads.size(), 2u);
    EXPECT_EQ(platform.uploads[1].mLevel, "a.scene");
}

TEST_F(GhostQueue, APackageThatCannotBeWrittenSendsNothingAndStaysQueued)
{
    writeGhost("a", "first", "5.car");
    run([] { GameSettings::queueNewGhost("a.scene", false); });
    // A folder at a temporary's name is kept aside, and that write fails.
    for (const char* blocked : {"ghost.bin.tmp", "ghost.metadata.tmp"}) {
        // The second round blocks the metadata alone, which shows that the request needs both
        // files and not just the zip.
        fs::create_directories(user(blocked));
        const std::string out = run([] { GameSettings::uploadQueuedGhost(); });
        EXPECT_NE(out.find("could not be written"), std::string::npos) << blocked << "\n" << out;
        EXPECT_TRUE(platform.uploads.empty()) << blocked;
        EXPECT_FALSE(GameSettings::GhostUploadInProgress);
        EXPECT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
        // Clears the name for the next round and for the scratch-folder case below; remove_all
        // does not mind if the folder has already been moved.
        fs::remove_all(user(blocked));
    }
    // The zip's scratch name is the game's own: a folder of the player's
    // there is kept aside whole, and the package goes all the same.
    fs::create_directories(user("ghost.bin.building"));
    put("user/ghost.bin.building/notes", "the player's");
    const std::string out = run([] { GameSettings::uploadQueuedGhost(); });
    EXPECT_EQ(platform.uploads.size(), 1u) << out;
    EXPECT_FALSE(exists(user("ghost.bin.building")));
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(user(""))) {
        // rfind with position 0 is a starts-with test. The backup's name ends in a part that is
        // not known in advance, so the folder is searched by prefix, and the notes inside prove
        // that the contents moved along.
        if (entry.path().filename().string().rfind("ghost.bin.building.backup-", 0) == 0)
            kept = TestSupport::readFileBytes(entry.path().string() + "/notes") == "the player's";
    }
    EXPECT_TRUE(kept) << out;
}

TEST_F(GhostQueue, NothingQueuedSendsNothing)
{
    run([] { GameSettings::uploadQueuedGhost(); });
    // An empty ID list rules out the busy nudge as well as an upload request.
    EXPECT_TRUE(platform.ids.empty());
    EXPECT_FALSE(exists(user("ghost.bin")));
}

TEST_F(GhostQueue, FriendGhostsGoStaleAfterFourWholeHours)
{
    const std::int64_t stored = 1700000000;
    std::int64_t now = stored;
    // The lambda holds now by reference, so assigning to now moves the game's clock without
    // setting a new source.
    GameSettings::setTimeSource([&] { return now; });
    struct Case {
        std::int64_t age; // seconds
        bool fresh;
    };
    // The limit lies between 14399 seconds, still fresh, and 14400, stale. An age of -7200 is a
    // stamp two hours ahead of the clock, as after the clock is set back, and counts as fresh.
    const Case cases[] = {{-7200, true}, {0, true}, {3 * 3600 + 59 * 60, true}, {4 * 3600 - 1, true},
                          {4 * 3600, false}, {30 * 24 * 3600, false}};
    for (const Case& c : cases) {
        // The clock returns to the stored time before stamping; otherwise the entry would carry
        // the previous case's age.
        now = stored;
        GameSettings::setFriendGhostURLForLevel("a.scene", false, "http://ghosts/a", "Ann");
        ASSERT_EQ(GameSettings::FriendGhostList["a.scene"].mTimeStamp, stored);
        now = stored + c.age;
        // This query also erases a stale entry, so it must run before the count on the next line,
        // which expects 0 for a stale case.
        EXPECT_EQ(GameSettings::friendGhostListHasURLForLevel("a.scene"), c.fresh) << c.age;
        EXPECT_EQ(GameSettings::FriendGhostList.count("a.scene"), c.fresh ? 1u : 0u) << c.age;
    }
}

TEST_F(GhostQueue, FriendGhostReadersWithAndWithoutAnEntry)
{
    EXPECT_FALSE(GameSettings::friendGhostListHasURLForLevel("a.scene"));
    EXPECT_EQ(GameSettings::friendGhostURLForLevel("a.scene"), "");
    EXPECT_EQ(GameSettings::friendGhostNameForLevel("a.scene"), "");
    // With no entry the ghost counts as the player's own, while the URL and the name come back
    // empty.
    EXPECT_TRUE(GameSettings::friendGhostForLevelIsMe("a.scene"));

    GameSettings::setTimeSource([] { return std::int64_t(1000); });
    GameSettings::setFriendGhostURLForLevel("a.scene", false, "http://ghosts/a", "Ann");
    GameSettings::setFriendGhostURLForLevel("a.scene", false, "http://ghosts/a2", "Bea"); // replaces
    // Readers of the URL and name do not look at the age.
    GameSettings::setTimeSource([] { return std::int64_t(1000 + 10 * 3600); });
    // Ten hours is well past the four-hour limit. friendGhostListHasURLForLevel is not called
    // here, because it would remove the entry these readers need.
    EXPECT_EQ(GameSettings::friendGhostURLForLevel("a.scene"), "http://ghosts/a2");
    EXPECT_EQ(GameSettings::friendGhostNameForLevel("a.scene"), "Bea");
    EXPECT_FALSE(GameSettings::friendGhostForLevelIsMe("a.scene"));
    GameSettings::removeGhostListEntryForLevel("a.scene");
    // Removing a level that is no longer listed must do nothing.
    GameSettings::removeGhostListEntryForLevel("a.scene");
    EXPECT_TRUE(GameSettings::FriendGhostList.empty());

    // Without a source set, stamps come from the system clock.
    GameSettings::setTimeSource(nullptr);
    // Taken before the entry is stamped, so the stamp can be equal or later but not earlier.
    const std::int64_t before = std::time(nullptr);
    GameSettings::setFriendGhostURLForLevel("b.scene", true, "u", "Me");
    EXPECT_GE(GameSettings::FriendGhostList["b.scene"].mTimeStamp, before);
    EXPECT_TRUE(GameSettings::friendGhostListHasURLForLevel("b.scene"));
}

} // namespace

TEST_F(GhostQueue, AGhostWhoseCarNameIsNoFileNameIsRefusedWithoutEndingTheGame)
{
    // Each name, put under the car folders, names a folder (or leaves them).
    for (const char* car : {"", ".", "..", "../Cars"}) {
        // Rewrites the same ghost with the next name. Level a has its row and its replay, so the
        // car name is what gets it refused.
        writeGhost("a", "replay", car);
        run([] { GameSettings::queueNewGhost("a.scene", false); });
        EXPECT_TRUE(GameSettings::QueuedGhostUploads.empty()) << "{" << car << "}";
    }
    // A folder read as a car file has no text and digests as the empty input.
    EXPECT_EQ(Plonko::hashCarSTDString(""), Plonko::HashWrapper::hashFromString(""));
}

} // namespace GhostQueueTests
