#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/IO/MemoryStream.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Math/RingBuffer.h"
#include "Orvane/Math/Vector2.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/MaterialInfo.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/World/CarDrawer.h"
#include "Plonko/World/CarOwner.h"
#include "Plonko/World/GeometryBatch.h"
#include "Plonko/World/HappyStar.h"
#include "Plonko/World/Level.h"

namespace Orvane {
class BitmapFont;
class Flipbook;
class SoundEffectInstance;
class Texture;
class Widget;
} // namespace Orvane
namespace QuivoPhysics {
class Body;
class World;
} // namespace QuivoPhysics

namespace Plonko {

class BestTimeGhostWriter;
class Car;
class CameraReplay;
class GamePath;
class GameSoftBody;
class GhostCar;
class TutorialHelper;

// The gameplay screen: one Level (the physics world with its objects, paths
// and the player's car, stepped in fixed 0.005 s sub-steps, recording what
// the car touches), the camera, the level clock, the controls and the
// heads-up display. It loads in five preload states (through the loading
// screen, or all at once in enter for a watched replay).
class Screen_Game : public PlonkoScreen, public Orvane::MessageReceiver, public CarOwner, public CarDrawer {
public:
    static constexpr ScreenId kScreenId = SID_GAME;
    static constexpr int kMessageMask = 16;
    static constexpr int kCarSlots = 4;
    static constexpr float kPhysicsStep = Level::kStep;
    // A taken pickup fills its button with this much time.
    static constexpr float kPickupButtonSeconds = 30.0f;
    // Replays stop recording keyframes at this much game time.
    static constexpr float kMaxReplaySeconds = 180.0f;
    // Watching every saved run: the widest view, and how far inside it the
    // player's car stays once the view is that wide.
    static constexpr float kWatchAllMaxWidth = 100.0f;
    static constexpr float kWatchAllMargin = 5.0f;
    // A car whose up points within this angle (pi/4) of straight down lies on its roof.
    static constexpr float kUpsideDownAngle = 0.785398f;
    // Where a control that has nothing to show waits, off the screen.
    static constexpr Orvane::Vector2 kOffScreen = Orvane::Vector2(-500.0f, -500.0f);
    static constexpr int kRetriesBeforeHelperGhost = 4;

    // Widget ids of the game layout.
    enum WidgetId : int {
        W_DRIVE = 0, W_CAR = 1, W_BALLOON = 2, W_BALLOON_BUTTON = 3, W_STICKY_BUTTON = 4, W_PAUSE = 5,
        W_TRANSFORM = 6
    };

    Screen_Game();
    ~Screen_Game() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;

    void prepPreload() override;
    void cleanupPreload() override;
    float preloadStep(int state) override;
    int getNumPreloadStates() const override { return 5; }
    std::string getPreloadStateString(int state) const override;

    void accelerometerChanged(float x, float y, float z) override;
    // Keys and controller buttons press the level's own buttons: Back and
    // Pause the pause button, Transform the transform button; Balloon and
    // Sticky run their buttons while held. Driving is read from the held
    // commands every frame (see _applyControls).
    void commandBegan(Orvane::GameCommand command) override;

    void saveState(Orvane::BinaryWriter& writer) override;
    // Reads what saveState wrote; throws on data that does not fit this level.
    void restoreState(Orvane::BinaryReader& reader) override;
    bool messageRx(const Orvane::Message& message) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // The timer with its star, and the tilt meter while the level runs.
    std::vector<Orvane::AABB> getReadoutBoxes() const override;

    // CarOwner
    void goNotification(const std::string& text, bool important) override;
    bool isLevelOver() const override { return mLevelOver; }
    // CarDrawer: the car's bodies go into the level's geometry batch.
    void addBody(QuivoPhysics::Body& body, const std::uint16_t* polyIndices, int polyIndexCount,
                 const Orvane::Vector2* uvs, const Orvane::Color& fill, const Orvane::Color& outline,
                 float outlineWidth, Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                 int& indexCount, float insideFraction, int alpha) override;
    void addRoundedPaintedBody(QuivoPhysics::Body& body, const std::vector<std::uint16_t>& polyIndices,
                               const std::vector<Orvane::Vector2>& uvs, float wheelY, float lineWidth,
                               Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                               int& indexCount, float insideFraction, int alpha) override;
    void addBodyOutline(QuivoPhysics::Body& body, const Orvane::Color& color, float width,
                        Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                        int& indexCount, float insideFraction, int alpha) override;
    Orvane::Vector2 getCameraSize() const override { return mCameraSize; }

    // The tilt input of an accelerometer reading (dead zone, sensitivity, clamp).
    static float tiltFromAccel(float accelY, float sensitivity);
    // Velocity damping of the spin guard: none below 12 rad/s, then falling
    // with speed, never below 0.
    static float spinDamping(float angularSpeed);
    // Pixels of a world point under the current camera (y down).
    Orvane::Vector2 worldToScreen(const Orvane::Vector2& world) const;
    // Where this screen takes the level file's level and its car from: the
    // selected car, or, to watch the saved replay under the key watchedReplay
    // names, the car its record names. Its objects go to the global replay manager.
    static Level::Source levelSource(const std::string& levelFile, const std::string* watchedReplay);

    // Control layout file of the current game mode in the user folder.
    static std::string uiLayoutPath();
    struct UIPosition {
        std::int32_t id;
        float x, y;
    };
    // Reads a control layout file for a screen of this size: false, with the
    // reason, when the file's shape is broken (it is then ignored whole); an
    // entry with an unknown id or a position out of reach is skipped alone.
    static bool readUIPositions(std::istream& in, const Orvane::Vector2& screen, std::vector<UIPosition>& out,
                                std::string& error);
    // The layout editor's reset button: the same as _resetUIPositions.
    void resetCustomizeUI() { _resetUIPositions(); }
    void goCustomizeUI();
    void endCustomizeUI();

    // The level being played: world, objects, paths, flipbooks, the player's car.
    Level& level() { return *mLevel; }
    const Level& level() const { return *mLevel; }

    // The retry offers the helper ghost from this dialogue answer on.
    void helperGhostPromptResult(int button);

    // What the pause overlay and the rewind chooser ask of the level when it
    // is on top again.
    enum ResumeAction : int { RESUME_NONE = 0, RESUME_CONTINUE = 1, RESUME_RETRY = 2 };
    void setResumeAction(ResumeAction action) { mResumeAction = action; }
    // Why the load was refused; empty while the level is sound.
    const std::string& loadError() const { return mLoadError; }
    // The player's car; null before the level is loaded.
    Car* playerCar() const { return mCars[0]; }

    // ---- Snapshots, rewind and ghosts
    static constexpr int kRewindSlots = 20;
    // Load steps (one a frame, about 10 s) a fetch of the friend's ghost may
    // wait for one answer of the platform layer before the level goes on
    // without it.
    static constexpr int kFriendGhostWaitLimit = 600;
    // One moment of the run the player can go back to.
    struct RewindPoint {
        Orvane::Vector2 mCarPos;
        float mCarAngle = 0.0f;
        float mTime = -1.0f; // replay time; negative: an empty slot
        std::unique_ptr<Orvane::MemoryStream> mStream;
    };
    // A level can be paused: no level end and no screen change queued.
    bool canPause() const;
    // Stops the level and pushes the pause overlay (also on suspend).
    void goPause();
    // Times of the rewind points, newest first.
    std::vector<float> getRewindPointTimeList() const;
    void goRewindPoint(float time);
    // Moves the ghost cars with a replay being scrubbed.
    void setReplayTime(float time);

private:
    // Tests look inside through tests/screens-support/GameScreenPeer.h.
    friend class GameScreenPeer;

    void _loadUIPositions();
    void _saveUIPositions();
    void _resetUIPositions();

    // Load steps.
    float _loadCurveStep();
    float _loadTexturesStep();
    float _loadUITexturesStep();
    float _loadPhysicsStep();
    void _loadScene(const std::string& levelFile);
    // A taken pickup gives the player its button.
    void _pickupTaken(int tag);
    void _textureCar();
    // The skin of the replay's car record (the chosen one without a record);
    // for a painted one, picture gets where its picture lies.
    MaterialInfo _loadReplayCarMaterial(std::string& picture) const;
    static std::string _loadReplayCarPath(const std::string& replayId);
    void _buildUI(bool applySavedLayout);
    // A level that failed to load is refused: logged, the player told by a
    // one-button notice over the screen the level was started from.
    void _refuseLevel();
    void _restoreFromRetry();

    // Fields, in the order the screen's data model lays them down.
    std::unique_ptr<Level> mLevel;
    std::vector<std::shared_ptr<Orvane::Texture>> mFillTextures;
    std::vector<std::shared_ptr<Orvane::Texture>> mTriggerFillTextures;
    std::shared_ptr<Orvane::Texture> mTriggerRopeTexture;
    std::shared_ptr<Orvane::Texture> mTriggerPortalTexture;
    std::shared_ptr<Orvane::Texture> mGoalTexture;
    std::shared_ptr<Orvane::Texture> mSecretGoalTexture;
    std::shared_ptr<Orvane::Texture> mStickyIconTexture;
    std::shared_ptr<Orvane::Texture> mBalloonIconTexture;
    std::shared_ptr<Orvane::Texture> mHappyStarTexture;
    std::array<std::shared_ptr<Orvane::Texture>, 3> mStarTextures;
    std::shared_ptr<Orvane::Texture> mTiltMeterBGTexture;
    std::shared_ptr<Orvane::Texture> mTiltMeterFGTexture;
    std::shared_ptr<Orvane::Texture> mTiltPromptTexture; // fetched the first time the tilt help shows
    std::array<Orvane::Vector2, kCarSlots> mCarStartPositions{};
    std::array<Car*, kCarSlots> mCars{}; // slot 0 is the level's car; not owned
    std::array<float, kCarSlots> mCarTorque{};
    std::array<float, kCarSlots> mCarTilt{};
    float mAccelY = 0.0f;
    Orvane::RingBuffer<Orvane::Vector2> mCarPositionHistory{5};
    Orvane::RingBuffer<Orvane::Vector2> mCarVelocityHistory{15};
    Orvane::SoundEffectInstance* mEngineSound = nullptr;
    Orvane::SoundEffectInstance* mTimerWarnSound = nullptr;
    Orvane::Vector2 mCameraPos;
    Orvane::Vector2 mCameraSize = Orvane::Vector2(1.0f, 1.0f);
    Orvane::AABB mCameraAABB;
    Orvane::Curve mViewZoomCurve;
    Orvane::Curve mViewZoomSmoothingCurve;
    Orvane::Curve mViewLeadCurve;
    bool mTriggerFocus = false;
    int mTriggerFocusFrames = 0;
    int mTriggerFocusDir = 0;
    float mTriggerFocusBlend = 0.0f;
    Orvane::AABB mTriggerFocusAABB;
    CameraReplay* mCameraReplay = nullptr;
    float mPhysicsTime = 0.0f;
    float mScreenAspect = 1.5f;
    float mFullTiltTime = 0.0f;
    int mFillFrame = 0;
    int mFillFrameDelay = 4;
    int mLevelTimeMs = 0;
    bool mIsTopmost = true;
    int mResumeAction = 0;
    float mPauseReplayTime = 0.0f;
    int mKeyframeInterval = 0;
    int mKeyframeCountdown = 0;
    float mHitSoundCooldown = 0.0f;
    bool mLevelOver = false;
    bool mNewBestTime = false;
    float mLevelEndTimer = 0.0f;
    float mTimeSinceFinish = 0.0f;
    Orvane::Curve mBestTimeTextCurve;
    std::string mNewBestTimeText;
    std::array<int, 3> mStarTimes{};
    std::array<int, kCarSlots> mStuckFrames{};
    std::vector<HappyStar> mHappyStars;
    std::string mNotificationText;
    float mNotificationTime = 0.0f;
    bool mNotificationActive = false;
    Orvane::Curve mNotifyCurve;
    bool mUsedTorque = false;
    bool mUsedSticky = false;
    bool mNoBrakesStarted = false;
    bool mDriveReleased = false;
    Orvane::Widget* mCarWidget = nullptr;
    Orvane::Widget* mBalloonWidget = nullptr;
    GeometryBatch mBatch;
    bool mSnapshotInProgress = false;
    std::stringstream mRetrySnapshot;
    Orvane::BitmapFont* mFontNormal = nullptr;
    Orvane::BitmapFont* mFontTitle = nullptr;
    int mRetryCount = 0;
    float mUpsideDownTime = 0.0f;
    std::vector<std::pair<Orvane::Curve*, std::string>> mCurvesToLoad;
    std::vector<std::pair<std::shared_ptr<Orvane::Texture>*, std::string>> mTexturesToLoad;
    int mTextureLoadIndex = 0;
    std::vector<std::string> mUITextureNames;
    // Why the load was refused (a missing view curve, scene or layout, a
    // car without bodies); empty while the level is sound. A refused level
    // runs nothing; mLoadRefused once the player has been told.
    std::string mLoadError;
    bool mLoadRefused = false;
    // Set when the helper-ghost dialogue was pushed by the latest retry.
    bool mHelperGhostOffered = false;

    // ---- Snapshots, rewind and ghosts
    void _saveForPause();
    void _restoreFromPause();
    // Whether the level is still exactly as the pause snapshot holds it.
    bool _pauseSnapshotIsCurrent();
    // An in-memory snapshot (archive header, then the record without the
    // suspend-only parts) written at the stream's write position, or read
    // from its start; a record that cannot be read is logged with what.
    void _writeSnapshot(std::ostream& stream);
    // Whole or not at all: a snapshot that cannot be read leaves the level as
    // it was (logged with what it was); false then.
    bool _readSnapshot(std::istream& stream, const char* what);
    // Gives every slot its stream and empties the ring (once per load).
    // Every slot's buffer, sized for snapshots of snapshotBytes: the level
    // loads them, so that taking a point never allocates.
    void _initRewindPoints(std::size_t snapshotBytes);
    void _clearRewindPoints();
    // The frame's rewind capture.
    void _captureRewindPoint(float dt);
    float _loadGhostCarsStep();
    void _prepGhosts();
    void _loadGhostCar(int index);
    void _destroyGhostCars();
    void _updateGhostCars();
    void _drawGhostCars();
    void _drawGhostBalloons();
    bool _ghostMessageRx(const Orvane::Message& message);
    std::array<RewindPoint, kRewindSlots> mRewindPoints;
    int mRewindIndex = 0;
    float mRewindTimer = 1.0f;
    std::stringstream mPauseSnapshot;
    std::vector<GhostCar*> mGhostCars;   // owned, in list order
    int mGhostLoadIndex = 0;
    int mFriendGhostState = 0;
    int mFriendGhostWaitSteps = 0;       // load steps waited for the current answer

    // ---- Level outcome: the finish, the secret exit, the losses, the finish
    // sequence and the tutorial hints.
    void _reachedExit();
    void _reachedSecretExit();
    void _levelLost(int setup);
    void _checkLevelCompletionAchievements();
    void _placeHappyStars();
    void _commonLevelCompleteTasks();
    // The big, no-brakes, upside-down and rolling finishes, before _reachedExit.
    void _finishChecks();
    void _highSpeedTest(float dt);
    // The finish and loss checks of a frame; true when the frame ends there.
    bool _updateOutcome(float dt);
    // Every frame after a finish: the ghost, the explanation, the overlays.
    void _updateFinishSequence(float dt);
    // At the flag, before the finish is stored: a new best time's ghost
    // staged (GhostFileSet::stage) to wait for it on the disk.
    void _stageBestTimeGhost();
    void _startBestTimeGhostWriter();
    // A retry starts the attempt over: nothing finished, nothing counted.
    void _resetOutcome();
    bool _bestTimeGhostSaved() const;
    // The tutorial helper of this level, or none (see _loadScene).
    void _createTutorial(const std::string& levelFile);
    int mEndSetup = 0; // 3 level finished, 4 secret exit
    bool mBestTimeGhostSaved = false;
    int mStarCountBefore = 0;
    int mFirstSecretFound = 0;
    bool mReloadOnRetry = false;
    bool mReloadGhostsOnRetry = false;
    float mHighSpeedTimer = 0.5f;
    float mHighSpeedCooldown = 5.0f;
    // The progress of this attempt has been counted; only a retry clears it,
    // so a snapshot from before the finish (a pause in the finish frame)
    // cannot count the same finish again.
    bool mFinishCounted = false;
    std::unique_ptr<BestTimeGhostWriter> mGhostWriter;
    std::unique_ptr<TutorialHelper> mTutorial; // null when the level has no tutorial


    // The parts of a topmost frame, in order.
    // The torque and tilt of the frame; the drive control gets the side the
    // held Forward and Reverse ask for, and a balloon or sticky button a key
    // ran stops once its key is no longer held.
    void _applyControls();
    // A balloon or sticky button run while its key is held; false when it
    // cannot (not shown, no time left).
    bool _runTimedButton(int widgetId);
    // The balloon and sticky buttons a key runs now.
    bool mBalloonByKey = false;
    bool mStickyByKey = false;
    // Runs the frame's sub-steps and the clock; the simulated time.
    float _stepLevel(float dt);
    void _moveCarControls(float stepTime);
    // Moves the camera after the car; the car's averaged velocity.
    Orvane::Vector2 _followCar(float dt);
    void _recordKeyframes();
    void _updateSounds(float dt);
    void _updateTiltHelp(float dt, const Orvane::Vector2& avgVel);
    void _playCamera(float dt, const Orvane::Vector2& avgVel, const Orvane::Vector2& avgPos);
    void _replayCamera();
    // What the object pass saw of the roles drawn by later passes.
    struct VisibleRoles {
        int mBalloons = 0, mStickies = 0, mTriggers = 0;
        const GameSoftBody* mVideo = nullptr; // the tutorial video in view
    };
    // The level (layer 0), back to front.
    void _drawBG();
    void _drawBackground();
    // The paper and the fills get back the filters they loaded with, for the
    // screens that draw them after this one.
    void _restoreTextureFilters();
    void _drawPaths(const std::shared_ptr<Orvane::Texture>& fill);
    VisibleRoles _drawObjects(const std::shared_ptr<Orvane::Texture>& fill);
    void _drawTriggers();
    void _drawHappyStars(const std::shared_ptr<Orvane::Texture>& fill);
    void _drawGoals();
    void _drawCars(const std::shared_ptr<Orvane::Texture>& fill);
    void _drawFallLine(const std::shared_ptr<Orvane::Texture>& fill);
    void _drawPickups(const VisibleRoles& roles);
    void _drawVideo(const GameSoftBody& video);
    void _drawFG();
    void _setWorldProjection() const;
    void _flushBatch(const std::shared_ptr<Orvane::Texture>& texture);
};

} // namespace Plonko
