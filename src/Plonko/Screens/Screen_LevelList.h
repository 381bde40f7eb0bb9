#pragma once

#include <map>
#include <memory>
#include <string>

#include "Plonko/Screens/Screen_MenuBase.h"

namespace Plonko {

// The levels of one pack as a block menu: the pack's name on a fixed root
// block and below it one block per level in order of difficulty, with the
// level's name, best time, stars and a secret mark, a replay button for
// levels with saved replays, a leaderboard button for each level and a back
// button. A pack of more than 16 levels goes on in further columns, each
// under a root block of its own. The class also holds the two entry points
// through which every screen starts a level.
class Screen_LevelList : public Screen_MenuBase {
public:
    static constexpr ScreenId kScreenId = SID_LEVEL_LIST;
    static constexpr int kBackButtonId = -99;
    // Level blocks in one column.
    static constexpr int kLevelsPerColumn = 16;
    static constexpr float kColumnSpacing = 26.4f;

    static std::string mLevelPackName;
    static std::string mLevelPackDisplayName;

    Screen_LevelList();

    void enter() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void _buttonTouched(MenuBlock* block) override;

    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses its back button.
    int commandButton(Orvane::GameCommand command) const override;

    // Starts a level through the loading screen with the game and countdown
    // screens. With ghostsChosen the caller has filled the ghost list;
    // otherwise it holds the player's best-time ghost when there is one.
    static void goPlayLevel(std::string& levelFile, bool ignoreScoring, bool ghostsChosen);
    // Starts the level after levelFile, or with an empty name the next level
    // of the play-through; false when none was started.
    static bool goPlayNextPlaythroughLevel(std::string levelFile);

    // The best time shown on a level block: its time, or "-:--.---" for a
    // level never finished.
    std::string getBestTimeText(int blockId) const;

    std::shared_ptr<Orvane::Texture> mStarTextures[3];
    std::shared_ptr<Orvane::Texture> mSecretIconTexture;
    int mCurrentColumn = 0;
    int mBlocksInColumn = 0;
    MenuBlock* mLastBlock = nullptr;
    std::map<int, int> mBestTimes;
    std::map<int, int> mStars;
    std::map<int, int> mSecretsFound;
    std::map<int, MenuBlock*> mReplayButtons;
    std::map<int, MenuBlock*> mLeaderboardButtons;
    bool mLaunching = false;

private:
    MenuBlock* _addRootBlock(int column, Orvane::Vector2 position);
    void _addLevelBlock(const std::string& name, const std::string& file, int index, int timesFinished,
                        int timesSecretFound, int bestTime, int stars);
    void _loadLevels();
    void _buildUI();
    void _drawFG();
};

} // namespace Plonko
