#pragma once

#include "Plonko/Screens/PlonkoScreen.h"

namespace Plonko {

// The sharing options, pushed over the options: share my ghosts and download
// friends' ghosts. Written to the settings file on leaving when changed.
class Screen_OptionsSharing : public PlonkoScreen {
public:
    static constexpr unsigned int kScreenId = 7;

    enum WidgetId : int { W_SHARE_MY_GHOSTS = 0, W_DOWNLOAD_FRIEND_GHOSTS = 1, W_BACK = 2 };

    Screen_OptionsSharing();

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;

    bool mActive = false;
    bool mSettingsChanged = false;
};

} // namespace Plonko
