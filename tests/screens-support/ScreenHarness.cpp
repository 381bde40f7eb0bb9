/*
 * Runs the game's real screens frame by frame, without a window, on top of the static
 * ScreenManager. SetUp points the game's global settings, text, fonts, database and sound at
 * per-test or built copies. After that a test pushes a screen, sends input through ScreenManager,
 * steps frame() and reads the pixels back from the shared offscreen context. Most of this state is
 * static and outlives the fixture, so the stack is emptied both before and after each test, and
 * what a test changed for itself is put back in TearDown.
 */
#include "ScreenHarness.h"

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include <GLES/gl.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/PngWriter.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_ReplayList.h"

namespace PlonkoTest {

using Orvane::ScreenManager;
using Orvane::Vector2;

GLTestContext& ScreenHarness::context()
{
    // Never destroyed: the texture cache holds GL names of this context.
    static GLTestContext* shared = new GLTestContext(kWidth, kHeight);
    return *shared;
}

// Puts in the slash itself, so the relative path is given without a leading one.
std::string ScreenHarness::contentPath(const std::string& relative)
{
    return std::string(PLONKO_TEST_CONTENT_DIR) + "/" + relative;
}

namespace {

void unhookCallbacks()
{
    ScreenManager::setUpdateCallback(nullptr, nullptr);
    ScreenManager::setPreDrawCallback(nullptr, nullptr);
    ScreenManager::setPostDrawCallback(nullptr, nullptr);
}

void loadFontsOnce()
{
    // Once per program and not per test: the fonts and their textures belong to the shared
    // context, which outlives each fixture.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    Orvane::FontManager* fonts = Orvane::FontManager::getInstancePtr();
    fonts->mFontDirectory = "Content/Fonts/";
    for (int i = 0; i < 2; ++i) {
        // substr(1) drops the first character of the listed path, as contentPath adds its own
        // separator.
        fonts->addFont(QuivoConstant::FontNamesToLoad[i],
                       new Orvane::BitmapFont(ScreenHarness::contentPath(
                           QuivoConstant::FontsToLoadDuringSplash[i].substr(1))));
    }
}

} // namespace

void ScreenHarness::SetUp()
{
    // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
    // TearDown, which therefore has to cope with members that were not made yet.
    ASSERT_TRUE(context().ok()) << context().error();
    // The sink captures this fixture, so TearDown must put the old one back before the fixture is
    // destroyed.
    mOldSink = Orvane::Log::setSink([this](Orvane::LogLevel level, const std::string& text) {
        if (level >= Orvane::LogLevel::Warning) mLogged.push_back(text);
    });

    using Plonko::GameSettings;
    // Comes before the paths below, so that they are laid over the defaults and not the other way
    // round.
    GameSettings::resetToDefaults();
    // The words of a touch screen, as before the shell says otherwise.
    Plonko::DesktopVariant::setTouchScreen(true);
    mUserPath = mFolder.file("user");
    for (const char* sub : {"GhostReplays", "Replays", "Scenes", "Cars", "Materials", "CustomSounds"}) {
        std::filesystem::create_directories(userPath(sub));
    }
    GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
    GameSettings::UserStoreBasePath = mUserPath;
    // The base path is the folder above the content, because names such as "Content/Fonts/" carry
    // the content folder's name themselves. Content in /b/Content gives the base path /b/.
    const std::string bundle = std::filesystem::path(PLONKO_TEST_CONTENT_DIR).parent_path().string();
    Orvane::PlatformManager::getInstancePtr()->setBasePath(bundle + "/");

    mDatabase = std::make_unique<FixtureDatabase>(userPath("Zq3.db"), false);
    ASSERT_TRUE(mDatabase->open());

    // Screen and design resolution are equal, so one design unit is one pixel and widget positions
    // can be used as pixel positions. The real-world size keeps the same 3:2 shape: 480 / 75 and
    // 320 / 50 are both 6.4.
    Orvane::ScreenCoord::sScreenSize = Vector2(kWidth, kHeight);
    Orvane::ScreenCoord::setDesignResolution(Vector2(480.0f, 320.0f));
    Orvane::ScreenCoord::setRealWorldScreenSize(Vector2(75.0f, 50.0f));
    Orvane::TextManager::loadScriptFromTSV(contentPath("Script/Zq3.txt"), {Orvane::LANGUAGE_ENGLISH_NTSC});
    Orvane::TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;
    loadFontsOnce();

    mSounds = std::make_unique<SoundRecorder>(mFolder.path());
    // emptyStack unhooks the callbacks only after its flush, so one left from before is removed
    // here first.
    unhookCallbacks();
    emptyStack();
    // Layer 0 the world, layer 1 screen-space drawing, as the game runs.
    ScreenManager::setLayerCount(2);
    Orvane::GraphicsGL::resetCache();
    // glGetError hands out one recorded error at a time. Any left over would be blamed on this
    // test's first frame by redraw.
    while (glGetError() != GL_NO_ERROR) {
    }
    mFrameCount = 0;
}

void ScreenHarness::emptyStack()
{
    // No key stays held for the screens of the next run.
    ScreenManager::releaseCommands();
    // Screens still waiting to be pushed are dropped first, so that the flush carries out the pop
    // alone.
    ScreenManager::clearPrepScreens();
    ScreenManager::prepPopAllScreens();
    ScreenManager::flushPrepScreens();
    // The update callback would see a frame that is not one.
    unhookCallbacks();
    // A step of zero, so no game time passes in this extra update.
    ScreenManager::update(0.0f);
}

void ScreenHarness::TearDown()
{
    // The screens go first, while the sound manager and the database they may use are still there.
    emptyStack();
    // What the screens' workers sent back before the screens went runs now, as
    // the main loop would run it (finding its screen gone), not in the next test.
    Platform::MainThreadQueue::getShared().drain();
    // The recorder's destructor also takes its manager out of GameSettings.
    mSounds.reset();
    Plonko::GameSettings::closeDatabase();
    // The later tests of the program read each picture from its own file again.
    for (const std::string& name : mAtlasTextures) Orvane::TextureManager::getManager()->clearTexture(name);
    mAtlasTextures.clear();
    // Restored late, so that warnings logged during the steps above still go to this fixture's
    // list.
    Orvane::Log::setSink(mOldSink);
}

void ScreenHarness::useGameAtlases()
{
    // No screen should stand on the stack while its pictures are taken out of the cache.
    emptyStack();
    Orvane::TextureManager* textures = Orvane::TextureManager::getManager();
    for (const std::string& atlas : QuivoConstant::AtlasesToLoadDuringSplash) {
        const std::string file = "Content" + atlas;
        const Orvane::XMLDocument doc(Orvane::PlatformManager::getInstancePtr()->getPlatformSpecificFilename(file));
        _xmlNode* root = doc.rootNamed("TextureAtlas");
        // A failed ASSERT returns from this method only; the calling test runs on, already marked
        // as failed.
        ASSERT_NE(root, nullptr) << file;
        // A picture already read from its own file would keep its place in
        // the cache: the atlas's regions do not replace what is cached.
        using Orvane::XMLDocument;
        // Pages and regions have the same shape in the XML, a list element holding items with a
        // name attribute, so one loop serves both with different names.
        for (const auto& [list, item, name] : {std::tuple<const char*, const char*, const char*>{"pages", "page", "file"},
                                              {"Textures", "Texture", "filename"}}) {
            for (_xmlNode* n = XMLDocument::firstChild(root, list); n != nullptr; n = XMLDocument::nextSibling(n, list)) {
                // The list's base path is put directly before each name: "A/" and "b.png" are
                // cached as "A/b.png". The full name is remembered for TearDown.
                const std::string base =
                    Orvane::XML::attrExists(n, "textureBasePath") ? Orvane::XML::parseString(n, "textureBasePath") : "";
                for (_xmlNode* t = XMLDocument::firstChild(n, item); t != nullptr; t = XMLDocument::nextSibling(t, item)) {
                    mAtlasTextures.push_back(base + Orvane::XML::parseString(t, name));
                    textures->clearTexture(mAtlasTextures.back());
                }
            }
        }
        // Loaded only once all the names of this atlas are out of the cache.
        textures->loadTextureAtlas(file);
    }
}

void ScreenHarness::frame(float dt)
{
    ScreenManager::update(dt);
    for (auto& update : mPerFrame) update(dt);
    // Counted before drawing, so the first frame reports its GL errors as frame 1. A redraw on its
    // own reports the number of the frame before it.
    ++mFrameCount;
    redraw();
}

void ScreenHarness::redraw()
{
    context().setScreenProjection();
    // A pixel that nothing draws on keeps the clear colour, magenta unless the test sets another.
    context().clear(mClearColor);
    ScreenManager::draw();
    glFinish();
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        ADD_FAILURE() << "GL error 0x" << std::hex << error << std::dec << " in frame " << mFrameCount;
    }
}

void ScreenHarness::frames(int count, float dt)
{
    for (int i = 0; i < count; ++i) frame(dt);
}

bool ScreenHarness::framesUntil(const std::function<bool()>& done, int limit, float dt)
{
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        frame(dt);
    }
    // Looks once more after the last frame, so a condition met by exactly that frame still counts.
    // With a limit of 0 it is checked once and no frame runs.
    return done();
}

void ScreenHarness::_pushAndFrame(Orvane::GameScreen* screen)
{
    ScreenManager::prepPushScreen(screen);
    ScreenManager::flushPrepScreens();
    frame();
}

void ScreenHarness::selectLevel(const std::string& file, const std::string& name, bool scoring)
{
    using Plonko::GameSettings;
    GameSettings::SelectedLevel = file;
    GameSettings::SelectedLevelName = name;
    GameSettings::PlayingReplay = false;
    GameSettings::PlayingAll = false;
    GameSettings::IgnoreScoring = !scoring;
}

void ScreenHarness::watchSavedReplay(std::string level, std::string id)
{
    auto* list = new Plonko::Screen_ReplayList();
    Orvane::ScreenManager::prepPushScreen(list);
    Orvane::ScreenManager::flushPrepScreens();
    frame();
    // The list is not touched after this call, since the frames that follow may replace it.
    list->goWatchReplay(level, id);
    frames(2);
}

std::vector<unsigned int> ScreenHarness::stackIds()
{
    std::vector<unsigned int> ids;
    for (int i = 0; i < ScreenManager::getScreenCount(); ++i) ids.push_back(ScreenManager::getScreenAt(i)->getName());
    return ids;
}

void ScreenHarness::touchDown(Vector2 p, int finger)
{
    ScreenManager::touchDown(finger, p);
}

void ScreenHarness::touchMoved(Vector2 p, Vector2 previous, int finger)
{
    ScreenManager::touchMoved(finger, p, previous);
}

void ScreenHarness::touchUp(Vector2 p, int finger)
{
    ScreenManager::touchUp(finger, p);
}

void ScreenHarness::tap(Vector2 p, int finger)
{
    touchDown(p, finger);
    frame();
    touchUp(p, finger);
    frame();
}

void ScreenHarness::drag(Vector2 from, Vector2 to, int finger)
{
    touchDown(from, finger);
    frame();
    // The whole way is one move: from (10, 10) to (100, 10) the screen sees a single step of 90
    // pixels, with no points between.
    touchMoved(to, from, finger);
    frame();
    touchUp(to, finger);
    frame();
}

void ScreenHarness::tilt(float x, float y, float z)
{
    ScreenManager::accelerometerChanged(x, y, z);
}

Vector2 ScreenHarness::widgetCentre(Orvane::WidgetManager& widgets, int id)
{
    Orvane::Widget* widget = widgets.getWidget(id);
    if (widget == nullptr) {
        ADD_FAILURE() << "no widget " << id;
        // Far outside the 480 x 320 screen, so a tap that uses the result does not press some
        // other widget.
        return Vector2(-1000.0f, -1000.0f);
    }
    return widget->getAABB().getCenter();
}

Vector2 ScreenHarness::topWidgetCentre(int id)
{
    // The cast gives null for a screen of another kind and for a null top alike; both end in the
    // failure below.
    auto* top = dynamic_cast<Plonko::PlonkoScreen*>(ScreenManager::peekTop());
    if (top == nullptr) {
        ADD_FAILURE() << "the top screen is not a PlonkoScreen";
        return Vector2(-1000.0f, -1000.0f);
    }
    return widgetCentre(*top->mWidgetMgr, id);
}

void ScreenHarness::holdCommand(Orvane::GameCommand command)
{
    ScreenManager::commandBegan(command);
}

void ScreenHarness::letGoCommand(Orvane::GameCommand command)
{
    ScreenManager::commandEnded(command);
}

void ScreenHarness::pressCommand(Orvane::GameCommand command)
{
    holdCommand(command);
    frame();
    letGoCommand(command);
    frame();
}

void ScreenHarness::tapWidget(int id, int finger)
{
    tap(topWidgetCentre(id), finger);
}

Orvane::Color ScreenHarness::pixel(int x, int y) const
{
    // The context counts rows from the bottom, callers from the top: y = 0 reads row 319.
    return context().readPixel(x, kHeight - 1 - y);
}

// Draws the same moment with and without the widgets and compares the two. The ids must name
// widgets that are visible beforehand, as all are set visible at the end. The picture left in the
// context is the one without them, until the next redraw.
Orvane::AABB ScreenHarness::footprint(Orvane::WidgetManager& widgets, const std::vector<int>& ids)
{
    redraw();
    const std::vector<Orvane::Color> with = context().readImage(0, 0, kWidth, kHeight);
    for (int id : ids) widgets.getWidget(id)->setVisible(false);
    redraw();
    const std::vector<Orvane::Color> without = context().readImage(0, 0, kWidth, kHeight);
    for (int id : ids) widgets.getWidget(id)->setVisible(true);
    return changedBox(with, without);
}

Orvane::AABB ScreenHarness::changedBox(const std::vector<Orvane::Color>& with,
                                       const std::vector<Orvane::Color>& without)
{
    Orvane::AABB box;
    for (std::size_t i = 0; i < with.size() && i < without.size(); ++i) {
        if (with[i] == without[i]) continue;
        const int at = static_cast<int>(i);
        // The index runs along rows of 480: pixel 965 is x = 5, y = 2. The box spans pixel
        // indices, so changed columns 10 to 19 make it 9 wide, not 10.
        box.expandToInclude(Vector2(static_cast<float>(at % kWidth), static_cast<float>(at / kWidth)));
    }
    return box;
}

// A step of (0, 0) would never leave the first pixel, so at least one of dx and dy must be
// non-zero.
int ScreenHarness::inkGap(Vector2 from, int dx, int dy) const
{
    const std::vector<Orvane::Color> image = context().readImage(0, 0, kWidth, kHeight);
    int x = static_cast<int>(from.X);
    int y = static_cast<int>(from.Y);
    // 0 inside the first outline, 1 on it, 2 past it.
    int stage = 0;
    int gap = 0;
    for (; x >= 0 && y >= 0 && x < kWidth && y < kHeight; x += dx, y += dy) {
        const Orvane::Color& c = image[static_cast<std::size_t>(y) * kWidth + x];
        // The limit itself is ink: (100, 100, 100) adds up to 300 and counts, (100, 100, 101) does
        // not.
        const bool ink = c.R + c.G + c.B <= 300;
        if (stage == 0 && ink) {
            stage = 1;
        } else if (stage == 1 && !ink) {
            stage = 2;
        }
        // The first clear pixel past the outline is counted in the same turn that sets stage 2.
        // Clear at 0 to 2, ink at 3 and 4, clear at 5 to 9 and ink at 10 gives 5. A gap found is
        // thus at least 1.
        if (stage == 2) {
            if (ink) return gap;
            ++gap;
        }
    }
    return -1;
}

int ScreenHarness::plainCardMargin()
{
    // Clears whatever the test has pushed, so measure before pushing the screen to compare.
    emptyStack();
    auto* plain = new Plonko::Screen_DialogueBox();
    plain->setText("Quit the level?", "Your time will be lost.");
    Orvane::ScreenManager::prepPushScreen(plain);
    Orvane::ScreenManager::flushPrepScreens();
    frames(2);
    // Walks straight down from the centre of widget 1, over its lower border to the card's.
    const int margin = inkGap(widgetCentre(*plain->mWidgetMgr, 1), 0, 1);
    emptyStack();
    return margin;
}

void ScreenHarness::savePNG(const std::string& path) const
{
    const std::vector<Orvane::Color> image = context().readImage(0, 0, kWidth, kHeight);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(image.size() * 4);
    for (const Orvane::Color& c : image) {
        // Alpha is written as 255 whatever the frame buffer holds, so the picture is opaque.
        rgba.insert(rgba.end(), {c.R, c.G, c.B, 255});
    }
    std::string error;
    if (!Platform::PngWriter::writeRgb(path, kWidth, kHeight, rgba, error)) ADD_FAILURE() << error;
}

void ScreenHarness::snapshot(const std::string& name) const
{
    const char* folder = std::getenv("PLONKO_SCREEN_SHOTS");
    // An empty value counts as not set.
    if (folder != nullptr && *folder != '\0') savePNG(std::string(folder) + "/" + name + ".png");
}

} // namespace PlonkoTest
