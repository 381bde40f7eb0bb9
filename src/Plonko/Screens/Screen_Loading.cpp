/*
 * Takes a list of screens through their preloading, one step per update, and then puts them on the
 * stack in its own place. The list must be set before the screen is entered, because entering
 * prepares the first of them. Until the hand-over this object owns the screens and deletes them
 * when it is aborted or destroyed.
 */
#include "Plonko/Screens/Screen_Loading.h"

#include <algorithm>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/DrawOnTop.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::Vector2;

Screen_Loading::Screen_Loading() : PlonkoScreen(kScreenId) {}

Screen_Loading::~Screen_Loading()
{
    _deleteHeldScreens();
}

void Screen_Loading::_deleteHeldScreens()
{
    while (!mLoadScreens.empty()) {
        delete mLoadScreens.back();
        mLoadScreens.pop_back();
    }
}

int Screen_Loading::_stateCountOf(PlonkoScreen* screen)
{
    // A screen that claims no state still has the one step that finishes it,
    // and the progress divides by this count.
    return std::max(1, screen->getNumPreloadStates());
}

void Screen_Loading::setLoadScreens(const std::vector<PlonkoScreen*>& screens)
{
    mScreenCount = static_cast<int>(screens.size());
    if (screens.empty()) return;
    mLoadScreens = screens;
    // Update divides by this count, so it is set here for the first screen and again at each
    // change of screen.
    mStateCount = _stateCountOf(mLoadScreens[static_cast<std::size_t>(mScreenIndex)]);
}

void Screen_Loading::abort()
{
    // Only a screen between prepPreload and cleanupPreload has preparation to undo; mPreloading
    // marks that span.
    if (mPreloading && mScreenIndex < static_cast<int>(mLoadScreens.size())) {
        mLoadScreens[static_cast<std::size_t>(mScreenIndex)]->cleanupPreload();
    }
    mPreloading = false;
    _deleteHeldScreens();
    mScreenCount = 0;
    if (ScreenManager::peekTop() == this) {
        ScreenManager::prepPopScreen(1);
        ScreenManager::flushPrepScreens();
    }
}

void Screen_Loading::enter()
{
    PlonkoScreen::enter();
    mBGTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    loadLayout("/Data/SN_Loading.xml", mWidgetMgr);
    // The cast gives null when the layout has no progress bar under id 0, and update then runs
    // without showing progress.
    mProgressBar = dynamic_cast<Orvane::Widget_ProgressBar*>(mWidgetMgr->getWidget(0));
    if (!mLoadScreens.empty()) {
        mLoadScreens[static_cast<std::size_t>(mScreenIndex)]->prepPreload();
        mPreloading = true;
    }
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

void Screen_Loading::exit() {}

void Screen_Loading::update(float dt, bool isTopmost)
{
    (void)dt;
    (void)isTopmost;
    // Nothing to step: an empty list, or aborted, or handed over.
    if (mScreenIndex >= static_cast<int>(mLoadScreens.size())) return;

    PlonkoScreen* screen = mLoadScreens[static_cast<std::size_t>(mScreenIndex)];
    const float p = screen->preloadStep(mStep);
    // A step may report more than 1.0 (done) or less than 0; the bar shows the
    // state's share only, so it never runs ahead into the next state's.
    const float share = std::min(1.0f, std::max(0.0f, p));
    // Each screen gets an equal part of the bar and each state an equal part of its screen. With 2
    // screens, the first at step 1 of 4 and half done, this is (0 + 1.5 / 4) / 2 = 0.1875.
    mProgress = (static_cast<float>(mScreenIndex) + (static_cast<float>(mStep) + share) / mStateCount) / mScreenCount;
    if (mProgressBar != nullptr) mProgressBar->updateValue(mProgress);

    // An unfinished step is called again in the next update with the same number.
    if (p < 1.0f) return;
    if (mStep < mStateCount - 1) {
        ++mStep;
        return;
    }

    screen->setLoaded(true);
    screen->cleanupPreload();
    mPreloading = false;
    // Called before the index moves on, so the listener gets the number of the screen just
    // finished.
    if (mScreenLoadedEvent) mScreenLoadedEvent(screen, mScreenIndex);

    if (mScreenIndex < mScreenCount - 1) {
        ++mScreenIndex;
        mStep = 0;
        PlonkoScreen* next = mLoadScreens[static_cast<std::size_t>(mScreenIndex)];
        mStateCount = _stateCountOf(next);
        next->prepPreload();
        mPreloading = true;
        return;
    }

    // Clearing the stack is queued ahead of the pushes and the flush carries out both. The last
    // screen of the list ends on top.
    ScreenManager::prepPopAllScreens();
    for (PlonkoScreen* loaded : mLoadScreens) ScreenManager::prepPushScreen(loaded);
    ScreenManager::flushPrepScreens();
    // The screen manager owns them now.
    mLoadScreens.clear();
}

void Screen_Loading::draw(int layer)
{
    if (layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    if (mBGTexture) {
        mSpriteBatch.drawQuad(0, mBGTexture, ScreenCoord(Vector2(0.5f, 0.5f), Vector2()).toScreen(), 0.0f,
                              ScreenCoord(Vector2(1.0f, 1.0f), Vector2()).toScreen(), Orvane::Color::White);
    }
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_Loading::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_Loading::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

void Screen_Loading::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)widgetId;
    (void)ret;
    (void)widget;
}

} // namespace Plonko
