#pragma once

#include <map>
#include <string>

#include "Orvane/Math/Vector2.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Screens/DragScroll.h"
#include "Plonko/Screens/PlonkoScreen.h"

namespace Plonko {

// The nine car sounds the player may replace with recordings: per row a play
// button, the sound's name, a record button and a switch between the game's
// sound (on) and the player's recording (off). The rows are built three per
// preload step; the list scrolls with a finger, coasts after a flick and
// springs back at either end. Record asks the platform for a microphone and
// opens the recorder over the list when one is there. The switches are
// written to the settings file when the list is left, if one changed.
class Screen_MySounds : public PlonkoScreen, public Orvane::MessageReceiver {
public:
    static constexpr ScreenId kScreenId = SID_MY_SOUNDS;
    static constexpr int kSoundCount = 9;
    static constexpr int kRowsPerStep = 3;
    // The click of a switch that was thrown.
    static constexpr int kSwitchSoundGroup = 0;

    enum WidgetId : int {
        W_BACK = 0,
        W_PLAY = 100,   // + sound index
        W_SWITCH = 200, // + sound index
        W_RECORD = 300, // + sound index
        W_DECORATION = -1,
    };

    static const std::string mLoadingStrings[1];

    Screen_MySounds();
    ~Screen_MySounds() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void prepPreload() override;
    void cleanupPreload() override;
    float preloadStep(int state) override;
    int getNumPreloadStates() const override { return 1; }
    std::string getPreloadStateString(int state) const override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    void resetFingers() override;
    void handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event) override;
    // A row's control keys chose scrolls into view.
    void handleKeyFocus(Orvane::Widget* widget) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses its back button.
    int commandButton(Orvane::GameCommand command) const override;
    bool messageRx(const Orvane::Message& msg) override;

    std::map<Orvane::Widget*, Orvane::Vector2> mRowWidgets; // unscrolled centres; widgets owned by the manager
    DragScroll mScroll; // offset up in pixels, its far end the scroll limit
    int mRowsBuilt = 0;
    bool mIsIPad;
    Orvane::Vector2 mButtonSize;
    Orvane::Vector2 mNameLabelSize;
    float mNextRowY;
    float mRowSpacing;
    int mRecordIndex = 0;
    // A switch was thrown: the settings file is written on leaving.
    bool mSettingsChanged = false;

private:
    void _buildRow(int k);
    void _addRowWidget(Orvane::Widget* widget);
    void _pushNotice(const char* line1, const char* line2);
    void _switchChanged(int k, Orvane::Widget* widget, bool on);
};

} // namespace Plonko
