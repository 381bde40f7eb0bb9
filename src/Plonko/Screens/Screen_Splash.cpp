/*
 * Loads the game's shared resources in small steps while a picture and a progress bar are shown.
 * Each update calls _updateSplash, which does one piece of work and returns, so frames can be
 * drawn in between. The order is picture, atlases, fonts, sounds, and then a wait until the
 * minimum display time has passed. The counters of loaded atlases and fonts both choose the next
 * item and drive the bar. When everything is done, a single broadcast tells the platform.
 */
#include "Plonko/Screens/Screen_Splash.h"

#include <chrono>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/DrawOnTop.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::Vector2;

namespace {

constexpr int kJapanese = 9;

// A steady clock does not jump when the device's time is changed. Its starting point has no
// meaning, so only differences between two readings are used.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

Screen_Splash::Clock Screen_Splash::sClock;

void Screen_Splash::setClock(Clock clock)
{
    sClock = std::move(clock);
}

// A clock given to setClock takes precedence; with none set, the steady clock is used.
double Screen_Splash::now()
{
    return sClock ? sClock() : steadySeconds();
}

Screen_Splash::Screen_Splash() : PlonkoScreen(kScreenId) {}

void Screen_Splash::enter()
{
    mAtlasesLoaded = 0;
    mFontsLoaded = 0;
    mStartTime = now();
    mProgressBar = nullptr;
    // Holds for as long as the splash is up; exit turns it off again.
    Orvane::TextureManager::getManager()->ignoreMemoryWarning = true;
}

void Screen_Splash::exit()
{
    Orvane::TextureManager::getManager()->ignoreMemoryWarning = false;
}

void Screen_Splash::update(float dt, bool isTopmost)
{
    (void)dt;
    (void)isTopmost;
    // The bar appears once the first atlas has been tried: the first update requests the picture,
    // the second handles an atlas and the third creates the bar.
    if (mAtlasesLoaded >= 1 && mProgressBar == nullptr) {
        // A layer's quads go out by texture in load order: the background is loaded first to lie under the fill.
        auto background = loadTexture("Content/Textures/UI/ProgressBG.png");
        auto fill = loadTexture("Content/Textures/UI/ProgressFG.png");
        mProgressBar = new Orvane::Widget_ProgressBar(0, ScreenCoord(Vector2(0.5f, 0.9f), Vector2()).toScreen(),
                                                      ScreenCoord(Vector2(0.5f, 0.04f), Vector2()).toScreen(),
                                                      background, fill, 0.045f, 0.04f, 0.05f, 0.05f,
                                                      Orvane::Widget_ProgressBar::FM_UNCOVER);
        // Over the picture, which takes sprite layer 0.
        mProgressBar->setLayer(1);
        mWidgetMgr->addWidget(mProgressBar, 0);
    } else if (mProgressBar != nullptr) {
        // The casts matter, as integer division would give 0 until the very end. With 6 atlases
        // and 4 fonts, for instance, 5 items done would give 0.5. Sounds and the final wait are
        // not counted, so the bar is already full during them.
        mProgressBar->updateValue(static_cast<float>(mAtlasesLoaded + mFontsLoaded) /
                                  static_cast<float>(kAtlasCount + kFontCount));
    }

    // _updateSplash can return true again on later frames, and mDoneSent keeps the message to one.
    if (_updateSplash() && !mDoneSent) {
        mDoneSent = true;
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SPLASH_DONE));
    }
}

// Returns true only when all the loading is done and the minimum time is over. Each earlier stage
// returns false after one item, which lets the screen be redrawn before the next.
bool Screen_Splash::_updateSplash()
{
    // The picture gets a call of its own, so it can be on screen before the longer loads begin.
    if (!mSplashRequested) {
        mSplashRequested = true;
        mSplashTexture = loadTexture("Content/Textures/Splash/Plonko3-Splash.jpg");
        return false;
    }
    if (mAtlasesLoaded < kAtlasCount) {
        // Atlas files are named from the bundle, as every texture is.
        const std::string path = "Content" + QuivoConstant::AtlasesToLoadDuringSplash[mAtlasesLoaded];
        try {
            Orvane::TextureManager::getManager()->loadTextureAtlas(path);
        } catch (const std::exception& e) {
            Orvane::Log::errorf("splash: atlas %s not loaded: %s", path.c_str(), e.what());
        }
        // Counted even after a failure; otherwise the same atlas would be tried again on each
        // frame and the splash would never end.
        ++mAtlasesLoaded;
        return false;
    }
    if (mFontsLoaded < kFontCount) {
        // The language changes only the files. The names they are registered under come from one
        // shared list, so both file lists must keep the same order as FontNamesToLoad.
        const std::string* files = Orvane::TextManager::mCurrentLanguage == kJapanese
                                       ? QuivoConstant::FontsToLoadDuringSplashJapanese
                                       : QuivoConstant::FontsToLoadDuringSplash;
        const std::string path = GameSettings::ContentBasePath + files[mFontsLoaded];
        auto* font = new Orvane::BitmapFont(path);
        Orvane::FontManager* fonts = Orvane::FontManager::getInstancePtr();
        // Sets a default only when no directory has been chosen yet, and does so before the font
        // is added.
        if (fonts->mFontDirectory.empty()) fonts->mFontDirectory = "Content/Fonts/";
        try {
            fonts->addFont(QuivoConstant::FontNamesToLoad[mFontsLoaded], font);
        } catch (const std::exception& e) {
            Orvane::Log::errorf("splash: font %s not loaded: %s", path.c_str(), e.what());
            // When addFont throws, the font is still held here and has to be freed; after a
            // success it is left to the font manager.
            delete font;
        }
        ++mFontsLoaded;
        return false;
    }
    if (!mSoundsReady) {
        Orvane::SoundManager* sounds = GameSettings::getSoundManager();
        // The sound manager is initialised before the customizable sounds are loaded and the
        // listener distances are set.
        sounds->init(GameSettings::ContentBasePath, "Audio/sounds.xml");
        GameSettings::loadCustomizableSounds(-1);
        sounds->setListenerDistances(15.0f, 25.0f);
        mSoundsReady = true;
        return false;
    }
    // Time is measured from enter, so loading counts towards the minimum: if the loads took longer
    // than that, the first check here already passes.
    if (now() - mStartTime > kMinimumTime) {
        DrawOnTop::getInstancePtr()->init();
        return true;
    }
    return false;
}

void Screen_Splash::draw(int layer)
{
    if (layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    const Vector2 centre = ScreenCoord(Vector2(0.5f, 0.5f), Vector2()).toScreen();
    const Vector2 size = ScreenCoord(Vector2(1.0f, 1.0f), Vector2()).toScreen();
    // White fills the screen beneath the picture and is all that shows there while no picture is
    // available. The picture is on sprite layer 0 and the bar on layer 1, so the bar stays on top.
    Orvane::QuadHelper::drawQuadColored(centre, 0.0f, size, Orvane::Color::White);
    if (mSplashTexture) mSpriteBatch.drawQuad(0, mSplashTexture, centre, 0.0f, size, Orvane::Color::White);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_Splash::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_Splash::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

} // namespace Plonko
