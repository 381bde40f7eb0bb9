#pragma once

#include <functional>
#include <vector>

#include "Plonko/Screens/PlonkoScreen.h"

namespace Orvane {
class Widget_ProgressBar;
}

namespace Plonko {

// Runs the preload protocol of a list of screens, one preload step per
// frame, over a paper background with a progress bar; when the last screen is
// done it replaces the whole stack with the loaded screens, in list order.
// It owns the screens until that hand-over: popped or deleted before it (or
// aborted), it deletes them.
class Screen_Loading : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_LOADING;

    Screen_Loading();
    ~Screen_Loading() override;

    // Takes the screens (made with new). An empty list only sets the count.
    void setLoadScreens(const std::vector<PlonkoScreen*>& screens);
    // Stops loading: the current screen's preload is cleaned up, every held
    // screen is deleted, and the loading screen pops itself when it is on top.
    void abort();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;

    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;

    std::vector<PlonkoScreen*> mLoadScreens;
    Orvane::Widget_ProgressBar* mProgressBar = nullptr;
    int mStep = 0;
    int mStateCount = 0;
    int mScreenIndex = 0;
    int mScreenCount = 0;
    float mProgress = 0.0f;
    // Called after each screen's cleanupPreload with the screen and its index.
    std::function<void(PlonkoScreen*, int)> mScreenLoadedEvent;

private:
    static int _stateCountOf(PlonkoScreen* screen);
    void _deleteHeldScreens();

    bool mPreloading = false; // the current screen's prepPreload has run
};

} // namespace Plonko
