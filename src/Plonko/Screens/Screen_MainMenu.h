#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_MenuBase.h"

namespace Orvane {
class Widget_MovingTextBox;
}

namespace Plonko {

// The home screen: a block menu whose hanging columns come from the
// MainMenuInfo table of the progress database, 30 units apart, each column's
// rows hanging from the highest priority down. A tapped block acts by its id
// (play, a level, a level pack, options, ...). Level-pack blocks carry their
// progress and lock state; packs whose star requirement is met are queued
// for unlocking.
class Screen_MainMenu : public Screen_MenuBase, public Orvane::MessageReceiver {
public:
    // The column the camera starts at on the first entry of a run.
    static constexpr std::size_t kPlayColumn = 7;
    static constexpr ScreenId kScreenId = SID_MAIN_MENU;
    static constexpr float kColumnSpacing = 30.0f;
    static constexpr float kRowSpacing = 3.57f;

    // Block ids of the menu table.
    enum BlockAction : int {
        BA_DECORATION = -1,
        BA_PLAIN = 0,
        BA_OPTIONS = 1,
        BA_PROGRESS = 2,
        BA_PLAY = 3,
        BA_PLAY_LEVEL = 4,
        BA_GARAGE = 5,
        BA_ACHIEVEMENTS = 6,
        BA_PROFILE = 7,
        BA_NEWS = 8,
        BA_RECOMMEND = 9,
        BA_RESERVED = 10,
        BA_MY_SOUNDS = 11,
        BA_LEVEL_PACK = 12,
        BA_MORE_GAMES = 13,
        BA_SOCIAL_PAGE = 14,
        BA_SOCIAL_LOGOUT = 15,
        BA_CAPTION = 99,
    };

    struct LevelListBlockInfo {
        int levelCount = 0;
        int finishedCount = 0;
        int starCount = 0;
        int secretCount = 0;
        bool locked = false;
        int starsRequired = 0;
    };

    struct SecretLevelInfo {
        std::string sceneFile;
        Orvane::Vector2 worldPosition;
    };

    // Offset and angle over time of a help graphic's foreground element.
    struct StoryFGCurveSet {
        Orvane::Curve x;
        Orvane::Curve y;
        Orvane::Curve angle;
    };

    static constexpr int kHelpGraphicCount = 7;
    static constexpr int kTickerWidgetId = 99;
    static constexpr int kNoTour = 99;
    static constexpr int kLetterboxMaxAlpha = 128;

    // Live for the whole run: the first entry moves the camera to the play
    // column; the story tour is shown once.
    static bool mFirstLaunch;
    static bool mShownStory;

    Screen_MainMenu();
    ~Screen_MainMenu() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void _buttonTouched(MenuBlock* block) override;
    // Decorations are no choice; Return with none chosen plays.
    bool _isChoice(const MenuBlock* block) const override;
    MenuBlock* _mainBlock() override;
    float _getTopPaddingFactor() override;
    bool _followsRootPositioning() override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    bool messageRx(const Orvane::Message& msg) override;

    void _loadMenu();
    void _buildUI();
    void _reloadMenuBlocks();
    MenuBlock* _addMenuBlock(const std::string& name, const std::string& data, int id, Orvane::Vector2 position,
                             float massPerPoint, MenuBlock* parent);
    // The first block of a column, or null when the table has no such column.
    MenuBlock* _columnRoot(std::size_t column) const;

    // The unlock presentation: one frame; the next pack (false when it ends).
    void _updateUnlockLevelPresentation(float dt);
    bool _goNextUnlockLevelPresentation();
    void _showHideTicker(bool show, bool animate);
    void _handleRateAppPrompt(Screen_DialogueBox::ButtonName button);
    void _drawFG();

    std::map<MenuBlock*, LevelListBlockInfo> mLevelPackInfo;
    std::map<int, SecretLevelInfo> mSecretLevels;
    std::vector<MenuBlock*> mUnlockQueue;
    int mUnlockIndex = 0;
    float mUnlockSlideTimer = 0.0f;
    float mUnlockTimer = 0.0f;
    Orvane::Vector2 mUnlockCamStart;
    float mZoomProgress = 0.0f;
    float mZoomWide = 0.0f;
    float mZoomClose = 0.0f;
    int mRateYesButton = 0;
    int mRateNoButton = 0;
    // The review page the rate prompt's Yes opens; the prompt is offered only with one.
    std::string mReviewPageURL;
    Orvane::Vector2 mPrevCamPos;
    float mStarCountThreshold = 0.0f;
    bool mShowFingerHint = false;
    float mFingerHintTimer = 0.0f;
    Orvane::Curve mFingerCurveX;
    Orvane::Curve mFingerCurveY;
    Orvane::Widget_MovingTextBox* mTicker = nullptr;
    Orvane::Vector2 mTickerBasePos;
    Orvane::Curve mTickerShowCurve;
    Orvane::Curve mTickerHideCurve;
    float mTickerSlideTimer = 0.0f;
    bool mTickerShown = false;
    bool mTickerEmpty = false;
    StoryFGCurveSet mStoryFGCurves[kHelpGraphicCount];
    float mTourTimer = 0.0f;
    int mTourStep = 0;
    int mLetterboxAlpha = 0;
    // The fade's fraction of a step, carried between frames so short frames add up.
    float mLetterboxCarry = 0.0f;
    Orvane::AABB mMenuBox;
    bool mNetworkAvailable = false;
    bool mFacebookLoggedIn = false;
    bool mIgnoreTouch = false;
    bool mReloadBlocks = false;
    // The menu table could not be read (another program holds the progress
    // database): the menu is read again every so often until it can be.
    bool mMenuUnread = false;
    float mMenuRetryTimer = 0.0f;
    float mHelpGraphicTime = 0.0f;
    std::shared_ptr<Orvane::Texture> mStarIcon;
    std::shared_ptr<Orvane::Texture> mLockIcon;
    std::shared_ptr<Orvane::Texture> mSecretIcon;
    std::shared_ptr<Orvane::Texture> mSocialLogo;

private:
    // Starts a transition: later block touches do nothing until the menu is on top again.
    void _beginTransition();
    void _endTransition();
    void _showLockedDialogue(const LevelListBlockInfo& info);
    void _openLevelPack(MenuBlock* block);
    void _replaceStackWithLoading(PlonkoScreen* target);
    void _updateTour(float dt);
    void _updateFingerHint(float dt);
    void _updateZoom(float dt);
    void _updateTabletCamera();
    void _updateStarCountSide();
    void _updateTickerSlide(float dt);
    void _updateLetterbox(float dt);
    void _offerRatePrompt();
    void _loadHelpGraphicCurves();
    void _setCameraWidth(float width);
    void _drawHelpGraphics();
    void _drawBlockOverlay(MenuBlock* block, std::size_t column);
    void _drawProgressLine(const std::string& text, Orvane::Vector2 anchor, const MenuBlock* block,
                           const std::shared_ptr<Orvane::Texture>& icon, float iconSize);
    void _drawFinger();
    // Whether a box on the screen lies over a block or widget the player can tap.
    bool _coversAButton(const Orvane::AABB& screenBox) const;
    void _playSecretLevel(const SecretLevelInfo& level);
    float _columnX(std::size_t column, float fallback) const;
};

} // namespace Plonko
