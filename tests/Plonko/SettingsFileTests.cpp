// The settings file and its digest: round trip, the bytes as an independent
// decoder reads them, tampering, version 1, damaged files and failed saves.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/GameDataFixture.h"
#include "support/SmallDisk.h"

namespace SettingsFileTests {

using Plonko::GameSettings;
namespace fs = std::filesystem;

namespace {

// GameSettings keeps its state in statics, so a typical test sets the fields, saves, puts the
// defaults back, loads, and compares the text of describeSavedState before and after. Without the
// reset in between, a load that did nothing would look like a success. The helpers reach the files
// directly as well, so that tests can damage them or write them by hand.
class SettingsFile : public TestSupport::GameDataFixture {
protected:
    // The settings, the digest in ango.bin and the key in digest.key belong together: changing any
    // one of them alone makes the load refuse the settings.
    std::string settingsPath() const { return user("settings.bin"); }
    std::string digestPath() const { return user("ango.bin"); }

    void setEveryFieldAwayFromDefault()
    {
        // Each value is chosen to differ from its default, so a field that the save or the load
        // skips shows up. The same values are written out in the expected text of the byte layout
        // test, so change both together.
        GameSettings::SelectedCar = "3.car";
        GameSettings::SelectedMaterial = Plonko::MaterialInfo("my_skin.png", false, true);
        GameSettings::SelectedBrush = 4;
        GameSettings::SelectedBrushColor = Orvane::Color(10, 20, 30, 40);
        sounds.setSoundVolume(0.25f);
        sounds.setMusicVolume(0.75f);
        GameSettings::AccelerometerSensitivity = 2.5f;
        GameSettings::LongestWheelie = 1234;
        // Negative, so that a sign lost on the way is noticed.
        GameSettings::LongestFreeFall = -56;
        GameSettings::LevelsFinishedBig = 7;
        GameSettings::LevelsFinishedUpsideDown = 8;
        GameSettings::ShareMyGhosts = false;
        GameSettings::DownloadFriendGhosts = true;
        // Not in name order: the queue keeps its own order.
        GameSettings::QueuedGhostUploads = {queueEntry("b.scene", "2.car", "LH1", "CH1", 61000),
                                            queueEntry("a.scene", "8.car", "LH2", "CH2", 45000)};
        GameSettings::LaunchCount = 11;
        GameSettings::SignificantEventsCount = 12;
        GameSettings::ShouldPromptForRating = false;
        // Entered as WIN, HIT, and the friends below as c, a. The saved file lists both by key,
        // HIT before WIN and a.scene before c.scene, unlike the queue above.
        GameSettings::mCustomSoundSettings = {{"WIN", false}, {"HIT", true}};
        GameSettings::FriendGhostList["c.scene"] = friendEntry("http://x/c", "Me", true, 1700003600);
        GameSettings::FriendGhostList["a.scene"] = friendEntry("http://x/a", "Bob", false, 1700000000);
    }

    static GameSettings::GhostQueueEntry queueEntry(const std::string& level, const std::string& car,
                                                    const std::string& levelHash, const std::string& carHash,
                                                    std::int32_t time)
    {
        GameSettings::GhostQueueEntry e;
        e.mLevelFile = level;
        e.mCarFile = car;
        e.mLevelHash = levelHash;
        e.mCarHash = carHash;
        e.mBestTime = time;
        return e;
    }

    static Plonko::FriendGhostEntry friendEntry(const std::string& url, const std::string& name, bool isMe,
                                                std::int32_t stamp)
    {
        Plonko::FriendGhostEntry e;
        e.mURL = url;
        e.mFriendName = name;
        e.mIsMe = isMe;
        e.mTimeStamp = stamp;
        return e;
    }

    // Every saved static as text, so one comparison covers them all.
    std::string describeSavedState(bool withLaunchCount = true) const
    {
        std::ostringstream s;
        const auto& m = GameSettings::SelectedMaterial;
        const auto& c = GameSettings::SelectedBrushColor;
        // The colour channels are cast to int because a byte would print as a character. The
        // friend names and the upload flag are part of the text although a load does not restore
        // them, so tests must put the names back or clear them before comparing.
        s << GameSettings::SelectedCar << " " << m.mFilename << " " << m.mBuiltIn << m.mEditable << " "
          << GameSettings::SelectedBrush << " " << int(c.R) << "," << int(c.G) << "," << int(c.B) << "," << int(c.A)
          << " vol " << sounds.getSoundVolume() << " " << sounds.getMusicVolume() << " tilt "
          << GameSettings::AccelerometerSensitivity << " rec " << GameSettings::LongestWheelie << " "
          << GameSettings::LongestFreeFall << " " << GameSettings::LevelsFinishedBig << " "
          << GameSettings::LevelsFinishedUpsideDown << " flags " << GameSettings::ShareMyGhosts
          << GameSettings::DownloadFriendGhosts << GameSettings::ShouldPromptForRating << " events "
          << GameSettings::SignificantEventsCount << " busy " << GameSettings::GhostUploadInProgress;
        // A load that refuses the settings can set LaunchCount to 2; tests that expect all other
        // fields at their defaults leave it out and check it separately.
        if (withLaunchCount) s << " launches " << GameSettings::LaunchCount;
        s << "\nqueue:";
        for (const auto& e : GameSettings::QueuedGhostUploads) {
            s << " [" << e.mLevelFile << "|" << e.mCarFile << "|" << e.mLevelHash << "|" << e.mCarHash << "|"
              << e.mBestTime << "]";
        }
        s << "\nsounds:";
        for (const auto& e : GameSettings::mCustomSoundSettings) s << " " << e.first << "=" << e.second;
        s << "\nfriends:";
        for (const auto& e : GameSettings::FriendGhostList) {
            s << " [" << e.first << "|" << e.second.mURL << "|" << e.second.mFriendName << "|" << e.second.mIsMe
              << "|" << e.second.mTimeStamp << "]";
        }
        return s.str();
    }

    // Back to the start-up values, sound volumes included.
    void resetAll()
    {
        Plonko::GameSettings::resetToDefaults();
        // The volumes are held by the sounds object, so they are put back there; 1.0 and 0.3 are
        // their start-up values.
        sounds.setSoundVolume(1.0f);
        sounds.setMusicVolume(0.3f);
    }

    std::string load()
    {
        // The load's outcome is judged by its messages and by the statics it leaves, so the
        // printed text is what the tests get back.
        return TestSupport::printedBy([] { GameSettings::loadSettings(); });
    }

    bool save()
    {
        // Starts as false, so a save that never sets it counts as failed. The messages are
        // dropped; tests that need them call saveSettings through printedBy themselves.
        bool saved = false;
        TestSupport::printedBy([&] { saved = GameSettings::saveSettings(); });
        return saved;
    }

    // A digest file holding the digest of these bytes under this installation's key.
    void writeMatchingDigest(const std::string& settingsBytes)
    {
        std::string digest;
        // Lets a test hand the loader altered bytes that still pass the digest check, to reach the
        // code that reads the fields. A failed assertion leaves only this helper, not the test
        // that called it.
        ASSERT_TRUE(Plonko::HashWrapper::hashWithInstallationKey(settingsBytes, digest));
        std::ofstream out(digestPath(), std::ios::binary);
        Orvane::BinaryWriter w(out);
        // Written through BinaryWriter because the digest file is in the same archive format as
        // the settings, not bare text.
        w.Write(digest);
    }
};

// What python3's struct and hmac modules read from the two files.
std::string decodedByPython(const std::string& settings, const std::string& digest, const std::string& key)
{
    // Found from the source tree: __FILE__ is relative to the build folder.
    const std::string script = std::string(PLONKO_CONTENT_SOURCE_DIR) + "/../tests/Plonko/settings_fields.py";
    // The quotes keep paths with spaces whole. Error output is merged in, so when Python is
    // missing or the script stops, the failed comparison shows why.
    const std::string command = "python3 '" + script + "' '" + settings + "' '" + digest + "' '" + key + "' 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // An empty result cannot equal the expected text, so the caller's check fails without a
    // special case.
    if (pipe == nullptr) return out;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST_F(SettingsFile, EveryFieldSurvivesASaveAndALoad)
{
    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    const std::string saved = describeSavedState();
    // The comma expression resets everything and then describes it. This proves that the chosen
    // values differ from the defaults, without which the comparison after the load would prove
    // nothing.
    ASSERT_NE(saved, (resetAll(), describeSavedState()));

    resetAll();
    // Raised by hand after the reset: the comparison at the end fails unless the load puts it down
    // again.
    GameSettings::GhostUploadInProgress = true;
    const std::string out = load();
    EXPECT_NE(out.find("got a match, loading settings!"), std::string::npos) << out;
    EXPECT_NE(out.find("File version: 2 --- Current Version: 2\n"), std::string::npos) << out;

    // Friend names are not stored; the in-progress flag is never carried over.
    for (auto& e : GameSettings::FriendGhostList) {
        EXPECT_EQ(e.second.mFriendName, "") << e.first;
        // The names are put back by hand so that the whole state can be compared in one go.
        e.second.mFriendName = e.first == "a.scene" ? "Bob" : "Me";
    }
    EXPECT_EQ(describeSavedState(), saved);
}

TEST_F(SettingsFile, BytesAreTheDocumentedLayoutAndTheDigestIsAnHmacOfThem)
{
    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    // The fields stand in file order. The queue keeps the order it was filled in, b.scene before
    // a.scene, while sounds and friends are sorted by key.
    const std::string expected = "header=ZQSETTEI\n"
                                 "version=2\n"
                                 "car=3.car\n"
                                 "skin=my_skin.png\n"
                                 "skin_builtin=0\n"
                                 "skin_editable=1\n"
                                 "brush=4\n"
                                 "brush_color=10,20,30,40\n"
                                 "effects_volume=0.25\n"
                                 "music_volume=0.75\n"
                                 "tilt=2.5\n"
                                 "wheelie=1234\n"
                                 "free_fall=-56\n"
                                 "big=7\n"
                                 "upside_down=8\n"
                                 "share=0\n"
                                 "download=1\n"
                                 "queue0=b.scene|2.car|LH1|CH1|61000\n"
                                 "queue1=a.scene|8.car|LH2|CH2|45000\n"
                                 "reserved=0\n"
                                 "launches=11\n"
                                 "events=12\n"
                                 "prompt=0\n"
                                 "sound0=HIT|1\n"
                                 "sound1=WIN|0\n"
                                 "friend0=a.scene|http://x/a|0|1700000000\n"
                                 "friend1=c.scene|http://x/c|1|1700003600\n"
                                 "left=0\n"
                                 "digest_matches=1\n"
                                 "digest_left=0\n";
    EXPECT_EQ(decodedByPython(settingsPath(), digestPath(), user("digest.key")), expected);
    // A save goes through temporary files beside the real ones; none may be left once it has
    // finished.
    EXPECT_FALSE(exists(settingsPath() + ".tmp"));
    EXPECT_FALSE(exists(digestPath() + ".tmp"));
}

TEST_F(SettingsFile, AnyChangedByteOrAMissingDigestKeepsTheDefaults)
{
    resetAll();
    // Taken without the launch count, since a refused load may change that field and no other.
    const std::string defaults = describeSavedState(false);
    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    const std::string good = TestSupport::readFileBytes(settingsPath());
    const std::string goodDigest = TestSupport::readFileBytes(digestPath());
    ASSERT_GT(good.size(), 100u);

    // Bytes 0..35 are the archive header, 36..47 the header string, 48 the version.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        // Flipping a single bit always gives a different byte: the version byte 2 becomes 18, for
        // instance.
        bad[at] = static_cast<char>(bad[at] ^ 0x10);
        folder.write("user/settings.bin", bad);
        folder.write("user/ango.bin", goodDigest); // a file that does not load is moved aside with its digest
        resetAll();
        load();
        ASSERT_EQ(describeSavedState(false), defaults) << "byte " << at;
        // The header string takes 12 bytes for 8 letters, so bytes 36 to 39 are its length and the
        // letters start at 40. A changed letter or field counts as a digest that does not match,
        // which sets LaunchCount to 2. The archive header, the length and the version byte at 48
        // are left out, as damage there may be refused earlier.
        if ((at >= 40 && at < 48) || at > 48) {
            ASSERT_EQ(GameSettings::LaunchCount, 2) << "byte " << at;
        }
    }

    // The undamaged pair has to load as a control, because a loader that refused everything would
    // pass the loop above. Both files are written again, since the last pass moved them aside.
    folder.write("user/settings.bin", good);
    folder.write("user/ango.bin", goodDigest);
    resetAll();
    load();
    EXPECT_NE(describeSavedState(false), defaults) << "the untouched file loads";

    // No digest file, or one made under another installation's key.
    fs::remove(digestPath());
    resetAll();
    load();
    EXPECT_EQ(describeSavedState(false), defaults);
    EXPECT_EQ(GameSettings::LaunchCount, 2);

    // The refused file was moved aside, so this makes a new pair under the current key.
    ASSERT_TRUE(save());
    // Removing the file alone is not enough: the key in memory would still match. With both gone
    // the digest can no longer be confirmed, although neither settings.bin nor ango.bin has
    // changed.
    fs::remove(user("digest.key"));
    Plonko::HashWrapper::clearKeys();
    resetAll();
    load();
    EXPECT_EQ(describeSavedState(false), defaults);
    EXPECT_EQ(GameSettings::LaunchCount, 2);
}

TEST_F(SettingsFile, NoFileKeepsTheDefaultsSilently)
{
    resetAll();
    const std::string defaults = describeSavedState();
    // No message at all, and the launch count is part of the comparison here: having no file is a
    // first start, not a refusal, so the count must not become 2.
    EXPECT_EQ(load(), "");
    EXPECT_EQ(describeSavedState(), defaults);
}

TEST_F(SettingsFile, VersionOneLoadsWithoutDigestRequeuesItsLevelsAndIsSavedAsVersionTwo)
{
    // The player's ghost of a.scene; gone.scene has no files any more.
    put("user/GhostReplays/a.carreplay", "replay bytes");
    {
        // The car of a stored ghost is read from this file; it is where the "5.car" expected in
        // the queue below comes from, as the old settings name only levels.
        std::ofstream info(user("GhostReplays/a.carinfo"), std::ios::binary);
        Orvane::BinaryWriter w(info);
        w.Write(std::string("5.car"));
    }
    {
        // Written field by field, because the current code saves version 2 only. The order has to
        // follow the old layout exactly: one value too many or too few would shift all that come
        // after it.
        std::ofstream out(settingsPath(), std::ios::binary);
        Orvane::BinaryWriter w(out);
        w.Write(std::string("ZQSETTEI"));
        w.Write(static_cast<unsigned char>(1));
        w.Write(std::string("4.car"));
        w.Write(std::string("car_old.png")); // built in, and no such picture: becomes .jpg
        w.Write(true);
        w.Write(false);
        w.Write(std::int32_t(2));
        for (unsigned char c : {1, 2, 3, 4}) w.Write(c);
        w.Write(0.5f);
        w.Write(0.125f);
        w.Write(1.25f);
        w.Write(std::int32_t(99));
        w.Write(std::int32_t(98));
        w.Write(std::int32_t(3));
        w.Write(std::int32_t(1));
        w.Write(true); // share
        w.Write(false);
        // Two queued uploads, each a bare level name. Version 2 stores a car, two hashes and a
        // time with every entry, which the load has to find for itself here.
        w.Write(std::int32_t(2));
        w.Write(std::string("a.scene"));
        w.Write(std::string("gone.scene"));
        // The reserved field that follows the queue, as in version 2, then the launch count and
        // the number of events.
        w.Write(std::int32_t(0));
        w.Write(std::int32_t(5));
        w.Write(std::int32_t(6));
        w.Write(false);
        // One custom sound setting, and with it the file ends: this version has no friend list.
        w.Write(std::int32_t(1));
        w.Write(std::string("LOSE"));
        w.Write(true);
    }
    // The load below must succeed without a digest, so none may be lying there from elsewhere.
    ASSERT_FALSE(exists(digestPath()));

    resetAll();
    const std::string out = load();
    EXPECT_NE(out.find("File version: 1 --- Current Version: 2\n"), std::string::npos) << out;
    // The reader must stop where version 1 ends; going on to look for friends would run past the
    // end of the file and throw.
    EXPECT_EQ(out.find("exception"), std::string::npos) << out;
    EXPECT_EQ(GameSettings::SelectedCar, "4.car");
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_old.jpg");
    EXPECT_FLOAT_EQ(sounds.getMusicVolume(), 0.125f);
    EXPECT_EQ(GameSettings::LongestFreeFall, 98);
    EXPECT_EQ(GameSettings::LaunchCount, 5);
    EXPECT_FALSE(GameSettings::ShouldPromptForRating);
    EXPECT_TRUE(GameSettings::getCustomizableSoundSetting("LOSE"));
    // Two names were queued and one is left: gone.scene has no files to build an entry from, so it
    // is dropped.
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mLevelFile, "a.scene");
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mCarFile, "5.car");
    // The old file held no hash, so it has to be computed from the level as it is now.
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mLevelHash, Plonko::hashLevelSTDString("a.scene"));

    // Queueing saved the settings once the load was over, whole, as version 2.
    const std::string loaded = describeSavedState();
    const std::string rewritten = TestSupport::readFileBytes(settingsPath());
    ASSERT_GT(rewritten.size(), 48u);
    // Byte 48 is the version, after 36 bytes of archive header and 12 of header string.
    EXPECT_EQ(rewritten[48], 2);
    // The second load goes through the digest check, which shows that the rewritten file got a
    // matching digest as well.
    resetAll();
    EXPECT_NE(load().find("got a match"), std::string::npos);
    EXPECT_EQ(describeSavedState(), loaded);
}

TEST_F(SettingsFile, ABuiltInPngSkinMissingFromTheContentBecomesJpg)
{
    // The one picture that exists in the content; the others named below do not.
    put("content/Textures/Cars/car_here.png", "x");
    struct Case {
        const char* skin;
        bool builtIn;
        const char* loaded;
    };
    // The name changes only when all three hold: built in, ending in .png, and missing from the
    // content. The last case shows that just the final extension is replaced, since car.x.v2.png
    // becomes car.x.v2.jpg.
    const Case cases[] = {
        {"car_x.png", true, "car_x.jpg"},     {"car_here.png", true, "car_here.png"},
        {"car_x.png", false, "car_x.png"},    {"car_x.jpg", true, "car_x.jpg"},
        {"car.x.v2.png", true, "car.x.v2.jpg"},
    };
    for (const Case& c : cases) {
        GameSettings::SelectedMaterial = Plonko::MaterialInfo(c.skin, c.builtIn, false);
        ASSERT_TRUE(save());
        resetAll();
        load();
        EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, c.loaded) << c.skin;
        // Changing the file name must not touch the flag beside it.
        EXPECT_EQ(GameSettings::SelectedMaterial.mBuiltIn, c.builtIn) << c.skin;
    }
}

TEST_F(SettingsFile, AFileCutInsideTheFriendListKeepsWhatWasReadBeforeIt)
{
    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    std::string bytes = TestSupport::readFileBytes(settingsPath());
    // A time stamp takes four bytes, so one is left and reading it throws.
    bytes.resize(bytes.size() - 3); // inside the last friend's time stamp
    folder.write("user/settings.bin", bytes);
    // Without a digest of the shortened bytes the load would refuse the file before reading any
    // friend.
    writeMatchingDigest(bytes);

    resetAll();
    const std::string out = load();
    EXPECT_NE(out.find("ERROR GameSettings::load() threw an exception!\n"), std::string::npos) << out;
    // The value from the file, not the 2 of a refused load: the fields read before the exception
    // stay.
    EXPECT_EQ(GameSettings::LaunchCount, 11);
    EXPECT_EQ(GameSettings::QueuedGhostUploads.size(), 2u);
    EXPECT_EQ(GameSettings::mCustomSoundSettings.size(), 2u);
    // An entry is added only once it is complete. c.scene sorts last and was cut, so a.scene alone
    // remains.
    ASSERT_EQ(GameSettings::FriendGhostList.size(), 1u);
    EXPECT_EQ(GameSettings::FriendGhostList.begin()->first, "a.scene");
}

TEST_F(SettingsFile, LyingCountsAreRefusedWithoutHugeAllocations)
{
    // A queue count far beyond the bytes left, under a valid digest.
    std::ostringstream out(std::ios::binary);
    {
        // The fields go in file order up to the queue count. The inner block ends the writer
        // before the bytes are taken from the stream.
        Orvane::BinaryWriter w(out);
        w.Write(std::string("ZQSETTEI"));
        w.Write(static_cast<unsigned char>(2));
        w.Write(std::string("9.car"));
        w.Write(std::string("s.jpg"));
        w.Write(false);
        w.Write(false);
        w.Write(std::int32_t(0));
        // Four bytes of brush colour, then three floats for the two volumes and the tilt, then
        // four integers for the records.
        for (int i = 0; i < 4; ++i) w.Write(static_cast<unsigned char>(0));
        for (int i = 0; i < 3; ++i) w.Write(0.5f);
        for (int i = 0; i < 4; ++i) w.Write(std::int32_t(0));
        w.Write(true);
        w.Write(true);
        // Claims 2147483647 queue entries, with not a single byte behind it.
        w.Write(std::int32_t(0x7FFFFFFF));
    }
    folder.write("user/settings.bin", out.str());
    writeMatchingDigest(out.str());
    resetAll();
    // The digest is valid, so only the reader itself can refuse the count.
    EXPECT_NE(load().find("threw an exception"), std::string::npos);
    // What stood before the count is kept, and no half-made entry gets into the queue.
    EXPECT_EQ(GameSettings::SelectedCar, "9.car");
    EXPECT_TRUE(GameSettings::QueuedGhostUploads.empty());
}

TEST_F(SettingsFile, AFailedSaveIsReportedAndTheOldPairStays)
{
    setEveryFieldAwayFromDefault();
    for (auto& e : GameSettings::FriendGhostList) e.second.mFriendName.clear(); // not stored
    ASSERT_TRUE(save());
    // Taken before the car is changed, so it describes what is in the files and not what the
    // failed save tried to write.
    const std::string before = describeSavedState();
    const std::string oldSettings = TestSupport::readFileBytes(settingsPath());
    const std::string oldDigest = TestSupport::readFileBytes(digestPath());

    // The temporary file cannot be made where a folder is in the way.
    fs::create_directories(settingsPath() + ".tmp");
    GameSettings::SelectedCar = "other.car";
    std::string out;
    // Starts as true, so that the false checked below can only come from saveSettings.
    bool saved = true;
    out = TestSupport::printedBy([&] { saved = GameSettings::saveSettings(); });
    EXPECT_FALSE(saved);
    EXPECT_NE(out.find("ERROR"), std::string::npos);
    // Both files are compared: a new settings file beside an old digest, or the other way round,
    // would no longer load.
    EXPECT_EQ(TestSupport::readFileBytes(settingsPath()), oldSettings);
    EXPECT_EQ(TestSupport::readFileBytes(digestPath()), oldDigest);

    // The old pair still loads as a whole, with the car it was saved with and not other.car.
    resetAll();
    load();
    EXPECT_EQ(describeSavedState(), before);

    // With no folder to write to, the save reports failure instead of choosing a place of its own.
    GameSettings::UserStoreBasePath.clear();
    EXPECT_FALSE(save()) << "no user store, no save";
}

// A disk that is full when the settings are saved, the digest key made
// before it filled or not: the save fails, the old pair stays, and the
// notice hears that the disk is full, whichever of the two files found it so.
TEST_F(SettingsFile, AFullDiskIsToldAsSuchWhetherTheKeyOrTheSettingsFindIt)
{
    // This local string hides the fixture's folder member in this test. The small disk is mounted
    // for this path, so the settings, digest and key all land on it.
    const std::string folder = GameSettings::UserStoreBasePath;
    std::vector<std::pair<GameSettings::SavedFile, GameSettings::SaveFailure>> told;
    for (const bool keyFirst : {true, false}) {
        SCOPED_TRACE(keyFirst ? "the key made before the disk filled" : "no key yet");
        const TestSupport::SmallDisk disk(folder);
        if (!disk.mounted()) {
            GTEST_SKIP() << "a small disk cannot be mounted here (" << disk.whyNot() << ")";
        }
        // Forgetting the key makes the code turn to the key file on the new disk. In the first
        // case the save below creates it while there is room; in the second, the save on the full
        // disk is the first to need it.
        Plonko::HashWrapper::clearKeys();
        if (keyFirst) {
            ASSERT_TRUE(save());
        }
        const std::string oldSettings = TestSupport::readFileBytes(settingsPath());
        ASSERT_TRUE(disk.fill()) << "the disk did not fill";
        // Told once a run: each case begins one.
        GameSettings::setSaveFailedNotice(
            [&](GameSettings::SavedFile file, GameSettings::SaveFailure why) { told.emplace_back(file, why); });
        // Emptied for each case, so the comparison below sees only the notices of this one.
        told.clear();

        GameSettings::SelectedCar = "other.car";
        bool saved = true;
        const std::string out = TestSupport::printedBy([&] { saved = GameSettings::saveSettings(); });
        EXPECT_FALSE(saved);
        // The system's own wording is looked up through strerror, so the check does not depend on
        // how a platform phrases it.
        EXPECT_NE(out.find(std::strerror(ENOSPC)), std::string::npos) << out;
        // Exactly one notice, and it names the settings file in both cases, even when it was the
        // key that could not be written.
        EXPECT_EQ(told, (std::vector<std::pair<GameSettings::SavedFile, GameSettings::SaveFailure>>{
                            {GameSettings::SavedFile::Settings, GameSettings::SaveFailure::DiskFull}}));
        EXPECT_EQ(TestSupport::readFileBytes(settingsPath()), oldSettings);
    }
    // The notice refers to the local list told, which ends with this test, so it must not stay
    // registered.
    GameSettings::setSaveFailedNotice(nullptr);
}

// The files beside the settings file whose names start with the prefix.
std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix)
{
    // Directory entries come in no particular order and are not sorted here, so callers may rely
    // on the number of names but not on their sequence.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    return found;
}

TEST_F(SettingsFile, ASettingsFileThatDoesNotLoadIsMovedAsideNeverReplaced)
{
    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    const std::string good = TestSupport::readFileBytes(settingsPath());
    const std::string goodDigest = TestSupport::readFileBytes(digestPath());
    const std::string goodKey = TestSupport::readFileBytes(user("digest.key"));
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(300, '\0');
    for (char& c : noise) c = static_cast<char>(random());

    struct Case {
        const char* name;
        std::function<void(std::string& settings, std::string& digest, std::string& key)> damage;
        bool notFirstStart; // the digest did not match: LaunchCount becomes 2
    };
    // LaunchCount becomes 2 where the file can still be recognised as settings but its digest
    // cannot be confirmed, and stays 0 where header, version or size already rule it out. Half a
    // file still has its header, so it is in the first group; 20 bytes end inside the 36-byte
    // archive header, so that case is in the second. Byte 48 is the version, byte 60 lies among
    // the fields.
    const Case cases[] = {
        {"digest of other bytes", [](std::string&, std::string& d, std::string&) { d[d.size() - 2] ^= 1; }, true},
        {"one byte changed", [](std::string& s, std::string&, std::string&) { s[60] ^= 0x20; }, true},
        {"other version", [](std::string& s, std::string&, std::string&) { s[48] = 3; }, false},
        {"version 0", [](std::string& s, std::string&, std::string&) { s[48] = 0; }, false},
        {"truncated", [](std::string& s, std::string&, std::string&) { s.resize(s.size() / 2); }, true},
        {"cut inside the header", [](std::string& s, std::string&, std::string&) { s.resize(20); }, false},
        {"empty", [](std::string& s, std::string&, std::string&) { s.clear(); }, false},
        {"random", [&](std::string& s, std::string&, std::string&) { s = noise; }, false},
        {"oversize",
         [](std::string& s, std::string&, std::string&) { s.resize(GameSettings::MaxSettingsFileSize + 1, 'x'); },
         false},
        {"no digest file", [](std::string&, std::string& d, std::string&) { d = "<none>"; }, true},
        {"short digest file", [](std::string&, std::string& d, std::string&) { d.resize(d.size() - 3); }, true},
        {"empty digest file", [](std::string&, std::string& d, std::string&) { d.clear(); }, true},
        {"random digest file", [&](std::string&, std::string& d, std::string&) { d = noise.substr(0, 80); }, true},
        {"no digest key", [](std::string&, std::string&, std::string& k) { k = "<none>"; }, true},
        {"short digest key", [](std::string&, std::string&, std::string& k) { k.resize(10); }, true},
        {"other digest key", [](std::string&, std::string&, std::string& k) { k[3] = k[3] == 'a' ? 'b' : 'a'; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Backups of the previous case are removed, since exactly one kept file is expected
        // further down.
        for (const std::string& name : filesStartingWith(user(""), "settings.bin.backup")) fs::remove(user(name));
        for (const std::string& name : filesStartingWith(user(""), "ango.bin.backup")) fs::remove(user(name));
        std::string settings = good;
        std::string digest = goodDigest;
        std::string key = goodKey;
        c.damage(settings, digest, key);
        folder.write("user/settings.bin", settings);
        // The previous case ended with a valid digest of its own, which would otherwise stand in
        // for the one that is meant to be missing.
        fs::remove(digestPath());
        if (digest != "<none>") folder.write("user/ango.bin", digest);
        fs::remove(user("digest.key"));
        if (key != "<none>") folder.write("user/digest.key", key);
        if (exists(user("digest.key"))) {
            fs::permissions(user("digest.key"), fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace);
        }
        // Otherwise the key in memory would be used and the damaged or missing key file would go
        // unnoticed.
        Plonko::HashWrapper::clearKeys();

        resetAll();
        load();
        EXPECT_EQ(GameSettings::LaunchCount, c.notFirstStart ? 2 : 0);
        // The file has to be gone from its place, or the next save would overwrite the only copy
        // of the player's bytes.
        EXPECT_FALSE(exists(settingsPath()));
        const auto kept = filesStartingWith(user(""), "settings.bin.backup-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(TestSupport::readFileBytes(user(kept[0])), settings) << "the player's bytes are kept";

        // The next save starts a new pair beside the kept file, which it leaves alone.
        GameSettings::SelectedCar = "5.car";
        ASSERT_TRUE(save());
        EXPECT_EQ(TestSupport::readFileBytes(user(kept[0])), settings);
        resetAll();
        // This must work in the key cases as well, so the save needs to end up with a key, a
        // digest and settings that fit each other.
        EXPECT_NE(load().find("got a match"), std::string::npos);
        EXPECT_EQ(GameSettings::SelectedCar, "5.car");

        fs::remove(user("digest.key"));
        folder.write("user/digest.key", goodKey);
        Plonko::HashWrapper::clearKeys();
    }
}

// A player who keeps the settings, their digest and the key as links to
// files elsewhere: a save replaces the files the links lead to and the links
// stay, and a save stopped between its two renames (the new digest waiting
// beside the digest file the link leads to) is finished by the next load.
TEST_F(SettingsFile, SettingsKeptAsLinksAreSavedThroughThemAndAStoppedSaveIsFinished)
{
    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    const fs::path dotfiles = folder.file("dotfiles");
    fs::create_directories(dotfiles);
    // Two relative links and one absolute, as both kinds must work. A relative target is resolved
    // from the folder the link lies in, not from the working directory.
    const std::map<std::string, fs::path> links = {{"settings.bin", "../dotfiles/settings.bin"},
                                                   {"ango.bin", dotfiles / "ango.bin"},
                                                   {"digest.key", "../dotfiles/digest.key"}};
    for (const auto& [name, target] : links) {
        // The real file moves first, and the link then takes its old name.
        fs::rename(user(name), dotfiles / name);
        fs::create_symlink(target, user(name));
    }
    // Makes the next save read the key through its link instead of from memory.
    Plonko::HashWrapper::clearKeys();
    auto linksStay = [&] {
        for (const auto& [name, target] : links) {
            EXPECT_TRUE(fs::is_symlink(user(name)) && fs::read_symlink(user(name)) == target) << name;
            // symlink_status does not follow links, so this fails if a link has taken the place of
            // the real file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dotfiles / name))) << name;
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dotfiles)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // The exact list also rules out temporary files and backups left beside the targets.
        EXPECT_EQ(names, (std::vector<std::string>{"ango.bin", "digest.key", "settings.bin"})) << "nothing else";
        EXPECT_TRUE(filesStartingWith(user(""), "settings.bin.").empty());
    };

    GameSettings::LongestWheelie = 1;
    ASSERT_TRUE(save());
    // Needed further down as the outdated digest of the stopped save.
    const std::string firstDigest = TestSupport::readFileBytes((dotfiles / "ango.bin").string());
    linksStay();
    resetAll();
    EXPECT_NE(load().find("got a match"), std::string::npos);
    EXPECT_EQ(GameSettings::LongestWheelie, 1);

    // Stopped after the settings file's rename: the old digest in place, the new one beside it.
    GameSettings::LongestWheelie = 2;
    ASSERT_TRUE(save());
    // Rebuilds the halfway state by hand: the settings are already the new ones, their digest
    // still waits under its temporary name, and ango.bin holds the digest of the save before.
    fs::rename(dotfiles / "ango.bin", dotfiles / "ango.bin.tmp");
    folder.write("dotfiles/ango.bin", firstDigest);
    const std::string secondDigest = TestSupport::readFileBytes((dotfiles / "ango.bin.tmp").string());
    resetAll();
    // The digest in place does not fit these settings, so the load can only succeed by trying the
    // one that waits beside it.
    EXPECT_NE(load().find("got a match"), std::string::npos);
    EXPECT_EQ(GameSettings::LongestWheelie, 2);
    // The waiting digest has been moved into place, and linksStay confirms that no temporary file
    // remains.
    EXPECT_EQ(TestSupport::readFileBytes((dotfiles / "ango.bin").string()), secondDigest);
    linksStay();
}

// The settings, their digest and their key are one set. A player keeps
// some of them as links into a folder that is there but empty (the mount
// point of a disk not mounted yet, a sync folder not filled yet). A link to
// no file yet while a file it goes with is there leaves the whole set as it
// is: nothing read, saved, kept aside or made, anywhere (what it leads to
// may come back with the disk, and a file made now would never match it);
// otherwise each missing file is made, through its link where there is one.
TEST_F(SettingsFile, ALinkToNoFileYetBesideAFileItGoesWithLeavesTheSetAsItIs)
{
    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    const std::map<std::string, std::string> pair = {{"settings.bin", TestSupport::readFileBytes(settingsPath())},
                                                     {"ango.bin", TestSupport::readFileBytes(digestPath())},
                                                     {"digest.key", TestSupport::readFileBytes(user("digest.key"))}};
    const fs::path empty = folder.file("mnt");
    // Each of the three: "here" (a file in the user folder), "none", or
    // "late" (a link into the empty folder).
    struct Case {
        const char* settings;
        const char* digest;
        const char* key;
        // Whether the whole set is expected to stay untouched.
        bool left;
    };
    // In these cases the set is left alone when one of the three is "late" while the settings or
    // the digest is "here". A key alone does not hold it back: with settings and digest "late" and
    // the key "here", the missing files are made. Nor does a link with nothing but links or
    // missing files beside it.
    const Case cases[] = {
        {"here", "here", "late", true},  {"late", "here", "here", true}, {"here", "late", "here", true},
        {"none", "here", "late", true},  {"here", "none", "late", true}, {"late", "here", "late", true},
        {"late", "late", "here", false}, {"late", "late", "late", false}, {"none", "none", "late", false},
        {"late", "none", "here", false}, {"none", "late", "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("settings ") + c.settings + ", digest " + c.digest + ", key " + c.key);
        // Removing a link takes away the link itself and not what it leads to, so the target
        // folder is emptied separately.
        for (const char* name : {"settings.bin", "ango.bin", "digest.key"}) fs::remove(user(name));
        fs::remove_all(empty);
        fs::create_directories(empty);
        for (const auto& [name, state] : {std::pair("settings.bin", c.settings), std::pair("ango.bin", c.digest),
                                          std::pair("digest.key", c.key)}) {
            if (state == std::string("here")) folder.write(std::string("user/") + name, pair.at(name));
            // The link may be made although its target does not exist; that is the state under
            // test.
            if (state == std::string("late")) fs::create_symlink(empty / name, user(name));
        }
        if (exists(user("digest.key"))) fs::permissions(user("digest.key"), fs::perms::owner_read | fs::perms::owner_write);
        // Covers the whole test folder, so a file made, moved or renamed anywhere in it is
        // noticed.
        const auto before = TestSupport::folderEntries(folder.path());
        Plonko::HashWrapper::clearKeys();
        resetAll();

        const std::string out = load();
        // A changed setting gives the save something new to write. In the cases that are left
        // alone it must still not reach the disk.
        GameSettings::SelectedCar = "5.car";
        const bool saved = save();

        // The save reports success even where it leaves everything untouched, so the result alone
        // does not tell whether anything was written.
        EXPECT_TRUE(saved) << out;
        if (c.left) {
            // The count of 2 marks a player who has been here before, although none of the
            // settings were read.
            EXPECT_EQ(GameSettings::LaunchCount, 2) << "no first start: " << out;
            EXPECT_EQ(TestSupport::folderEntries(folder.path()), before) << out;
            EXPECT_NE(out.find("the settings are left as they are"), std::string::npos) << out;
            continue;
        }
        // Made where each link leads; the links stay, and the set is whole.
        for (const auto& [name, state] : {std::pair("settings.bin", c.settings), std::pair("ango.bin", c.digest),
                                          std::pair("digest.key", c.key)}) {
            EXPECT_EQ(fs::is_symlink(user(name)), state == std::string("late")) << name;
            // The file is looked for at the end of the link where there is one, and in the user
            // folder otherwise.
            EXPECT_TRUE(fs::is_regular_file(state == std::string("late") ? empty / name : fs::path(user(name))))
                << name;
        }
        // An independent decoder confirms that settings, digest and key fit together, so the test
        // does not rely on the loader alone.
        EXPECT_NE(decodedByPython(settingsPath(), digestPath(), user("digest.key")).find("\ndigest_matches=1\n"),
                  std::string::npos);
        resetAll();
        EXPECT_NE(load().find("got a match"), std::string::npos);
        EXPECT_EQ(GameSettings::SelectedCar, "5.car");
    }
}

// A settings file kept as a link that does not load (its digest does not
// match) is kept aside where it lies, beside the file the link leads to,
// with its digest; the links stay, and the next save writes through them. A
// link to a file of the player's that is no settings file is kept aside
// itself, and that file is left as it is.
TEST_F(SettingsFile, ASettingsFileThatDoesNotLoadThroughALinkIsKeptAsideWhereItLies)
{
    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    const std::string good = TestSupport::readFileBytes(settingsPath());
    const fs::path dotfiles = folder.file("dotfiles");
    for (const bool theirs : {false, true}) {
        SCOPED_TRACE(theirs ? "a link to the player's notes" : "a link to a settings file");
        fs::remove_all(dotfiles);
        fs::create_directories(dotfiles);
        fs::remove(settingsPath());
        fs::remove(digestPath());
        std::string settings = good;
        // Byte 60 lies behind the header and the version, so the file is still recognised as
        // settings and only its digest fails. The notes in the other case have no such header.
        settings[60] ^= 0x20;
        if (theirs) settings = "my notes, not the game's\n";
        folder.write("dotfiles/settings.bin", settings);
        {
            // A digest, of other bytes.
            std::ofstream out(dotfiles / "ango.bin", std::ios::binary);
            // A well-formed digest file whose text is not the digest of the settings.
            Orvane::BinaryWriter(out).Write(std::string(28, 'A'));
        }
        const std::string otherDigest = TestSupport::readFileBytes((dotfiles / "ango.bin").string());
        fs::create_symlink(dotfiles / "settings.bin", settingsPath());
        fs::create_symlink(dotfiles / "ango.bin", digestPath());
        resetAll();

        const std::string out = load();
        // After something was kept aside the path must be available to the rest of the program,
        // and below it must point into the folder where the file really lies.
        EXPECT_FALSE(GameSettings::settingsKeptAs().empty()) << out;
        // Picks the backups out of a folder listing. Time stamps in the names are replaced by
        // <time> and a link is described by its target, so the result can be compared with fixed
        // text.
        const auto keptIn = [](const std::string& at) {
            std::map<std::string, std::string> kept;
            for (const auto& [name, what] : TestSupport::withoutTimeStamps(TestSupport::folderEntries(at))) {
                if (name.find(".backup-") != std::string::npos) kept[name] = what;
            }
            return kept;
        };
        std::map<std::string, std::string> expectedInUser;
        // The digest moves aside next to its own file in both cases; only the settings are treated
        // differently.
        std::map<std::string, std::string> expectedInDotfiles = {{"ango.bin.backup-<time>", otherDigest}};
        if (theirs) {
            // The link itself is what gets moved, so the backup lies in the user folder and the
            // notes stay where they are, unchanged.
            expectedInUser["settings.bin.backup-<time>"] = "<link> " + (dotfiles / "settings.bin").string();
            EXPECT_EQ(TestSupport::readFileBytes((dotfiles / "settings.bin").string()), settings);
        } else {
            expectedInDotfiles["settings.bin.backup-<time>"] = settings;
            // Found at position 0, meaning that the path starts with the folder of the real file.
            EXPECT_EQ(GameSettings::settingsKeptAs().find(dotfiles.string()), 0u) << GameSettings::settingsKeptAs();
        }
        EXPECT_EQ(keptIn(user("")), expectedInUser) << out;
        EXPECT_EQ(keptIn(dotfiles.string()), expectedInDotfiles) << out;
        GameSettings::SelectedCar = "5.car";
        ASSERT_TRUE(save());
        EXPECT_TRUE(fs::is_symlink(digestPath()));
        // In the case of the notes the link was moved away, so the save makes an ordinary file in
        // its place. Keeping the link there would have written the settings over the notes.
        EXPECT_EQ(fs::is_symlink(settingsPath()), !theirs);
        resetAll();
        EXPECT_NE(load().find("got a match"), std::string::npos);
        EXPECT_EQ(GameSettings::SelectedCar, "5.car");
    }
}

TEST_F(SettingsFile, TheDigestExpectedIsNeverPrinted)
{
    ASSERT_TRUE(save());
    std::string digest;
    // Two digests are needed: this one is what the digest file holds, and the one further down is
    // what the load works out for the changed bytes. Neither may show up in the messages.
    ASSERT_TRUE(Plonko::HashWrapper::hashWithInstallationKey(TestSupport::readFileBytes(settingsPath()), digest));
    std::string bytes = TestSupport::readFileBytes(settingsPath());
    bytes[60] ^= 1;
    folder.write("user/settings.bin", bytes);
    std::string expected;
    ASSERT_TRUE(Plonko::HashWrapper::hashWithInstallationKey(bytes, expected));

    testing::internal::CaptureStderr();
    const std::string out = load() + testing::internal::GetCapturedStderr();
    // The mismatch has to be reported at all, or the two searches below would succeed on empty
    // output.
    EXPECT_NE(out.find("did not match"), std::string::npos) << out;
    EXPECT_EQ(out.find(expected), std::string::npos) << out;
    EXPECT_EQ(out.find(digest), std::string::npos) << out;
}

// A child saves in a loop and is killed at a random moment; the settings it
// leaves must load, holding one of the values it saved.
TEST_F(SettingsFile, KillsDuringSavesLoseNothing)
{
    // A killed process loses nothing the kernel has; only a power cut would
    // need the disk. A memory-backed folder keeps the many syncs cheap.
    struct MemoryFolder {
        // Stays empty when no folder could be made there; the test then runs in the fixture's own
        // folder, only more slowly.
        std::string path;
        MemoryFolder()
        {
            // mkdtemp writes the real name over the X's, so it needs a string that can be changed.
            std::string pattern = "/dev/shm/plonko-kill-XXXXXX";
            if (access("/dev/shm", W_OK) == 0 && mkdtemp(pattern.data()) != nullptr) path = pattern;
        }
        ~MemoryFolder()
        {
            std::error_code ignored;
            // The form with an error code does not throw, which matters because this runs in a
            // destructor.
            if (!path.empty()) fs::remove_all(path, ignored);
        }
    } memory;
    if (!memory.path.empty()) {
        GameSettings::UserStoreBasePath = memory.path;
        // The new folder has no key yet, so the one in memory must not be carried over from the
        // old one.
        Plonko::HashWrapper::clearKeys();
    }

    setEveryFieldAwayFromDefault();
    ASSERT_TRUE(save());
    // A fixed seed repeats the same delays, though the moment each kill hits still varies with the
    // machine.
    std::mt19937 random(2026);
    constexpr int kKills = 400;
    int lost = 0;
    std::int32_t lastSaved = 0;
    for (int k = 0; k < kKills; ++k) {
        // The child sends one byte through this pipe once its first save is done.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // Each round counts from its own base, the first from 100001 and the second from 200001,
        // so a value at or below the base shows that settings from an earlier round came back.
        const std::int32_t base = (k + 1) * 100000;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // Keeps thousands of saves from filling the output, while errors are still shown.
            Orvane::Log::setMinimumLevel(Orvane::LogLevel::Error);
            for (std::int32_t i = 1;; ++i) {
                GameSettings::LongestWheelie = base + i;
                // _exit leaves at once, without running the exit work that this copy inherited
                // from the test program. The code tells a failed save from the failed write below.
                if (!GameSettings::saveSettings()) _exit(3);
                // Reported only after the first full save, so the parent does not kill before
                // there is something of this round to find.
                if (i == 1) {
                    const char c = 1;
                    if (write(ready[1], &c, 1) != 1) _exit(4);
                }
            }
        }
        // The parent has to close its own writing end, or the read below would wait forever if the
        // child died before sending anything.
        close(ready[1]);
        char c = 0;
        const bool started = read(ready[0], &c, 1) == 1;
        close(ready[0]);
        // Up to 1999 microseconds, so the kills land at different steps of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        kill(child, SIGKILL);
        int status = 0;
        // Besides collecting the child, this makes certain that nothing writes to the folder any
        // more when the load begins.
        waitpid(child, &status, 0);
        // Checked only after the kill and the wait, so a failure here leaves no child running.
        ASSERT_TRUE(started) << "the child stopped on its own: " << status;
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;

        resetAll();
        const std::string out = load();
        // Three signs of a loss: the pair did not match, the value is from an earlier round, or
        // another field is not what the child saved.
        if (out.find("got a match") == std::string::npos || GameSettings::LongestWheelie <= base ||
            GameSettings::SelectedCar != "3.car") {
            ++lost;
            // Three reports are enough to see what went wrong; the total is checked at the end.
            if (lost <= 3) ADD_FAILURE() << "kill " << k << " lost the settings:\n" << out;
            // The next child starts as a copy of these statics, so without this a single loss
            // would leave defaults behind and make each later round count as lost too.
            setEveryFieldAwayFromDefault();
            ASSERT_TRUE(save());
        }
        lastSaved = GameSettings::LongestWheelie;
    }
    EXPECT_EQ(lost, 0) << "of " << kKills << " kills";
    // The last base is 400 times 100000, or 40000000; anything above it was saved in the last
    // round, so the children really did make progress.
    EXPECT_GT(lastSaved, kKills * 100000);
}

} // namespace

} // namespace SettingsFileTests
