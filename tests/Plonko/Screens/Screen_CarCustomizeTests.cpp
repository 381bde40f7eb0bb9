// The paint editor on the screen stack: painting through real touches, the
// undo button, the colour picker and the brush button, finishing, deleting,
// exporting, a suspension, and the skins and rows it leaves behind (files
// decoded again, rows read back).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsCarSkinEvent.h"
#include "Plonko/Message_ExportMaterialToPhotos.h"
#include "Plonko/Message_ExportMaterialToPhotosCompleted.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "ScreenHarness.h"

namespace Screen_CarCustomizeTests {

namespace {

namespace fs = std::filesystem;
using Orvane::Color;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::MaterialInfo;
using Plonko::Screen_CarCustomize;
using Plonko::Screen_DialogueBox;

// The canvas on the 480 x 320 test screen: a texel a pixel from here.
const Vector2 kCanvasOrigin(112.0f, 32.0f);

// Gives back an empty vector when the file cannot be read or is not 256 x 256, so a comparison
// with a painted canvas fails as an ordinary mismatch. Texels come out row by row, the same order
// as canvasOf(), so texel (x, y) is at y * 256 + x in both.
std::vector<Color> decodePNG(const std::string& path)
{
    Orvane::ImageFile::Image image;
    std::vector<Color> out;
    if (Orvane::ImageFile::read(path, 1024, image) != Orvane::ImageFile::RESULT_OK) return out;
    if (image.Width != 256 || image.Height != 256) return out;
    for (std::size_t i = 0; i + 3 < image.Pixels.size(); i += 4) {
        out.push_back(Color(image.Pixels[i], image.Pixels[i + 1], image.Pixels[i + 2], image.Pixels[i + 3]));
    }
    return out;
}

// Must return void, because ASSERT_TRUE leaves the function with a plain return. A failed write is
// recorded as a failure but ends only this helper; the calling test runs on. Only the file is made
// here, so a test that needs a database row adds it itself.
void writeSkin(const std::string& path, Color colour, unsigned size = 256)
{
    std::vector<std::uint8_t> pixels;
    for (unsigned i = 0; i < size * size; ++i) pixels.insert(pixels.end(), {colour.R, colour.G, colour.B, colour.A});
    ASSERT_TRUE(Orvane::ImageFile::writePNG(path, size, size, pixels.data()));
}

// Each test runs the real editor on the screen stack with a database and a user folder to look
// into afterwards. The handlers and the frame hook set up here fill the three members at the end
// of the class, which the tests then compare.
class CarCustomizeTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // Lets the old recorder go before the next one is built. With the assignment alone,
        // make_unique would construct the new one while the old one still exists.
        mSounds.reset();
        mSounds = std::make_unique<PlonkoTest::SoundRecorder>(mFolder.path(),
                                                              Screen_CarCustomize::kStrokeSoundGroup + 1);
        // These settings are static and outlive a test, and the tests change them: the brush
        // button moves SelectedBrush, the picker sets SelectedBrushColor, and saving or deleting
        // changes SelectedMaterial. Setting them here keeps one test's choices out of the next.
        GameSettings::SelectedCar = "8.car";
        GameSettings::SelectedBrush = 0;
        GameSettings::SelectedBrushColor = Color(255, 0, 0, 255);
        GameSettings::SelectedMaterial = MaterialInfo("car_classic.jpg", true, false);
        // The manager is a shared instance, so it is pointed at this test's database before it
        // loads. achievementProgress() later reads the result back from the table and not from the
        // manager.
        auto* achievements = Orvane::AchievementManager::getInstancePtr();
        achievements->setDatabase(GameSettings::Database);
        achievements->loadAchievements("Achievements");
        mPlatform.answer(14, [this](const Orvane::Message& m) {
            // The category is checked before the cast, so only an analytics message is read as a
            // skin event. The values the tests expect are 0 for a new skin saved, 1 for a repaint
            // saved over its own file and 2 for a skin deleted.
            if (m.getCategory() == Orvane::MC_ANALYTICS) {
                mSkinEvents.push_back(static_cast<const Plonko::Message_AnalyticsCarSkinEvent&>(m).mEventType);
            }
            return false;
        });
        // Keeps the path only and sends no completion back, so an export stays pending until the
        // test itself broadcasts the answer.
        mPlatform.answer(50, [this](const Orvane::Message& m) {
            mExportPaths.push_back(static_cast<const Plonko::Message_ExportMaterialToPhotos&>(m).mPath);
            return true;
        });
        // Looks at the whole stack after every frame and latches: once a loading screen has been
        // seen, the flag stays true even if the screen was there for a single frame. A check of
        // the final stack alone would miss it.
        mPerFrame.push_back([this](float) {
            for (unsigned id : stackIds()) mSawLoading |= id == Plonko::SID_LOADING;
        });
    }
    // Nothing in the tests deletes the returned pointer; it is used only while the editor is on
    // the stack, so whatever is needed from it has to be copied before the editor leaves.
    // mNewDrawing is set before the push, so the screen has its mode by the time it is shown.
    Screen_CarCustomize* open(bool newDrawing)
    {
        auto* editor = new Screen_CarCustomize();
        editor->mNewDrawing = newDrawing;
        ScreenManager::prepPushScreen(editor);
        ScreenManager::flushPrepScreens();
        frame();
        return editor;
    }

    // A repaint of a skin of the player's own, a plain colour on file.
    Screen_CarCustomize* openOwnSkin(const std::string& name, Color colour)
    {
        // File, row and selection all have to be in place before open(false), because a repaint
        // takes the skin to paint from SelectedMaterial.
        writeSkin(userPath("Materials/" + name), colour);
        mDatabase->row("CarMaterialInfo", {{"Filename", name}, {"BuiltIn", "0"}, {"Hidden", "0"}, {"Editable", "1"}});
        GameSettings::SelectedMaterial = MaterialInfo(name, false, true);
        return open(false);
    }

    // A finger down at a canvas texel, moved to another, lifted.
    void stroke(Vector2 fromTexel, Vector2 toTexel)
    {
        // Texel (40, 40) becomes screen point (152, 72). Passing the same texel twice gives a
        // touch that goes down and up on one spot.
        const Vector2 from = kCanvasOrigin + fromTexel, to = kCanvasOrigin + toTexel;
        drag(from, to);
    }

    // Returns a copy on purpose: the tests keep it as a picture of one moment and compare it after
    // more strokes, undos or the editor's end.
    std::vector<Color> canvasOf(Screen_CarCustomize* editor) { return *editor->mCanvasTexture->getData(); }

    // Listed from the bottom of the stack to the top, so a dialogue over the editor reads as
    // editor first, dialogue second.
    std::vector<unsigned> stackIds() const
    {
        std::vector<unsigned> ids;
        for (int i = 0; i < ScreenManager::getScreenCount(); ++i) {
            ids.push_back(ScreenManager::getScreenAt(i)->getName());
        }
        return ids;
    }

    // Answers the dialogue on top: 1 YES, 2 NO.
    void answer(int button)
    {
        // If something other than a dialogue is on top, this records a failure and returns before
        // the tap, so the button number is not sent to a widget of another screen. The calling
        // test still continues.
        ASSERT_EQ(ScreenManager::peekTop()->getName(), Screen_DialogueBox::kScreenId);
        tapWidget(button);
        frame();
    }

    // The editor left for the chooser directly: the chooser alone on the
    // stack within two frames, and never a loading screen on the way.
    bool leftForChooser()
    {
        // Needs the stack to be exactly the chooser, so an unanswered dialogue or an editor still
        // underneath counts as not having left. mSawLoading is not cleared here; a test that
        // leaves several times and wants a fresh look each time resets it.
        const std::vector<unsigned> chooser{Plonko::SID_CAR_CHOOSER};
        const bool reached = framesUntil([&] { return stackIds() == chooser; }, 2);
        EXPECT_FALSE(mSawLoading) << "the editor went through the loading screen";
        return reached && !mSawLoading;
    }

    // The value is compared as the text the query gives, "0.0" before a skin is saved and "100.0"
    // after.
    std::string achievementProgress()
    {
        return mDatabase->query("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_CUSTOM_PAINT_NAME'");
    }

    std::vector<int> mSkinEvents;
    std::vector<std::string> mExportPaths;
    bool mSawLoading = false;
};

} // namespace

TEST_F(CarCustomizeTest, ANewDrawingSavedBesideTwoSkinsBecomes2png)
{
    // Files alone, with no rows, occupy these two names. The next skin must still become 2.png, so
    // a free name cannot be found by looking at the table only.
    writeSkin(userPath("Materials/0.png"), Color::Black);
    writeSkin(userPath("Materials/1.png"), Color::Black);
    Screen_CarCustomize* editor = open(true);
    // ASSERT and not EXPECT inside the texel loops: the first wrong texel ends the test, where
    // EXPECT could report up to 65,536 failures.
    for (Color c : canvasOf(editor)) ASSERT_EQ(c, Color::White) << "a new drawing starts white";
    stroke(Vector2(40, 40), Vector2(200, 120));
    snapshot("car_customize_stroke");
    // The stroke shows where it was painted (a texel a pixel), red on white.
    const Color shown = pixel(static_cast<int>(kCanvasOrigin.X) + 120, static_cast<int>(kCanvasOrigin.Y) + 80);
    // The point looked at is the middle of the stroke: halfway from (40, 40) to (200, 120) is
    // texel (120, 80), at screen point (232, 112). Low green is what tells red from the white
    // canvas, as both have full red.
    EXPECT_GT(shown.R, 200);
    EXPECT_LT(shown.G, 60);
    // Copied before the editor is left, since its pointer must not be used once the chooser has
    // taken over.
    const std::vector<Color> painted = canvasOf(editor);

    // The painting has changed, so finishing asks first, and the answer 1 saves it.
    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    answer(1);
    ASSERT_TRUE(leftForChooser());

    // PNG keeps every texel exactly, so the file can be compared for equality without a tolerance.
    EXPECT_EQ(decodePNG(userPath("Materials/2.png")), painted);
    // The three columns are joined into one text: "001" is Hidden 0, BuiltIn 0 and Editable 1.
    EXPECT_EQ(mDatabase->query("SELECT Hidden || BuiltIn || Editable FROM CarMaterialInfo WHERE Filename = '2.png'"),
              "001");
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "2.png");
    EXPECT_FALSE(GameSettings::SelectedMaterial.mBuiltIn);
    EXPECT_EQ(mSkinEvents, std::vector<int>{0});
    EXPECT_EQ(achievementProgress(), "100.0");
    // What follows << is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(loggedProblems().empty()) << "layout, pictures, car and brushes all load: " << loggedProblems().front();
}

TEST_F(CarCustomizeTest, ATapPaintsOneStampCentredOnTheTouchedTexel)
{
    // The round brush is 12 x 12, a picture inside a padded 16 x 16 texture.
    Screen_CarCustomize* editor = open(true);
    tap(kCanvasOrigin + Vector2(100, 100));
    frame();
    // The box starts inside out, so the first painted texel sets all four edges. If nothing was
    // painted it stays that way, and the sum 256 - 1 = 255 fails the checks for 199 below.
    int x0 = 256, y0 = 256, x1 = -1, y1 = -1;
    const std::vector<Color> canvas = canvasOf(editor);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            if (canvas[static_cast<std::size_t>(y * 256 + x)] == Color::White) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    // A disc 10 texels wide around the point between 99 and 100 covers 95 to 104, and 95 + 104 =
    // 199. Centring by the padded 16 texels in place of the picture's 12 would shift the stamp by
    // 2 texels and give 195.
    EXPECT_EQ(x0 + x1, 199) << x0 << ".." << x1 << ": the disc's middle is between texels 99 and 100";
    EXPECT_EQ(y0 + y1, 199) << y0 << ".." << y1;
    EXPECT_EQ(x1 - x0 + 1, 10);
    // One tap without any movement already counts as a change: finishing would ask, and there is a
    // step to undo.
    EXPECT_TRUE(editor->mModified);
    EXPECT_TRUE(editor->mWidgetMgr->getWidget(Screen_CarCustomize::W_UNDO)->isEnabled());
}

TEST_F(CarCustomizeTest, TheCarsOutlineLiesOverTheWhiteCanvas)
{
    open(true);
    frame();
    // Grey, half-transparent bands cross the white canvas where the chassis
    // (upper part) and a tyre (lower left) take their texels.
    const auto greyRows = [this](int x, int yFrom, int yTo) {
        // Counts the rows, both ends included, whose pixel in column x has three equal channels
        // strictly between 60 and 200. White canvas and black do not count, nor does anything
        // coloured.
        int count = 0;
        for (int y = yFrom; y <= yTo; ++y) {
            const Color c = pixel(x, y);
            count += c.R == c.G && c.G == c.B && c.R > 60 && c.R < 200;
        }
        return count;
    };
    const int left = static_cast<int>(kCanvasOrigin.X), top = static_cast<int>(kCanvasOrigin.Y);
    // The outline is looked for in screen pixels, for example column 112 + 128 = 240 and rows 132
    // to 202 for the chassis. The last check, in an area the car does not use, shows that the grey
    // is not simply spread over the whole canvas.
    EXPECT_GE(greyRows(left + 128, top + 100, top + 170), 2) << "the chassis's band";
    EXPECT_GE(greyRows(left + 50, top + 157, top + 254), 2) << "the tyre's band";
    EXPECT_EQ(greyRows(left + 200, top + 200, top + 254), 0) << "nothing where the car takes no texels";
}

TEST_F(CarCustomizeTest, FinishingAnUnchangedDrawingLeavesAtOnce)
{
    open(true);
    // No answer() follows: a dialogue asking about saving would stay on the stack and make
    // leftForChooser() fail.
    tapWidget(Screen_CarCustomize::W_FINISH);
    ASSERT_TRUE(leftForChooser());
    EXPECT_FALSE(fs::exists(userPath("Materials/0.png")));
    EXPECT_TRUE(mSkinEvents.empty());
}

TEST_F(CarCustomizeTest, ARepaintAnsweredNoKeepsTheFileAndTheGameSeesItAgain)
{
    Screen_CarCustomize* editor = openOwnSkin("0.png", Color(0, 0, 255, 255));
    const std::string path = userPath("Materials/0.png");
    std::string before;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(path, before));
    stroke(Vector2(10, 10), Vector2(100, 100));
    // Texel (50, 50) lies on the diagonal just drawn. Without this check the test could pass with
    // a stroke that painted nothing, and the comparisons below would prove little.
    EXPECT_NE(canvasOf(editor)[static_cast<std::size_t>(50 * 256 + 50)], Color(0, 0, 255, 255));

    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    answer(2);
    ASSERT_TRUE(leftForChooser());
    std::string after;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(path, after));
    // Compares the raw bytes of the file and not the decoded picture, so a rewrite with the same
    // texels but other bytes would show as well.
    EXPECT_EQ(after, before);
    // The cache hands out the skin as it is on file, not the unsaved paint.
    auto skin = Orvane::TextureManager::getManager()->getTexture(path, false);
    EXPECT_EQ((*skin->getData())[static_cast<std::size_t>(50 * 256 + 50)], Color(0, 0, 255, 255));
    EXPECT_TRUE(mSkinEvents.empty());
}

TEST_F(CarCustomizeTest, ARepaintAnsweredYesOverwritesItsOwnFile)
{
    // Named 3.png so that an overwrite can be told from a new skin: with no other files there, a
    // new drawing would take 0.png, which is checked to be absent below.
    Screen_CarCustomize* editor = openOwnSkin("3.png", Color(0, 0, 255, 255));
    stroke(Vector2(10, 10), Vector2(100, 100));
    const std::vector<Color> painted = canvasOf(editor);
    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    answer(1);
    ASSERT_TRUE(leftForChooser());
    EXPECT_EQ(decodePNG(userPath("Materials/3.png")), painted);
    EXPECT_FALSE(fs::exists(userPath("Materials/0.png")));
    // Still one row of the player's own: saving a repaint must not add a second one beside the row
    // made by openOwnSkin().
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM CarMaterialInfo WHERE BuiltIn = 0"), "1");
    EXPECT_EQ(mSkinEvents, std::vector<int>{1});
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "3.png");
}

TEST_F(CarCustomizeTest, DeleteRemovesOnlyAnOwnSkinBeingRepainted)
{
    // In every case 0.png and its row exist beforehand, and the case says whether both go or both
    // stay. File and row must agree; one without the other is a failure.
    struct Case {
        const char* what;
        bool repaint;
        std::string selected; // the skin the editor repaints
        bool removed;
        bool rowKept; // the database refuses to let its row go: the skin stays whole
    } cases[] = {
        {"a repaint of an own skin", true, "0.png", true, false},
        {"a new drawing", false, "0.png", false, false},
        {"a repaint of a name that is not a plain file name", true, "../0.png", false, false},
        {"a repaint of an own skin whose row the database keeps", true, "0.png", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mSkinEvents.clear();
        writeSkin(userPath("Materials/0.png"), Color(0, 0, 255, 255));
        // The trigger has to go before the rows do, because while it exists every DELETE on this
        // table that meets a row is aborted.
        mDatabase->exec("DROP TRIGGER IF EXISTS keep_skin");
        mDatabase->exec("DELETE FROM CarMaterialInfo WHERE BuiltIn = 0");
        mDatabase->row("CarMaterialInfo",
                       {{"Filename", "0.png"}, {"BuiltIn", "0"}, {"Hidden", "0"}, {"Editable", "1"}});
        if (c.rowKept) {
            // RAISE(ABORT) makes the editor's own DELETE statement fail. The file, the selection
            // and the event list must then look as if nothing had been deleted.
            mDatabase->exec("CREATE TRIGGER keep_skin BEFORE DELETE ON CarMaterialInfo "
                            "BEGIN SELECT RAISE(ABORT, 'kept'); END");
        }
        // The selection is set for the new drawing too: 0.png is then the selected skin but not
        // the one being painted, and Delete must leave it alone.
        GameSettings::SelectedMaterial = MaterialInfo(c.selected, false, true);
        open(!c.repaint);
        frame();
        // A name the editor cannot open comes with a notice first.
        if (ScreenManager::peekTop()->getName() == Screen_DialogueBox::kScreenId) answer(1);
        stroke(Vector2(10, 10), Vector2(30, 30));
        tapWidget(Screen_CarCustomize::W_DELETE);
        frame();
        answer(1);
        ASSERT_TRUE(leftForChooser());
        EXPECT_EQ(fs::exists(userPath("Materials/0.png")), !c.removed);
        EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM CarMaterialInfo WHERE Filename = '0.png'"),
                  c.removed ? "0" : "1");
        // Only a deletion that really happened is reported; the refused and the skipped ones must
        // leave the list empty.
        EXPECT_EQ(mSkinEvents, c.removed ? std::vector<int>{2} : std::vector<int>{});
        if (c.removed) {
            // The selected skin no longer exists after the deletion, so the selection has to fall
            // back to a built-in one.
            EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_classic.jpg");
            EXPECT_TRUE(GameSettings::SelectedMaterial.mBuiltIn);
        }
        if (c.rowKept) {
            EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "0.png");
        }
        // The next case needs an empty stack, as leftForChooser() accepts only a chooser that
        // stands alone.
        emptyStack();
    }
    mDatabase->exec("DROP TRIGGER IF EXISTS keep_skin");
}

// Save, back and delete each bring the chooser at once, and the car in it
// wears the skin as the editor left it: a blue skin painted over white
// (the whole canvas started over after a stroke) and saved, the same left
// unsaved, and deleted (the classic red comes back).
TEST_F(CarCustomizeTest, SaveBackAndDeleteShowTheChooserWithTheSkinAsLeft)
{
    enum Leave { SAVE, BACK, DELETE };
    struct Case {
        const char* what;
        Leave leave;
        const char* selected;
        bool listed; // 0.png among the chooser's skins
        Color body;  // the skin's colour on the car's body
    } cases[] = {
        {"saved white", SAVE, "0.png", true, Color::White},
        {"left unsaved", BACK, "0.png", true, Color(0, 0, 255, 255)},
        {"deleted", DELETE, "car_classic.jpg", false, Color(217, 73, 59, 255)}, // the classic's red
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mDatabase->exec("DELETE FROM CarMaterialInfo WHERE BuiltIn = 0");
        // The three cases reuse one path with different content. A texture still cached from the
        // case before could otherwise be shown in place of the blue file written next.
        Orvane::TextureManager::getManager()->clearTexture(userPath("Materials/0.png"));
        // Cleared for each case, since the flag never falls back by itself.
        mSawLoading = false;
        openOwnSkin("0.png", Color(0, 0, 255, 255));
        if (c.leave == DELETE) {
            tapWidget(Screen_CarCustomize::W_DELETE);
            frame();
            answer(1);
        } else {
            // The stroke is wiped by starting over, which asks first, so the canvas ends up white
            // everywhere. The colour expected on the car then does not depend on which texels its
            // body uses. The second answer is the one that saves or discards.
            stroke(Vector2(10, 10), Vector2(40, 40));
            tapWidget(Screen_CarCustomize::W_START_OVER);
            frame();
            answer(1);
            tapWidget(Screen_CarCustomize::W_FINISH);
            frame();
            answer(c.leave == SAVE ? 1 : 2);
        }
        ASSERT_TRUE(leftForChooser());
        auto* chooser = dynamic_cast<Plonko::Screen_CarChooser*>(ScreenManager::peekTop());
        ASSERT_NE(chooser, nullptr);
        // Gives the chooser time to load the car and come to rest before its pixels are read.
        frames(60);
        snapshot(std::string("car_customize_left_") + (c.leave == SAVE ? "saved" : c.leave == BACK ? "back" : "deleted"));

        // The index is checked before it is used below; an index out of range ends the test here
        // and not in a bad read.
        ASSERT_TRUE(chooser->mMaterialIndex >= 0 &&
                    chooser->mMaterialIndex < static_cast<int>(chooser->mMaterials.size()));
        EXPECT_EQ(chooser->mMaterials[static_cast<std::size_t>(chooser->mMaterialIndex)].mFilename, c.selected);
        bool listed = false;
        for (const MaterialInfo& m : chooser->mMaterials) listed |= m.mFilename == "0.png";
        EXPECT_EQ(listed, c.listed);
        // The upper rear of the body, clear of the window, the patterns and the tyres.
        const Plonko::Car* car = chooser->mStage.mCar.get();
        ASSERT_NE(car, nullptr);
        // The point is taken relative to the chassis and turned into screen pixels, so it follows
        // the car wherever the stage has put it.
        const Vector2 body = chooser->mStage.worldToScreen(car->mChassis->mDerivedPosition + Vector2(-0.9f, 0.2f),
                                                           Vector2(kWidth, kHeight));
        // Averages a block of 5 x 5 pixels around the point, hence the division by 25, so that a
        // single odd pixel does not decide the result.
        int sum[3] = {0, 0, 0};
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const Color p = pixel(static_cast<int>(body.X) + dx, static_cast<int>(body.Y) + dy);
                sum[0] += p.R, sum[1] += p.G, sum[2] += p.B;
            }
        }
        const int seen[3] = {sum[0] / 25, sum[1] / 25, sum[2] / 25};
        const int wanted[3] = {c.body.R, c.body.G, c.body.B};
        // A tolerance of 40 a channel leaves room for drawing effects and still keeps the cases
        // apart: blue and the classic red differ by 217 in red and 196 in blue, and white differs
        // from blue by 255 in red.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(seen[i], wanted[i], 40) << "channel " << i << " of " << seen[0] << "," << seen[1] << ","
                                                << seen[2];
        }
        emptyStack();
    }
}

TEST_F(CarCustomizeTest, SixStrokesAndSixUndosWithTheUndoButton)
{
    Screen_CarCustomize* editor = open(true);
    auto* undo = editor->mWidgetMgr->getWidget(Screen_CarCustomize::W_UNDO);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    // before[i] is the canvas just ahead of stroke i, counted from 0, which is the same as the
    // canvas after i strokes.
    std::vector<std::vector<Color>> before;
    for (int i = 0; i < 6; ++i) {
        before.push_back(canvasOf(editor));
        // Vertical strokes at x = 20, 50, 80, 110, 140 and 170, far enough apart for each to leave
        // its own mark, so every undo has a canvas of its own to return to.
        stroke(Vector2(20.0f + 30.0f * i, 20), Vector2(20.0f + 30.0f * i, 200));
        EXPECT_TRUE(undo->isEnabled());
    }
    // Six strokes, but only five steps back: the first tap gives before[5], the fifth gives
    // before[1], and there the button goes dead. The oldest step was dropped when the sixth stroke
    // came, so the first stroke stays for good.
    for (int i = 5; i >= 1; --i) {
        tapWidget(Screen_CarCustomize::W_UNDO);
        EXPECT_TRUE(canvasOf(editor) == before[static_cast<std::size_t>(i)]) << "back to before stroke " << i + 1;
        EXPECT_EQ(undo->isEnabled(), i > 1);
    }
    const std::vector<Color> now = canvasOf(editor);
    // The sixth tap falls on a disabled button and must change nothing.
    tapWidget(Screen_CarCustomize::W_UNDO);
    EXPECT_TRUE(canvasOf(editor) == now);
    // What undo brought back is on the screen too.
    const Color shown = pixel(static_cast<int>(kCanvasOrigin.X) + 20, static_cast<int>(kCanvasOrigin.Y) + 100);
    // Column 20 holds the first stroke, which can no longer be undone, so it is still red. Column
    // 170 held the sixth, the first to be undone, and is white again; green tells the two apart.
    EXPECT_GT(shown.R, 200);
    EXPECT_LT(shown.G, 60);
    const Color cleared = pixel(static_cast<int>(kCanvasOrigin.X) + 170, static_cast<int>(kCanvasOrigin.Y) + 100);
    EXPECT_GT(cleared.G, 200);
}

TEST_F(CarCustomizeTest, StartingOverIsUndoneLikeAStroke)
{
    Screen_CarCustomize* editor = open(true);
    stroke(Vector2(20, 20), Vector2(200, 200));
    const std::vector<Color> painted = canvasOf(editor);
    tapWidget(Screen_CarCustomize::W_START_OVER);
    frame();
    // Starting over is asked about first; the canvas is cleared only by this answer.
    answer(1);
    for (Color c : canvasOf(editor)) ASSERT_EQ(c, Color::White);
    stroke(Vector2(50, 20), Vector2(50, 200));
    tapWidget(Screen_CarCustomize::W_UNDO);
    for (Color c : canvasOf(editor)) ASSERT_EQ(c, Color::White);
    tapWidget(Screen_CarCustomize::W_UNDO);
    EXPECT_TRUE(canvasOf(editor) == std::vector<Color>(256 * 256, Color::White));
    (void)painted;
}

TEST_F(CarCustomizeTest, TheColourPickerHidesTheRestTakesNoStrokesAndRetintsOnLift)
{
    Screen_CarCustomize* editor = open(true);
    tapWidget(Screen_CarCustomize::W_COLOUR);
    frame();
    ASSERT_TRUE(editor->mColorPickerOpen);
    auto* picker =
        dynamic_cast<Orvane::Widget_ColorPicker*>(editor->mWidgetMgr->getWidget(Screen_CarCustomize::W_PICKER));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    for (int id : {0, 1, 2, 3, 4, 6, 7, 8}) EXPECT_FALSE(editor->mWidgetMgr->getWidget(id)->isVisible()) << id;

    // A finger dragged over the swatches picks a colour; the canvas stays white.
    const Vector2 centre = widgetCentre(*editor->mWidgetMgr, Screen_CarCustomize::W_PICKER);
    // Two cells to the right of the picker's middle, so the finger slides over several swatches
    // before it stops.
    const Vector2 swatch = centre + Vector2(picker->getCellSize().X * 2.0f, 0.0f);
    touchDown(centre);
    frame();
    touchMoved(swatch, centre);
    frame();
    auto* label =
        dynamic_cast<Orvane::Widget_Label*>(editor->mWidgetMgr->getWidget(Screen_CarCustomize::W_COLOUR_LABEL));
    const int index = picker->getSelectedIndex();
    // An index below zero would mean that no swatch is selected, so it is ruled out before a
    // colour is looked up with it.
    ASSERT_GE(index, 0);
    EXPECT_EQ(label->getBGColor(), picker->getSwatchColor(index));
    EXPECT_TRUE(editor->mColorPickerOpen) << "sliding does not close it";
    // Lifting the finger is what takes the colour and closes the picker; two frames pass before
    // the result is looked at.
    touchUp(swatch);
    frame();
    frame();
    EXPECT_FALSE(editor->mColorPickerOpen);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_TRUE(editor->mWidgetMgr->getWidget(Screen_CarCustomize::W_FINISH)->isVisible());
    // The whole gesture took place while the editor was open for painting, so a touch that got
    // past the picker would have left paint here.
    for (Color c : canvasOf(editor)) ASSERT_EQ(c, Color::White);
    EXPECT_EQ(GameSettings::SelectedBrushColor, picker->getSwatchColor(index));

    // The next stroke paints in that colour.
    stroke(Vector2(100, 100), Vector2(100, 100));
    const Color chosen = picker->getSwatchColor(index);
    // Only the swatch's red, green and blue are expected on the canvas; alpha is 255 whatever the
    // swatch has, so painted texels stay opaque.
    EXPECT_EQ(canvasOf(editor)[static_cast<std::size_t>(100 * 256 + 100)], Color(chosen.R, chosen.G, chosen.B, 255));
}

TEST_F(CarCustomizeTest, TheBrushButtonStepsThroughEveryBrushAndWraps)
{
    Screen_CarCustomize* editor = open(true);
    // An ASSERT, because the loop below counts on six brushes: taps 1 to 5 select index 1 to 5,
    // and tap 6 wraps to 6 % 6 = 0.
    ASSERT_EQ(editor->mBrushes.size(), 6u) << "the brushes of the seed";
    for (int i = 1; i <= 6; ++i) {
        tapWidget(Screen_CarCustomize::W_NEXT_BRUSH);
        EXPECT_EQ(editor->mBrushIndex, i % 6);
        EXPECT_EQ(GameSettings::SelectedBrush, i % 6);
        EXPECT_TRUE(editor->mBrush.isLoaded());
        // The loaded brush is a square with exactly one value for each texel of its side squared,
        // with no padding left in it.
        EXPECT_EQ(editor->mBrush.getWidth() * editor->mBrush.getWidth(),
                  static_cast<int>(editor->mBrush.getPixels().size()));
    }
    EXPECT_TRUE(loggedProblems().empty()) << "every brush and icon loads: " << loggedProblems().front();
}

TEST_F(CarCustomizeTest, BrokenBrushRowsAndImagesAreSkipped)
{
    mDatabase->exec("DELETE FROM BrushInfo");
    // Adds a row to the emptied table. Only the picture, the icon and the step count vary between
    // the cases, so opacity is fixed at 1.
    const auto brush = [this](const std::string& picture, const std::string& icon, const std::string& steps) {
        mDatabase->row("BrushInfo",
                       {{"TextureFilename", picture}, {"IconFilename", icon}, {"Opacity", "1"}, {"Steps", steps}});
    };
    brush("../brush_round.png", "x.png", "2"); // not a plain name: skipped
    brush("missing.png", "x.png", "2");        // listed, but no picture
    // A step count of 0 is accepted, but the editor must raise it to 1, which is checked after the
    // switch to this brush.
    brush("brush_star.png", "brush_star_icon.png", "0");
    GameSettings::SelectedBrush = 0;
    Screen_CarCustomize* editor = open(true);
    // Three rows give two brushes: the one whose name holds a path is dropped, while the one with
    // a missing picture keeps its place in the list. Index 0 is therefore the brush without a
    // picture.
    ASSERT_EQ(editor->mBrushes.size(), 2u);
    EXPECT_FALSE(editor->mBrush.isLoaded()) << "the first brush has no picture";
    stroke(Vector2(100, 100), Vector2(120, 100));
    for (Color c : canvasOf(editor)) ASSERT_EQ(c, Color::White) << "nothing to paint with";
    tapWidget(Screen_CarCustomize::W_NEXT_BRUSH);
    EXPECT_TRUE(editor->mBrush.isLoaded());
    EXPECT_EQ(editor->mBrushSteps, 1);
    stroke(Vector2(100, 100), Vector2(120, 100));
    // Texel (110, 100) is halfway along the stroke, so the star has painted between the end points
    // too.
    EXPECT_NE(canvasOf(editor)[static_cast<std::size_t>(100 * 256 + 110)], Color::White);

    // No brush at all: the editor opens and paints nothing.
    emptyStack();
    mDatabase->exec("DELETE FROM BrushInfo");
    // The pointer is replaced, as the earlier editor went with the emptied stack.
    editor = open(true);
    EXPECT_TRUE(editor->mBrushes.empty());
    stroke(Vector2(100, 100), Vector2(120, 100));
    // With no brushes there is nothing to step to, and a wrap taken modulo their number would
    // divide by zero, so this tap must do nothing.
    tapWidget(Screen_CarCustomize::W_NEXT_BRUSH);
    for (Color c : canvasOf(editor)) ASSERT_EQ(c, Color::White);
}

TEST_F(CarCustomizeTest, ASkinThatCannotBePaintedOpensABlankCanvasAndSaysSo)
{
    struct Case {
        const char* what;
        unsigned size; // 0: no file at all
    } cases[] = {{"a missing file", 0}, {"a skin of another size", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove() only reports false when there is no such file, so the first round needs no
        // check.
        fs::remove(userPath("Materials/5.png"));
        if (c.size != 0) writeSkin(userPath("Materials/5.png"), Color::Black, c.size);
        // Without this the editor could get a picture of the same path from the cache and never
        // meet the missing or wrongly sized file.
        Orvane::TextureManager::getManager()->clearTexture(userPath("Materials/5.png"));
        GameSettings::SelectedMaterial = MaterialInfo("5.png", false, true);
        Screen_CarCustomize* editor = open(false);
        frame();
        EXPECT_EQ(ScreenManager::peekTop()->getName(), Screen_DialogueBox::kScreenId) << "the player is told";
        frame();
        snapshot("car_customize_load_error");
        for (Color px : canvasOf(editor)) ASSERT_EQ(px, Color::White);
        // The editor has turned the repaint into a new drawing, so a later save takes a name of
        // its own and does not write over the file it could not use.
        EXPECT_TRUE(editor->mNewDrawing) << "saving it makes a new skin";
        emptyStack();
    }
}

TEST_F(CarCustomizeTest, ASaveThatFailsKeepsThePaintingOpenAndAddsNoRow)
{
    Screen_CarCustomize* editor = open(true);
    stroke(Vector2(20, 20), Vector2(60, 60));
    // The skin folder is gone and a file stands in its place: nothing can be written there.
    fs::remove_all(userPath("Materials"));
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the editor tries to save.
    std::ofstream(userPath("Materials")) << "not a folder";
    const std::string rowsBefore = mDatabase->query("SELECT COUNT(*) FROM CarMaterialInfo");
    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    answer(1);
    frames(3);
    // The editor must still lie under the notice: leaving after a failed save would lose the
    // painting.
    EXPECT_EQ(stackIds(), (std::vector<unsigned>{Screen_CarCustomize::kScreenId, Screen_DialogueBox::kScreenId}));
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM CarMaterialInfo"), rowsBefore);
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_classic.jpg");
    EXPECT_TRUE(mSkinEvents.empty());
    EXPECT_EQ(achievementProgress(), "0.0");
    // Still marked as changed, so finishing again asks again and does not leave at once with the
    // painting unsaved.
    EXPECT_TRUE(editor->mModified);
}

TEST_F(CarCustomizeTest, ExportWritesTempSendsItsPathAndTheAnswerClearsIt)
{
    Screen_CarCustomize* editor = open(true);
    stroke(Vector2(20, 20), Vector2(60, 60));
    const std::string temp = userPath("Materials/temp.png");

    tapWidget(Screen_CarCustomize::W_EXPORT);
    frame();
    // Declining must leave no trace, neither a message nor a temporary file, before the same
    // button is tried again with YES.
    answer(2);
    EXPECT_TRUE(mExportPaths.empty());
    EXPECT_FALSE(fs::exists(temp));

    tapWidget(Screen_CarCustomize::W_EXPORT);
    frame();
    answer(1);
    ASSERT_EQ(mExportPaths, std::vector<std::string>{temp});
    // The file must still be there after the message has gone out, since the receiver is given
    // only its path. It is removed when the completion arrives.
    EXPECT_EQ(decodePNG(temp), canvasOf(editor));

    // The completion is sent by the test, once for each outcome. The first round removes temp.png,
    // so the second also shows that a completion with no file left to remove still brings its
    // notice.
    for (bool success : {true, false}) {
        Plonko::Message_ExportMaterialToPhotosCompleted done;
        done.mSuccess = success;
        done.mErrorText = "disk full";
        Orvane::BroadcastManager::getInstancePtr()->messageTx(done);
        frame();
        EXPECT_EQ(ScreenManager::peekTop()->getName(), Screen_DialogueBox::kScreenId);
        EXPECT_FALSE(fs::exists(temp));
        auto* notice = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
        // The error text is set in both rounds, but only a failure may show it; success has a line
        // of its own.
        EXPECT_EQ(notice->mLine2, success ? "Show it to your friends." : "disk full");
        // Closes the notice, so the next round starts with the editor on top again.
        tapWidget(1);
        frame();
    }
}

TEST_F(CarCustomizeTest, ASuspendedRepaintComesBackAsTheSameRepaint)
{
    Screen_CarCustomize* editor = openOwnSkin("1.png", Color(0, 255, 0, 255));
    stroke(Vector2(30, 30), Vector2(90, 30));
    const std::vector<Color> painted = canvasOf(editor);
    std::stringstream block;
    {
        // The writer lives in a block of its own and is gone before the stream is read back.
        Orvane::BinaryWriter writer(block);
        editor->saveState(writer);
    }
    emptyStack();
    // The painting itself waits in temp.png while the editor is away, so it has to outlive the
    // screen that saved it.
    ASSERT_TRUE(fs::exists(userPath("Materials/temp.png")));
    // A new run: the cached skin is gone with the old process.
    Orvane::TextureManager::getManager()->clearTexture(userPath("Materials/1.png"));

    auto* restored = new Screen_CarCustomize();
    Orvane::BinaryReader reader(block);
    // Restoring comes before the push and takes in temp.png, which must be gone right after. The
    // push must then keep the restored painting and not load the green skin from the file over it.
    restored->restoreState(reader);
    EXPECT_FALSE(fs::exists(userPath("Materials/temp.png")));
    ScreenManager::prepPushScreen(restored);
    ScreenManager::flushPrepScreens();
    frame();
    EXPECT_TRUE(canvasOf(restored) == painted);
    // The restored editor still knows which skin it repaints; as a new drawing it would save to
    // 0.png and report event 0 at the end.
    EXPECT_FALSE(restored->mNewDrawing);

    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    answer(1); // asked, as the painting changed
    ASSERT_TRUE(leftForChooser());
    EXPECT_EQ(decodePNG(userPath("Materials/1.png")), painted);
    EXPECT_FALSE(fs::exists(userPath("Materials/0.png")));
    EXPECT_EQ(mSkinEvents, std::vector<int>{1});
}

TEST_F(CarCustomizeTest, MovingTheFingerPlaysTheScribbleSound)
{
    open(true);
    // take() hands over what was recorded and empties the list, so sounds from opening the screen
    // do not count below.
    mSounds->take();
    const Vector2 a = kCanvasOrigin + Vector2(50, 50), b = kCanvasOrigin + Vector2(80, 50);
    touchDown(a);
    frame();
    EXPECT_TRUE(mSounds->take().empty()) << "a finger at rest is silent";
    // A move of 30 texels within one frame is fast enough for the sound, and it must start it
    // exactly once.
    touchMoved(b, a);
    frame();
    const auto played = mSounds->take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].group, Screen_CarCustomize::kStrokeSoundGroup);
    frame();
    EXPECT_TRUE(mSounds->take().empty()) << "the finger rests again: paused";
    // The finger does move here, but only 2 texels in the frame, so silence must come from the
    // speed and not from a lack of movement.
    touchMoved(b + Vector2(0, 2), b);
    frame();
    EXPECT_TRUE(mSounds->take().empty()) << "2 texels a frame is no scribble";
    touchUp(b);
    frame();
}

} // namespace Screen_CarCustomizeTests
