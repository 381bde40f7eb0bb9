// The gallery: one layout file holding every kind of widget, its pictures
// drawn here and packed into an atlas by the build's atlas packer, driven by
// touches through the screen stack and checked by what it reports and by
// the pixels it draws.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "GUIDrawingTest.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetHelper.h"
#include "Orvane/Graphics/GUI/Widget_ClassicControls.h"
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_Manipulator.h"
#include "Orvane/Graphics/GUI/Widget_MovingTextBox.h"
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_Slider.h"
#include "Orvane/Graphics/GUI/Widget_Spinner.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/Text/TextManager.h"

namespace WidgetGalleryTests {

using namespace Orvane;
using namespace GUIColors;

namespace {


struct Art {
    const char* name;
    Color left;
    Color right; // the right half, when different
};

// Every picture of the gallery, 16 x 16.
const Art kArt[] = {
    {"panel.png", Color(90, 90, 90, 255), Color(90, 90, 90, 255)},
    {"button.png", Color(0, 0, 255, 255), Color(0, 0, 255, 255)},
    {"button_down.png", Color(0, 255, 0, 255), Color(0, 255, 0, 255)},
    {"timer_on.png", Color(255, 255, 0, 255), Color(255, 255, 0, 255)},
    {"timer_off.png", Color(100, 100, 100, 255), Color(100, 100, 100, 255)},
    {"on.png", Color(0, 200, 0, 255), Color(0, 200, 0, 255)},
    {"off.png", Color(200, 0, 0, 255), Color(200, 0, 0, 255)},
    {"track.png", Color(60, 60, 160, 255), Color(60, 60, 160, 255)},
    {"handle.png", Color(255, 128, 0, 255), Color(255, 128, 0, 255)},
    {"bar_bg.png", Color(40, 40, 40, 255), Color(40, 40, 40, 255)},
    {"bar_fill.png", Color(0, 160, 255, 255), Color(0, 160, 255, 255)},
    {"dial.png", Color(255, 0, 255, 255), Color(0, 255, 255, 255)},
    {"swatch.png", Color(255, 255, 255, 255), Color(255, 255, 255, 255)},
    {"icon0.png", Color(255, 0, 0, 255), Color(255, 0, 0, 255)},
    {"icon1.png", Color(0, 255, 0, 255), Color(0, 255, 0, 255)},
    {"icon2.png", Color(0, 0, 255, 255), Color(0, 0, 255, 255)},
    {"icon3.png", Color(255, 255, 0, 255), Color(255, 255, 0, 255)},
    {"icon4.png", Color(0, 255, 255, 255), Color(0, 255, 255, 255)},
    {"icon5.png", Color(255, 0, 255, 255), Color(255, 0, 255, 255)},
    {"ticker.png", Color(250, 240, 200, 255), Color(250, 240, 200, 255)},
    {"grip.png", Color(128, 0, 128, 255), Color(128, 0, 128, 255)},
};

// One event as the screen heard it.
struct Heard {
    int id;
    bool flag;
    float first;
    float second;
    int integer;
};

} // namespace

class WidgetGalleryTest : public GUIDrawingTest {
protected:
    WidgetGalleryTest() : GUIDrawingTest(480, 320) {}

    void SetUp() override
    {
        GUIDrawingTest::SetUp();
        mScreenSize = ScreenCoord::sScreenSize;
        mRealConvert = ScreenCoord::sRealScreenConvert;
        ScreenCoord::sScreenSize = Vector2(480, 320);
        ScreenCoord::sRealScreenConvert = Vector2(2, 2);

        // The pictures, packed into an atlas by the build's packer.
        std::filesystem::create_directories(mDir.path("art"));
        std::filesystem::create_directories(mDir.path("atlas"));
        std::string files;
        for (const Art& p : kArt) {
            std::vector<std::uint8_t> px;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const Color& c = x < 8 ? p.left : p.right;
                    px.insert(px.end(), {c.R, c.G, c.B, c.A});
                }
            }
            const std::string path = mDir.path(std::string("art/") + p.name);
            ASSERT_TRUE(TestFiles::writePNG(path, 16, 16, px));
            files += " " + path;
        }
        const std::string command = std::string(PLONKO_ATLAS_PACKER) + " --out " + mDir.path("atlas") +
                                    " --name gallery --page-prefix " + mDir.path("atlas/") +
                                    " --base-path gallery/ --root " + mDir.path("art") + files;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        TextureManager::getManager()->loadTextureAtlas(mDir.path("atlas/gallery.xml"));

        TinyFont::write(mDir);
        FontManager::getInstancePtr()->mFontDirectory = mDir.root() + "/";
        FontManager::getInstancePtr()->addFont("normal", new BitmapFont(mDir.path("tiny.fnt")));
        auto& words = TextManager::mDictionary[TextManager::mCurrentLanguage];
        words["GALLERY_TITLE"] = "BBB";
        words["GALLERY_PRESS"] = "BB";
        words["GALLERY_ON"] = "B";
        words["GALLERY_OFF"] = "BB";

        const std::string layout = std::string(PLONKO_TEST_FIXTURES_DIR) + "/layouts/gallery.xml";
        ASSERT_TRUE(WidgetHelper::loadWidgetsXML(layout, &manager()));
        manager().addWidget(new Widget_Manipulator(12, Vector2(450, 280), Vector2(30, 30),
                                                   TextureManager::getManager()->getTexture("gallery/grip.png", false),
                                                   false),
                            0);
        // The screen moves the handle where it asks to go, as the sound
        // recorder does with its trim handles.
        screen().onEvent = [](int id, const Widget::WidgetActionRet& ret, Widget* widget) {
            if (id == 12) widget->setPosition(Vector2(ret.mFloat1, ret.mFloat2));
        };
    }

    void TearDown() override
    {
        auto& words = TextManager::mDictionary[TextManager::mCurrentLanguage];
        for (const char* key : {"GALLERY_TITLE", "GALLERY_PRESS", "GALLERY_ON", "GALLERY_OFF"}) words.erase(key);
        for (const Art& p : kArt) TextureManager::getManager()->clearTexture(std::string("gallery/") + p.name);
        TextureManager::getManager()->clearTexture(mDir.path("atlas/gallery0.png"));
        TextureManager::getManager()->clearTexture(mDir.path("tiny.png"));
        FontManager::getInstancePtr()->mFontDirectory.clear();
        ScreenCoord::sScreenSize = mScreenSize;
        ScreenCoord::sRealScreenConvert = mRealConvert;
        GUIDrawingTest::TearDown();
    }

    template <typename T>
    T* widget(int id)
    {
        T* w = dynamic_cast<T*>(manager().getWidget(id));
        EXPECT_NE(w, nullptr) << "widget " << id;
        return w;
    }

    // What the screen heard since the last call, without the classic
    // controls' report of every frame.
    std::vector<Heard> heard()
    {
        std::vector<Heard> out;
        for (std::size_t i = 0; i < screen().events.size(); ++i) {
            const Widget::WidgetActionRet& e = screen().events[i];
            const int id = mIds[i];
            if (id == 11) continue;
            out.push_back({id, e.mFlag, e.mFloat1, e.mFloat2, e.mInt});
        }
        screen().events.clear();
        mIds.clear();
        return out;
    }

    void tap(float x, float y)
    {
        down(0, x, y);
        frame();
        up(0, x, y);
        frame();
    }

    std::vector<int> mIds;
    Vector2 mScreenSize;
    Vector2 mRealConvert;
};

TEST_F(WidgetGalleryTest, EveryKindIsBuiltFromTheLayoutAndItsPictures)
{
    std::vector<unsigned> got;
    for (Widget* w = manager().getFirstWidget(); w != nullptr; w = manager().getNextWidget()) {
        got.push_back(w->getType());
    }
    // Priority 0 in file order, the manipulator added after them, the
    // classic controls (priority 1) last.
    EXPECT_EQ(got, (std::vector<unsigned>{WT_LABEL, WT_PUSH_BUTTON, WT_TIMED_BUTTON, WT_TOGGLE, WT_SLIDER,
                                          WT_PROGRESS_BAR, WT_SPINNER, WT_COLOR_PICKER, WT_ICON_LIST,
                                          WT_MOVING_TEXT_BOX, WT_MANIPULATOR, WT_CLASSIC_CONTROLS}));
    EXPECT_EQ(widget<Widget_Spinner>(7)->getSize(), Vector2(80, 80));
    EXPECT_EQ(widget<Widget_IconList>(9)->getSize(), Vector2(108, 100));
    EXPECT_EQ(widget<Widget_IconList>(9)->getIcons().size(), 6u);
    // The pictures are regions of the one packed page.
    const unsigned page = TextureManager::getManager()->getTexture(mDir.path("atlas/gallery0.png"), false)->getGLName();
    EXPECT_EQ(widget<Widget_PushButton>(2)->getTexture()->getGLName(), page);
    EXPECT_EQ(widget<Widget_IconList>(9)->getIcons()[5].mTexture->getGLName(), page);
    EXPECT_LT(widget<Widget_IconList>(9)->getIcons()[5].mTexRect.Size.X, 1.0f);
}

TEST_F(WidgetGalleryTest, TouchesReportThroughTheScreenAndThePixelsFollow)
{
    std::vector<int>& ids = mIds;
    screen().onEvent = [&ids, previous = screen().onEvent](int id, const Widget::WidgetActionRet& ret, Widget* w) {
        ids.push_back(id);
        previous(id, ret, w);
    };
    TestSupport::captureLog(); // the ticker talks

    frame();
    EXPECT_EQ(heard().size(), 1u); // the progress bar's first value

    tap(40, 60); // the push button
    widget<Widget_TimedButton>(3)->setTimeRemaining(2.0f);
    down(0, 120, 60); // the timed button: start...
    frame();
    up(0, 120, 60);
    frame();
    down(1, 120, 60); // ...and stop
    frame();
    up(1, 120, 60);
    frame();
    tap(190, 60); // the toggle
    down(0, 350, 60); // the slider: 5, then 9
    frame();
    move(0, 430, 60);
    frame();
    up(0, 430, 60);
    frame();
    widget<Widget_ProgressBar>(6)->updateValue(0.5f);
    frame();
    down(0, 95, 170); // the dial: half a turn in two quarters, then a rest
    frame(0.1f);
    move(0, 60, 205);
    frame(0.1f);
    move(0, 25, 170);
    frame(0.1f);
    frame(0.1f);
    up(0, 25, 170);
    frame(0.1f);
    tap(200, 180); // the colour picker: column 3, row 2
    tap(360, 204); // the icon list: icon 4
    tap(240, 300); // the ticker
    down(0, 450, 280); // the manipulator, dragged by (10, -10)
    frame();
    move(0, 460, 270);
    frame();
    up(0, 460, 270);
    frame();
    const std::vector<Heard> events = heard();
    down(0, 70, 280); // the classic controls, right of their centre
    frame();
    up(0, 70, 280);
    const std::string printed = TestSupport::capturedLog();
    EXPECT_NE(printed.find("firing touch event"), std::string::npos);
    const Widget::WidgetActionRet classic = screen().events.back();
    EXPECT_EQ(mIds.back(), 11);
    EXPECT_EQ(classic.mFloat1, 1.0f);

    // The timed button reports every frame while running; keep its first
    // and last reports.
    std::vector<Heard> script;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const bool timedMiddle = events[i].id == 3 && i > 0 && i + 1 < events.size() && events[i - 1].id == 3 &&
                                 events[i + 1].id == 3;
        if (!timedMiddle) script.push_back(events[i]);
    }
    const std::vector<Heard> expected = {
        {2, true, 0, 0, 0},                       // pressed
        {3, true, 2.0f - 1.0f / 60, 0, 1},        // started (float2 checked below)
        {3, true, 0, 0, 0},                       // stopped
        {4, true, 0, 0, 0},                       // on
        {5, false, 5, 0, 0},                      // slider at 5
        {5, false, 9, 0, 0},                      // slider at 9
        {6, false, 0.5f, 0, 0},                   // progress
        {7, false, 0, 0, 0},                      // the dial taken
        {7, false, 90, 900, 0},                   // a quarter
        {7, false, 180, 900, 0},                  // another
        {7, false, 180, 0, 0},                    // resting
        {8, true, 0, 0, 2 * 7 + 3},               // the swatch
        {9, true, 0, 0, 4},                       // the icon
        {10, true, 0, 0, 0},                      // the ticker
        {12, false, 450, 280, 0},                 // the handle pressed
        {12, false, 460, 270, 0},                 // and dragged
    };
    ASSERT_EQ(script.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Heard& e = expected[i];
        const Heard& g = script[i];
        SCOPED_TRACE("event " + std::to_string(i) + " of widget " + std::to_string(e.id));
        EXPECT_EQ(g.id, e.id);
        EXPECT_EQ(g.flag, e.flag);
        EXPECT_EQ(g.integer, e.integer);
        if (e.id == 3) continue; // its times depend on the frames between taps
        EXPECT_NEAR(g.first, e.first, 1e-3f);
        EXPECT_NEAR(g.second, e.second, 1e-2f);
    }
    EXPECT_NEAR(script[1].first, 2.0f - 1.0f / 60, 1e-4f);

    drawWidgets();
    EXPECT_TRUE(near(at(150, 10), Color(90, 90, 90, 255)));  // the label's panel
    EXPECT_TRUE(near(at(15, 50), Color(0, 0, 255, 255)));    // the button, up again
    EXPECT_TRUE(near(at(102, 42), Color(255, 255, 0, 255))); // the timed button, active with time left
    EXPECT_TRUE(near(at(180, 60), Color(0, 200, 0, 255)));   // the toggle, on
    EXPECT_TRUE(near(at(430, 60), Color(255, 128, 0, 255))); // the handle at 9
    EXPECT_TRUE(near(at(350, 60), Color(60, 60, 160, 255))); // the track
    EXPECT_TRUE(near(at(300, 100), Color(0, 160, 255, 255))); // the bar, half full
    EXPECT_TRUE(near(at(400, 100), Color(40, 40, 40, 255)));
    EXPECT_TRUE(near(at(35, 170), Color(0, 255, 255, 255))); // the dial half turned
    EXPECT_TRUE(near(at(85, 170), Color(255, 0, 255, 255)));
    EXPECT_TRUE(near(at(140, 180), Color(255, 0, 0, 255)));  // swatches: pure red,
    EXPECT_TRUE(near(at(180, 180), Color(0, 255, 0, 255)));  // green,
    EXPECT_TRUE(near(at(260, 140), Color(255, 255, 255, 255))); // the grey column's white
    // The selected cyan; its white frame, drawn at once, lies under the
    // batched neighbours.
    EXPECT_TRUE(near(at(200, 180), Color(0, 255, 255, 255)));
    EXPECT_TRUE(near(at(189, 180), Color(0, 255, 0, 255)));
    EXPECT_TRUE(near(at(360, 204), Color(0, 255, 255, 255))); // icon 4,
    EXPECT_TRUE(near(at(342, 204), Color(255, 0, 0, 255)));   // highlighted
    EXPECT_TRUE(near(at(326, 170), Color(255, 0, 0, 255)));   // icon 0
    EXPECT_TRUE(near(at(95, 292), Color(250, 240, 200, 255))); // the ticker
    EXPECT_TRUE(near(at(470, 262), Color(128, 0, 128, 255))); // the handle where it was asked to go
    EXPECT_TRUE(near(at(440, 292), kNone));
    EXPECT_TRUE(near(at(20, 300), kNone)); // the classic controls draw nothing
}

} // namespace WidgetGalleryTests
