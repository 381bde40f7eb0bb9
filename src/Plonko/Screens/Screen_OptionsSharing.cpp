#include "Plonko/Screens/Screen_OptionsSharing.h"

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"

namespace Plonko {

using Orvane::ScreenManager;

Screen_OptionsSharing::Screen_OptionsSharing() : PlonkoScreen(kScreenId) {}

void Screen_OptionsSharing::enter()
{
    loadLayout("/Data/SN_OptionsSharing.xml", mWidgetMgr);
    if (auto* share = dynamic_cast<Orvane::Widget_Toggle*>(mWidgetMgr->getWidget(W_SHARE_MY_GHOSTS))) {
        share->setOn(GameSettings::ShareMyGhosts);
    }
    if (auto* download = dynamic_cast<Orvane::Widget_Toggle*>(mWidgetMgr->getWidget(W_DOWNLOAD_FRIEND_GHOSTS))) {
        download->setOn(GameSettings::DownloadFriendGhosts);
    }
    mActive = true;
    mSettingsChanged = false;
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

void Screen_OptionsSharing::exit()
{
    if (mSettingsChanged) GameSettings::saveSettings();
}

void Screen_OptionsSharing::beingStacked()
{
    PlonkoScreen::beingStacked();
    mActive = false;
}

void Screen_OptionsSharing::regainedTop()
{
    mActive = true;
}

void Screen_OptionsSharing::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    if (mActive) mWidgetMgr->update(dt);
}

void Screen_OptionsSharing::draw(int layer)
{
    if (!mActive || layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    const Orvane::Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    Orvane::QuadHelper::drawQuadColored(screen * 0.5f, 0.0f, screen, Orvane::Color(0, 0, 0, 127));
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_OptionsSharing::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_OptionsSharing::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

void Screen_OptionsSharing::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                        Orvane::Widget* widget)
{
    (void)widget;
    switch (widgetId) {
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

} // namespace Plonko
