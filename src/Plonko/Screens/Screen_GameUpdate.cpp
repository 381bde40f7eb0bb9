// The game screen's frame: fixed physics sub-steps, input to the car, the
// camera, and the collision filters that tell the screen what the car touched.
#include <algorithm>
#include <cmath>

#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/Flipbook.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ClassicControls.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/CameraReplay.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "Plonko/World/GhostCar.h"
#include "Plonko/World/GameSoftBody.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

using Orvane::Vector2;

// A dead zone of 0.08 keeps a device held nearly level from tilting the car. The rest is stretched
// by 1.0869565, which is 1 / 0.92, so a full 1.0 still reaches full tilt. The sign turns round:
// 0.54 at sensitivity 1 gives -0.5.
float Screen_Game::tiltFromAccel(float accelY, float sensitivity)
{
    if (std::fabs(accelY) < 0.08f) return 0.0f;
    // The dead zone is taken off rather than just skipped, so the tilt starts from 0 at its edge
    // instead of jumping.
    const float a = accelY > 0.0f ? accelY - 0.08f : accelY + 0.08f;
    return std::clamp(-a * 1.0869565f * sensitivity, -1.0f, 1.0f);
}

// The factor falls on a straight line: 0.999 at 12 rad/s, 0.972 at 20, and 0 from 308 on.
float Screen_Game::spinDamping(float angularSpeed)
{
    // Past about 49 rad/s the straight line would turn negative and push the spin on.
    return std::max(0.0f, 0.999f + (angularSpeed - 12.0f) * 0.125f * -0.027f);
}

// mCameraPos is the centre of the view, and world Y points up while screen Y points down, hence
// the subtraction from top. With a 20 by 10 view centred on the origin and an 800 by 400 screen,
// world (5, 2.5) lands at (600, 100).
Vector2 Screen_Game::worldToScreen(const Vector2& world) const
{
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    const float left = mCameraPos.X - mCameraSize.X * 0.5f;
    const float top = mCameraPos.Y + mCameraSize.Y * 0.5f;
    return Vector2((world.X - left) / mCameraSize.X * screen.X, (top - world.Y) / mCameraSize.Y * screen.Y);
}

// The order matters: input goes in before the physics steps, the camera follows the poses those
// steps leave, and sleeping, keyframes and rewind points come after both.
void Screen_Game::update(float dt, bool)
{
    if (!mLoadError.empty()) {
        // A replay's controller tells the player itself and goes back to the replays.
        if (!mLoadRefused && !GameSettings::PlayingReplay) _refuseLevel();
        return;
    }
    // Under another screen the level stands still: only the camera is taken from the replay, and
    // the widgets run only while the controls are being customized.
    if (!mIsTopmost) {
        _replayCamera();
        if (mWidgetMgr->isCustomizeMode()) mWidgetMgr->update(dt);
        DrawBodyHelper::setCameraSize(mCameraSize);
        return;
    }
    // The steps below use mCars[0] without a test of their own, so this return has to stay ahead
    // of them.
    if (mCars[0] == nullptr) return;

    _applyControls();
    const float stepTime = _stepLevel(dt);
    _moveCarControls(stepTime);
    const Vector2 avgVel = _followCar(dt);
    // The box is built from the camera as _followCar has just left it; an earlier call would test
    // against last frame's view.
    mLevel->sleepOutOfView(Orvane::AABB(mCameraPos - mCameraSize * 0.5f, mCameraPos + mCameraSize * 0.5f));
    _recordKeyframes();
    _updateGhostCars();
    _captureRewindPoint(dt);

    // A true result ends the frame here, before sounds, flipbooks and the finish sequence.
    if (_updateOutcome(dt)) return;

    _updateSounds(dt);
    for (const auto& book : mLevel->flipbooks()) {
        if (book != nullptr) book->update(dt);
    }
    if (mNotificationActive) mNotificationTime += dt;
    if (mLevelOver) _updateFinishSequence(dt);
    _updateTiltHelp(dt, avgVel);
    DrawBodyHelper::setCameraSize(mCameraSize);
}

void Screen_Game::_applyControls()
{
    using Orvane::GameCommand;
    using Orvane::ScreenManager;
    if (auto* drive = dynamic_cast<Orvane::Widget_ClassicControls*>(mWidgetMgr->getWidget(W_DRIVE))) {
        // Both held cancel out: the car rolls, as with neither.
        drive->setHeldSide((ScreenManager::isCommandHeld(GameCommand::Forward) ? 1.0f : 0.0f) -
                           (ScreenManager::isCommandHeld(GameCommand::Reverse) ? 1.0f : 0.0f));
    }
    // A key let go while a card was up stops its button as the card goes.
    const auto stopWhenLetGo = [this](bool& byKey, GameCommand command, int widgetId) {
        // The flag is cleared on release even if the button has already run out, so one key press
        // is answered at most once and never stops a later run started by other means.
        if (!byKey || ScreenManager::isCommandHeld(command)) return;
        byKey = false;
        auto* button = dynamic_cast<Orvane::Widget_TimedButton*>(mWidgetMgr->getWidget(widgetId));
        if (button != nullptr && button->isRunning()) pressButton(widgetId);
    };
    stopWhenLetGo(mBalloonByKey, GameCommand::Balloon, W_BALLOON_BUTTON);
    stopWhenLetGo(mStickyByKey, GameCommand::Sticky, W_STICKY_BUTTON);

    for (int i = 0; i < kCarSlots; ++i) {
        if (mCars[i] != nullptr) mCars[i]->setTorque(mCarTorque[i]);
    }
    // Set here and not cleared when the torque goes back to 0: it tells whether the car was driven
    // at any time in the attempt.
    if (mCarTorque[0] != 0.0f) mUsedTorque = true;
    // Only slot 0 is steered by the accelerometer; the other slots pass on what mCarTilt holds.
    mCarTilt[0] = tiltFromAccel(mAccelY, GameSettings::AccelerometerSensitivity);
    for (int i = 0; i < kCarSlots; ++i) {
        if (mCars[i] != nullptr) mCars[i]->mChassis->mTiltInput = mCarTilt[i];
    }
}

float Screen_Game::_stepLevel(float dt)
{
    // Only the level's own car drives in single play: the other slots stay empty.
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    // Without a replay manager the frame counts as recording, so a finished level is still stepped
    // as finished. During playback the flag passed on is false.
    const bool recording = replays == nullptr || replays->mMode == Orvane::ReplayManager::MODE_RECORD;
    const int steps = Level::subStepsForFrame(dt, mLevelOver && recording);
    mLevel->frame(steps, [this] {
        if (mLevelOver) {
            for (HappyStar& star : mHappyStars) star.update(kPhysicsStep);
        }
        mPhysicsTime += kPhysicsStep;
    });
    if (!mLevelOver) {
        // Level time is counted in whole milliseconds from the steps made, not from dt, so it
        // agrees with the physics and gathers no rounding error. It stops at the finish, where
        // mTimeSinceFinish takes over on frame time.
        mLevelTimeMs += steps * Level::kStepMs;
    } else {
        mTimeSinceFinish += dt;
    }
    // The simulated time can differ from dt. The widgets and the tutorial are run on it, so button
    // timers keep pace with the car.
    return static_cast<float>(steps) * kPhysicsStep;
}

void Screen_Game::_moveCarControls(float stepTime)
{
    Car* player = mCars[0];
    if (mCarWidget != nullptr) mCarWidget->setPosition(worldToScreen(player->mChassis->mDerivedPosition));
    if (mBalloonWidget != nullptr) {
        const bool inflated = player->mBalloon != nullptr && player->mBalloon->getInflated();
        mBalloonWidget->setPosition(inflated ? worldToScreen(player->mBalloon->mBody->mDerivedPosition)
                                             : kOffScreen);
    }
    mWidgetMgr->update(stepTime);
    if (mTutorial != nullptr) mTutorial->update(stepTime);
}

// Position and velocity are averaged over the ring buffers to keep jolts of the chassis out of the
// camera. Both buffers are part of the snapshot, so a restored level goes on with the same
// averages.
Vector2 Screen_Game::_followCar(float dt)
{
    const CarChassis* chassis = mCars[0]->mChassis;
    mCarVelocityHistory.push(chassis->mDerivedVelocity);
    mCarPositionHistory.push(chassis->mDerivedPosition);
    Vector2 avgVel, avgPos;
    for (int i = 0; i < mCarVelocityHistory.getCount(); ++i) avgVel += mCarVelocityHistory.goBack(i);
    avgVel = avgVel / static_cast<float>(std::max(1, mCarVelocityHistory.getCount()));
    for (int i = 0; i < mCarPositionHistory.getCount(); ++i) avgPos += mCarPositionHistory.goBack(i);
    avgPos = avgPos / static_cast<float>(std::max(1, mCarPositionHistory.getCount()));
    _playCamera(dt, avgVel, avgPos);
    return avgVel;
}

void Screen_Game::_recordKeyframes()
{
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    if (replays == nullptr || replays->mMode != Orvane::ReplayManager::MODE_RECORD) return;
    // The countdown is lowered before the test, so keyframes come mKeyframeInterval + 1 frames
    // apart: an interval of 2 skips two frames and records on the third.
    if (--mKeyframeCountdown >= 0 || mLevelOver) return;
    mKeyframeCountdown = mKeyframeInterval;
    const float t = replays->getTime();
    if (t < kMaxReplaySeconds) {
        // The step from the recording's time to the level's: at 12500 ms with the recording at
        // 12.4 s it is 0.1 s. t + delta is therefore the level time, and the keyframe that reaches
        // the limit is still added after the notice.
        const float delta = static_cast<float>(mLevelTimeMs) / 1000.0f - t;
        if (t + delta >= kMaxReplaySeconds) goNotification(Orvane::TextManager::getString("REPLAY_MAX_REACHED"), true);
        replays->addKeyframes(delta);
    }
}

void Screen_Game::_updateSounds(float dt)
{
    const float maxImpact = mLevel->mMaxImpact;
    if (maxImpact > 2.0f && !mLevelOver && mHitSoundCooldown <= 0.0f) {
        // Volume rises from 0 at impact 2 to full at 4.5. The 0.3 threshold below means that hits
        // up to 2.75 stay silent, and they do not start the cooldown either.
        const float v = (maxImpact - 2.0f) * 40.0f;
        const float volume = v >= 100.0f ? 1.0f : v / 100.0f;
        if (volume > 0.3f) {
            GameSettings::playCustomizableSound("HIT", volume);
            mHitSoundCooldown = 0.5f;
        }
    }
    if (mHitSoundCooldown > 0.0f) mHitSoundCooldown -= dt;

    Car* player = mCars[0];
    if (mEngineSound != nullptr && !player->mTires.empty()) {
        float omega = 0.0f, maxOmega = 0.0f;
        for (CarTire* tire : player->mTires) {
            omega += std::fabs(tire->mDerivedOmega);
            maxOmega += std::fabs(tire->mMaxOmega);
        }
        // The tires' summed spin against their summed maximum; the test avoids a division by 0
        // when no tire has a maximum.
        const float ratio = maxOmega > 0.0f ? omega / maxOmega : 0.0f;
        mEngineSound->setVolume(mCarTorque[0] != 0.0f ? 1.0f : std::min(ratio, 0.9f));
        // Pitch runs from 0.9 to 1.8: a ratio of 0.5 gives 0.6 + 0.4 = 1.0.
        mEngineSound->setPitch(std::clamp(1.2f * ratio, 0.5f, 1.4f) + 0.4f);
        mEngineSound->setPosition(mCameraPos.X, mCameraPos.Y, 10.0f);
    }
    if (mTimerWarnSound != nullptr) {
        bool warn = false;
        for (int id : {W_BALLOON_BUTTON, W_STICKY_BUTTON}) {
            auto* button = dynamic_cast<Orvane::Widget_TimedButton*>(mWidgetMgr->getWidget(id));
            // One running button in its last tenth is enough to sound the warning; it pauses once
            // neither is.
            if (button != nullptr && button->isRunning() && button->getTimeRemainingPercent() < 0.1f) warn = true;
        }
        if (warn) {
            mTimerWarnSound->play(1.0f);
        } else {
            mTimerWarnSound->pause();
        }
    }
    for (const auto& object : mLevel->objects()) object->adjustSoundVolume(mCameraPos);
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) {
        sounds->setListenerPosition(mCameraPos.X, mCameraPos.Y, 10.0f);
    }
}

void Screen_Game::_updateTiltHelp(float dt, const Vector2& avgVel)
{
    const Car* player = mCars[0];
    const CarChassis* chassis = player->mChassis;
    mFullTiltTime = std::fabs(chassis->mTiltInput) > 0.9f ? mFullTiltTime + dt : 0.0f;
    // A car lying on its roof, slow and not sticking, gets the tilt help after 2.5 s, and again 4.5 s later.
    const Vector2 up(-std::sin(chassis->mDerivedAngle), std::cos(chassis->mDerivedAngle));
    // The angle between the car's up direction and straight down: 0 on its roof, pi on its wheels.
    // The clamp keeps a rounding error from taking acos out of its domain.
    const bool upsideDown = std::acos(std::clamp(-up.Y, -1.0f, 1.0f)) <= kUpsideDownAngle;
    DrawOnTop* onTop = DrawOnTop::getInstancePtr();
    if (avgVel.length() >= 10.0f || !upsideDown || player->mStickyOn) {
        mUpsideDownTime = 0.0f;
        if (onTop != nullptr && onTop->mNotifyTime > 0.0f) onTop->killNotification(0);
    } else {
        const float before = mUpsideDownTime;
        mUpsideDownTime += dt;
        // Comparing the time before and after this frame catches the crossing of 2.5 s once,
        // whatever the frame length.
        if (before < 2.5f && mUpsideDownTime >= 2.5f && !mLevelOver) {
            if (onTop != nullptr) {
                if (mTiltPromptTexture == nullptr) mTiltPromptTexture = loadTexture("Content/Textures/InGame/tilt-prompt.png");
                onTop->goNotification(0, 6.0f, Orvane::TextManager::getString("HELP_TILT_PROMPT"), 0.5f,
                                      mTiltPromptTexture);
            }
            // Starting again from -2 is what makes the next prompt take 4.5 s; any break in the
            // condition puts the timer back to 0.
            mUpsideDownTime = -2.0f;
        }
    }
}

void Screen_Game::_playCamera(float dt, const Vector2& avgVel, const Vector2& avgPos)
{
    Car* player = mCars[0];
    const float speed = avgVel.length();
    const bool inflated = player->mBalloon != nullptr && player->mBalloon->getInflated();
    const float W = mViewZoomCurve.Evaluate(speed) * (inflated ? 1.45f : 1.0f);
    const float H = W / mScreenAspect;
    Vector2 direction = avgVel;
    direction.normalise();
    const Vector2 c = avgPos + direction * mViewLeadCurve.Evaluate(speed);

    GameSoftBody* touched = player->mTouchedTrigger;
    const bool wanted = touched != nullptr && !touched->mTriggerIgnoreCam;
    // A direction of 0 means that no fade is under way. The wish to focus must then differ from
    // the current state for 16 frames in a row before a fade starts, so brushing a trigger does
    // not swing the camera.
    if (mTriggerFocusDir == 0) {
        if (wanted == mTriggerFocus) {
            mTriggerFocusFrames = 0;
        } else if (++mTriggerFocusFrames > 15) {
            mTriggerFocus = wanted;
            mTriggerFocusDir = wanted ? 1 : -1;
            mTriggerFocusFrames = 0;
        }
    } else {
        // The blend moves by 1 per second, so a full fade takes a second. While it runs, changes
        // of trigger are not looked at.
        mTriggerFocusBlend += static_cast<float>(mTriggerFocusDir) * dt;
        if (mTriggerFocusBlend >= 1.0f) {
            mTriggerFocusBlend = 1.0f;
            mTriggerFocusDir = 0;
        } else if (mTriggerFocusBlend <= 0.0f) {
            mTriggerFocusBlend = 0.0f;
            mTriggerFocusDir = 0;
        }
    }
    // With no trigger touched the box is kept, so the fade back to the car still has a view to
    // start from.
    if (touched != nullptr) {
        mTriggerFocusAABB.clear();
        mTriggerFocusAABB.expandToInclude(touched->mTriggerIgnoreCam ? player->mChassis->mAABB
                                                                     : touched->getTriggerTotalAABB());
    }
    mTriggerFocusAABB.expandToInclude(c - Vector2(W, H) * 0.5f);
    mTriggerFocusAABB.expandToInclude(c + Vector2(W, H) * 0.5f);
    float fw = mTriggerFocusAABB.Max.X - mTriggerFocusAABB.Min.X;
    float fh = mTriggerFocusAABB.Max.Y - mTriggerFocusAABB.Min.Y;
    // The shorter side is grown to the screen's shape, so nothing in the box is cut off: at aspect
    // 1.5 a box of 30 by 10 becomes 30 by 20.
    if (fh < fw / mScreenAspect) {
        fh = fw / mScreenAspect;
    } else if (fw < fh * mScreenAspect) {
        fw = fh * mScreenAspect;
    }
    const Vector2 focusCentre = (mTriggerFocusAABB.Min + mTriggerFocusAABB.Max) * 0.5f;
    const float b = mTriggerFocusBlend;
    // Blend 0 is the plain view of the car, 1 the view holding the whole focus box.
    const Vector2 targetCentre = c + (focusCentre - c) * b;
    const Vector2 targetSize = Vector2(W, H) + (Vector2(fw, fh) - Vector2(W, H)) * b;

    // The share of the way covered in this frame depends on how far there is to go. Width and
    // height use the same share, so the view keeps its shape.
    const float sizeEase = mViewZoomSmoothingCurve.Evaluate(std::fabs(targetSize.X - mCameraSize.X));
    const float moveEase = mViewZoomSmoothingCurve.Evaluate((targetCentre - mCameraPos).length());
    mCameraPos += (targetCentre - mCameraPos) * moveEase;
    mCameraSize.X += sizeEase * (targetSize.X - mCameraSize.X);
    mCameraSize.Y += sizeEase * (targetSize.Y - mCameraSize.Y);

    const int exit = mLevel->mExitObjectIndex;
    if (mLevelOver && exit >= 0 && exit < static_cast<int>(mLevel->objects().size())) {
        const Orvane::AABB& goal = mLevel->objects()[static_cast<std::size_t>(exit)]->mBody->mAABB;
        const Vector2 g = (goal.Min + goal.Max) * 0.5f;
        // The goal's weight grows as the timer falls: 0 at 4 s, 0.495 at 2.5 s, and 1 from just
        // under 1 s. At 1 the view is 20 units wide, centred on the exit object.
        const float w = std::clamp((4.0f - mLevelEndTimer) * 0.33f, 0.0f, 1.0f);
        mCameraPos = g * w + mCameraPos * (1.0f - w);
        mCameraSize.X = w * 20.0f + (1.0f - w) * mCameraSize.X;
        mCameraSize.Y = w * (20.0f / mScreenAspect) + (1.0f - w) * mCameraSize.Y;
    }
    // _replayCamera reads the view back from this object, so it has to get the final one, goal
    // blend included.
    if (mCameraReplay != nullptr) {
        mCameraReplay->mPosition = mCameraPos;
        mCameraReplay->setSize(mCameraSize);
    }
}

void Screen_Game::_replayCamera()
{
    if (mCameraReplay == nullptr) return;
    if (!GameSettings::PlayingAll || mCars[0] == nullptr) {
        mCameraPos = mCameraReplay->mPosition;
        mCameraSize = mCameraReplay->mSize;
        return;
    }
    // Watching every saved run: frame the player's car and the ghosts still running.
    const Orvane::AABB car = mCars[0]->mChassis->mAABB;
    Orvane::AABB box = car;
    const float now = GameSettings::ReplayManager != nullptr ? GameSettings::ReplayManager->getTime() : 0.0f;
    for (const GhostCar* ghost : mGhostCars) {
        if (ghost == nullptr || ghost->mCar == nullptr || ghost->mCar->mChassis == nullptr) continue;
        // A ghost whose recording has ended would hold the view open at the place where it
        // stopped.
        if (ghost->mReplayManager == nullptr || ghost->mReplayManager->getLength() < now) continue;
        box.expandToInclude(ghost->mCar->mChassis->mAABB);
    }
    // 1.3 leaves 15 percent of the box free on each side.
    const float w = (box.Max.X - box.Min.X) * 1.3f;
    float h = (box.Max.Y - box.Min.Y) * 1.3f;
    const float m = mViewZoomCurve.Evaluate(0.0f);
    float W = w < m ? m : std::min(w, kWatchAllMaxWidth);
    if (h > W / mScreenAspect) {
        W = h * mScreenAspect;
    } else {
        h = W / mScreenAspect;
    }
    Vector2 centre = (box.Min + box.Max) * 0.5f;
    // The width was capped above, but fitting the height can push it past the cap again, hence >=
    // and not ==.
    if (W >= kWatchAllMaxWidth) {
        // Too wide to hold everyone: keep the player's car in view.
        const Vector2 half(W * 0.5f, h * 0.5f);
        const Vector2 viewMin = centre - half;
        const Vector2 viewMax = centre + half;
        // The view moves just far enough to leave kWatchAllMargin beyond the car: with the view's
        // edge at 50, the car's at 53 and a margin of 2, it shifts by 5.
        if (car.Max.X > viewMax.X) centre.X += car.Max.X + kWatchAllMargin - viewMax.X;
        else if (car.Min.X < viewMin.X) centre.X += car.Min.X - kWatchAllMargin - viewMin.X;
        if (car.Max.Y > viewMax.Y) centre.Y += car.Max.Y + kWatchAllMargin - viewMax.Y;
        else if (car.Min.Y < viewMin.Y) centre.Y += car.Min.Y - kWatchAllMargin - viewMin.Y;
    }
    // A quarter of the remaining way each call: a gap of 8 shrinks to 6, then 4.5.
    mCameraPos += (centre - mCameraPos) * 0.25f;
    mCameraSize.X += 0.25f * (W - mCameraSize.X);
    mCameraSize.Y += 0.25f * (h - mCameraSize.Y);
}

// ---- pickups

void Screen_Game::_pickupTaken(int tag)
{
    // Any tag but the balloon's counts as the sticky pickup, so a new kind needs its own case
    // here.
    const int widgetId = tag == Level::TAG_BALLOON_PICKUP ? W_BALLOON_BUTTON : W_STICKY_BUTTON;
    if (auto* button = dynamic_cast<Orvane::Widget_TimedButton*>(mWidgetMgr->getWidget(widgetId))) {
        // The time is set, not added: a second pickup refills the button and does not stack.
        button->setTimeRemaining(kPickupButtonSeconds);
        button->setVisible(true);
    }
    GameSettings::playCustomizableSound("PICKUP_GET", 1.0f);
}

} // namespace Plonko
