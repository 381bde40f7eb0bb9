/*
 * Draws an overlay in layers and removes it from the screen stack. drawBackdrop() comes first,
 * since what is drawn later covers it, and it also sets the screen projection, which drawWidgets()
 * doesn't set itself.
 */
#include "Classes/OverlayCard.h"

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/PlonkoScreen.h"

void OverlayCard::drawBackdrop(Orvane::SpriteBatch& batch, Orvane::Widget* panel)
{
    const Orvane::Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    batch.start(Orvane::SpriteBatch::BM_LAYERED);
    Plonko::PlonkoScreen::setScreenProjection();
    Orvane::QuadHelper::drawQuadColored(screen * 0.5f, 0.0f, screen, Orvane::Color(0, 0, 0, 127));
    batch.flush();

    // The panel gets a batch of its own after the shade, so it isn't dimmed with the screens
    // below.
    batch.start(Orvane::SpriteBatch::BM_LAYERED);
    if (panel != nullptr) panel->drawMe(batch, Orvane::Vector2::Zero);
    batch.flush();
}

void OverlayCard::drawWidgets(Orvane::SpriteBatch& batch, Orvane::WidgetManager& widgets, std::initializer_list<int> ids)
{
    batch.start(Orvane::SpriteBatch::BM_LAYERED);
    for (int id : ids) {
        Orvane::Widget* widget = widgets.getWidget(id);
        // An id the layout lacks, or a hidden widget, is skipped, so callers can pass one fixed
        // list for all states.
        if (widget != nullptr && widget->isVisible()) widget->drawMe(batch, Orvane::Vector2::Zero);
    }
    batch.flush();
}

void OverlayCard::closeIfOnTop(Orvane::GameScreen* overlay)
{
    if (Orvane::ScreenManager::peekTop() != overlay) return;
    Orvane::ScreenManager::prepPopScreen(1);
    Orvane::ScreenManager::flushPrepScreens();
}
