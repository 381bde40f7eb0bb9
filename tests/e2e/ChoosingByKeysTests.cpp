// The real game, headless, on the keyboard alone and on a game controller
// alone: a replay saved and named, a skin chosen, a Sharing switch flipped
// and a skin painted, every control reached by the arrows (the d-pad), Tab
// and Return (A) from the main menu on. What the game kept is read back by
// tools of its own: SQLite for the saved replay, the settings decoder for
// the skin and the switch, python's PNG reader for the painting.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/PixelCounts.h"
#include "support/ScriptedGame.h"
#include "support/SqlValue.h"
#include "support/TempFolder.h"

namespace ChoosingByKeysTests {
namespace {

namespace fs = std::filesystem;

const std::string kExecutable = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();

// A script of one player's presses, a few frames apart, waiting for each
// screen it opens (by its id). On the controller the arrows are the d-pad,
// Return is A and Escape is B; it has no Tab and types nothing.
class Presses {
public:
    explicit Presses(bool pad) : mPad(pad)
    {
        if (mPad) mText << "10 pad-plug\n";
    }
    Presses& press(const std::string& key, int gap = 10)
    {
        hold(key);
        mFrame += 1;
        letGo(key);
        mFrame += gap;
        return *this;
    }
    Presses& hold(const std::string& key)
    {
        mText << mFrame << (mPad ? " pad-down " : " key-down ") << name(key) << "\n";
        return *this;
    }
    Presses& letGo(const std::string& key)
    {
        mText << mFrame << (mPad ? " pad-up " : " key-up ") << name(key) << "\n";
        return *this;
    }
    Presses& wait(int frames)
    {
        mFrame += frames;
        return *this;
    }
    Presses& await(int screen)
    {
        mText << mFrame << " await " << screen << "\n";
        mFrame += 20;
        return *this;
    }
    Presses& line(const std::string& command)
    {
        mText << mFrame << " " << command << "\n";
        mFrame += 4;
        return *this;
    }
    Presses& dump() { return line("dump"); }
    std::string text() const { return mText.str(); }
    int frame() const { return mFrame; }

private:
    std::string name(const std::string& key) const
    {
        static const std::map<std::string, std::string> pad = {
            {"Up", "dpup"}, {"Down", "dpdown"}, {"Left", "dpleft"}, {"Right", "dpright"},
            {"Return", "a"}, {"Escape", "b"}};
        return mPad ? pad.at(key) : key;
    }

    bool mPad;
    int mFrame = 120;
    std::ostringstream mText;
};

class ChoosingByKeys : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kExecutable)) << kExecutable;
        TestSupport::useHeadlessGameEnvironment();
        // A first launch tours the story with input off: the menu's paths are taken from the second on.
        ASSERT_EQ(run(Presses(false), 5).exitStatus, 0);
    }

    TestSupport::ScriptedRunFiles::Ended run(const Presses& presses, int frames)
    {
        fs::remove(user / "restore.bin");
        return files.run(kExecutable, presses.text(), user.string(), {"--frames", std::to_string(frames)});
    }
    // The main menu's Workshop column (the garage first) from the first key:
    // it shows Play chosen, then two columns to the right.
    static void toGarageBlock(Presses& p) { p.press("Down", 40).press("Right", 40).press("Right", 40); }
    // The first level played from the menu to its finish card, on the
    // player's own keys: Return (A) plays, Up (A) held drives to the flag,
    // Return (A) counts the stars and closes their card.
    static void finishFirstLevel(Presses& p, bool pad)
    {
        const std::string drive = pad ? "Return" : "Up";
        p.press("Return").await(13).hold(drive).await(15).letGo(drive).wait(14);
        p.press("Return").press("Return").await(8);
    }
    std::string settings() const { return TestSupport::settingsFields(user); }

    TestSupport::TempFolder folder;
    const fs::path user = fs::path(folder.path()) / "user";
    const TestSupport::ScriptedRunFiles files{folder.path()};
};

} // namespace

TEST_P(ChoosingByKeys, AReplayIsSavedAndNamed)
{
    const bool pad = GetParam();
    Presses p(pad);
    finishFirstLevel(p, pad);
    // Down walks the finish card to Replay; on the replay screen the film
    // button (Save) is reached: Tab twice, or the first arrow and Right.
    p.press("Down").press("Down").press("Down").press("Return").await(9);
    if (pad) {
        p.press("Down").press("Right");
    } else {
        p.press("Tab").press("Tab");
    }
    p.press("Return").await(23).dump();
    if (!pad) {
        // The offered name cleared and another typed.
        for (int i = 0; i < 20; ++i) p.press("Backspace", 2);
        p.line("type MyRun");
    }
    p.press("Return").await(9).dump();
    const auto ran = run(p, p.frame() + 5);
    ASSERT_EQ(ran.exitStatus, 0) << ran.printed;
    EXPECT_NE(ran.dumped.find("[3 8 9 23]\n"), std::string::npos) << "naming it\n" << ran.dumped;
    const std::string database = (user / "Zq3.db").string();
    const std::string id = TestSupport::sqlValue(database, "SELECT ID FROM SavedReplaysInfo");
    ASSERT_FALSE(id.empty()) << ran.dumped << ran.printed;
    EXPECT_EQ(TestSupport::sqlValue(database, "SELECT Name FROM SavedReplaysInfo"), pad ? "REPLAY_TEST" : "MyRun");
    EXPECT_TRUE(fs::exists(user / "Replays" / (id + ".replay")));
}

TEST_P(ChoosingByKeys, ASkinIsChosenInTheGarage)
{
    // In the garage the first key shows the back button; Down reaches the
    // previous car's arrow, Right the next car's, Right the skins (standing
    // on the one worn), Right the second skin, the blue one, and Return
    // chooses it. Escape (B) goes back to the menu, which keeps the choice.
    Presses p(GetParam());
    toGarageBlock(p);
    p.press("Return").await(4).wait(30);
    p.press("Down").press("Down").press("Right").press("Right").press("Right").press("Return");
    p.press("Escape").await(0).dump();
    const auto ran = run(p, p.frame() + 5);
    ASSERT_EQ(ran.exitStatus, 0) << ran.printed;
    EXPECT_NE(settings().find("\nskin=car_sky.jpg\n"), std::string::npos) << settings() << ran.dumped;
}

TEST_P(ChoosingByKeys, ASharingSwitchIsFlipped)
{
    // Options lies at the foot of the Workshop column; in it Down goes past
    // the three sliders to Sharing; there the first key shows the back
    // button and Down the first switch, which Return (A) flips.
    ASSERT_NE(settings().find("\nshare=1\n"), std::string::npos) << settings();
    Presses p(GetParam());
    toGarageBlock(p);
    p.press("Down", 40).press("Down", 40).press("Down", 40).press("Return").await(6);
    p.press("Down").press("Down").press("Down").press("Down").press("Down").press("Return").await(7);
    p.press("Down").press("Down").press("Return");
    p.press("Escape").await(6).press("Escape").await(0).dump();
    const auto ran = run(p, p.frame() + 5);
    ASSERT_EQ(ran.exitStatus, 0) << ran.printed;
    EXPECT_NE(settings().find("\nshare=0\n"), std::string::npos) << settings() << ran.dumped;
}

TEST_P(ChoosingByKeys, ASkinIsPaintedWithTheBrushCursor)
{
    // New paint lies at the garage's bottom right: Down twice to the
    // picture button, Right past the social one and the (unusable) pencil.
    // In the editor the first key chooses the canvas; Return (A) held
    // paints while Right, then Down, move the brush; Escape (B) asks to
    // save, the first key shows Yes and Return (A) gives it.
    Presses p(GetParam());
    toGarageBlock(p);
    p.press("Return").await(4).wait(30);
    p.press("Down").press("Down").press("Down").press("Right").press("Right").press("Return").await(5);
    p.press("Down").hold("Return").wait(2).hold("Right").wait(60).letGo("Right").hold("Down").wait(30);
    p.letGo("Down").letGo("Return").wait(10);
    p.press("Escape").await(14).press("Down").press("Return").await(4).dump();
    const auto ran = run(p, p.frame() + 5);
    ASSERT_EQ(ran.exitStatus, 0) << ran.printed;
    const fs::path skin = user / "Materials" / "0.png";
    ASSERT_TRUE(fs::exists(skin)) << ran.dumped << ran.printed;
    // The canvas starts white: the stroke is the coloured pixels, an L of
    // some eighty texels by thirty and the brush's width.
    const auto [painted, white] = TestSupport::PixelCounts::count(skin, 0, 0, 256, 256, "r + g + b < 600",
                                                                  "r + g + b >= 750");
    EXPECT_GT(painted, 400) << ran.dumped;
    EXPECT_GT(white, 256 * 256 / 2);
}

INSTANTIATE_TEST_SUITE_P(KeyboardAlone, ChoosingByKeys, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(ControllerAlone, ChoosingByKeys, ::testing::Values(true));

} // namespace ChoosingByKeysTests
