#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Screens/Screen_MenuBase.h"

namespace Orvane {
class Achievement;
class Texture;
} // namespace Orvane

namespace Plonko {

// Every achievement as a block of a block menu: a title block heads each
// column and up to fifteen achievements hang below it, green when earned and
// grey when not, with name, description (or the hidden text), icon and, when
// the player is signed in to the game service, points. The blocks are built
// five per frame through the preload protocol. A tapped block is zoomed onto
// so that it can be read; a touch while zoomed zooms back out; back zooms out
// to the overview and goes to the main menu.
class Screen_Achievements : public Screen_MenuBase, public Orvane::MessageReceiver {
public:
    static constexpr ScreenId kScreenId = SID_ACHIEVEMENTS;
    static constexpr int kBackButtonId = -99;
    static constexpr int kBlocksPerColumn = 15;
    static constexpr int kBlocksPerStep = 5;
    static constexpr float kColumnSpacing = 30.0f;
    static constexpr float kRowSpacing = 3.36f;
    // Camera widths in world units (times 1.75 on a tablet).
    static constexpr float kOverviewWidth = 44.4f;
    static constexpr float kListWidth = 38.4f;
    static constexpr float kCloseUpWidth = 26.4f;
    // A zoom lasts a third of a second.
    static constexpr float kZoomSpeed = 3.0f;

    enum ZoomState : int { ZS_IN = 0, ZS_OUT = 1, ZS_STILL = 2 };

    static const std::string mLoadingStrings[1];

    Screen_Achievements();
    ~Screen_Achievements() override;

    void enter() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void prepPreload() override;
    float preloadStep(int state) override;
    int getNumPreloadStates() const override { return 1; }
    std::string getPreloadStateString(int state) const override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void _buttonTouched(MenuBlock* block) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses its back button.
    int commandButton(Orvane::GameCommand command) const override;
    bool messageRx(const Orvane::Message& msg) override;

    // A camera width of the table above for this device, and its view size.
    Orvane::Vector2 viewSize(float width) const;

    std::vector<Orvane::Achievement*> mAchievementList; // the manager's records, not owned
    std::vector<Orvane::Achievement*>::iterator mAchievementIter;
    int mAchievementCount = 0;
    int mNextAchievement = 0;
    std::map<int, bool> mUnlockedByBlock;
    std::map<int, std::shared_ptr<Orvane::Texture>> mIconByBlock;
    std::map<int, int> mPointsByBlock;
    Orvane::Vector2 mNextBlockPos;
    int mColumn = 0;
    int mBlocksInColumn = 0;
    MenuBlock* mLastBlock = nullptr;
    Orvane::Vector2 mZoomTargetSize;
    Orvane::Vector2 mZoomStartSize;
    Orvane::Vector2 mZoomStartPos;
    Orvane::Vector2 mZoomTargetPos;
    float mZoomT = 0.0f;
    int mZoomState = ZS_STILL;
    bool mWaitingForAlias = false;
    bool mSignedIn = false;
    bool mZoomedIn = false;
    bool mZoomInRequested = false;
    bool mBackRequested = false;

private:
    void _addBlock(int id, const std::string& title, const std::string& description, bool unlocked);
    void _addTitleBlock();
    // The derived position of the first block of the first column.
    Orvane::Vector2 _firstBlockPosition() const;
    void _drawFG();
};

} // namespace Plonko
