/*
 * Carries an overlay from entry to exit. _entered() switches it on, beingStacked() and
 * regainedTop() flip mActive, and that flag gates both update() and draw(). Derived screens raise
 * mSettingsChanged, which exit() turns into a single save.
 */
#include "Plonko/Screens/OptionsOverlay.h"

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"

namespace Plonko {

OptionsOverlay::OptionsOverlay(unsigned int screenId) : PlonkoScreen(screenId) {}

void OptionsOverlay::_entered()
{
    mActive = true;
    // Reset on entry, so exit() judges only the changes of this visit.
    mSettingsChanged = false;
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

void OptionsOverlay::exit()
{
    if (mSettingsChanged) GameSettings::saveSettings();
}

void OptionsOverlay::beingStacked()
{
    PlonkoScreen::beingStacked();
    mActive = false;
}

void OptionsOverlay::regainedTop()
{
    mActive = true;
}

void OptionsOverlay::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    if (mActive) mWidgetMgr->update(dt);
}

void OptionsOverlay::draw(int layer)
{
    // Other layers are skipped, so the dimming quad is not laid twice in a frame.
    if (!mActive || layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    // What lies below shows through at half brightness.
    const Orvane::Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    Orvane::QuadHelper::drawQuadColored(screen * 0.5f, 0.0f, screen, Orvane::Color(0, 0, 0, 127));
    // Drawn after the quad, so the widgets are not dimmed.
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void OptionsOverlay::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void OptionsOverlay::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

} // namespace Plonko
