#pragma once

#include <map>
#include <string>

#include "Orvane/Math/Vector2.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_MenuBase.h"

namespace Plonko {

// The saved replays as a block menu: a title block with the level's name and
// under it one block per replay, titled with the name the player gave it,
// newest first, 16 to a column. Tapping a block starts the game screen in
// replay mode with the replay controller on top; a bin button beside each
// block deletes that replay after a YES/NO question; when every listed
// replay is of one level and there are at least two, a camera button beside
// the title plays them all at once (the largest file as the replay, the
// others as ghost cars).
class Screen_ReplayList : public Screen_MenuBase {
public:
    static constexpr ScreenId kScreenId = SID_REPLAY_LIST;
    static constexpr int kBackButtonId = -99;
    static constexpr int kWatchAllButtonId = -100;
    static constexpr int kReplaysPerColumn = 16;
    static constexpr float kColumnSpacing = 30.0f;
    static constexpr float kBlockSpacing = 3.36f;
    // Block menus do not draw blocks of this id, so no replay is given it as its key.
    static constexpr int kHiddenBlockId = MenuBlock::HiddenID;

    // The level file whose replays are listed (bound into the query as a
    // value); empty lists every saved replay. Kept between lists.
    static std::string mWhereComponent;
    // The title block's caption: the level's display name.
    static std::string mLevelName;

    // Deletes a saved replay: its row first, then its files (".replay",
    // ".carinfo", ".carreplay", ".png"), with its key marked meanwhile
    // (SavedReplayFiles::markChange). False, with every file kept, when
    // the row could not be deleted; a file that cannot be removed is logged.
    static bool deleteSavedReplay(int replayId);
    // A replay's key read from its ID text: a positive decimal number, or -1.
    static int replayIdFromText(const std::string& text);

    Screen_ReplayList();

    void enter() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void _buttonTouched(MenuBlock* block) override;

    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses its back button.
    int commandButton(Orvane::GameCommand command) const override;

    void goWatchReplay(std::string& level, std::string& replayId);
    // False (nothing started) when no listed replay has a file with any bytes.
    bool goWatchReplayAll();
    void deleteReplayConfirmation(Screen_DialogueBox::ButtonName button);

    Orvane::Vector2 mNextBlockPos;
    int mColumn = 0;
    int mColumnCount = 0;
    MenuBlock* mParentBlock = nullptr;
    std::map<int, MenuBlock*> mDeleteButtons;
    std::map<int, std::string> mReplayLevels;
    Orvane::Widget* mWatchAllButton = nullptr;
    int mPendingDeleteId = -1;

private:
    void _addLevelBlock(const std::string& title, const std::string& subtitle, int actionId);
    void _buildUI(bool allSameLevel);
    void _drawFG();
    void _goDeleteReplay();
    static void _startReplayScreens();

    // Set once a block or button has started something, so a second finger starts nothing more.
    bool mLeaving = false;
    bool mEntered = false;
};

} // namespace Plonko
