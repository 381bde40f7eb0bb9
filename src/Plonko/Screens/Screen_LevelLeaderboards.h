#pragma once

#include <map>
#include <memory>
#include <string>

#include "Orvane/Math/Vector2.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/Message_NotifyLeaderboardForLevel.h"
#include "Plonko/Screens/DragScroll.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/Screen_DialogueBox.h"

namespace Orvane {
class Widget;
}

namespace Plonko {

// The best times of one level among the player's friends or among everybody,
// as a list that scrolls by touch. It asks the platform layer for the list
// and waits at most 15 s; each row shows the place, the player, the time and,
// for another player's run that carries a ghost, a button that downloads the
// ghost and races it in the level at once. It stands alone on the stack;
// leaving replaces the stack with the level list or the main menu.
class Screen_LevelLeaderboards : public PlonkoScreen, public Orvane::MessageReceiver {
public:
    using Leaderboards = Message_NotifyLeaderboardForLevel::Leaderboards;

    static constexpr ScreenId kScreenId = SID_LEVEL_LEADERBOARDS;
    enum WidgetId : int { W_TOGGLE = 0, W_TITLE = 1, W_BACK = 2, W_SPINNER = 3, W_FIRST_GHOST = 4 };
    enum ListKey : int { LK_EVERYBODY = 0, LK_FRIENDS = 1 };
    static constexpr float kRequestTimeout = 15.0f;
    // A ghost that has not arrived by then is given up as a failed download.
    static constexpr float kGhostDownloadTimeout = 30.0f;

    // Whether a failure answer says the backend does not know the player:
    // its error code is exactly 100 (not any text with "100" in it).
    static bool isUnauthorizedAnswer(const std::string& failureText);

    Screen_LevelLeaderboards();
    ~Screen_LevelLeaderboards() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    void resetFingers() override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // A row's ghost button keys chose scrolls into view.
    void handleKeyFocus(Orvane::Widget* widget) override;
    // Back presses its back button.
    int commandButton(Orvane::GameCommand command) const override;
    bool messageRx(const Orvane::Message& msg) override;

    void setLevelNameKey(const std::string& levelKey, const std::string& displayName);
    // "global" (any case) shows everybody, anything else the friends.
    void setState(const std::string& list);
    void updateLevelNameLabel();

    int mListKey = LK_EVERYBODY;
    std::shared_ptr<Leaderboards> mLeaderboards;
    std::string mLevelDisplayName;
    std::string mLevelKey;
    std::map<Orvane::Widget*, Orvane::Vector2> mRowWidgets; // owned by the widget manager
    std::map<int, std::string> mGhostURLs;
    std::map<int, std::string> mRowPlayerNames;
    DragScroll mScroll; // the rows' scroll; its far end shows the last row
    Orvane::Widget* mSpinner = nullptr;
    float mRequestTimer = 0.0f;
    bool mRequestPending = false;
    bool mBackToLevelList = true;
    std::string mGhostPlayerName;
    // A ghost download awaits its answer, and for how long.
    bool mGhostPending = false;
    float mGhostTimer = 0.0f;

private:
    void _buildUI();
    void _updateToggleState();
    void _requestLeaderboard();
    void _showHideProgressSpinner(bool show);
    void _resetMessageRequest();
    void _clearLeaderboard();
    void _buildLeaderboard();
    void _updateUIPositions();
    void _goBack();
    void _raceDownloadedGhost();
    void _ghostDownloadFailed();
    // The ghost the platform downloaded into the user folder, raced under mGhostPlayerName.
    GhostCarDescription _downloadedGhost() const;
    // The downloaded files are outside input: both must be there and load as a ghost.
    bool _downloadedGhostIsUsable() const;
    using Dismissed = void (Screen_LevelLeaderboards::*)(Screen_DialogueBox::ButtonName);
    // A dialogue with two texts of the text table; dismissed (when given) is called with its button.
    void _pushDialogue(int kind, const char* line1, const char* line2, Dismissed dismissed);
    // The dialogues' answers; each but the ghost's error leaves the screen.
    void _timeoutConfirmation(Screen_DialogueBox::ButtonName button);
    void _unauthorizedUserConfirm(Screen_DialogueBox::ButtonName button);
    void _dismissedConnectionError(Screen_DialogueBox::ButtonName button);
};

} // namespace Plonko
