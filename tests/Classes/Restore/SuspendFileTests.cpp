// The suspend file over the game's own screens: its bytes, the stack rebuilt
// from it by screen id through the one screen factory and the loading screen,
// and every way a file can be bad (each ends in a fresh game with the file gone).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Classes/Plonko3ViewController.h"
#include "Classes/SuspendFile.h"
#include "Classes/TextInputViewController.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_CustomizeUI.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "ScreenHarness.h"
#include "support/PlayersEntries.h"
#include "support/TempFolder.h"

namespace SuspendFileTests {

using Orvane::ScreenManager;
using Plonko::GameSettings;
using Plonko::Screen_LevelList;

namespace {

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

// The bytes and, after them, their CRC-32 (zlib's) as the file ends.
std::string sealed(const std::string& bytes)
{
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                            static_cast<uInt>(bytes.size()));
    return bytes + Bytes().i32(static_cast<std::int32_t>(crc)).b;
}

std::string unsealed(const std::string& file)
{
    return file.substr(0, file.size() - 4);
}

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

class SuspendFileTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // As the shell sets it up: a fault in the file ends in the main menu.
        SuspendFile::setFreshGameStarter(&initNewGame);
        path = userPath("restore.bin");
        GameSettings::SelectedLevel = "desert.lvl";
        GameSettings::SelectedLevelName = "DESERT";
        GameSettings::LaunchedGameplayFromScreen = 1;
        GameSettings::CurrentGameMode = 2;
        Screen_LevelList::mLevelPackName = "pack";
        Screen_LevelList::mLevelPackDisplayName = "Pack";
        GameSettings::BlockMenuCameraPos = Orvane::Vector2(1.5f, -2.0f);
        GameSettings::BlockMenuCameraSize = Orvane::Vector2(3.0f, 4.0f);
        GameSettings::BlockMenuRootPosition = Orvane::Vector2(5.0f, 6.0f);
        GameSettings::BlockMenuRootColor = Orvane::Color(10, 20, 30, 40);
        GameSettings::PlayingAll = true;
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        SuspendFile::closeInput();
        SuspendFile::setFreshGameStarter(nullptr);
        Screen_LevelList::mLevelPackName.clear();
        Screen_LevelList::mLevelPackDisplayName.clear();
    }

    // Screens on the stack as a saved run had them, not entered (saving reads only their state).
    static void stackUp(std::initializer_list<Plonko::PlonkoScreen*> screens)
    {
        for (Plonko::PlonkoScreen* s : screens) ScreenManager::pushScreen(s, false);
    }

    // Fields 1 to 20 with the selections above.
    static Bytes fields(bool replay = false)
    {
        Bytes b;
        b.b = archiveHeader();
        b.str("ZQFUKUSEI").u8(2).str("desert.lvl").str("DESERT").i32(1).i32(2).str("pack").str("Pack");
        b.f32(1.5f).f32(-2.0f).f32(3.0f).f32(4.0f).f32(5.0f).f32(6.0f).u8(10).u8(20).u8(30).u8(replay ? 1 : 0);
        if (replay) b.str("best.rpl");
        b.u8(1);
        return b;
    }

    // Frames until the loading screen has handed over (or the limit).
    bool rebuiltAs(const std::vector<unsigned int>& ids)
    {
        return framesUntil([&ids] { return stackIds() == ids; }, 900);
    }

    std::string path;
};

TEST_F(SuspendFileTest, WritesTheFieldsWithTheLevelListsPackThenAllIdsThenAllBlocksBottomFirst)
{
    auto* board = new Plonko::Screen_LevelLeaderboards();
    board->setLevelNameKey("a.scene", "Alpha");
    stackUp({new Screen_LevelList(), board});
    ASSERT_TRUE(SuspendFile::save(path));
    Bytes expected = fields();
    expected.i32(2).i32(1).i32(21);
    expected.str("pack").str("Pack");   // the level list's block
    expected.str("Alpha").str("a.scene"); // the leaderboard's block
    EXPECT_EQ(readFile(path), sealed(expected.b));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A replay adds its name after the flag.
    GameSettings::PlayingReplay = true;
    GameSettings::SelectedReplay = "best.rpl";
    ASSERT_TRUE(SuspendFile::save(path));
    Bytes replay = fields(true);
    replay.i32(2).i32(1).i32(21).str("pack").str("Pack").str("Alpha").str("a.scene");
    EXPECT_EQ(readFile(path), sealed(replay.b));
}

TEST_F(SuspendFileTest, TheRebuiltLevelListShowsItsPackAndTheSelectionsComeBack)
{
    stackUp({new Screen_LevelList(), new Plonko::Screen_Options()});
    ASSERT_TRUE(SuspendFile::save(path));
    emptyStack();

    // The next run starts with other selections (the colour's alpha stays its own).
    GameSettings::resetToDefaults();
    Screen_LevelList::mLevelPackName.clear();
    Screen_LevelList::mLevelPackDisplayName.clear();
    GameSettings::BlockMenuRootColor.A = 99;
    mDatabase->level("p1.scene", "pack", 1, 0);
    ASSERT_TRUE(SuspendFile::restore(path));
    EXPECT_FALSE(std::filesystem::exists(path)) << "read once";
    ASSERT_TRUE(rebuiltAs({Plonko::SID_LEVEL_LIST, Plonko::SID_OPTIONS}));
    EXPECT_EQ(Screen_LevelList::mLevelPackName, "pack");
    EXPECT_EQ(Screen_LevelList::mLevelPackDisplayName, "Pack");
    EXPECT_EQ(GameSettings::SelectedLevel, "desert.lvl");
    EXPECT_EQ(GameSettings::BlockMenuRootColor, Orvane::Color(10, 20, 30, 99));
    EXPECT_FALSE(SuspendFile::isRestoring());
}

TEST_F(SuspendFileTest, SuspendingALevelPausesItAndTheRebuildEndsWithThePausePanel)
{
    selectLevel("intro_first_roll.scene", "First Roll");
    stackUp({new Screen_LevelList()});
    auto* game = pushScreen(new Plonko::Screen_Game());
    frames(3);
    ASSERT_TRUE(game->canPause());
    ASSERT_TRUE(SuspendFile::save(path));
    EXPECT_NE(ScreenManager::getPrepScreenWithName(Plonko::SID_PAUSE_GAME_OVER), nullptr) << "the level is paused";
    emptyStack();

    ASSERT_TRUE(SuspendFile::restore(path));
    ASSERT_TRUE(rebuiltAs({Plonko::SID_LEVEL_LIST, Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}))
        << "the game was saved last; the panel is added on rebuild";
    auto* panel = dynamic_cast<Plonko::Screen_PauseGameOver*>(ScreenManager::peekTop());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mSetup, Plonko::Screen_PauseGameOver::SD_PAUSE);

    // Saved again with the panel on top: it comes back once, with its own setup.
    ASSERT_TRUE(SuspendFile::save(path));
    emptyStack();
    ASSERT_TRUE(SuspendFile::restore(path));
    EXPECT_TRUE(rebuiltAs({Plonko::SID_LEVEL_LIST, Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}));
}

// Builds before named a level without a row by its file, and the suspend
// file carries that name: the rebuilt pause panel names the level as the
// game names it now.
TEST_F(SuspendFileTest, ALevelNameThatWasItsFileComesBackAsTheLevelsName)
{
    for (const auto& [level, name] : {std::pair<std::string, std::string>{"tut.scene", "How to Play"},
                                      std::pair<std::string, std::string>{"Three.scene", "Secret Level"}}) {
        SCOPED_TRACE(level);
        selectLevel(level, level);
        pushScreen(new Plonko::Screen_Game());
        frames(3);
        ASSERT_TRUE(SuspendFile::save(path));
        emptyStack();
        GameSettings::SelectedLevelName.clear();

        ASSERT_TRUE(SuspendFile::restore(path));
        ASSERT_TRUE(rebuiltAs({Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}));
        auto* panel = dynamic_cast<Plonko::Screen_PauseGameOver*>(ScreenManager::peekTop());
        ASSERT_NE(panel, nullptr);
        auto* title = dynamic_cast<Orvane::Widget_Label*>(
            panel->mWidgetMgr->getWidget(Plonko::Screen_PauseGameOver::kLevelNameLabel));
        ASSERT_NE(title, nullptr);
        ASSERT_EQ(title->getTextLines().size(), 1u);
        EXPECT_EQ(title->getTextLines()[0].mText, name);
        emptyStack();
    }
}

TEST_F(SuspendFileTest, ControlsBeingArrangedAtARestartCanStillBeDraggedAndAreStored)
{
    selectLevel("intro_first_roll.scene", "First Roll");
    pushScreen(new Plonko::Screen_Game());
    frames(3);
    tapWidget(Plonko::Screen_Game::W_PAUSE);
    frame();
    tapWidget(Plonko::Screen_PauseGameOver::PB_CUSTOMIZE);
    frame();
    ASSERT_EQ(stackIds(), (std::vector<unsigned int>{Plonko::SID_GAME, Plonko::SID_CUSTOMIZE_UI}));
    ASSERT_TRUE(SuspendFile::save(path));
    emptyStack();

    ASSERT_TRUE(SuspendFile::restore(path));
    ASSERT_TRUE(rebuiltAs({Plonko::SID_GAME, Plonko::SID_CUSTOMIZE_UI}));
    auto* game = dynamic_cast<Plonko::Screen_Game*>(ScreenManager::getScreenWithName(Plonko::SID_GAME));
    ASSERT_NE(game, nullptr);

    // The player drags the transform button across, as before the restart.
    const Orvane::Vector2 from = widgetCentre(*game->mWidgetMgr, Plonko::Screen_Game::W_TRANSFORM);
    const Orvane::Vector2 to(240.0f, 200.0f);
    touchDown(from);
    frame();
    Orvane::Vector2 previous = from;
    for (int i = 1; i <= 4; ++i) {
        const Orvane::Vector2 p = from + (to - from) * (static_cast<float>(i) / 4.0f);
        touchMoved(p, previous);
        previous = p;
        frame();
    }
    touchUp(to);
    frame();
    const Orvane::Vector2 moved = game->mWidgetMgr->getWidget(Plonko::Screen_Game::W_TRANSFORM)->getPosition();
    EXPECT_NEAR(moved.X, to.X, 1.0f) << "the rebuilt overlay lets the controls be dragged";
    EXPECT_NEAR(moved.Y, to.Y, 1.0f);

    tapWidget(Plonko::Screen_CustomizeUI::W_DONE);
    frame();
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}));
    EXPECT_TRUE(std::filesystem::exists(Plonko::Screen_Game::uiLayoutPath())) << "done stores the new layout";
}

TEST_F(SuspendFileTest, AQuestionOnTopIsLeftOutSoThePaintingBeneathItComesBack)
{
    using Plonko::Screen_CarCustomize;
    auto* editor = new Screen_CarCustomize();
    editor->mNewDrawing = true;
    pushScreen(editor);
    // A stroke across the canvas, then Done: the save question is up when the game goes away.
    const Orvane::Vector2 from(150.0f, 100.0f), to(330.0f, 120.0f);
    drag(from, to);
    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    ASSERT_EQ(stackIds(), (std::vector<unsigned int>{Plonko::SID_CAR_CUSTOMIZE, Plonko::SID_DIALOGUE_BOX}));
    const std::vector<Orvane::Color> painted = *editor->mCanvasTexture->getData();
    ASSERT_NE(painted, std::vector<Orvane::Color>(painted.size(), Orvane::Color::White));
    ASSERT_TRUE(SuspendFile::save(path));
    emptyStack();

    ASSERT_TRUE(SuspendFile::restore(path));
    ASSERT_TRUE(rebuiltAs({Plonko::SID_CAR_CUSTOMIZE})) << "the painting, not a fresh game";
    auto* back = dynamic_cast<Screen_CarCustomize*>(ScreenManager::peekTop());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back->mCanvasTexture->getData() == painted);
    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Plonko::SID_CAR_CUSTOMIZE, Plonko::SID_DIALOGUE_BOX}))
        << "the unsaved painting is asked about again";

    // The shell's text entry is left out the same way.
    emptyStack();
    stackUp({new Plonko::Screen_MainMenu(), new Plonko::Screen_Options(), new TextInputViewController()});
    ASSERT_TRUE(SuspendFile::save(path));
    emptyStack();
    ASSERT_TRUE(SuspendFile::restore(path));
    EXPECT_TRUE(rebuiltAs({Plonko::SID_MAIN_MENU, Plonko::SID_OPTIONS}));
}

TEST_F(SuspendFileTest, AnUnchangedPaintingComesBackAsItBeganAndDoneAsksNothing)
{
    using Plonko::Screen_CarCustomize;
    const Orvane::Color blue(0, 0, 255, 255);
    const std::string skin = userPath("Materials/1.png");
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < 256 * 256; ++i) texels.insert(texels.end(), {blue.R, blue.G, blue.B, blue.A});
    ASSERT_TRUE(Orvane::ImageFile::writePNG(skin, 256, 256, texels.data()));
    const std::vector<std::uint8_t> stale(texels.size(), 0x80);
    struct Case {
        const char* what;
        bool newDrawing;
        Plonko::MaterialInfo selected;
        Orvane::Color canvas;
    };
    for (const Case& c : {Case{"a new drawing", true, Plonko::MaterialInfo("car_classic.jpg", true, false),
                               Orvane::Color::White},
                          Case{"a repaint of an own skin", false, Plonko::MaterialInfo("1.png", false, true), blue}}) {
        SCOPED_TRACE(c.what);
        GameSettings::SelectedMaterial = c.selected;
        auto* editor = new Screen_CarCustomize();
        editor->mNewDrawing = c.newDrawing;
        pushScreen(editor);
        const std::vector<Orvane::Color> opened = *editor->mCanvasTexture->getData();
        ASSERT_EQ(opened[128 * 256 + 128], c.canvas);
        // The game goes away with nothing painted (a canvas an earlier
        // suspension left lying about is not this one), and comes back in a new run.
        ASSERT_TRUE(Orvane::ImageFile::writePNG(userPath("Materials/temp.png"), 256, 256, stale.data()));
        ASSERT_TRUE(SuspendFile::save(path));
        emptyStack();
        Orvane::TextureManager::getManager()->clearTexture(skin);
        ASSERT_TRUE(SuspendFile::restore(path));
        ASSERT_TRUE(rebuiltAs({Plonko::SID_CAR_CUSTOMIZE}));
        auto* back = dynamic_cast<Screen_CarCustomize*>(ScreenManager::peekTop());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(*back->mCanvasTexture->getData() == opened) << "the canvas as it began";
        EXPECT_EQ(back->mNewDrawing, c.newDrawing);

        tapWidget(Screen_CarCustomize::W_FINISH);
        EXPECT_TRUE(framesUntil([] { return stackIds() == std::vector<unsigned int>{Plonko::SID_CAR_CHOOSER}; }, 3))
            << "Done leaves without asking \"Save your paint job?\"";
        EXPECT_FALSE(std::filesystem::exists(userPath("Materials/temp.png")));
        emptyStack();
    }
}

TEST_F(SuspendFileTest, ABadFileStartsAFreshGameChangesNoSelectionAndIsDeleted)
{
    stackUp({new Plonko::Screen_MainMenu(), new Plonko::Screen_Options()});
    ASSERT_TRUE(SuspendFile::save(path));
    // The cases below are sealed with a checksum that holds: each reaches the reader.
    const std::string good = unsealed(readFile(path));
    emptyStack();
    const std::size_t fieldsEnd = good.size() - 4 - 2 * 4;  // before the count and the ids; no blocks

    auto withCountAndIds = [&](const std::vector<std::int32_t>& ids) {
        Bytes b;
        b.b = good.substr(0, fieldsEnd);
        b.i32(static_cast<std::int32_t>(ids.size()));
        for (std::int32_t id : ids) b.i32(id);
        return b.b;
    };
    std::string otherHeader = good;
    otherHeader[archiveHeader().size() + 4] = 'X';
    std::string otherVersion = good;
    otherVersion[archiveHeader().size() + 4 + 9] = 3;
    std::string badArchive = good;
    badArchive[5] ^= 0x55;

    struct Case {
        const char* name;
        bool present;
        std::string bytes;
    };
    // The level menu's camera size, the third of the six floats that end the
    // selections (then three colour bytes and the replay and play-all flags).
    const std::size_t cameraSize = fieldsEnd - 1 - 1 - 3 - 6 * 4 + 2 * 4;
    auto withFloat = [&](std::size_t at, float value) {
        std::string b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    const Case cases[] = {
        {"no file", false, ""},
        {"empty file", true, ""},
        {"bad archive header", true, sealed(badArchive)},
        {"other file header", true, sealed(otherHeader)},
        {"other version", true, sealed(otherVersion)},
        {"the last version, without a checksum", true, [&] {
             std::string old = good;
             old[archiveHeader().size() + 4 + 9] = 1;
             return old;
         }()},
        {"truncated in the fields", true, sealed(good.substr(0, fieldsEnd - 3))},
        {"truncated in the ids", true, sealed(good.substr(0, fieldsEnd + 6))},
        {"no screens", true, sealed(withCountAndIds({}))},
        {"a count beyond the file", true, sealed(good.substr(0, fieldsEnd) + Bytes().i32(100000).b)},
        {"a dialogue box", true, sealed(withCountAndIds({0, 14}))},
        {"the splash", true, sealed(withCountAndIds({16}))},
        {"the credits", true, sealed(withCountAndIds({0, 20}))},
        {"the showroom", true, sealed(withCountAndIds({22}))},
        {"the shell's text entry", true, sealed(withCountAndIds({0, 23}))},
        {"a negative id", true, sealed(withCountAndIds({-1}))},
        {"an id past the list", true, sealed(withCountAndIds({0, 25}))},
        {"a menu camera a billion wide", true, sealed(withFloat(cameraSize, 1e9f))},
        {"a menu camera not a number", true, sealed(withFloat(cameraSize - 8, std::nanf("")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyStack();
        GameSettings::SelectedLevel = "mine";
        std::filesystem::remove(path);
        if (c.present) writeFile(path, c.bytes);
        EXPECT_FALSE(SuspendFile::restore(path));
        EXPECT_FALSE(std::filesystem::exists(path));
        frame();
        EXPECT_EQ(stackIds(), std::vector<unsigned int>{Plonko::SID_MAIN_MENU}) << "the main menu alone";
        EXPECT_EQ(GameSettings::SelectedLevel, "mine");
        EXPECT_FALSE(SuspendFile::isRestoring());
    }
}

// What a player keeps at the suspend file's name (their notes, a folder, a
// FIFO, a link) is no suspend file of the game's: the start reads it as none,
// starts a fresh game and keeps it aside as it stood, never deletes it or
// writes through it; the next suspend is written at the name. A link that
// leads where no file is yet stays, as any link the player keeps at a name
// of the game's files: the next suspend is written where it leads.
TEST_F(SuspendFileTest, WhatAPlayerKeepsAtTheNameIsKeptAsideNotDeleted)
{
    namespace fs = std::filesystem;
    const std::string user = fs::path(path).parent_path();
    const std::string outside = userPath("outside");
    for (const TestSupport::PlayersEntry& entry : TestSupport::playersEntries()) {
        SCOPED_TRACE(entry.what);
        fs::remove_all(outside);
        fs::create_directories(outside);
        for (const auto& [name, what] : TestSupport::folderEntries(user)) {
            if (name.rfind("restore.bin", 0) == 0) fs::remove_all(user + "/" + name);
        }
        entry.make(path, outside + "/theirs");
        const auto before = TestSupport::folderEntries(user);
        const auto theirs = TestSupport::folderEntries(outside);

        emptyStack();
        EXPECT_FALSE(SuspendFile::restore(path));
        frame();
        EXPECT_EQ(stackIds(), std::vector<unsigned int>{Plonko::SID_MAIN_MENU});
        std::map<std::string, std::string> expected = before;
        const bool leadsNowhere = !fs::exists(path) && fs::is_symlink(fs::symlink_status(path));
        if (!leadsNowhere) {
            expected.clear();
            for (const auto& [name, what] : before) {
                const bool atName = name.rfind("restore.bin", 0) == 0;
                expected[atName ? "restore.bin.backup-<time>" + name.substr(11) : name] = what;
            }
        }
        EXPECT_EQ(TestSupport::withoutTimeStamps(TestSupport::folderEntries(user)), expected);

        ASSERT_TRUE(SuspendFile::save(path));
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(path)), leadsNowhere);
        if (!leadsNowhere) {
            EXPECT_EQ(TestSupport::folderEntries(outside), theirs);
        }
    }
}

// One byte changed anywhere: the checksum catches it and the game starts
// fresh, never rebuilt from the damaged values.
TEST_F(SuspendFileTest, AFileDamagedAtAnyByteStartsAFreshGame)
{
    stackUp({new Screen_LevelList(), new Plonko::Screen_Options()});
    ASSERT_TRUE(SuspendFile::save(path));
    const std::string good = readFile(path);
    emptyStack();
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (unsigned char flip : {0x01u, 0xFFu}) {
            std::string damaged = good;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            GameSettings::SelectedLevel = "mine";
            writeFile(path, damaged);
            ASSERT_FALSE(SuspendFile::restore(path)) << "byte " << at;
            ASSERT_FALSE(SuspendFile::isRestoring()) << "byte " << at;
            ASSERT_EQ(GameSettings::SelectedLevel, "mine") << "byte " << at;
            ScreenManager::clearPrepScreens();
        }
    }
    // A cut file as well.
    writeFile(path, good.substr(0, good.size() - 1));
    EXPECT_FALSE(SuspendFile::restore(path));
}

TEST_F(SuspendFileTest, ABlockThatFailsToReadAbandonsTheRebuildForAFreshGame)
{
    stackUp({new Screen_LevelList(), new Plonko::Screen_Options()});
    ASSERT_TRUE(SuspendFile::save(path));
    // Cut inside the level list's block (its second text is missing), sealed again.
    const std::string good = unsealed(readFile(path));
    writeFile(path, sealed(good.substr(0, good.size() - 3)));
    emptyStack();
    ASSERT_TRUE(SuspendFile::restore(path)) << "the ids are whole: the rebuild starts";
    EXPECT_TRUE(rebuiltAs({Plonko::SID_MAIN_MENU}));
    EXPECT_FALSE(SuspendFile::isRestoring());
}

TEST_F(SuspendFileTest, AFileThatCannotBeWrittenLeavesTheOldOneAndSaysSo)
{
    stackUp({new Plonko::Screen_MainMenu()});
    writeFile(path, "old");
    EXPECT_FALSE(SuspendFile::save(userPath("missing/restore.bin")));
    std::filesystem::create_directory(path + ".tmp");  // the temporary name is taken
    EXPECT_FALSE(SuspendFile::save(path));
    EXPECT_EQ(readFile(path), "old");
}

TEST_F(SuspendFileTest, ANewGameDropsQueuedChangesAndLeavesTheMainMenuAlone)
{
    stackUp({new Screen_LevelList(), new Plonko::Screen_Options()});
    ScreenManager::prepPushScreen(new Plonko::Screen_Options());
    ScreenManager::prepPopScreen(1);
    initNewGame();
    frame();
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Plonko::SID_MAIN_MENU});
}

} // namespace

} // namespace SuspendFileTests
