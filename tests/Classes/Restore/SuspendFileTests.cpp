// The suspend file: its bytes, the stack rebuilt from it by screen id, and
// every way a file can be bad (each ends in a fresh game with the file gone).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Plonko3ViewController.h"
#include "Classes/ScreenFactory.h"
#include "Classes/SuspendFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Restorable.h"
#include "support/TempFolder.h"

namespace SuspendFileTests {

using Orvane::ScreenManager;
using Plonko::GameSettings;

namespace {

std::vector<std::string>& events()
{
    static std::vector<std::string> e;
    return e;
}

// A screen whose block is one int; a value of -1 in the file makes it throw.
class StubScreen : public Orvane::GameScreen, public Plonko::Restorable {
public:
    explicit StubScreen(unsigned id, std::int32_t value = 0) : GameScreen(id), mValue(value) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void saveState(Orvane::BinaryWriter& w) override { w.Write(mValue); }
    void restoreState(Orvane::BinaryReader& r) override
    {
        r.Read(mValue);
        events().push_back("restore " + std::to_string(mName) + "=" + std::to_string(mValue));
        if (mValue == -1) throw std::runtime_error("bad block");
    }
    std::int32_t mValue;
};

// A screen without state of its own (like the pause panel).
class PlainScreen : public Orvane::GameScreen {
public:
    explicit PlainScreen(unsigned id) : GameScreen(id) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
};

void clearStack()
{
    ScreenManager::clearPrepScreens();
    while (ScreenManager::getScreenCount() > 0) ScreenManager::popScreen();
}

std::vector<unsigned> stackIds()
{
    std::vector<unsigned> ids;
    for (int i = 0; i < ScreenManager::getScreenCount(); ++i) ids.push_back(ScreenManager::getScreenAt(i)->getName());
    return ids;
}

// Little-endian field writers for the expected bytes.
struct Bytes {
    std::string b;
    Bytes& u8(std::uint8_t v)
    {
        b += static_cast<char>(v);
        return *this;
    }
    Bytes& i32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
        return *this;
    }
    Bytes& f32(float v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<std::int32_t>(u));
    }
    Bytes& str(const std::string& s)
    {
        i32(static_cast<std::int32_t>(s.size()));
        b += s;
        return *this;
    }
};

std::string archiveHeader()
{
    std::ostringstream s;
    Orvane::BinaryWriter w(s);
    return s.str();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class SuspendFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearStack();
        events().clear();
        ScreenFactory::reset();
        for (int id : {0, 1, 3, 9, 13, 21}) ScreenFactory::registerScreen(id, [id] { return new StubScreen(id); });
        ScreenFactory::setPausePanelMaker([] { return new PlainScreen(8); });
        ScreenFactory::setGamePauser([](Orvane::GameScreen*) {
            events().push_back("pause");
            ScreenManager::prepPushScreen(new PlainScreen(8));
        });
        path = folder.path() + "/restore.bin";
        GameSettings::SelectedLevel = "desert.lvl";
        GameSettings::SelectedLevelName = "DESERT";
        GameSettings::LaunchedGameplayFromScreen = 1;
        GameSettings::CurrentGameMode = 2;
        SuspendFile::sLevelPackName = "pack1";
        SuspendFile::sLevelPackDisplayName = "Pack One";
        GameSettings::BlockMenuCameraPos = Orvane::Vector2(1.5f, -2.0f);
        GameSettings::BlockMenuCameraSize = Orvane::Vector2(3.0f, 4.0f);
        GameSettings::BlockMenuRootPosition = Orvane::Vector2(5.0f, 6.0f);
        GameSettings::BlockMenuRootColor = Orvane::Color();
        GameSettings::BlockMenuRootColor.R = 10;
        GameSettings::BlockMenuRootColor.G = 20;
        GameSettings::BlockMenuRootColor.B = 30;
        GameSettings::BlockMenuRootColor.A = 40;
        GameSettings::PlayingReplay = false;
        GameSettings::SelectedReplay = "";
        GameSettings::PlayingAll = true;
    }
    void TearDown() override
    {
        clearStack();
        ScreenFactory::reset();
    }

    // The bytes for a stack of (id, block value) with the selections above.
    std::string expected(const std::vector<std::pair<int, int>>& stack, bool replay = false)
    {
        Bytes b;
        b.b = archiveHeader();
        b.str("ZQFUKUSEI").u8(1).str("desert.lvl").str("DESERT").i32(1).i32(2).str("pack1").str("Pack One");
        b.f32(1.5f).f32(-2.0f).f32(3.0f).f32(4.0f).f32(5.0f).f32(6.0f).u8(10).u8(20).u8(30).u8(replay ? 1 : 0);
        if (replay) b.str("best.rpl");
        b.u8(1).i32(static_cast<std::int32_t>(stack.size()));
        for (auto& s : stack) b.i32(s.first);
        for (auto& s : stack) {
            if (s.first != 8) b.i32(s.second);
        }
        return b.b;
    }

    TestSupport::TempFolder folder;
    std::string path;
};

TEST_F(SuspendFileTest, WritesTheFieldsThenAllIdsThenAllBlocksBottomFirst)
{
    ScreenManager::pushScreen(new StubScreen(0, 7), false);
    ScreenManager::pushScreen(new StubScreen(1, 9), false);
    ASSERT_TRUE(SuspendFile::save(path));
    EXPECT_EQ(readFile(path), expected({{0, 7}, {1, 9}}));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A replay adds its name after the flag.
    GameSettings::PlayingReplay = true;
    GameSettings::SelectedReplay = "best.rpl";
    ASSERT_TRUE(SuspendFile::save(path));
    EXPECT_EQ(readFile(path), expected({{0, 7}, {1, 9}}, true));
}

TEST_F(SuspendFileTest, SuspendingALevelPausesItAndTheRebuildEndsWithThePausePanel)
{
    ScreenManager::pushScreen(new StubScreen(1, 4), false);
    ScreenManager::pushScreen(new StubScreen(3, 5), false);
    ASSERT_TRUE(SuspendFile::save(path));
    EXPECT_EQ(events(), std::vector<std::string>{"pause"});
    EXPECT_EQ(readFile(path), expected({{1, 4}, {3, 5}})) << "the panel is only queued: the game is saved last";
    ScreenManager::clearPrepScreens();
    clearStack();

    // The next run: other selections, which the file brings back (the colour's alpha stays).
    GameSettings::SelectedLevel = "other";
    GameSettings::BlockMenuRootColor.A = 99;
    SuspendFile::sLevelPackName = "";
    ScreenManager::pushScreen(new PlainScreen(16), false);  // the splash
    events().clear();
    EXPECT_TRUE(SuspendFile::restore(path));
    EXPECT_FALSE(std::filesystem::exists(path)) << "read once";
    ScreenManager::update(1.0f / 60.0f);
    EXPECT_EQ(stackIds(), (std::vector<unsigned>{1, 3, 8}));
    EXPECT_EQ(events(), (std::vector<std::string>{"restore 1=4", "restore 3=5"}));
    EXPECT_EQ(GameSettings::SelectedLevel, "desert.lvl");
    EXPECT_EQ(SuspendFile::sLevelPackName, "pack1");
    EXPECT_EQ(GameSettings::BlockMenuRootColor.B, 30);
    EXPECT_EQ(GameSettings::BlockMenuRootColor.A, 99);
    EXPECT_FALSE(SuspendFile::isRestoring());
}

TEST_F(SuspendFileTest, APausePanelAlreadyOnTopIsNotAddedTwiceAndOverlaysComeBackAsThemselves)
{
    ScreenFactory::registerScreen(8, [] { return new PlainScreen(8); });
    ScreenManager::pushScreen(new StubScreen(9, 1), false);
    ScreenManager::pushScreen(new StubScreen(13, 2), false);
    ScreenManager::pushScreen(new StubScreen(3, 3), false);
    ScreenManager::pushScreen(new PlainScreen(8), false);
    ASSERT_TRUE(SuspendFile::save(path));
    EXPECT_TRUE(events().empty()) << "the game is not on top: nothing to pause";
    clearStack();
    EXPECT_TRUE(SuspendFile::restore(path));
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackIds(), (std::vector<unsigned>{9, 13, 3, 8}));
}

TEST_F(SuspendFileTest, ABadFileStartsAFreshGameChangesNoSelectionAndIsDeleted)
{
    ScreenManager::pushScreen(new StubScreen(0, 1), false);
    ScreenManager::pushScreen(new StubScreen(1, 2), false);
    ASSERT_TRUE(SuspendFile::save(path));
    const std::string good = readFile(path);
    clearStack();
    const std::size_t fieldsEnd = good.size() - 4 * 4 - 4;  // before the count, the ids and the blocks

    auto withCountAndIds = [&](const std::vector<std::int32_t>& ids) {
        Bytes b;
        b.b = good.substr(0, fieldsEnd);
        b.i32(static_cast<std::int32_t>(ids.size()));
        for (std::int32_t id : ids) b.i32(id);
        for (std::size_t i = 0; i < ids.size(); ++i) b.i32(0);
        return b.b;
    };
    std::string otherHeader = good;
    otherHeader[archiveHeader().size() + 4] = 'X';
    std::string otherVersion = good;
    otherVersion[archiveHeader().size() + 4 + 9] = 2;
    std::string badArchive = good;
    badArchive[5] ^= 0x55;

    struct Case {
        const char* name;
        bool present;
        std::string bytes;
    };
    const Case cases[] = {
        {"no file", false, ""},
        {"empty file", true, ""},
        {"bad archive header", true, badArchive},
        {"other file header", true, otherHeader},
        {"other version", true, otherVersion},
        {"truncated in the fields", true, good.substr(0, fieldsEnd - 3)},
        {"truncated in the ids", true, good.substr(0, fieldsEnd + 6)},
        {"no screens", true, withCountAndIds({})},
        {"a count beyond the file", true, good.substr(0, fieldsEnd) + Bytes().i32(100000).b},
        {"a dialogue box", true, withCountAndIds({0, 14})},
        {"the splash", true, withCountAndIds({16})},
        {"the credits", true, withCountAndIds({0, 20})},
        {"the showroom", true, withCountAndIds({22})},
        {"a negative id", true, withCountAndIds({-1})},
        {"a screen not built yet", true, withCountAndIds({0, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStack();
        ScreenManager::pushScreen(new PlainScreen(16), false);
        GameSettings::SelectedLevel = "mine";
        std::filesystem::remove(path);
        if (c.present) writeFile(path, c.bytes);
        EXPECT_FALSE(SuspendFile::restore(path));
        EXPECT_FALSE(std::filesystem::exists(path));
        ScreenManager::update(0.0f);
        EXPECT_EQ(stackIds(), std::vector<unsigned>{0}) << "the main menu alone";
        EXPECT_EQ(GameSettings::SelectedLevel, "mine");
        EXPECT_FALSE(SuspendFile::isRestoring());
    }
}

TEST_F(SuspendFileTest, ABlockThatFailsToReadAbandonsTheRebuildForAFreshGame)
{
    ScreenManager::pushScreen(new StubScreen(1, -1), false);
    ScreenManager::pushScreen(new StubScreen(21, 6), false);
    ASSERT_TRUE(SuspendFile::save(path));
    clearStack();
    events().clear();
    SuspendFile::restore(path);
    ScreenManager::update(0.0f);
    EXPECT_EQ(events(), std::vector<std::string>{"restore 1=-1"}) << "no block is read after the bad one";
    EXPECT_EQ(stackIds(), std::vector<unsigned>{0});
}

TEST_F(SuspendFileTest, AFileThatCannotBeWrittenLeavesTheOldOneAndSaysSo)
{
    ScreenManager::pushScreen(new StubScreen(0, 1), false);
    writeFile(path, "old");
    EXPECT_FALSE(SuspendFile::save(folder.path() + "/missing/restore.bin"));
    std::filesystem::create_directory(path + ".tmp");  // the temporary name is taken
    EXPECT_FALSE(SuspendFile::save(path));
    EXPECT_EQ(readFile(path), "old");
}

TEST_F(SuspendFileTest, TheLoadingScreenGetsTheListAndHandsEachBlockInOrder)
{
    std::vector<Orvane::GameScreen*> listed;
    ScreenFactory::LoadedCallback loaded;
    ScreenFactory::setLoaderMaker([&](const std::vector<Orvane::GameScreen*>& screens, ScreenFactory::LoadedCallback cb) {
        listed = screens;
        loaded = cb;
        return new PlainScreen(18);
    });
    ScreenManager::pushScreen(new StubScreen(0, 11), false);
    ScreenManager::pushScreen(new StubScreen(3, 12), false);
    ASSERT_TRUE(SuspendFile::save(path));
    clearStack();
    events().clear();
    ASSERT_TRUE(SuspendFile::restore(path));
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackIds(), std::vector<unsigned>{18});
    ASSERT_EQ(listed.size(), 3u) << "two saved screens and the pause panel";
    for (int i = 0; i < 3; ++i) loaded(listed[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(events(), (std::vector<std::string>{"restore 0=11", "restore 3=12"}))
        << "the pause panel reads no block";
    EXPECT_EQ(listed[2]->getName(), 8u);
    EXPECT_FALSE(SuspendFile::isRestoring());
    for (Orvane::GameScreen* s : listed) delete s;
}

} // namespace

namespace {

TEST_F(SuspendFileTest, ANewGameDropsQueuedChangesAndLeavesTheMainMenuAlone)
{
    ScreenManager::pushScreen(new StubScreen(1), false);
    ScreenManager::pushScreen(new StubScreen(3), false);
    ScreenManager::prepPushScreen(new StubScreen(21));
    ScreenManager::prepPopScreen(1);
    initNewGame();
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackIds(), std::vector<unsigned>{0});
}

} // namespace

} // namespace SuspendFileTests
