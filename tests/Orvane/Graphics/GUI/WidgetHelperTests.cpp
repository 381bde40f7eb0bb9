// Layout files: one table over the fixtures in tests/fixtures/layouts, each
// row loaded into a manager and listed for its textures, with the widgets it
// must give (in registry order), the lines it must log and the textures it
// names. Textures and the font are made by the test.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "support/LogCapture.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GLFixture.h"
#include "Orvane/Graphics/GUI/WidgetHelper.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ClassicControls.h"
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_MovingTextBox.h"
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_Slider.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/Graphics/TextureExceptions.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/Graphics/TinyFont.h"
#include "Orvane/Text/TextManager.h"

namespace WidgetHelperTests {

using namespace Orvane;

namespace {

// Ends in a slash because the test appends each row's file name to it directly.
const std::string kLayouts = std::string(PLONKO_TEST_FIXTURES_DIR) + "/layouts/";

// Overrides nothing. The manager's constructor wants a handler, but the tests here load and list
// widgets without updating the manager, so there is no event to answer.
struct NoHandler : WidgetManagerEventHandler {};

// White pictures the fixtures name besides blue and green.
const char* const kMoreTextures[] = {"gui/on.png", "gui/off.png", "gui/bar0.png", "gui/bar1.png"};

// One widget as the file must give it.
struct Expected {
    unsigned type;
    // -1 stands for a widget whose file entry gives no usable id. In the faults.xml row the id
    // "x1" is refused and the widget is still expected, under -1.
    int id;
    // The centre of the widget, not a corner: the hit box check below takes half the size off this
    // point and adds half to it.
    Vector2 pos;
    // The size as stored, before orientation. A landscape widget keeps the same numbers here, and
    // its sides are swapped in the hit box alone.
    Vector2 size;
    // This default and the ones below let a row stop after the size. They are also what the loader
    // must produce when the file leaves the attribute out, so changing one changes what most rows
    // demand.
    bool visible = true;
    bool enabled = true;
    WidgetOrientation orientation = WO_PORTRAIT_UP;
    int layer = 1;
};

// Filled by aggregate initialisation, so the order of the members is the order of the values in
// the table. The trailing members have defaults and may be left out.
struct Row {
    const char* file;
    bool read;                            // what both readers answer
    std::vector<Expected> widgets;        // in registry order
    // Each part must occur somewhere in the printed text, in any order. An empty list is a
    // stricter demand: loading must then print nothing at all.
    std::vector<std::string> logs;        // parts of what loading prints
    // Compared whole and in order, duplicates included: kinds.xml names gui/blue.png three times
    // and must list it three times.
    std::vector<std::string> textures;    // getTextureNames
    // Checks for one row that the common loop can't express. They run after the loop's own checks,
    // while that row's manager is still alive.
    std::function<void(WidgetManager&)> more = nullptr;
    // Loading must then end in TEXTURE_FILE_NOT_FOUND_EXCEPTION and read speaks for
    // getTextureNames alone. The missing_texture.xml row needs both: listing the name succeeds,
    // loading the picture does not.
    bool throws = false;
};

// Fetches a widget and checks its class in one step. dynamic_cast turns a null pointer into null,
// so an unknown id and a wrong type are reported alike. EXPECT_NE is used because the fatal ASSERT
// macros can't stand in a function that returns a value.
template <typename T>
T* as(WidgetManager& m, int id)
{
    T* w = dynamic_cast<T*>(m.getWidget(id));
    EXPECT_NE(w, nullptr) << "widget " << id;
    return w;
}

} // namespace

// Gives each test a temporary folder with pictures and a font, then points the shared managers and
// the static screen values at it. All of that state outlives a single test, so whatever SetUp
// changes here needs its counterpart in TearDown, or later tests see this one's screen size, paths
// or textures.
class LayoutFileTest : public GLFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so that it surrounds the textures
        // and the font made in between.
        GLFixture::SetUp();
        // The layouts name their pictures with a gui/ prefix, so the folder has to be there before
        // the pictures are written into it.
        std::filesystem::create_directory(mDir.path("gui"));
        TestFiles::writeSolidPNG(mDir.path("gui/blue.png"), 4, 4, 0, 0, 255);
        TestFiles::writeSolidPNG(mDir.path("gui/green.png"), 4, 4, 0, 255, 0);
        for (const char* name : kMoreTextures) TestFiles::writeSolidPNG(mDir.path(name), 4, 4, 255, 255, 255);

        // The old values have to be read before they are replaced just below, since TearDown puts
        // these copies back.
        mBasePath = PlatformManager::getInstancePtr()->getBasePath();
        PlatformManager::getInstancePtr()->setBasePath(mDir.root() + "/");
        mScreenSize = ScreenCoord::sScreenSize;
        mRealConvert = ScreenCoord::sRealScreenConvert;
        // The screen's sides differ, and so do the two conversion factors, so mixing up X and Y
        // anywhere in the loader changes the positions and sizes the rows expect.
        ScreenCoord::sScreenSize = Vector2(480, 320);
        ScreenCoord::sRealScreenConvert = Vector2(2, 3);

        // The font files must be written before BitmapFont is built from tiny.fnt.
        TinyFont::write(mDir);
        FontManager::getInstancePtr()->mFontDirectory = mDir.root() + "/";
        mFont = new BitmapFont(mDir.path("tiny.fnt")); // registered fonts live on
        FontManager::getInstancePtr()->addFont("normal", mFont);
        // The key and its text differ, so a widget that shows "BB" proves its text went through
        // the dictionary. LAYOUT_MISSING has no entry here on purpose: the rows expect it back as
        // the key with "*S*" appended.
        TextManager::mDictionary[TextManager::mCurrentLanguage]["LAYOUT_HELLO"] = "BB";
    }

    void TearDown() override
    {
        // The texture manager is shared and finds textures by name. Left in place, these would
        // still answer to their names after the temporary pictures are gone, and a later test
        // would get them instead of its own.
        for (const char* name : {"gui/blue.png", "gui/green.png"}) TextureManager::getManager()->clearTexture(name);
        for (const char* name : kMoreTextures) TextureManager::getManager()->clearTexture(name);
        // The font's picture is registered under its full path, not under a name relative to the
        // base path like the others.
        TextureManager::getManager()->clearTexture(mDir.path("tiny.png"));
        FontManager::getInstancePtr()->mFontDirectory.clear();
        // Uses the current language again, so a test that switches language has to switch back
        // before it ends for this entry to be found.
        TextManager::mDictionary[TextManager::mCurrentLanguage].erase("LAYOUT_HELLO");
        PlatformManager::getInstancePtr()->setBasePath(mBasePath);
        ScreenCoord::sScreenSize = mScreenSize;
        ScreenCoord::sRealScreenConvert = mRealConvert;
        GLFixture::TearDown();
    }

    TestFiles::TempDir mDir;
    // Registered with the font manager and not deleted here. The tests keep the pointer to check
    // that widgets hold this very font.
    BitmapFont* mFont = nullptr;
    std::string mBasePath;
    Vector2 mScreenSize;
    Vector2 mRealConvert;
};

// Runs each layout file through both readers: loadWidgetsXML builds widgets in a fresh manager,
// then getTextureNames lists the names without one. The table holds the expectations and the loop
// at the end does the work, so a new fixture normally needs just a new row.
TEST_F(LayoutFileTest, EveryFixtureGivesItsWidgetsLogsAndTextures)
{
    // Many numbers follow from the 480 x 320 screen: in placement.xml, 240 x 80 is half its width
    // by a quarter of its height, and {240, 160} is its centre. In layers.xml the refused layer
    // 300 leaves no trace in the layer count, which is 6, one above the highest accepted layer 5.
    const Row rows[] = {
        {"defaults.xml", true, {{WT_LABEL, -1, {0, 0}, {0, 0}}, {WT_LABEL, 5, {0, 0}, {0, 0}}}, {}, {}},
        {"placement.xml",
         true,
         {{WT_LABEL, 1, {250, 156}, {240, 80}},
          {WT_LABEL, 2, {0, 0}, {20, 15}},
          {WT_LABEL, 3, {0, 0}, {240, 80}},
          {WT_LABEL, 4, {120, 160}, {0, 0}},
          {WT_LABEL, 10, {100, 50}, {40, 30}},
          {WT_LABEL, 11, {100, 80}, {0, 0}},
          {WT_LABEL, 12, {140, 80}, {0, 0}},
          {WT_LABEL, 13, {153, 55}, {0, 0}},
          {WT_LABEL, 14, {5, 5}, {0, 0}},
          {WT_LABEL, 20, {240, 160}, {0, 0}}},
         {"Parent with id [20] has not yet been loaded. Place parent entry above child entry!"},
         {}},
        {"layers.xml",
         true,
         {{WT_LABEL, 2, {}, {}, true, true, WO_PORTRAIT_UP, 1},
          {WT_LABEL, 3, {}, {}, true, true, WO_PORTRAIT_UP, 1},
          {WT_LABEL, 5, {}, {}, true, true, WO_PORTRAIT_UP, 1},
          {WT_LABEL, 4, {}, {}, true, true, WO_PORTRAIT_UP, 0},
          {WT_LABEL, 1, {}, {}, true, true, WO_PORTRAIT_UP, 5}},
         {"layer=\"300\" is not a drawing layer"},
         {},
         [](WidgetManager& m) { EXPECT_EQ(m.getLayerCount(), 6); }},
        {"orientations.xml",
         true,
         {{WT_LABEL, 1, {200, 100}, {100, 20}, true, true, WO_LANDSCAPE_UP},
          {WT_LABEL, 2, {200, 100}, {100, 20}, true, true, WO_PORTRAIT_UP},
          {WT_PUSH_BUTTON, 3, {200, 100}, {100, 20}, true, true, WO_PORTRAIT_DOWN},
          {WT_TIMED_BUTTON, 4, {200, 100}, {100, 20}, true, true, WO_LANDSCAPE_DOWN}},
         {},
         {},
         [](WidgetManager& m) { EXPECT_EQ(m.getWidget(1)->getAABB().Min, Vector2(190, 50)); }},
        {"kinds.xml",
         true,
         {{WT_PUSH_BUTTON, 1, {40, 40}, {60, 30}},
          {WT_PUSH_BUTTON, 2, {}, {}},
          {WT_TIMED_BUTTON, 3, {}, {}},
          {WT_TIMED_BUTTON, 4, {}, {}}, // enabled false reaches the button as inactive
          {WT_LABEL, 5, {100, 100}, {10, 40}},
          {WT_LABEL, 6, {}, {}},
          {WT_LABEL, 7, {}, {}},
          {WT_LABEL, 8, {}, {}, false, false}},
         {},
         {"gui/blue.png", "gui/blue.png", "gui/green.png", "gui/blue.png"},
         [this](WidgetManager& m) {
             auto* text = as<Widget_PushButton>(m, 1);
             // Asks the manager for the same name again. Equal pointers mean the button holds the
             // manager's texture for that name and not a second copy.
             EXPECT_EQ(text->getTexture(), TextureManager::getManager()->getTexture("gui/blue.png", false));
             EXPECT_EQ(text->getHighlightTexture(), TextureManager::getManager()->getTexture("gui/green.png", false));
             EXPECT_EQ(text->getText(), "BB");
             EXPECT_EQ(text->getFont(), mFont);
             EXPECT_TRUE(text->isReactOnDown());
             EXPECT_EQ(text->getTextColor(), Color(255, 0, 0, 255));
             EXPECT_EQ(text->getHighlightColor(), Color(128, 128, 128, 255));
             auto* image = as<Widget_PushButton>(m, 2);
             EXPECT_EQ(image->getHighlightColor(), Color(10, 20, 30, 255));
             EXPECT_EQ(image->getTextColor(), Color::Black);
             EXPECT_EQ(image->getText(), "");
             // A button that has no text attributes ends up with an empty text and no font, and
             // both must be accepted.
             EXPECT_EQ(image->getFont(), nullptr);
             EXPECT_EQ(image->getHighlightTexture(), nullptr);
             EXPECT_FALSE(image->isReactOnDown());
             auto* timed = as<Widget_TimedButton>(m, 3);
             EXPECT_TRUE(timed->isActive());
             // The time in the file is the maximum alone. A freshly loaded button is active but
             // not started, so nothing remains although the maximum is 12.5.
             EXPECT_FALSE(timed->isRunning());
             EXPECT_EQ(timed->getTimeRemaining(), 0.0f);
             EXPECT_EQ(timed->getMaxTime(), 12.5f);
             // The table expects isEnabled() to stay true for this same widget, so the file's
             // enabled flag must show up here and nowhere else.
             EXPECT_FALSE(as<Widget_TimedButton>(m, 4)->isActive());
             auto* label = as<Widget_Label>(m, 5);
             // The next line indexes the vector, hence ASSERT. Inside this lambda it leaves the
             // lambda alone, so the loop still goes on to list the row's textures.
             ASSERT_EQ(label->getTextLines().size(), 1u);
             EXPECT_EQ(label->getTextLines()[0].mText, "BB");
             // Stays at the file's value although the text is placed for a smaller, fitted scale.
             EXPECT_FLOAT_EQ(label->getTextScale(), 2.0f);
             // Placed for the fitted scale (12 wide into 10 - 2 x 2: 0.5).
             EXPECT_EQ(label->getTextTopLeft(), Vector2(100, 96.5f));
             EXPECT_EQ(label->getVAlign(), Widget_Label::VALIGN_CENTER);
             EXPECT_EQ(label->getHAlign(), Widget_Label::HALIGN_RIGHT);
             EXPECT_EQ(label->getTextColor(), Color(0, 255, 0, 255));
             EXPECT_EQ(label->getTextPadding(), 2.0f);
             EXPECT_NE(label->getBGTexture(), nullptr);
             auto* fontless = as<Widget_Label>(m, 6);
             EXPECT_EQ(fontless->getFont(), nullptr);
             // Without a font the text can't be measured, yet it is still kept as one line.
             EXPECT_EQ(fontless->getTextLines().size(), 1u);
             auto* missing = as<Widget_Label>(m, 7);
             EXPECT_EQ(missing->getTextLines()[0].mText, "LAYOUT_MISSING*S*");
             EXPECT_EQ(missing->getVAlign(), Widget_Label::VALIGN_TOP);
             EXPECT_EQ(missing->getHAlign(), Widget_Label::HALIGN_LEFT);
             EXPECT_EQ(missing->getTextColor(), Color::Black);
             EXPECT_EQ(missing->getBGTexture(), nullptr);
         }},
        {"controls.xml",
         true,
         {{WT_CLASSIC_CONTROLS, 1, {240, 160}, {480, 320}, true, true, WO_LANDSCAPE_UP, 1},
          {WT_TOGGLE, 2, {100, 50}, {40, 20}, true, true, WO_PORTRAIT_UP, 3},
          {WT_TOGGLE, 3, {}, {}},
          {WT_SPINNER, 4, {}, {20, 30}},
          {WT_SPINNER, 5, {}, {}},
          {WT_COLOR_PICKER, 6, {}, {140, 100}},
          {WT_COLOR_PICKER, 7, {}, {}},
          {WT_ICON_LIST, 8, {200, 100}, {74, 60}},
          {WT_ICON_LIST, 9, {}, {20, 320}},
          {WT_SLIDER, 10, {}, {220, 20}},
          {WT_SLIDER, 11, {}, {}},
          {WT_PROGRESS_BAR, 12, {}, {100, 20}},
          {WT_PROGRESS_BAR, 13, {}, {100, 20}},
          {WT_PROGRESS_BAR, 14, {}, {100, 20}},
          {WT_MOVING_TEXT_BOX, 15, {}, {200, 40}, true, true, WO_PORTRAIT_UP, 2},
          {WT_MOVING_TEXT_BOX, 16, {}, {}},
          {WT_MOVING_TEXT_BOX, 17, {}, {}},
          {WT_MOVING_TEXT_BOX, 18, {}, {}}},
         {"colour picker with -1 columns", "colour picker with -1 rows",
          "ERROR To use separate padding for each side, you must assign padding to every side (layout line 28: "
          "fillPaddingT is missing); no padding is used\n",
          "(layout line 34: textPaddingR is missing)"},
         // The numbered names of progress bars are not among the attributes listed.
         {"gui/on.png", "gui/blue.png", "gui/blue.png", "gui/blue.png", "gui/blue.png", "gui/blue.png"},
         [this](WidgetManager& m) {
             TextureManager* textures = TextureManager::getManager();
             Widget::WidgetActionRet ret;
             EXPECT_FALSE(as<Widget_ClassicControls>(m, 1)->isCustomizable());

             auto* toggle = as<Widget_Toggle>(m, 2);
             EXPECT_EQ(toggle->getOnTexture(), textures->getTexture("gui/on.png", false));
             EXPECT_EQ(toggle->getOffTexture(), textures->getTexture("gui/off.png", false));
             EXPECT_EQ(toggle->getOnText(), "BB");
             EXPECT_EQ(toggle->getOffText(), "LAYOUT_MISSING*S*");
             EXPECT_EQ(toggle->getFont(), mFont);
             EXPECT_EQ(toggle->getCaptionPlacement(), Widget_Toggle::CAPTIONS_BESIDE);
             EXPECT_EQ(toggle->getTextScale(), 0.5f);
             EXPECT_TRUE(toggle->isOn());
             // The return value of update tells whether there is something to report. The file's
             // initial "on" must not look like a tap by the player.
             EXPECT_FALSE(toggle->update(0.1f, ret)); // set without a report
             auto* plain = as<Widget_Toggle>(m, 3);
             EXPECT_EQ(plain->getFont(), nullptr);
             EXPECT_EQ(plain->getOnText(), "");
             EXPECT_EQ(plain->getCaptionPlacement(), Widget_Toggle::CAPTIONS_STACKED);
             EXPECT_EQ(plain->getTextScale(), 1.0f);
             EXPECT_FALSE(plain->isOn());

             auto* picker = as<Widget_ColorPicker>(m, 6);
             EXPECT_EQ(picker->getColumns(), 7);
             EXPECT_EQ(picker->getRows(), 5);
             EXPECT_EQ(picker->getEdgeAmount(), 0.5f);
             EXPECT_EQ(picker->getEdgePadding(), 4);
             // The cells share what the edge padding leaves: 140 - 2 x 4 = 132 across 7 columns
             // and 100 - 2 x 4 = 92 across 5 rows.
             EXPECT_EQ(picker->getCellSize(), Vector2(132.0f / 7.0f, 92.0f / 5.0f));
             EXPECT_TRUE(picker->isFireOnUp());
             EXPECT_EQ(picker->getSwatchColor(0), Color(255, 127, 127, 255));
             auto* defaults = as<Widget_ColorPicker>(m, 7);
             // The row's log expects complaints about -1 columns and -1 rows. The picker is built
             // all the same, and its column count falls back to 1.
             EXPECT_EQ(defaults->getColumns(), 1);
             EXPECT_FALSE(defaults->isFireOnUp());

             auto* list = as<Widget_IconList>(m, 8);
             EXPECT_EQ(list->getIconSize(), Vector2(20, 30));
             // With these values the width in the table follows: 3 icons of 20, two gaps of 2 and
             // two edges of 5 make 60 + 4 + 10 = 74.
             EXPECT_EQ(list->getIconsPerRow(), 3);
             EXPECT_EQ(list->getEdgePadding(), 5);
             EXPECT_EQ(list->getIconPadding(), 2);
             ASSERT_EQ(list->getIcons().size(), 2u); // up to the first empty name
             EXPECT_EQ(list->getIcons()[1].mTexture, textures->getTexture("gui/green.png", false));
             // Icons get their position in the file as id, counted from 0, so the second one has
             // id 1.
             EXPECT_EQ(list->getIcons()[1].mId, 1);
             auto* screenHigh = as<Widget_IconList>(m, 9);
             EXPECT_EQ(screenHigh->getIconSize(), Vector2(10, 12));
             // A list without icons is valid. Its height in the table is the screen's 320.
             EXPECT_TRUE(screenHigh->getIcons().empty());

             auto* slider = as<Widget_Slider>(m, 10);
             EXPECT_EQ(slider->getHandleSize(), Vector2(10, 6));
             // The track is shorter than the slider by one handle width, 220 - 10 = 210, and keeps
             // the full height of 20.
             EXPECT_EQ(slider->getTrackSize(), Vector2(210, 20));
             EXPECT_EQ(slider->getMinValue(), -1.0f);
             EXPECT_EQ(slider->getMaxValue(), 1.0f);
             EXPECT_EQ(slider->getStep(), 0.5f);
             auto* bare = as<Widget_Slider>(m, 11);
             EXPECT_EQ(bare->getHandleSize(), Vector2(20, 20));
             EXPECT_EQ(bare->getStep(), 0.0f);
             // With no range and no size in play the slider still has to start at a plain 0.
             EXPECT_EQ(bare->getValue(), 0.0f);

             auto* bar = as<Widget_ProgressBar>(m, 12);
             EXPECT_EQ(bar->getBGTexture(), textures->getTexture("gui/bar0.png", false));
             EXPECT_EQ(bar->getFillTexture(), textures->getTexture("gui/bar1.png", false));
             EXPECT_EQ(bar->getFillMode(), Widget_ProgressBar::FM_REPEAT);
             EXPECT_EQ(bar->getRepeatStep(), 0.25f);
             // Equal padding on opposite sides leaves the fill centred, so there is no offset. The
             // fractions say what remains: 80 of the 100 wide and 16 of the 20 high.
             EXPECT_EQ(bar->getPaddingOffset(), Vector2(0, 0));
             EXPECT_FLOAT_EQ(bar->getFillFraction().X, 0.8f);
             EXPECT_FLOAT_EQ(bar->getFillFraction().Y, 0.8f);
             auto* sides = as<Widget_ProgressBar>(m, 13);
             EXPECT_EQ(sides->getBGTexture(), nullptr);
             EXPECT_EQ(sides->getFillMode(), Widget_ProgressBar::FM_UNCOVER); // "Stretch" is not "stretch"
             EXPECT_EQ(sides->getRepeatStep(), 0.1f);
             // Unequal sides shift the fill as well as shrink it. Here 70 of 100 and 16 of 20
             // remain, moved by -10 and -2 from the centre.
             EXPECT_FLOAT_EQ(sides->getPaddingOffset().X, -10.0f);
             EXPECT_FLOAT_EQ(sides->getPaddingOffset().Y, -2.0f);
             EXPECT_FLOAT_EQ(sides->getFillFraction().X, 0.7f);
             EXPECT_FLOAT_EQ(sides->getFillFraction().Y, 0.8f);
             auto* fallback = as<Widget_ProgressBar>(m, 14);
             EXPECT_EQ(fallback->getFillMode(), Widget_ProgressBar::FM_STRETCH);
             // One side is missing, so the sides that were given are dropped too and the fill
             // covers the whole bar.
             EXPECT_EQ(fallback->getFillFraction(), Vector2(1, 1));

             auto* box = as<Widget_MovingTextBox>(m, 15);
             EXPECT_EQ(box->getBGTexture(), textures->getTexture("gui/blue.png", false));
             EXPECT_EQ(box->getFont(), mFont);
             EXPECT_EQ(box->getDirection(), Widget_MovingTextBox::MOVE_DOWN);
             // A single padding value in the file must reach all four sides.
             for (int side = 0; side < 4; ++side) EXPECT_EQ(box->getPadding(side), 3.0f);
             EXPECT_EQ(box->getSpeed(), 12.0f);
             EXPECT_EQ(box->getTextColor(), Color(255, 0, 0, 255));
             EXPECT_EQ(box->getBGColor(), Color(0, 255, 0, 255));
             EXPECT_EQ(box->getTextScale(), 0.5f);
             auto* four = as<Widget_MovingTextBox>(m, 16);
             EXPECT_EQ(four->getDirection(), Widget_MovingTextBox::MOVE_LEFT);
             // The sides carry the values 1, 2, 3 and 4, one for each index, so two sides swapped
             // by the loader would show.
             for (int side = 0; side < 4; ++side) EXPECT_EQ(four->getPadding(side), side + 1.0f);
             EXPECT_EQ(four->getSpeed(), 30.0f);
             EXPECT_EQ(four->getTextColor(), Color::Black);
             EXPECT_EQ(four->getBGColor(), Color::White);
             EXPECT_EQ(four->getTextScale(), 1.0f);
             auto* rightOnly = as<Widget_MovingTextBox>(m, 17);
             EXPECT_EQ(rightOnly->getDirection(), Widget_MovingTextBox::MOVE_UP);
             for (int side = 0; side < 4; ++side) EXPECT_EQ(rightOnly->getPadding(side), 0.0f);
             auto* partial = as<Widget_MovingTextBox>(m, 18);
             EXPECT_EQ(partial->getDirection(), Widget_MovingTextBox::MOVE_RIGHT);
             // Padding by side is all or nothing: with textPaddingR missing, the sides that are
             // present must not be applied either.
             for (int side = 0; side < 4; ++side) EXPECT_EQ(partial->getPadding(side), 0.0f);
         }},
        {"skipped.xml",
         true,
         {{WT_LABEL, 8, {}, {}}},
         {"a Widget without a type is skipped"},
         {}},
        {"faults.xml",
         true,
         {{WT_LABEL, -1, {}, {}}, {WT_LABEL, 2, {}, {8, 6}}, {WT_TIMED_BUTTON, 3, {7, 9}, {}}},
         {"id=\"x1\" is not a whole number", "pos=\"left top\" is not a screen coordinate", "size=\"0.5\"",
          "layer=\"lots\"", "priority=\"?\"", "textColorRGB=\"1 2\" is not a colour", "textPadding=\"nan\"",
          "textScale=\"inf\"", "sizeMM=\"inf 3\" is not millimetres", "pos=\"0.5\"", "maxTime=\"soon\""},
         {},
         [](WidgetManager& m) {
             auto* label = as<Widget_Label>(m, -1);
             // The colour "1 2", the padding "nan" and the scale "inf" are refused one by one, and
             // each leaves the label's default in place. A bad attribute doesn't cost the file its
             // widget.
             EXPECT_EQ(label->getTextColor(), Color::Black);
             EXPECT_EQ(label->getTextPadding(), 0.0f);
             EXPECT_EQ(label->getTextScale(), 1.0f);
             EXPECT_EQ(as<Widget_TimedButton>(m, 3)->getMaxTime(), 0.0f);
         }},
        {"textures.xml",
         true,
         {{WT_PUSH_BUTTON, 1, {}, {}},
          {WT_LABEL, 2, {}, {}},
          {WT_TOGGLE, 3, {}, {}},
          {WT_PROGRESS_BAR, 4, {}, {}},
          {WT_LABEL, 5, {}, {}}},
         {},
         {"gui/green.png", "gui/on.png", "gui/blue.png"},
         [](WidgetManager& m) {
             // Only a highlight texture: nothing to draw, but it is loaded.
             auto* b = as<Widget_PushButton>(m, 1);
             EXPECT_EQ(b->getTexture(), nullptr);
             EXPECT_NE(b->getHighlightTexture(), nullptr);
             TextureManager* textures = TextureManager::getManager();
             auto* toggle = as<Widget_Toggle>(m, 3);
             EXPECT_EQ(toggle->getOnTexture(), textures->getTexture("gui/on.png", false));
             // The toggle loads gui/off.png, yet that name is absent from the list this row
             // expects of getTextureNames.
             EXPECT_EQ(toggle->getOffTexture(), textures->getTexture("gui/off.png", false));
             // The numbered ones are not listed, but the bar loads them.
             auto* bar = as<Widget_ProgressBar>(m, 4);
             EXPECT_EQ(bar->getBGTexture(), textures->getTexture("gui/bar0.png", false));
             EXPECT_EQ(bar->getFillTexture(), textures->getTexture("gui/bar1.png", false));
         }},
        {"no_prefix.xml", true, {{WT_PUSH_BUTTON, 1, {}, {}}}, {}, {"gui/blue.png"}},
        {"missing_texture.xml", true, {{WT_LABEL, 1, {}, {}}}, {}, {"gui/absent.png"}, nullptr, true},
        {"not_widgets.xml", false, {}, {"ERROR XML file is not a Widgets file: "}, {}},
        {"broken.xml", false, {}, {"ERROR cannot load XML file: "}, {}},
        {"no_such_layout.xml", false, {}, {"ERROR cannot load XML file: "}, {}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        NoHandler handler;
        // A manager for each row keeps ids and layer counts from carrying over. Its size matches
        // the static screen size set in SetUp.
        WidgetManager manager(&handler, Vector2(480, 320));
        TestSupport::captureLog();
        if (row.throws) {
            EXPECT_THROW(WidgetHelper::loadWidgetsXML(kLayouts + row.file, &manager), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
        } else {
            EXPECT_EQ(WidgetHelper::loadWidgetsXML(kLayouts + row.file, &manager), row.read);
        }
        // Taken straight after loading, so that it holds what the loader printed and nothing from
        // the checks below.
        const std::string printed = TestSupport::capturedLog();
        EXPECT_EQ(WidgetHelper::currentDoc, nullptr); // released however the reading ended
        for (const std::string& part : row.logs) EXPECT_NE(printed.find(part), std::string::npos) << part;
        // Keeps a loader that starts to warn about a correct file from going unnoticed.
        if (row.logs.empty()) {
            EXPECT_EQ(printed, "");
        }

        std::vector<const Widget*> got;
        for (Widget* w = manager.getFirstWidget(); w != nullptr; w = manager.getNextWidget()) got.push_back(w);
        // Guards the indexing below. On a mismatch it ends the whole test, so the rows after this
        // one don't run; the trace names the row that failed.
        ASSERT_EQ(got.size(), row.widgets.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Widget* w = got[i];
            const Expected& e = row.widgets[i];
            SCOPED_TRACE("widget " + std::to_string(e.id));
            EXPECT_EQ(w->getType(), e.type);
            EXPECT_EQ(w->getId(), e.id);
            EXPECT_EQ(w->getPosition(), e.pos);
            EXPECT_EQ(w->getSize(), e.size);
            EXPECT_EQ(w->isVisible(), e.visible);
            EXPECT_EQ(w->isEnabled(), e.enabled);
            EXPECT_EQ(w->getOrientation(), e.orientation);
            EXPECT_EQ(w->getLayer(), e.layer);
            // Orientation is kept apart from rotation: a landscape widget must not be loaded as a
            // turned one.
            EXPECT_EQ(w->getRotation(), 0.0f);
            // The hit box follows the final position, size and orientation.
            Vector2 half = e.size * 0.5f;
            // For example, 100 x 20 at (200, 100) has the half size (50, 10). Landscape swaps it
            // to (10, 50), so the box starts at (190, 50), as the orientations.xml row also
            // checks.
            if (e.orientation == WO_LANDSCAPE_UP || e.orientation == WO_LANDSCAPE_DOWN) half = Vector2(half.Y, half.X);
            EXPECT_EQ(w->getAABB().Min, e.pos - half);
            EXPECT_EQ(w->getAABB().Max, e.pos + half);
        }
        if (row.more) row.more(manager);

        // An entry that is there beforehand shows that getTextureNames appends to the vector and
        // doesn't clear it, even when the file can't be read.
        std::vector<std::string> names = {"kept"};
        // The listing may print errors of its own. They are captured to keep them out of the test
        // output and are not compared.
        TestSupport::captureLog();
        EXPECT_EQ(WidgetHelper::getTextureNames(kLayouts + row.file, names), row.read);
        TestSupport::capturedLog();
        std::vector<std::string> expectedNames = {"kept"};
        expectedNames.insert(expectedNames.end(), row.textures.begin(), row.textures.end());
        EXPECT_EQ(names, expectedNames);
        EXPECT_EQ(WidgetHelper::currentDoc, nullptr);
    }
}

// Calls the helper for one node directly, because the numbered names are not part of what
// getTextureNames lists.
TEST_F(LayoutFileTest, NumberedTextureNamesRunUpToTheFirstGap)
{
    // The first widget lacks texName2, so texName3 must be ignored. The second starts with an
    // empty name, which ends its list before texName1. The text has no white space between the
    // tags, as the parser would turn that into text nodes.
    const char* xml = "<Widgets><Widget texName0=\"a.png\" texName1=\"b.png\" texName3=\"d.png\"/>"
                      "<Widget texName0=\"\" texName1=\"b.png\"/></Widgets>";
    xmlDoc* doc = xmlReadMemory(xml, static_cast<int>(std::strlen(xml)), "numbered.xml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    // With no text nodes in the way, the first child is the first Widget and its next sibling is
    // the second one.
    xmlNode* first = xmlDocGetRootElement(doc)->children;
    std::vector<std::string> names;
    WidgetHelper::_getTextureNames(first, names);
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png"}));
    WidgetHelper::_getTextureNames(first->next, names);
    // The vector isn't cleared between the calls, so an unchanged size of 2 means that the second
    // widget added nothing.
    EXPECT_EQ(names.size(), 2u);
    // The document belongs to this test, unlike those the helper opens itself and has to release
    // through currentDoc.
    xmlFreeDoc(doc);
}

} // namespace WidgetHelperTests
