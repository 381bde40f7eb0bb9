#pragma once

#include "Plonko/Screens/OptionsOverlay.h"

namespace Plonko {

// The sharing options, pushed over the options: share my ghosts and download
// friends' ghosts. Written to the settings file on leaving when changed.
class Screen_OptionsSharing : public OptionsOverlay {
public:
    static constexpr ScreenId kScreenId = SID_OPTIONS_SHARING;

    enum WidgetId : int { W_SHARE_MY_GHOSTS = 0, W_DOWNLOAD_FRIEND_GHOSTS = 1, W_BACK = 2 };

    Screen_OptionsSharing();

    void enter() override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses its back button.
    int commandButton(Orvane::GameCommand command) const override;
};

} // namespace Plonko
