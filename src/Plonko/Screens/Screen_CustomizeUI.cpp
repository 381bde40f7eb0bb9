#include "Plonko/Screens/Screen_CustomizeUI.h"

#include <iterator>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"

namespace Plonko {

using Orvane::ScreenManager;

const char* const Screen_CustomizeUI::kKeyLines[] = {"CONTROLS_KEYS_1", "CONTROLS_KEYS_2", "CONTROLS_KEYS_3",
                                                     "CONTROLS_PAD_1",  "CONTROLS_PAD_2",  "CONTROLS_PAD_3",
                                                     "CONTROLS_PAD_4"};
const int Screen_CustomizeUI::kKeyLineCount = static_cast<int>(std::size(kKeyLines));

Screen_CustomizeUI::Screen_CustomizeUI() : PlonkoScreen(kScreenId) {}

void Screen_CustomizeUI::enter()
{
    loadLayout("/Data/SN_CustomizeUI.xml", mWidgetMgr);
    // Dragged by thumbs on a touch screen, by the mouse on a desktop.
    auto* hint = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_HINT));
    const std::string hintText = DesktopVariant::text("CUSTOMIZE_HINT");
    if (hint != nullptr && (hint->getTextLines().empty() || hint->getTextLines().front().mText != hintText)) {
        // At the layout's own scale, as its text was.
        const float scale = hint->getTextScale();
        hint->clearText();
        hint->addTextLine(hintText);
        hint->setTextScale(scale);
    }
    if (auto* keys = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_KEYS))) {
        for (const char* line : kKeyLines) keys->addTextLine(Orvane::TextManager::getString(line));
    }
    // The pause overlay put the controls into their dragging mode before it
    // swapped this overlay in; a stack rebuilt after a restart has not, and
    // without it the controls would stay hidden and no drag would move them.
    Screen_Game* game = _gameScreen();
    if (game != nullptr && !game->mWidgetMgr->isCustomizeMode()) game->goCustomizeUI();
}

void Screen_CustomizeUI::exit() {}

void Screen_CustomizeUI::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    mWidgetMgr->update(dt);
}

void Screen_CustomizeUI::draw(int layer)
{
    if (layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

// Touches go on to the game screen, whose controls are being dragged.
bool Screen_CustomizeUI::consumesInput()
{
    return false;
}

void Screen_CustomizeUI::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_CustomizeUI::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

Screen_Game* Screen_CustomizeUI::_gameScreen()
{
    Orvane::GameScreen* screen = ScreenManager::getScreenWithName(SID_GAME);
    // A rebuilt stack queues the game screen's push together with this overlay's.
    if (screen == nullptr) screen = ScreenManager::getPrepScreenWithName(SID_GAME);
    return dynamic_cast<Screen_Game*>(screen);
}

void Screen_CustomizeUI::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    switch (widgetId) {
    case W_DONE: {
        if (mDone) return;
        mDone = true;
        // A stack rebuilt from the suspend file may hold no game screen: the
        // pause overlay still comes back, there is just no layout to store.
        if (Screen_Game* game = _gameScreen()) game->endCustomizeUI();
        else Orvane::Log::warning("Control layout: no game screen to hand the layout back to");
        auto* pause = new Screen_PauseGameOver();
        pause->setupWithDefault(Screen_PauseGameOver::SD_PAUSE);
        ScreenManager::prepSwapScreen(pause);
        ScreenManager::flushPrepScreens();
        break;
    }
    case W_RESET:
        if (Screen_Game* game = _gameScreen()) game->resetCustomizeUI();
        break;
    default:
        break;
    }
}

int Screen_CustomizeUI::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return W_DONE;
    case Orvane::GameCommand::Pause: return W_DONE;
    case Orvane::GameCommand::Confirm: return W_DONE;
    default: return kNoButton;
    }
}

} // namespace Plonko
