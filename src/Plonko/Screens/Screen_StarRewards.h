#pragma once

#include <memory>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Plonko/Screens/ContinueHint.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/World/GeometryBatch.h"

namespace QuivoPhysics {
class Body;
class SpringBody;
class World;
} // namespace QuivoPhysics

namespace Plonko {

// The overlay that celebrates a finished level: a clock counts down from
// above the slowest star time to the player's time, and each star time it
// passes gives a soft star that tumbles in a walled box of the screen's own
// physics world, sloshed by tilt or dragged by a finger. A tap skips the
// count-down; a tap after it closes the screen, and the card then names the
// keys that do so too. A level without star times (How to Play) shows no goal.
class Screen_StarRewards : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_STAR_REWARDS;

    // The captions say what the figures are: the time driven, the next goal.
    enum WidgetId : int { W_TIME = 1, W_GOAL_ICON = 2, W_GOAL_TIME = 3, W_RATING = 5, W_TIME_CAPTION = 7,
                          W_GOAL_CAPTION = 8 };

    static constexpr float kPhysicsStep = 1.0f / 130.0f; // seconds
    static constexpr int kCountStartMargin = 60000;       // ms above the slowest time
    static constexpr int kStartCountSpeed = 25000;        // ms per second
    static constexpr int kCountAcceleration = 10000;      // ms per second, per second
    static constexpr float kTiltForce = 5.0f;
    static constexpr int kMaxStars = 3;
    // Tries at a free spot before a star is placed where the last try fell.
    static constexpr int kMaxPlacementTries = 64;
    static constexpr int kVertexCapacity = 1000;
    static constexpr int kIndexCapacity = 5000;

    // A soft five-pointed star of the screen's world that grows to full size
    // in half a second after its birth.
    class QuivoStar {
    public:
        static constexpr int kIndexCount = 24;

        QuivoStar(QuivoPhysics::World* world, const Orvane::Vector2& position);
        ~QuivoStar();
        QuivoStar(const QuivoStar&) = delete;
        QuivoStar& operator=(const QuivoStar&) = delete;

        void update(float dt);

        std::unique_ptr<QuivoPhysics::SpringBody> mBody; // leaves the world when destroyed
        unsigned short mIndices[kIndexCount];
        float mScaleFrom = 0.01f;
        float mScaleTo = 1.0f;
        float mScaleT = 0.0f;
        float mScaleSpeed = 2.0f; // per second
    };

    Screen_StarRewards();
    ~Screen_StarRewards() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    // Escape and Return close it as a tap beside the stars does.
    void commandBegan(Orvane::GameCommand command) override;
    void resetFingers() override;
    void accelerometerChanged(float x, float y, float z) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;

    // Stars the run's time earns (0 to 3).
    int getEarnedStars() const;
    bool isCounting() const { return mDisplayTime > mLevelTime; }
    // The world point under a screen position in pixels.
    Orvane::Vector2 screenToWorld(const Orvane::Vector2& position) const;
    // Once counted, the keys that go on, at the lower right.
    std::vector<Orvane::AABB> getReadoutBoxes() const override;
    Orvane::Vector2 continueHintAt() const;

    int mLevelTime = 0;      // ms, set by the creator
    int mOneStarTime = 0;    // ms, the slowest star time
    int mTwoStarTime = 0;
    int mThreeStarTime = 0;
    int mStarsBefore = 0;    // the player's total before this run's best was stored
    int mStarsAfter = 0;     // the total read in enter
    int mDisplayTime = 0;    // ms on show
    int mCountSpeed = 0;     // ms per second
    Orvane::Vector2 mSpawnRange;
    std::shared_ptr<Orvane::Texture> mStarGoalTextures[3];
    std::shared_ptr<Orvane::Texture> mStarFrameTexture;
    int mFingerID = -1;
    QuivoPhysics::Body* mDraggedBody = nullptr;
    Orvane::Vector2 mDragTarget; // world units
    std::unique_ptr<QuivoPhysics::World> mWorld;
    std::vector<std::unique_ptr<QuivoPhysics::Body>> mWallBodies;
    std::vector<std::unique_ptr<QuivoStar>> mStars;
    std::vector<std::shared_ptr<Orvane::Texture>> mFillTextures;
    int mFillFrame = 0;
    int mFillFrameCountdown = 0;
    Orvane::Vector2 mCamSize;
    Orvane::Vector2 mCamPos;
    GeometryBatch mBatch{kVertexCapacity, kIndexCapacity};
    Orvane::Vector2 mTilt;
    // Time not yet stepped by the physics, carried to the next frame so that
    // the stars move at the same speed at every frame rate.
    float mPhysicsTime = 0.0f;
    std::unique_ptr<ContinueHint> mContinueHint;

private:
    void _buildUI();
    void _placeStar();
    void _skip();
    // A tap beside the stars: the rest of the count at once, or away once counted.
    void _tapped();
    void _stepPhysics(float dt);
    void _updateLabels();
    void _setLabel(int id, const std::string& text);
    // The display time the count-down starts from.
    int _startTime() const;
    void _destroyWorld();
};

} // namespace Plonko
