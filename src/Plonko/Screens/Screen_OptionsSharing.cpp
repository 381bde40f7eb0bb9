/*
 * Shows the two ghost sharing settings as toggles and stores a change as soon as one is thrown.
 * enter() copies the settings into the toggles, and handleEvent() copies the reported state back
 * and sets mSettingsChanged, while back pops the screen.
 */
#include "Plonko/Screens/Screen_OptionsSharing.h"

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"

namespace Plonko {

using Orvane::ScreenManager;

Screen_OptionsSharing::Screen_OptionsSharing() : OptionsOverlay(kScreenId) {}

void Screen_OptionsSharing::enter()
{
    loadLayout("/Data/SN_OptionsSharing.xml", mWidgetMgr);
    // The toggles exist only once the layout is loaded; one that is absent or of another kind is
    // skipped and its setting stays as it is.
    if (auto* share = dynamic_cast<Orvane::Widget_Toggle*>(mWidgetMgr->getWidget(W_SHARE_MY_GHOSTS))) {
        share->setOn(GameSettings::ShareMyGhosts);
    }
    if (auto* download = dynamic_cast<Orvane::Widget_Toggle*>(mWidgetMgr->getWidget(W_DOWNLOAD_FRIEND_GHOSTS))) {
        download->setOn(GameSettings::DownloadFriendGhosts);
    }
    _entered();
}

void Screen_OptionsSharing::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                        Orvane::Widget* widget)
{
    (void)widget;
    switch (widgetId) {
    // The conditional yields the setting itself, not a copy, so the assignment lands in whichever
    // of the two belongs to this widget.
    case W_SHARE_MY_GHOSTS:
    case W_DOWNLOAD_FRIEND_GHOSTS:
        (widgetId == W_SHARE_MY_GHOSTS ? GameSettings::ShareMyGhosts : GameSettings::DownloadFriendGhosts) =
            ret.mFlag;
        mSettingsChanged = true;
        GameSettings::getSoundManager()->playSoundFromGroup(0, 1.0f);
        break;
    case W_BACK:
        ScreenManager::prepPopScreen(1);
        ScreenManager::flushPrepScreens();
        break;
    default:
        break;
    }
}

int Screen_OptionsSharing::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return W_BACK;
    default: return kNoButton;
    }
}

} // namespace Plonko
