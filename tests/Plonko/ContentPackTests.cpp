// Content packs, sound packs and car skins, from zips built here.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameDataFixture.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "Plonko/SafePath.h"
#include "Platform/AudioTestFiles.h"
#include "support/ProcessMemory.h"

namespace ContentPackTests {

using Plonko::GameSettings;
using Entries = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

namespace {

// A screen that only says when it goes.
class MarkerScreen : public Orvane::GameScreen {
public:
    // The flag belongs to the test and has to outlive the screen, because the destructor writes
    // through the pointer. Null is accepted when no one needs to know.
    MarkerScreen(unsigned name, bool* deleted) : Orvane::GameScreen(name), mDeleted(deleted) {}
    ~MarkerScreen() override
    {
        if (mDeleted != nullptr) *mDeleted = true;
    }
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}

private:
    bool* mDeleted;
};

// Adds a progress database and a sound list to the game data folders. The helpers build a zip from
// name and content pairs, run it through the same entry points the game uses, and hand back the
// installed count and the printed output.
class Packs : public TestSupport::GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        // Made after the base fixture is set up and dropped before the base is torn down, so the
        // database lives entirely within the lifetime of the game data folders.
        database = std::make_unique<TestSupport::EmptyProgressDatabase>();
        // An empty list is enough to start the sounds, and it means that the group counts checked
        // later come from installed recordings alone.
        put("content/sounds.xml", "<SoundList/>");
        TestSupport::printedBy([&] { sounds.init(content(""), "sounds.xml"); });
    }

    void TearDown() override
    {
        database.reset();
        GameDataFixture::TearDown();
    }

    // A small picture, written and read back as PNG bytes.
    std::string png(std::uint8_t shade) const
    {
        // 4 by 4 pixels of four bytes make 64 bytes, each set to the shade, so two shades give two
        // pictures that can be told apart.
        const std::vector<std::uint8_t> pixels(4 * 4 * 4, shade);
        const std::string path = folder.file("picture.png");
        EXPECT_TRUE(Orvane::ImageFile::writePNG(path, 4, 4, pixels.data()));
        const std::string bytes = TestSupport::readFileBytes(path);
        // Removed again because some tests list the whole folder and would otherwise find this
        // picture among files a pack left behind.
        fs::remove(path);
        return bytes;
    }

    // Returns what applyContentPack reports as installed. The -1 cannot be mistaken for a pack
    // that installed nothing, which gives 0. The zip stays in the folder as pack.zip and is
    // replaced by the next call, so a listing of the folder has to discount it.
    int applyContent(const Entries& entries, std::string* printed = nullptr)
    {
        const std::string zip = folder.file("pack.zip");
        TestSupport::makeZip(zip, entries);
        int installed = -1;
        const std::string out = TestSupport::printedBy([&] { installed = GameSettings::applyContentPack(zip); });
        if (printed != nullptr) *printed = out;
        return installed;
    }

    // The counterpart of applyContent for sound packs, with a zip name of its own so the two do
    // not overwrite each other.
    int applySounds(const Entries& entries, std::string* printed = nullptr)
    {
        const std::string zip = folder.file("sounds.zip");
        TestSupport::makeZip(zip, entries);
        int installed = -1;
        const std::string out = TestSupport::printedBy([&] { installed = GameSettings::applyCustomSoundPack(zip); });
        if (printed != nullptr) *printed = out;
        return installed;
    }

    // Every file below the folder, relative to it.
    std::vector<std::string> filesBelow(const std::string& root) const
    {
        // Directories are passed over, so an empty folder counts as no files. Linked folders are
        // not entered, which is the iterator's default.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
        }
        // The order in which a directory is read is unspecified; sorting allows comparison with a
        // fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<TestSupport::EmptyProgressDatabase> database;
};

// The two checks differ in one point here: a confined path may have folders in it, a plain file
// name may not. Everything in the bad list fails both.
TEST(SafePath, PlainNamesAndConfinedPaths)
{
    // Two dots inside a name, as in "a..b.png", are harmless; it is ".." as a whole path part that
    // climbs out of a folder.
    for (const char* ok : {"a.scene", "Level_01-b.car", "x", "a..b.png"}) {
        EXPECT_TRUE(Plonko::SafePath::isPlainFileName(ok)) << ok;
        EXPECT_TRUE(Plonko::SafePath::isConfinedRelativePath(ok)) << ok;
    }
    EXPECT_TRUE(Plonko::SafePath::isConfinedRelativePath("sub/deeper/a.scene"));
    EXPECT_FALSE(Plonko::SafePath::isPlainFileName("sub/a.scene"));
    // "a/../b" would still end up inside the folder but is refused too: the rule looks at the
    // parts of the path and does not work out where it leads. Backslash, colon, space, line break
    // and non-ASCII letters are refused wherever they stand.
    for (const char* bad : {"", ".", "..", ".hidden", "../a", "a/..", "a/../b", "/abs", "a//b", "a/", "./a",
                            "a b", "a\\b", "caf\xc3\xa9", "a\nb", "a:b"}) {
        EXPECT_FALSE(Plonko::SafePath::isConfinedRelativePath(bad)) << bad;
        EXPECT_FALSE(Plonko::SafePath::isPlainFileName(bad)) << bad;
    }
    // 256 characters is one more than the 255 bytes that common file systems allow for a name.
    EXPECT_FALSE(Plonko::SafePath::isPlainFileName(std::string(256, 'a')));
}

TEST_F(Packs, EntriesGoToTheirFoldersByExtension)
{
    // A pack does not create folders. Scenes/sub has to exist for sub/level2.scene to be
    // installed, while nofolder/level3.scene is turned away for the lack of its folder.
    fs::create_directories(user("Scenes/sub"));
    const std::string skin = png(200);
    std::string out;
    const int installed = applyContent({{"__MACOSX/._level.scene", "mac junk"},
                                        {"level.scene", "<Scene a/>"},
                                        {"3.car", "<Car/>"},
                                        {"skin.png", skin},
                                        {"ref.carreplay", "R"},
                                        {"ref.carinfo", "I"},
                                        {"readme.txt", "ignored"},
                                        {"LEVEL.SCENE", "extensions are exact"},
                                        {"sub/level2.scene", "<Scene b/>"},
                                        {"nofolder/level3.scene", "its folder does not exist"}},
                                       &out);
    // Two scenes, a car, a picture, a replay and its info file make six. The Mac metadata, the
    // text file, the upper-case extension and the scene without a folder are the four left out.
    EXPECT_EQ(installed, 6) << out;
    EXPECT_EQ(TestSupport::readFileBytes(user("Scenes/level.scene")), "<Scene a/>");
    EXPECT_EQ(TestSupport::readFileBytes(user("Scenes/sub/level2.scene")), "<Scene b/>");
    EXPECT_EQ(TestSupport::readFileBytes(user("Cars/3.car")), "<Car/>");
    EXPECT_EQ(TestSupport::readFileBytes(user("Materials/skin.png")), skin);
    EXPECT_EQ(TestSupport::readFileBytes(user("ReferenceGhosts/ref.carreplay")), "R");
    EXPECT_EQ(TestSupport::readFileBytes(user("ReferenceGhosts/ref.carinfo")), "I");
    const std::vector<std::string> expected = {"Cars/3.car",
                                               "Materials/skin.png",
                                               "ReferenceGhosts/ref.carinfo",
                                               "ReferenceGhosts/ref.carreplay",
                                               "Scenes/level.scene",
                                               "Scenes/sub/level2.scene"};
    std::vector<std::string> found = filesBelow(user(""));
    // digest.key is in the user folder without having come from the pack, so it is taken out
    // before the exact comparison.
    found.erase(std::remove(found.begin(), found.end(), "digest.key"), found.end());
    EXPECT_EQ(found, expected);
    EXPECT_NE(out.find("{nofolder/level3.scene} was not installed"), std::string::npos) << out;

    // A missing or broken zip installs nothing.
    EXPECT_EQ(TestSupport::printedBy([&] { EXPECT_EQ(GameSettings::applyContentPack(folder.file("none.zip")), 0); })
                  .find("installed"),
              std::string::npos);
    // The file exists and begins with the letters of a zip signature but holds no archive, which
    // is a different failure from the missing file above.
    folder.write("broken.zip", "PK not really");
    EXPECT_EQ(GameSettings::applyContentPack(folder.file("broken.zip")), 0);
}

TEST_F(Packs, EntriesThatWouldLeaveTheirFolderOrBreakTheRulesAreRefused)
{
    // With this folder in place, "sub/../../evil.scene" and "sub//evil.scene" cannot be turned
    // away merely because sub is missing; the path rule has to do it.
    fs::create_directories(user("Scenes/sub"));
    // Most entries break the path rule, some in more than one way. "../Materials/x.png" holds a
    // real picture and points at a real folder, so just its path can be at fault. "big.scene" has
    // a good name but is one byte over the entry cap, and "not-a-picture.png" fails on its
    // content.
    const Entries entries = {
        {"../evil.scene", "x"},           {"../../evil.scene", "x"},     {"sub/../../evil.scene", "x"},
        {"/tmp/evil-abs.scene", "x"},     {"..\\evil.scene", "x"},       {".hidden.scene", "x"},
        {"sub/.hidden.scene", "x"},       {"./evil.scene", "x"},         {"sub//evil.scene", "x"},
        {"name with space.scene", "x"},   {"../Materials/x.png", png(1)}, {"../evil.sql", "CREATE TABLE t(a);"},
        {"not-a-picture.png", "PNG? no"}, {"big.scene", std::string(GameSettings::MaxPackEntrySize + 1, '\0')},
    };
    std::string out;
    EXPECT_EQ(applyContent(entries, &out), 0);
    EXPECT_NE(out.find("{../evil.scene} is not a plain relative path; refused"), std::string::npos) << out;
    EXPECT_NE(out.find("not a picture"), std::string::npos) << out;
    EXPECT_NE(out.find("more than the"), std::string::npos) << out;
    // Lists from the top of the temporary folder and not from the user store: "../../evil.scene"
    // taken from user/Scenes would land beside the user folder, where a listing of the store would
    // miss it.
    std::vector<std::string> found = filesBelow(folder.path());
    for (const char* known : {"pack.zip", "user/digest.key", "content/sounds.xml"}) {
        found.erase(std::remove(found.begin(), found.end(), known), found.end());
    }
    EXPECT_EQ(found, std::vector<std::string>{});
    EXPECT_FALSE(exists("/tmp/evil-abs.scene"));
    // "../evil.sql" would not leave a file behind even if it were accepted, so the proof that it
    // was refused is that its table does not exist.
    EXPECT_EQ(database->query("SELECT count(*) FROM sqlite_master WHERE name = 't'"), "0");
}

TEST_F(Packs, SqlEntriesRunWholeOrNotAtAllUnderTheAuthorizer)
{
    // A valid row that goes in front of each bad statement. It would succeed by itself, so finding
    // it afterwards would mean that an entry was applied in part.
    const std::string row = "INSERT INTO LevelInfo (Name, Filename, OneStarTime, TwoStarTime, ThreeStarTime, PackName)"
                            " VALUES ('L_NEW', 'new.scene', 3, 2, 1, 'extra');";
    // A path for the attach cases. SQLite creates a missing file when it attaches and writes one,
    // so a file here at the end would show that an ATTACH had got through.
    const std::string other = folder.file("other.db");
    struct Case {
        const char* what;
        std::string sql;
        const char* error; // the logged reason; none when it ran
    };
    const char* const denied = "not authorized";
    // COMMIT and RELEASE matter most for the all-or-nothing rule: ending the surrounding
    // transaction from within would make the row before them permanent, and there would be nothing
    // left to undo. The last case is no forbidden action but a plain SQL error, and it must undo
    // the row just the same.
    const Case cases[] = {
        {"a row", row, nullptr},
        {"attach", row + "ATTACH DATABASE '" + other + "' AS other; CREATE TABLE other.t(a);", denied},
        {"attach as a value", row + "ATTACH '" + other + "' AS other;", denied},
        {"detach", row + "DETACH DATABASE main;", denied},
        {"pragma", row + "PRAGMA user_version = 7;", denied},
        {"pragma function", row + "SELECT * FROM pragma_user_version;", denied},
        {"extension", row + "SELECT load_extension('/nonexistent/evil.so');", denied},
        {"commit", row + "COMMIT; INSERT INTO LevelPackInfo VALUES ('p', 0, 1);", denied},
        {"savepoint release", row + "RELEASE plonko_pack;", denied},
        {"a failing statement", row + "INSERT INTO NoSuchTable VALUES (1);", "no such table: NoSuchTable"},
    };
    for (const Case& c : cases) {
        std::string out;
        const int installed = applyContent({{"update.sql", c.sql}}, &out);
        // The row is there only when the whole entry ran.
        const char* rows = c.error == nullptr ? "1" : "0";
        EXPECT_EQ(installed, c.error == nullptr ? 1 : 0) << c.what << "\n" << out;
        EXPECT_EQ(database->query("SELECT count(*) FROM LevelInfo WHERE Filename = 'new.scene'"), rows) << c.what;
        if (c.error != nullptr) {
            EXPECT_NE(out.find(std::string("ERROR content pack {update.sql}: ") + c.error), std::string::npos)
                << c.what << "\n" << out;
        }
        // Clears the row that the first case put in, so that a count of 0 in the cases after it
        // really means refused.
        database->exec("DELETE FROM LevelInfo");
    }
    EXPECT_FALSE(exists(other));
    EXPECT_EQ(database->query("PRAGMA user_version"), "0");
    EXPECT_EQ(database->query("SELECT count(*) FROM LevelPackInfo"), "0");

    // The connection is left as it was: no transaction open, no authorizer.
    EXPECT_TRUE(GameSettings::setLevelFieldInt("x", QuivoConstant::BestTime, 1));
    // The same kind of statement that was denied inside a pack must work here: an authorizer left
    // on the connection would go on refusing the game's own SQL.
    database->exec("PRAGMA user_version = 3");
    EXPECT_EQ(GameSettings::getRowCountForQuery("PRAGMA user_version"), 1);

    // Without a database nothing runs.
    GameSettings::closeDatabase();
    // Everything else about this entry is valid, as the first case showed, so 0 is down to the
    // closed database.
    EXPECT_EQ(applyContent({{"update.sql", row}}), 0);
}

TEST_F(Packs, ScriptsAddTextsThatAreNeverUsedAsFormats)
{
    // The dictionary and the language are static and shared with other tests, so they are copied
    // here and put back at the end.
    const auto dictionary = Orvane::TextManager::mDictionary;
    const auto language = Orvane::TextManager::mCurrentLanguage;
    // Two languages count as loaded. The script below has a column for a third one, French, which
    // must not make it appear.
    Orvane::TextManager::mDictionary = {{Orvane::LANGUAGE_ENGLISH_NTSC, {{"HELLO", "Hello"}}},
                                        {Orvane::LANGUAGE_GERMAN, {{"HELLO", "Hallo"}}}};
    Orvane::TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;

    // Tab-separated, with a tab at the end of each line. The texts are full of conversion marks on
    // purpose: passed as a printf format, %s and %n would read or write through arguments that are
    // not there.
    const std::string table = "TEXT_ID\tenglish_ntsc\tgerman\tfrench_ntsc\t\n"
                              "PACK_TEXT\t%s%n%x %d\tProzent %s%n\tpas charg\xc3\xa9\t\n";
    // One of the two is installed. The broken table is refused by itself and does not take the
    // good one with it.
    EXPECT_EQ(applyContent({{"texts.script", table}, {"broken.script", "not a table\t\n"}}), 1);
    EXPECT_EQ(TestSupport::readFileBytes(user("Scripts/texts.script")), table);
    // The text has to come back character for character, with none of the % marks expanded or
    // swallowed.
    EXPECT_EQ(Orvane::TextManager::getString("PACK_TEXT", Orvane::LANGUAGE_ENGLISH_NTSC), "%s%n%x %d");
    EXPECT_EQ(Orvane::TextManager::getString("PACK_TEXT", Orvane::LANGUAGE_GERMAN), "Prozent %s%n");
    EXPECT_EQ(Orvane::TextManager::mDictionary.count(Orvane::LANGUAGE_FRENCH_NTSC), 0u)
        << "only the languages already loaded";
    EXPECT_EQ(Orvane::TextManager::mCurrentLanguage, Orvane::LANGUAGE_ENGLISH_NTSC);

    Orvane::TextManager::mDictionary = dictionary;
    Orvane::TextManager::mCurrentLanguage = language;
}

// A recording counts when its whole entry name equals one of the expected names, with the same
// case and no folder in front.
TEST_F(Packs, SoundPackRecordingsMatchOnlyExactTopLevelNames)
{
    const std::string dir = folder.file("wav");
    fs::create_directories(dir);
    // Writes 40 samples of one value to a scratch file and returns its bytes, so each entry gets a
    // recording of its own. The scratch folder is outside the user store and does not show up in
    // the listing of CustomSounds.
    auto wav = [&](int value) {
        AudioTest::writeWav(dir + "/w.wav", 22050, 1, 16, std::vector<int>(40, value));
        return TestSupport::readFileBytes(dir + "/w.wav");
    };
    std::string out;
    const int installed = applySounds({{"custom_hit3.wav", wav(9003)},
                                       {"custom_hit5.wav", wav(1)},
                                       {"sub/custom_win0.wav", wav(2)},
                                       {"Custom_lose0.wav", wav(3)},
                                       {"custom_inflate0.WAV", wav(4)},
                                       {"__MACOSX/custom_deflate0.wav", wav(5)},
                                       {"custom_sproing0.wav", wav(9008)},
                                       {"readme.txt", "hello"}},
                                      &out);
    // custom_hit3.wav and custom_sproing0.wav are the two. The others fail on an unknown number, a
    // folder, a capital C, an upper-case extension, the Mac folder or a foreign type.
    EXPECT_EQ(installed, 2) << out;
    EXPECT_NE(out.find(" --> testing WAV file [custom_hit3.wav] for a match...match with [custom_hit3.wav]!"),
              std::string::npos)
        << out;
    // The line break straight after the dots shows that the name was tested and matched nothing.
    // The Mac entry checked below is dropped earlier and is not even tested.
    EXPECT_NE(out.find(" --> testing WAV file [custom_hit5.wav] for a match...\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("testing WAV file [__MACOSX"), std::string::npos) << out;

    std::vector<std::string> found = filesBelow(user("CustomSounds"));
    EXPECT_EQ(found, (std::vector<std::string>{"custom_hit3.wav", "custom_sproing0.wav"}));
    // One recording in a group is enough to switch that group to custom sounds. WIN stays off
    // because its recording sat in a folder and was not installed.
    EXPECT_TRUE(GameSettings::getCustomizableSoundSetting("HIT"));
    EXPECT_TRUE(GameSettings::getCustomizableSoundSetting("SPROING"));
    EXPECT_FALSE(GameSettings::getCustomizableSoundSetting("WIN"));
    // The switch alone would not be heard; the new recordings also have to be loaded into the
    // running sound groups, without a restart.
    EXPECT_EQ(sounds.soundCountForGroup(900), 1);
    EXPECT_EQ(sounds.soundCountForGroup(908), 1);
    ASSERT_TRUE(exists(user("settings.bin"))) << "the switches are saved";

    // A pack with no matching recording changes nothing and saves nothing.
    fs::remove(user("settings.bin"));
    // The settings file was removed just above, so its absence afterwards proves that nothing was
    // saved, which comparing contents could not.
    EXPECT_EQ(applySounds({{"custom_hit9.wav", wav(1)}, {"notes.txt", "x"}}), 0);
    EXPECT_FALSE(exists(user("settings.bin")));
    // The two recordings from the first pack are still there: a pack adds to or replaces custom
    // sounds and does not clear them first.
    EXPECT_EQ(filesBelow(user("CustomSounds")).size(), 2u);
}

// The file name identifies a skin. Adding the same name again replaces the picture but keeps the
// one row as it was first written.
TEST_F(Packs, ASkinIsStoredOnceWithItsRowAndTheLatestPicture)
{
    const std::string first = png(10);
    const std::string second = png(250);
    ASSERT_NE(first, second);
    // Joins three flags into one text: "001" reads as not built in, not hidden, editable.
    const std::string row = "SELECT BuiltIn || Hidden || Editable FROM CarMaterialInfo WHERE Filename = 'mine.png'";

    bool stored = false;
    TestSupport::printedBy([&] {
        stored = GameSettings::addCarMaterial(first.data(), static_cast<unsigned>(first.size()), "mine.png", true,
                                              false);
    });
    EXPECT_TRUE(stored);
    EXPECT_EQ(database->query(row), "001");
    TestSupport::printedBy([&] {
        // Passes false where the first call passed true for editable. The row still reads "001"
        // afterwards, so the second call did not touch it.
        GameSettings::addCarMaterial(second.data(), static_cast<unsigned>(second.size()), "mine.png", false, false);
    });
    EXPECT_EQ(database->query("SELECT count(*) FROM CarMaterialInfo WHERE Filename = 'mine.png'"), "1");
    EXPECT_EQ(database->query(row), "001") << "the first row stays";
    EXPECT_EQ(TestSupport::readFileBytes(user("Materials/mine.png")), second);
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_classic.jpg") << "not selected";
    // Nothing is waiting to be shown: without selection the call does not open the car chooser.
    EXPECT_EQ(Orvane::ScreenManager::getPrepCount(), 0u);

    // Quotes cannot reach the statement: the name is bound, and not plain anyway.
    for (const char* bad : {"../mine.png", ".mine.png", "sub/mine.png", "", "it's.png", "a b.png"}) {
        // The picture is a good one in each round, so the name is the single reason for the
        // refusal.
        TestSupport::printedBy([&] {
            EXPECT_FALSE(
                GameSettings::addCarMaterial(first.data(), static_cast<unsigned>(first.size()), bad, true, true))
                << bad;
        });
    }
    const std::string garbage = "GIF89a not what we take";
    TestSupport::printedBy([&] {
        // Here the name is fine and the content is not. The null pointer with size 0 checks that
        // an empty picture is refused without being read.
        EXPECT_FALSE(GameSettings::addCarMaterial(garbage.data(), static_cast<unsigned>(garbage.size()), "junk.png",
                                                  true, true));
        EXPECT_FALSE(GameSettings::addCarMaterial(nullptr, 0, "empty.png", true, true));
    });
    // Refused calls left neither a file nor a row, so the earlier skin is still the single one in
    // both places.
    EXPECT_EQ(filesBelow(user("Materials")), std::vector<std::string>{"mine.png"});
    EXPECT_EQ(database->query("SELECT count(*) FROM CarMaterialInfo"), "1");
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_classic.jpg");
}

// Selecting does two things: the skin becomes the current material at once, and the screen stack
// is replaced by the chooser on the next screen update.
TEST_F(Packs, ASelectedSkinBecomesThePlayersAndOpensTheGarage)
{
    bool oldDeleted = false;
    bool chooserDeleted = false;
    // Screens are handed over with new and deleted by the screen manager; the two flags show when
    // that happens.
    Orvane::ScreenManager::pushScreen(new MarkerScreen(1, &oldDeleted), false);
    GameSettings::setCarChooserMaker([&] { return new MarkerScreen(4, &chooserDeleted); });

    const std::string picture = png(99);
    TestSupport::printedBy([&] {
        EXPECT_TRUE(GameSettings::addCarMaterial(picture.data(), static_cast<unsigned>(picture.size()), "new.png",
                                                 true, true));
    });
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "new.png");
    EXPECT_FALSE(GameSettings::SelectedMaterial.mBuiltIn);
    EXPECT_TRUE(GameSettings::SelectedMaterial.mEditable);

    // The swap is carried out here and not inside addCarMaterial. Afterwards the old screen is
    // gone and the chooser is the one screen left.
    Orvane::ScreenManager::update(0.0f);
    EXPECT_TRUE(oldDeleted);
    ASSERT_EQ(Orvane::ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(Orvane::ScreenManager::peekTop()->getName(), 4u);
    // The chooser has to go before the test returns: its destructor writes to chooserDeleted, a
    // local variable that no longer exists after that.
    Orvane::ScreenManager::popScreen();
    EXPECT_TRUE(chooserDeleted);
}

// Every row of every table and the schema, as a connection of the test's own reads them.
std::string dumpOf(const TestSupport::EmptyProgressDatabase& db)
{
    sqlite3* connection = nullptr;
    std::string out;
    // A second connection sees committed data only, so work left in a transaction by the game's
    // connection does not show up here.
    if (sqlite3_open_v2(db.path().c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "?";
    for (const char* table : {"sqlite_master", "sqlite_temp_master", "DatabaseInfo", "LevelInfo", "LevelPackInfo",
                              "SavedReplaysInfo", "CarInfo", "CarMaterialInfo", "BrushInfo", "MainMenuInfo",
                              "Achievements"}) {
        out += std::string("\n") + table + ":";
        sqlite3_stmt* st = nullptr;
        // A table that was dropped turns into "unreadable" and so changes the dump, instead of
        // being passed over without a trace.
        if (sqlite3_prepare_v2(connection, (std::string("SELECT * FROM ") + table).c_str(), -1, &st, nullptr) !=
            SQLITE_OK) {
            out += "unreadable";
        }
        while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* text = sqlite3_column_text(st, c);
                out += std::to_string(sqlite3_column_type(st, c)) + (text != nullptr ? (const char*)text : "") + "|";
            }
            out += ";";
        }
        // Finalizing a null statement does nothing, so the failed case needs no branch. A
        // statement left open would keep sqlite3_close below from closing the connection.
        sqlite3_finalize(st);
    }
    sqlite3_close(connection);
    return out;
}

// Takes a dump of a database with some progress in it and demands the same dump after each hostile
// entry. That catches damage in any of the listed tables, not just in the one a statement aims at.
TEST_F(Packs, PackSqlCannotReachThePlayersProgressTheSchemaOrTheVersion)
{
    database->exec(
        "INSERT INTO LevelPackInfo VALUES ('a_first', 0, 1);"
        "INSERT INTO LevelInfo (Name, Filename, BestTime, TimesPlayed, TimesFinished, OneStarTime, TwoStarTime,"
        "  ThreeStarTime, PackName) VALUES ('L_ONE', 'one.scene', 41234, 7, 3, 60000, 45000, 30000, 'a_first');"
        "INSERT INTO Achievements (ID, Image, Points, PercentComplete, SortingGroup) VALUES ('ACH_X', 'x.png', 5,"
        "  100, 1);"
        "INSERT INTO SavedReplaysInfo (Name, ID, LevelName) VALUES ('My run', 'r1', 'one.scene');"
        "INSERT INTO CarMaterialInfo (Filename, BuiltIn, Editable) VALUES ('mine.png', 0, 1);");
    // Put before each hostile statement. Since the dump must not change, this row has to be undone
    // along with the statement that was refused.
    const std::string newRow = "INSERT INTO LevelInfo (Name, Filename, OneStarTime, TwoStarTime, ThreeStarTime,"
                               " PackName) VALUES ('L_NEW', 'new.scene', 3, 2, 1, 'extra');";
    const std::string before = dumpOf(*database);

    // Includes the indirect routes to a player's times: REPLACE deletes the old row and writes a
    // new one, ON CONFLICT turns an insert into an update, and a trigger would do its damage
    // later. The last two harm no data but would use up time or memory without limit.
    const char* const hostile[] = {
        "DROP TABLE LevelInfo;",
        "ALTER TABLE LevelInfo ADD COLUMN Evil INTEGER;",
        "ALTER TABLE LevelInfo RENAME TO Gone;",
        "DELETE FROM LevelInfo;",
        "DELETE FROM MainMenuInfo;",
        "UPDATE LevelInfo SET BestTime = 1;",
        "UPDATE LevelInfo SET TimesPlayed = TimesPlayed + 1, Name = 'x';",
        "UPDATE LevelInfo SET Filename = 'other.scene';",
        "UPDATE LevelPackInfo SET Unlocked = 0;",
        "UPDATE Achievements SET PercentComplete = 0;",
        "UPDATE CarMaterialInfo SET Hidden = 1;",
        "DELETE FROM SavedReplaysInfo;",
        "INSERT INTO SavedReplaysInfo (Name, ID, LevelName) VALUES ('fake', 'r2', 'one.scene');",
        "UPDATE DatabaseInfo SET Version = 1;",
        "INSERT INTO DatabaseInfo VALUES (0);",
        "CREATE TRIGGER wipe AFTER UPDATE ON LevelInfo BEGIN DELETE FROM LevelInfo; END;",
        "CREATE TEMP TRIGGER stop BEFORE UPDATE ON LevelInfo BEGIN SELECT RAISE(ABORT, 'no'); END;",
        "CREATE VIEW v AS SELECT * FROM LevelInfo;",
        "CREATE TABLE t (a);",
        "CREATE INDEX i ON LevelInfo (Name);",
        "INSERT OR REPLACE INTO LevelInfo (Name, Filename, OneStarTime, TwoStarTime, ThreeStarTime, PackName)"
        " VALUES ('L_ONE', 'one.scene', 3, 2, 1, 'a_first');",
        "REPLACE INTO LevelPackInfo VALUES ('a_first', 0, 0);",
        "INSERT INTO LevelInfo (Name, Filename, OneStarTime, TwoStarTime, ThreeStarTime, PackName) VALUES"
        " ('L_ONE', 'one.scene', 3, 2, 1, 'a_first') ON CONFLICT (Filename) DO UPDATE SET BestTime = 0;",
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n;",
        "SELECT length(randomblob(900000000));",
    };
    // Each round ends by storing TimesPlayed 7, the value that is already there, so the game's
    // write is tried out while the dump taken before the loop stays valid for the next statement.
    for (const char* statement : hostile) {
        std::string out;
        EXPECT_EQ(applyContent({{"update.sql", newRow + statement}}, &out), 0) << statement << "\n" << out;
        EXPECT_NE(out.find("ERROR content pack {update.sql}: "), std::string::npos) << statement << "\n" << out;
        // Stops the test at the first difference, as the rounds after it would compare against a
        // database that is already changed.
        ASSERT_EQ(dumpOf(*database), before) << statement << "\n" << out;
        // Later writes of the game's own still work.
        EXPECT_TRUE(GameSettings::setLevelFieldInt("one.scene", QuivoConstant::TimesPlayed, 7)) << statement;
    }

    // Content rows and content columns may change; progress stays.
    EXPECT_EQ(applyContent({{"update.sql", newRow + "UPDATE LevelInfo SET Name = 'L_RENAMED', OneStarTime = 70000"
                                                    " WHERE Filename = 'one.scene';"
                                                    "INSERT INTO MainMenuInfo VALUES (1, 2, 3, 'M', NULL, NULL);"}}),
              1);
    // The name and the star time come from the pack, while the best time of 41234 and the 7 plays
    // are those the player had before.
    EXPECT_EQ(database->query("SELECT Name || OneStarTime || '/' || BestTime || '/' || TimesPlayed FROM LevelInfo"
                              " WHERE Filename = 'one.scene'"),
              "L_RENAMED70000/41234/7");
    // one.scene and new.scene. The row tried with each refused statement would have raised this
    // count had one of them stayed.
    EXPECT_EQ(database->query("SELECT count(*) FROM LevelInfo"), "2");
}

// One budget holds all of a pack's SQL: past it, the pack is refused whole
// and nothing of it stays, however its time was spent.
TEST_F(Packs, PackSqlOverItsBudgetIsRefusedWithNothingApplied)
{
    const std::string newRow = "INSERT INTO LevelInfo (Name, Filename, OneStarTime, TwoStarTime, ThreeStarTime,"
                               " PackName) VALUES ('L_NEW', 'new.scene', 3, 2, 1, 'extra');";
    // This recursion has no end condition, so the statement stops only when something from outside
    // interrupts it.
    const std::string endless = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n;";
    std::string shortOnes;
    // The opposite kind of load: half a million statements that each finish at once, 4.5 million
    // characters in all. A limit on the single statement would not notice them.
    for (int i = 0; i < 500000; ++i) shortOnes += "SELECT 1;";
    // The good row gets an entry of its own, ahead of the slow ones. It finishes without trouble
    // and still has to disappear when a later entry runs past the budget.
    Entries slowEntries = {{"a.sql", newRow}};
    // Thirty endless entries show that the budget is shared: with one for each entry, the pack
    // could run for thirty budgets.
    for (int i = 0; i < 30; ++i) slowEntries.push_back({"slow" + std::to_string(i) + ".sql", endless});
    struct Case {
        const char* what;
        Entries entries;
        const char* error;
    };
    const std::string text(100000, 'a');
    // The two budget cases stand first on purpose. A pack whose SQL is merely denied may still
    // install its scene, and the store is not emptied between cases, so running such a case
    // earlier could upset the check that level.scene is missing. The last two spend their time
    // inside a single function call and are refused by the authorizer instead.
    const Case cases[] = {
        {"500,000 short statements", {{"a.sql", newRow + shortOnes}}, "ran past its budget"},
        {"thirty slow entries", slowEntries, "ran past its budget"},
        {"one long pattern match",
         {{"a.sql", newRow + "SELECT '" + text + "' LIKE '%" + std::string(40, 'a') + "%b';"}}, "not authorized"},
        {"one long search", {{"a.sql", newRow + "SELECT instr('" + text + "', '" + text.substr(1) + "b');"}},
         "not authorized"},
    };
    for (const Case& c : cases) {
        Entries entries = c.entries;
        // An entry with no SQL in it, to see whether the refusal covers the whole pack or just its
        // SQL.
        entries.push_back({"level.scene", "<Scene/>"});
        std::string out;
        // The budget is counted work, so these end whatever the machine's load.
        const int installed = applyContent(entries, &out);
        EXPECT_NE(out.find(c.error), std::string::npos) << c.what << "\n" << out.substr(0, 2000);
        EXPECT_EQ(database->query("SELECT count(*) FROM LevelInfo WHERE Filename = 'new.scene'"), "0") << c.what;
        // Running over the budget refuses the pack as a whole, so not even the scene is installed.
        // The denied cases make no claim about the scene or the count here.
        if (std::string(c.error) == "ran past its budget") {
            EXPECT_EQ(installed, 0) << c.what;
            EXPECT_FALSE(exists(user("Scenes/level.scene"))) << c.what << ": refused whole";
        }
    }
    // The connection is left as it was and the game's own writes go on.
    EXPECT_TRUE(GameSettings::setLevelFieldInt("x", QuivoConstant::BestTime, 1));
    // The budget starts afresh with each pack: after the packs that ran over it, the same row goes
    // in without trouble.
    EXPECT_EQ(applyContent({{"a.sql", newRow}}), 1);
    EXPECT_EQ(database->query("SELECT count(*) FROM LevelInfo WHERE Filename = 'new.scene'"), "1");

    // A big honest pack fits: thousands of rows in a few entries.
    Entries big;
    // 4 entries of 2000 rows give 8000. The entry number is part of each name, as in "big1_7", so
    // no two rows share a file name.
    for (int entry = 0; entry < 4; ++entry) {
        std::string sql;
        for (int row = 0; row < 2000; ++row) {
            const std::string name = "big" + std::to_string(entry) + "_" + std::to_string(row);
            sql += "INSERT INTO LevelInfo (Name, Filename, OneStarTime, TwoStarTime, ThreeStarTime, PackName) VALUES"
                   " ('L_" + name + "', '" + name + ".scene', 3, 2, 1, 'extra');";
        }
        big.push_back({"big" + std::to_string(entry) + ".sql", sql});
    }
    std::string out;
    EXPECT_EQ(applyContent(big, &out), 4) << out.substr(0, 2000);
    EXPECT_EQ(database->query("SELECT count(*) FROM LevelInfo WHERE Filename LIKE 'big%'"), "8000");
}

// New rows carry authored content only: no progress planted with them, no
// file name that is a path.
TEST_F(Packs, RowsAPackAddsCarryNoProgressAndOnlyPlainFileNames)
{
    // The tables hold no rows yet, so any row that slipped through would change the dump.
    const std::string before = dumpOf(*database);
    // Unlike the hostile statements of the earlier test, these stand alone without a good row
    // before them. The first five name a column that holds progress or a built-in mark; the other
    // four put a path where a plain file name belongs.
    const char* const planted[] = {
        "INSERT INTO LevelInfo (Name, Filename, BestTime, TimesFinished, OneStarTime, TwoStarTime, ThreeStarTime,"
        " PackName) VALUES ('L_NEW', 'new.scene', 1, 99, 3, 2, 1, 'extra');",
        "INSERT INTO LevelInfo (Name, Filename, NoBrakesFinishes, OneStarTime, TwoStarTime, ThreeStarTime, PackName)"
        " VALUES ('L_NEW', 'new.scene', 4, 3, 2, 1, 'extra');",
        "INSERT INTO Achievements (ID, Image, Points, PercentComplete, SortingGroup) VALUES ('ACH_P', 'p.png', 5, 100, 1);",
        "INSERT INTO LevelPackInfo (PackName, StarsRequired, Unlocked) VALUES ('extra', 0, 1);",
        "INSERT INTO CarMaterialInfo (Filename, BuiltIn) VALUES ('skin.png', 1);",
        "INSERT INTO CarMaterialInfo (Filename) VALUES ('../../../../etc/passwd');",
        "INSERT INTO CarInfo (Filename) VALUES ('sub/evil.car');",
        "INSERT INTO BrushInfo VALUES ('../brush.png', 'icon.png', 1, 1);",
        "INSERT INTO Achievements (ID, Image, Points, SortingGroup) VALUES ('ACH_Q', '/etc/passwd', 5, 1);",
    };
    for (const char* statement : planted) {
        std::string out;
        EXPECT_EQ(applyContent({{"update.sql", statement}}, &out), 0) << statement << "\n" << out;
        EXPECT_NE(out.find("ERROR content pack {update.sql}: "), std::string::npos) << statement << "\n" << out;
        ASSERT_EQ(dumpOf(*database), before) << statement;
    }
    // The same rows with only what a pack may set are taken.
    EXPECT_EQ(applyContent({{"update.sql",
                             "INSERT INTO LevelInfo (Name, Filename, OneStarTime, TwoStarTime, ThreeStarTime, PackName)"
                             " VALUES ('L_NEW', 'new.scene', 3, 2, 1, 'extra');"
                             "INSERT INTO Achievements (ID, Image, Points, SortingGroup) VALUES ('ACH_P', 'p.png', 5, 1);"
                             "INSERT INTO LevelPackInfo (PackName, StarsRequired) VALUES ('extra', 3);"
                             "INSERT INTO CarMaterialInfo (Filename) VALUES ('skin.png');"
                             "INSERT INTO CarInfo (Filename) VALUES ('new.car');"}}),
              1);
    // The pack named nothing but the file, so the 1 in Editable was filled in without it.
    EXPECT_EQ(database->query("SELECT count(*) FROM CarMaterialInfo WHERE Filename = 'skin.png' AND Editable = 1"), "1");
}

// A zip of `count` entries named <prefix><n><suffix>, each `size` bytes of one
// letter, made by python3's zipfile (quick for many or large entries).
std::string zipByPython(const std::string& path, std::size_t count, const std::string& prefix,
                        const std::string& suffix, std::size_t size)
{
    // The script adds l.scene after the loop, so the zip holds count + 1 entries, and that last
    // one is a scene that can be installed. The arguments stand in single quotes on the command
    // line and therefore must not contain one.
    const std::string command = "python3 -c \"import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                "for i in range(int(sys.argv[2])):\n"
                                "    z.writestr(sys.argv[3] + str(i) + sys.argv[4], b'a' * int(sys.argv[5]))\n"
                                "z.writestr('l.scene', b'x')\n"
                                "z.close()\" '" +
                                path + "' " + std::to_string(count) + " '" + prefix + "' '" + suffix + "' " +
                                std::to_string(size);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

TEST_F(Packs, APackOverItsCapsInstallsNothing)
{
    // Entries that compress to almost nothing but add up to more than the total.
    const std::size_t entry = GameSettings::MaxPackEntrySize;
    // Rounds down and adds one, which is enough to pass the total: with a total of 100 and entries
    // of 30 this gives 4, and 4 times 30 is 120. Each entry is exactly at its own cap and not over
    // it, so the total is the one limit broken.
    const std::size_t count = GameSettings::MaxPackTotalSize / entry + 1;
    int installed = -1;
    std::string out = TestSupport::printedBy([&] {
        installed = GameSettings::applyContentPack(zipByPython(folder.file("big.zip"), count, "big", ".scene", entry));
    });
    EXPECT_EQ(installed, 0);
    EXPECT_NE(out.find("unpacks to more than"), std::string::npos) << out.substr(0, 2000);
    // The first entries would have fitted, so an empty folder means that the total was judged
    // before anything was written.
    EXPECT_TRUE(filesBelow(user("Scenes")).empty());

    // Too many entries, even of things that are not installed.
    const std::size_t cap = GameSettings::MaxPackEntryCount;
    out = TestSupport::printedBy([&] {
        // cap text files plus l.scene make one entry too many. Text files are not installed, but
        // they count all the same.
        installed = GameSettings::applyContentPack(zipByPython(folder.file("many.zip"), cap, "n", ".txt", 1));
    });
    EXPECT_EQ(installed, 0);
    EXPECT_NE(out.find("entries, more than the"), std::string::npos);
    EXPECT_TRUE(filesBelow(user("Scenes")).empty());
    // At the caps it installs.
    TestSupport::printedBy([&] {
        // cap - 1 text files plus l.scene come to exactly the cap, which is allowed. The 1
        // installed is l.scene.
        installed = GameSettings::applyContentPack(zipByPython(folder.file("at.zip"), cap - 1, "n", ".txt", 1));
    });
    EXPECT_EQ(installed, 1);
}

TEST_F(Packs, ASoundPackEntryThatIsNoRecordingReplacesNothing)
{
    const std::string dir = folder.file("wav");
    fs::create_directories(dir);
    AudioTest::writeWav(dir + "/w.wav", 22050, 1, 16, std::vector<int>(40, 1234));
    const std::string mine = TestSupport::readFileBytes(dir + "/w.wav");
    // The player's own recording, already in place under the name the pack is about to use.
    put("user/CustomSounds/custom_hit3.wav", mine);

    std::string out;
    // The name matches exactly, so it is the content check that has to turn this entry away.
    EXPECT_EQ(applySounds({{"custom_hit3.wav", "just some text, named like a recording\n"}}, &out), 0);
    EXPECT_NE(out.find("is not a recording we can play"), std::string::npos) << out;
    EXPECT_EQ(TestSupport::readFileBytes(user("CustomSounds/custom_hit3.wav")), mine);
    EXPECT_FALSE(GameSettings::getCustomizableSoundSetting("HIT"));
    // No half-finished copy may stay beside the recording either.
    EXPECT_FALSE(exists(user("CustomSounds/custom_hit3.wav.tmp")));
}

// A sound pack's recording may be any format the decoder reads; one larger
// than a custom sound may be, however little it weighs, is refused by the
// check before it is decoded whole, and the player's recording stays.
TEST_F(Packs, ASoundPackRecordingLargerThanACustomSoundMayBeReplacesNothing)
{
    const std::string dir = folder.file("wav");
    fs::create_directories(dir);
    AudioTest::writeWav(dir + "/mine.wav", 22050, 1, 16, std::vector<int>(40, 1234));
    const std::string mine = TestSupport::readFileBytes(dir + "/mine.wav");
    put("user/CustomSounds/custom_hit3.wav", mine);
    // 95 s of eight channels, 64 MB decoded; 87 s of stereo at 48 kHz as a
    // stream that does not know its length; a WAV a second too long; one of
    // exactly the most a custom sound may hold.
    ASSERT_TRUE(AudioTest::writeSilence(dir + "/eight.flac", 44100, 8, 1 << 22));
    // 1 << 22 is 4194304 frames: at 44100 Hz about 95 s, at 48000 Hz about 87 s. Eight channels of
    // two bytes each bring the first file to 64 MB. For this second one the length cannot be read
    // from the header, so a check that trusts the header is not enough.
    ASSERT_TRUE(AudioTest::writeSilence(dir + "/stream.flac", 48000, 2, 1 << 22, true));
    // 11 times 22050 samples in one channel is 11 s, one more than allowed, though the decoded
    // size is far below that of the file at the limit.
    AudioTest::writeWav(dir + "/long.wav", 22050, 1, 16, std::vector<int>(11 * 22050, 7));
    // Samples are counted over both channels: 2 times 480000 is 480000 frames, exactly 10 s at
    // 48000 Hz. The limit itself is still accepted.
    AudioTest::writeWav(dir + "/most.wav", 48000, 2, 16, std::vector<int>(2 * 480000, 7));
    const std::string most = TestSupport::readFileBytes(dir + "/most.wav");

    const std::string zip = folder.file("sounds.zip");
    // FLAC data under .wav names: the decoder goes by content, so the extension says nothing about
    // how large a recording becomes.
    TestSupport::makeZip(zip, {{"custom_hit3.wav", TestSupport::readFileBytes(dir + "/eight.flac")},
                               {"custom_win0.wav", TestSupport::readFileBytes(dir + "/stream.flac")},
                               {"custom_lose0.wav", TestSupport::readFileBytes(dir + "/long.wav")},
                               {"custom_sproing0.wav", most}});
    int installed = 0;
    std::string out;
    const double peak = TestSupport::peakMegabytesOf(
        [&] { out = TestSupport::printedBy([&] { installed = GameSettings::applyCustomSoundPack(zip); }); });
    EXPECT_EQ(installed, 1) << out;
    // Half of the 64 MB that the eight-channel file alone would take decoded, so the test fails if
    // that file is decoded whole before it is refused.
    EXPECT_LT(peak, 32.0) << "MB at the peak";
    for (const char* name : {"custom_hit3.wav", "custom_win0.wav", "custom_lose0.wav"}) {
        EXPECT_NE(out.find("{" + std::string(name) +
                           "} is larger than a custom sound may be (2 channels, 48000 Hz and 10 s at most); not stored"),
                  std::string::npos)
            << name << "\n" << out;
    }
    // custom_hit3.wav in this list is the player's earlier file; custom_sproing0.wav is the one
    // recording the pack added.
    EXPECT_EQ(filesBelow(user("CustomSounds")), (std::vector<std::string>{"custom_hit3.wav", "custom_sproing0.wav"}));
    // Compared whole, not printed: the bytes run to megabytes.
    EXPECT_TRUE(TestSupport::readFileBytes(user("CustomSounds/custom_hit3.wav")) == mine) << "the player's recording";
    EXPECT_TRUE(TestSupport::readFileBytes(user("CustomSounds/custom_sproing0.wav")) == most);
    for (const char* name : {"HIT", "WIN", "LOSE"}) EXPECT_FALSE(GameSettings::getCustomizableSoundSetting(name)) << name;
    EXPECT_TRUE(GameSettings::getCustomizableSoundSetting("SPROING"));
    EXPECT_EQ(sounds.soundCountForGroup(QuivoConstant::CustomSoundGroupNames[8]), 1);
}

// Tries a link at both levels: one below Scenes, which an entry's path leads through, and one in
// place of the Materials folder itself. Both names look plain, so the path rule alone would let
// them pass.
TEST_F(Packs, AFolderLinkInTheUserStoreIsNotFollowed)
{
    const std::string outside = folder.file("outside");
    fs::create_directories(outside);
    fs::create_directories(user("Scenes/real"));
    fs::create_symlink(outside, user("Scenes/sub"));
    // create_symlink throws if something is already there, so the real folder has to make way
    // first.
    fs::remove_all(user("Materials"));
    fs::create_symlink(outside, user("Materials"));

    std::string out;
    // Just real/fine.scene is installed. An ordinary subfolder in the same Scenes folder goes on
    // working beside the link.
    EXPECT_EQ(applyContent({{"sub/evil.scene", "x"}, {"skin.png", png(3)}, {"real/fine.scene", "y"}}, &out), 1)
        << out;
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(TestSupport::readFileBytes(user("Scenes/real/fine.scene")), "y");
    const std::string picture = png(4);
    TestSupport::printedBy([&] {
        // A skin added directly takes another way in than a pack, and it has to refuse the linked
        // Materials folder as well.
        EXPECT_FALSE(GameSettings::addCarMaterial(picture.data(), static_cast<unsigned>(picture.size()), "s.png",
                                                  true, false));
    });
    EXPECT_TRUE(fs::is_empty(outside));
}

} // namespace

} // namespace ContentPackTests
