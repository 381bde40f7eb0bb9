/*
 * Forwards to the members of one Screen_Game without keeping any state of its own. The field
 * accessors return references into the live screen, so a test can both read a value and overwrite
 * it in place, while the forwarders at the end run the screen's internal steps directly, outside
 * its normal frame. A peer is cheap enough to build as a temporary in each expression, but neither
 * it nor a reference taken from it may outlive the screen.
 */
#pragma once

#include "Plonko/Screens/Screen_Game.h"

namespace Plonko {

// The tests' way into the game screen's state: what no other screen needs,
// read and set by the tests that check it. A friend of Screen_Game.
//
//     GameScreenPeer(game).levelTimeMs()
class GameScreenPeer {
public:
    explicit GameScreenPeer(Screen_Game& game) : mGame(game) {}
    // Dereferenced at once, so the pointer must not be null.
    explicit GameScreenPeer(Screen_Game* game) : mGame(*game) {}
    // For helpers that only read: screens are never const objects, so the
    // const view of one may be looked through.
    explicit GameScreenPeer(const Screen_Game& game) : mGame(const_cast<Screen_Game&>(game)) {}

    // The accessors can be const and still hand out writable fields because const on the peer does
    // not pass through its reference member. With auto& the type follows the field's declaration,
    // so changing a field's type in the screen needs no edit here.
    auto& fillTextures() const { return mGame.mFillTextures; }
    auto& backgroundTexture() const { return mGame.mBGTexture; }
    auto& triggerPortalTexture() const { return mGame.mTriggerPortalTexture; }
    auto& goalTexture() const { return mGame.mGoalTexture; }
    auto& happyStarTexture() const { return mGame.mHappyStarTexture; }
    auto& happyStars() const { return mGame.mHappyStars; }
    auto& carStartPositions() const { return mGame.mCarStartPositions; }
    // For containers too this is the screen's own object, not a copy: adding or erasing through it
    // changes the screen, and element references or iterators kept across such a change follow the
    // container's usual invalidation rules.
    auto& cars() const { return mGame.mCars; }
    auto& carTorque() const { return mGame.mCarTorque; }
    auto& accelY() const { return mGame.mAccelY; }
    auto& cameraPos() const { return mGame.mCameraPos; }
    auto& cameraSize() const { return mGame.mCameraSize; }
    auto& viewZoomCurve() const { return mGame.mViewZoomCurve; }
    auto& triggerFocusDir() const { return mGame.mTriggerFocusDir; }
    auto& triggerFocusBlend() const { return mGame.mTriggerFocusBlend; }
    auto& cameraReplay() const { return mGame.mCameraReplay; }
    auto& physicsTime() const { return mGame.mPhysicsTime; }
    auto& fullTiltTime() const { return mGame.mFullTiltTime; }
    auto& fillFrame() const { return mGame.mFillFrame; }
    auto& fillFrameDelay() const { return mGame.mFillFrameDelay; }
    // Assignable, as in levelTimeMs() = 5000. A result stored with plain auto is a copy that stays
    // at the old value as the screen runs on; one stored with auto& follows it.
    auto& levelTimeMs() const { return mGame.mLevelTimeMs; }
    auto& isTopmost() const { return mGame.mIsTopmost; }
    auto& resumeAction() const { return mGame.mResumeAction; }
    auto& levelOver() const { return mGame.mLevelOver; }
    auto& newBestTime() const { return mGame.mNewBestTime; }
    auto& levelEndTimer() const { return mGame.mLevelEndTimer; }
    auto& timeSinceFinish() const { return mGame.mTimeSinceFinish; }
    auto& starTimes() const { return mGame.mStarTimes; }
    auto& notificationText() const { return mGame.mNotificationText; }
    auto& notificationTime() const { return mGame.mNotificationTime; }
    auto& notificationActive() const { return mGame.mNotificationActive; }
    auto& usedTorque() const { return mGame.mUsedTorque; }
    auto& usedSticky() const { return mGame.mUsedSticky; }
    auto& noBrakesStarted() const { return mGame.mNoBrakesStarted; }
    auto& driveReleased() const { return mGame.mDriveReleased; }
    auto& batch() const { return mGame.mBatch; }
    auto& snapshotInProgress() const { return mGame.mSnapshotInProgress; }
    auto& retrySnapshot() const { return mGame.mRetrySnapshot; }
    auto& retryCount() const { return mGame.mRetryCount; }
    auto& curvesToLoad() const { return mGame.mCurvesToLoad; }
    auto& texturesToLoad() const { return mGame.mTexturesToLoad; }
    auto& uiTextureNames() const { return mGame.mUITextureNames; }
    auto& loadError() const { return mGame.mLoadError; }
    auto& rewindPoints() const { return mGame.mRewindPoints; }
    auto& rewindIndex() const { return mGame.mRewindIndex; }
    auto& rewindTimer() const { return mGame.mRewindTimer; }
    auto& pauseSnapshot() const { return mGame.mPauseSnapshot; }
    auto& ghostCars() const { return mGame.mGhostCars; }
    auto& friendGhostState() const { return mGame.mFriendGhostState; }
    auto& endSetup() const { return mGame.mEndSetup; }
    auto& starCountBefore() const { return mGame.mStarCountBefore; }
    auto& firstSecretFound() const { return mGame.mFirstSecretFound; }
    auto& reloadGhostsOnRetry() const { return mGame.mReloadGhostsOnRetry; }
    auto& ghostWriter() const { return mGame.mGhostWriter; }
    auto& tutorial() const { return mGame.mTutorial; }
    // From here on the calls run screen code instead of exposing a field. This one returns its
    // answer by value, so it must be called again after the state changes.
    bool bestTimeGhostSaved() const { return mGame._bestTimeGhostSaved(); }
    // Returning a void call is legal C++ and lets these forwarders share one shape with those that
    // do return a value.
    void buildUI(bool applySavedLayout) const { return mGame._buildUI(applySavedLayout); }
    void captureRewindPoint(float dt) const { return mGame._captureRewindPoint(dt); }
    void clearRewindPoints() const { return mGame._clearRewindPoints(); }
    void levelLost(int setup) const { return mGame._levelLost(setup); }
    // The index is passed on unchecked, so the caller must keep to what the screen's method
    // accepts.
    void loadGhostCar(int index) const { return mGame._loadGhostCar(index); }
    float loadGhostCarsStep() const { return mGame._loadGhostCarsStep(); }
    void loadUIPositions() const { return mGame._loadUIPositions(); }
    void prepGhosts() const { return mGame._prepGhosts(); }
    void restoreFromPause() const { return mGame._restoreFromPause(); }
    void restoreFromRetry() const { return mGame._restoreFromRetry(); }
    void saveUIPositions() const { return mGame._saveUIPositions(); }
    void startBestTimeGhostWriter() const { return mGame._startBestTimeGhostWriter(); }
    // The screen's result is handed back unchanged, so a test can step with a chosen dt and check
    // the return value directly.
    bool updateOutcome(float dt) const { return mGame._updateOutcome(dt); }

private:
    // Not owned. Being a reference, it also ties a peer to one screen for life: peers can be
    // copied but not reassigned.
    Screen_Game& mGame;
};

} // namespace Plonko
