// The main menu's own camera moves (story tour, pack unlocking, zoom), the
// letterbox shown while touches are off, the news ticker, the star counter's
// side of the menu and the rate prompt.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_MovingTextBox.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextFormat.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsRateAppEvent.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/UserConfiguration.h"

namespace Plonko {

using Orvane::Vector2;

namespace {

// Each tour step rests this many seconds and then slides to the next column within one second.
constexpr float kTourPause = 5.0f;
constexpr int kTourSlides = 3;
// A negative start makes the hint's timer run three seconds before it reaches the beginning of the
// curves.
constexpr float kFingerStartDelay = -3.0f;
// The cycle is longer than the curve: one that ends at 2 seconds restarts at 3.2, which leaves a
// rest of 1.2 seconds between two swipes.
constexpr float kFingerCycleFactor = 1.6f;
constexpr int kFingerHintMaxMoves = 14;
constexpr int kFingerFirstColumn = 3;
constexpr int kFingerLastColumn = 6;
// The hold counts down from here and the pack opens as it passes kUnlockAt, half a second after
// the camera arrives. kUnlockHold must stay above kUnlockAt, or that crossing never happens and
// the pack is never opened.
constexpr float kUnlockHold = 4.0f;
constexpr float kUnlockAt = 3.5f;
constexpr float kCelebration = 4.0f;
constexpr float kZoomSpeed = 3.0f;
// mZoomWide and mZoomClose are factors of this width, not widths themselves.
constexpr float kCameraUnits = 24.0f;
constexpr float kLetterboxSpeed = 128.0f;
constexpr float kTabletNarrow = 44.4f;
constexpr float kTabletWide = 77.7f;
constexpr float kTabletBlend = 0.2f;
constexpr float kTickerSlide = 0.5f;
constexpr std::size_t kWideFromColumn = 6;
constexpr int kRatePromptEvents = 9;
// Whether the run has said why it offers no rate prompt.
bool sNoReviewPageLogged = false;

struct PackAchievement {
    const char* pack;
    const char* achievement;
};
// Matched against a block's mData when its pack opens. A pack that is not listed still unlocks but
// reports no achievement.
const PackAchievement kPackAchievements[] = {
    {"b_adventure", "ACH_UNLOCK_ADVENTURE_NAME"},
    {"c_machines", "ACH_UNLOCK_FACTORY_NAME"},
    {"d_classic", "ACH_UNLOCK_CLASSIC_NAME"},
};

// The game's review page from configuration ("review_page_url"); empty,
// said once a run, when there is none or it is no https address: nothing
// else can be opened from here, and agreeing to rate must not end in a
// failure notice.
std::string reviewPageURL()
{
    std::string url;
    UserConfiguration::getValue(GameSettings::UserStoreBasePath, "review_page_url", url);
    std::string scheme = url.substr(0, 8);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool https = url.size() > 8 && scheme == "https://" &&
                       std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
    if (https) return url;
    if (!sNoReviewPageLogged) {
        sNoReviewPageLogged = true;
        if (url.empty()) {
            Orvane::Log::info("no rate prompt: no review page is configured (review_page_url)");
        } else {
            Orvane::Log::warning("no rate prompt: the configured review page (review_page_url) is no https address");
        }
    }
    return std::string();
}

} // namespace

// The height follows from the screen's aspect, so the picture is not stretched: a width of 24 at
// an aspect of 1.5 gives a height of 16.
void Screen_MainMenu::_setCameraWidth(float width)
{
    mCamSize = Vector2(width, width / mScreenAspect);
}

void Screen_MainMenu::_loadHelpGraphicCurves()
{
    // A table name of at most one character stands for no curve and gives a default Curve instead
    // of a file access.
    const auto load = [](const std::string& name) {
        return name.size() > 1 ? Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + name) : Orvane::Curve();
    };
    for (int i = 0; i < kHelpGraphicCount; ++i) {
        mStoryFGCurves[i].x = load(QuivoConstant::MenuHelpGraphicFGCurveX[i]);
        mStoryFGCurves[i].y = load(QuivoConstant::MenuHelpGraphicFGCurveY[i]);
        mStoryFGCurves[i].angle = load(QuivoConstant::MenuHelpGraphicFGCurveAngle[i]);
    }
}

// Runs on early launches only, until kTourSlides steps are done. The timer covers a rest and a
// slide: up to 5 seconds the camera is left alone, and at 5.4 it is 0.4 of the way from column
// mTourStep to the next.
void Screen_MainMenu::_updateTour(float dt)
{
    if (GameSettings::LaunchCount >= 2 || mTourStep >= kTourSlides) return;
    mTourTimer += dt;
    if (mTourTimer <= kTourPause) return;
    float u = mTourTimer - kTourPause;
    // A frame that overshoots the slide's second is held at 1, so the camera lands on the column,
    // and the next rest starts from zero.
    if (u > 1.0f) {
        mTourTimer = 0.0f;
        u = 1.0f;
    }
    const std::size_t from = static_cast<std::size_t>(mTourStep);
    const Vector2 a(_columnX(from, mCamPos.X), mCamPos.Y);
    const Vector2 b(_columnX(from + 1, mCamPos.X), mCamPos.Y);
    // Interpolated from the fixed starting column and not from where the camera is, so the path
    // does not depend on the frame rate. The height is left as it was.
    mCamPos.X = a.slerp(b, u).X;
    if (u >= 1.0f) {
        ++mTourStep;
        // Touches come back after the last slide; this method does not switch them off.
        if (mTourStep >= kTourSlides) mInputEnabled = true;
    }
}

// Keeps the finger's timer going and decides when the hint has done its work. mMoveCount is the
// base's count of moves in the current drag, so the fifteenth move of one drag ends it; nothing
// here turns it on again.
void Screen_MainMenu::_updateFingerHint(float dt)
{
    if (!mShowFingerHint) return;
    mFingerHintTimer += dt;
    if (mFingerHintTimer > kFingerCycleFactor * mFingerCurveX.getLastTime()) mFingerHintTimer = 0.0f;
    // The first real drag shows the player has got it.
    if (mMoveCount > kFingerHintMaxMoves) mShowFingerHint = false;
    // Outside these columns, or with no nearest column (-1), the timer is held at the start delay.
    // The swipe therefore begins three seconds after the camera comes into range, not in the
    // middle of its path.
    if (mNearestColumn < kFingerFirstColumn || mNearestColumn > kFingerLastColumn)
        mFingerHintTimer = kFingerStartDelay;
}

// Progress runs from 0 to 1 in a third of a second, and setting it to 0 starts a zoom.
// mUnlockIndex gives the direction: at a progress of 0.25 the view is a quarter of the way in
// during a presentation, and a quarter of the way out otherwise.
void Screen_MainMenu::_updateZoom(float dt)
{
    if (mZoomProgress < 1.0f) {
        mZoomProgress = std::min(1.0f, std::max(0.0f, mZoomProgress + kZoomSpeed * dt));
        const float t = mUnlockIndex >= 0 ? mZoomProgress : 1.0f - mZoomProgress;
        _setCameraWidth((mZoomWide + (mZoomClose - mZoomWide) * t) * kCameraUnits);
    } else if (mUnlockIndex < 0 && _columnRoot(kPlayColumn) != nullptr && mCamPos.X > _columnX(kPlayColumn, 0.0f)) {
        const float wide = mZoomWide * kCameraUnits;
        if (mCamSize.X != wide) _setCameraWidth(wide);
    }
}

// On tablets the view widens between column kWideFromColumn and the play column. Half a
// kColumnSpacing past the first, the target is 44.4 + 0.5 * 33.3 = 61.05. It stands aside while
// packs wait to be unlocked, because _updateZoom then sets the width.
void Screen_MainMenu::_updateTabletCamera()
{
    if (!Orvane::PlatformManager::isTabletPlatform() || !mUnlockQueue.empty()) return;
    const MenuBlock* from = _columnRoot(kWideFromColumn);
    const MenuBlock* to = _columnRoot(kPlayColumn);
    if (from == nullptr || to == nullptr) return;
    const float x6 = from->mDerivedPosition.X;
    const float x7 = to->mDerivedPosition.X;
    float width = kTabletNarrow;
    if (mCamPos.X > x7) width = kTabletWide;
    else if (mCamPos.X >= x6) width = kTabletNarrow + (mCamPos.X - x6) / kColumnSpacing * (kTabletWide - kTabletNarrow);
    // A fifth of the remaining difference is taken at each call, so a jump in the target width is
    // smoothed out.
    mCamSize = mCamSize.lerp(Vector2(width, width / mScreenAspect), kTabletBlend);
}

// Follows mInputEnabled: the bars fade in while touches are off and out once they are on again.
// Whoever switches the input therefore controls the letterbox as well.
void Screen_MainMenu::_updateLetterbox(float dt)
{
    // Frames shorter than a step still add up: the fraction is carried over.
    const bool fadeOut = mInputEnabled && mLetterboxAlpha > 0;
    const bool fadeIn = !mInputEnabled && mLetterboxAlpha < kLetterboxMaxAlpha;
    if (!fadeOut && !fadeIn) {
        // Dropped when no fade is due, so a leftover fraction does not leak into the next one.
        mLetterboxCarry = 0.0f;
        return;
    }
    mLetterboxCarry += kLetterboxSpeed * std::max(0.0f, dt);
    // At 240 frames a second a frame adds about 0.53: the first gives a step of 0 and the second,
    // at 1.07, a step of 1. Without the carry the fade would stand still.
    const int step = static_cast<int>(mLetterboxCarry);
    mLetterboxCarry -= static_cast<float>(step);
    if (fadeOut) mLetterboxAlpha = std::max(0, mLetterboxAlpha - step);
    else mLetterboxAlpha = std::min(kLetterboxMaxAlpha, mLetterboxAlpha + step);
}

// Moves on to the next waiting pack and returns whether there is one. An index of -1 means no
// presentation is running. The first pack starts the zoom in, later ones keep the close view, and
// running past the end clears the queue, gives touches back and starts the zoom out.
bool Screen_MainMenu::_goNextUnlockLevelPresentation()
{
    if (mUnlockQueue.empty()) {
        mZoomProgress = 0.0f;
        mInputEnabled = true;
        return false;
    }
    if (mUnlockIndex < 0) {
        mUnlockIndex = 0;
        mZoomProgress = 0.0f;
    } else if (++mUnlockIndex >= static_cast<int>(mUnlockQueue.size())) {
        mUnlockQueue.clear();
        mZoomProgress = 0.0f;
        mInputEnabled = true;
        mUnlockIndex = -1;
        return false;
    }
    mUnlockSlideTimer = 1.0f;
    mUnlockTimer = kUnlockHold;
    // The slide starts from wherever the camera is now: the player's position for the first pack,
    // the previous pack for the following ones.
    mUnlockCamStart = mCamPos;
    mInputEnabled = false;
    return true;
}

// Called per frame, it takes each queued pack through a slide of one second and a hold of four,
// opening the pack during the hold. The star count and ticker are put away at the start and
// brought back at the end.
void Screen_MainMenu::_updateUnlockLevelPresentation(float dt)
{
    DrawOnTop* onTop = DrawOnTop::getInstancePtr();
    if (mUnlockIndex < 0) {
        onTop->showHideStarCount(false);
        if (!mTickerEmpty) _showHideTicker(false, false);
        _goNextUnlockLevelPresentation();
        if (mUnlockIndex < 0) return;
    }
    MenuBlock* block = mUnlockIndex < static_cast<int>(mUnlockQueue.size())
                           ? mUnlockQueue[static_cast<std::size_t>(mUnlockIndex)]
                           : nullptr;
    // Without a block there is nothing to present: the queue is dropped and the star count
    // restored.
    if (block == nullptr) {
        mUnlockQueue.clear();
        mUnlockIndex = -1;
        onTop->showHideStarCount(true);
        return;
    }
    if (mUnlockSlideTimer > 0.0f) {
        mUnlockSlideTimer = std::max(0.0f, mUnlockSlideTimer - dt);
        // The slide timer falls from 1 to 0, so its complement is the fraction travelled: 0.25
        // seconds in, it is 0.25.
        mCamPos = mUnlockCamStart.slerp(block->mDerivedPosition, 1.0f - mUnlockSlideTimer);
        return;
    }
    const float previous = mUnlockTimer;
    mUnlockTimer -= dt;
    // True on the one frame that crosses the mark, so the reward is given once a pack. A long
    // frame that drops from 4.0 straight to -1.0 still opens the pack here, and the step to the
    // next pack follows a frame later.
    if (previous > kUnlockAt && mUnlockTimer <= kUnlockAt) {
        auto info = mLevelPackInfo.find(block);
        // The draw code reads this flag: the lock gives way to the progress lines and the caption
        // turns from white to black.
        if (info != mLevelPackInfo.end()) info->second.locked = false;
        block->mColor = QuivoConstant::MenuBlockStandardLevelColor;
        GameSettings::unlockLevelPack(block->mData);
        for (const PackAchievement& a : kPackAchievements) {
            if (block->mData == a.pack) Orvane::AchievementManager::getInstancePtr()->reportAchievement(a.achievement, 100.0f);
        }
        GameSettings::playCustomizableSound("WIN", 1.0f);
        // Packs may replace the text: the caption is filled in, never read as a format.
        const std::string text = Orvane::TextFormat::format(
            Orvane::TextManager::getString("LEVELPACK_UNLOCKED_CONGRATS"), {block->mText});
        onTop->goCelebration(kCelebration, text, true);
    } else if (mUnlockTimer <= 0.0f && !_goNextUnlockLevelPresentation()) {
        onTop->showHideStarCount(true);
        if (!mTickerEmpty) _showHideTicker(true, true);
        return;
    }
    // Also on the frame that moved on: the next slide starts from this pack.
    mCamPos = block->mDerivedPosition;
}

// Without animation just the visibility changes. With it, the ticker stays visible even when it is
// being hidden, so that the slide run by _updateTickerSlide can be seen.
void Screen_MainMenu::_showHideTicker(bool show, bool animate)
{
    if (mTicker == nullptr) return;
    if (!animate) {
        mTicker->setVisible(show);
        return;
    }
    mTickerShown = show;
    mTickerSlideTimer = kTickerSlide;
    mTicker->setVisible(true);
}

void Screen_MainMenu::_updateTickerSlide(float dt)
{
    if (mTickerSlideTimer <= 0.0f || mTicker == nullptr) return;
    mTickerSlideTimer -= dt;
    const Orvane::Curve& curve = mTickerShown ? mTickerShowCurve : mTickerHideCurve;
    // The timer counts down, so the curve is read at the time elapsed since the slide began. A
    // value of 0.1 on a screen 640 pixels high lifts the ticker 64 pixels above its base position.
    const float v = curve.Evaluate(kTickerSlide - mTickerSlideTimer);
    mTicker->setPosition(Vector2(mTickerBasePos.X, mTickerBasePos.Y - v * Orvane::ScreenCoord::sScreenSize.Y));
}

// Acts on the frame in which the camera crosses the threshold, judged by its previous and present
// position. Testing the side alone would restart the ticker's slide on each frame.
void Screen_MainMenu::_updateStarCountSide()
{
    const float p = mPrevCamPos.X;
    const float c = mCamPos.X;
    if (p < mStarCountThreshold && mStarCountThreshold <= c) {
        DrawOnTop::getInstancePtr()->showHideStarCount(true);
        if (!mTickerEmpty) _showHideTicker(true, true);
    } else if (p > mStarCountThreshold && mStarCountThreshold >= c) {
        DrawOnTop::getInstancePtr()->showHideStarCount(false);
        if (!mTickerEmpty) _showHideTicker(false, true);
    }
}

// Asks after more than nine significant events, with a network, while the player has not settled
// the matter and no pack waits to be unlocked. The address is fetched first: without one there is
// no dialogue. It is kept in a member because the answer arrives later.
void Screen_MainMenu::_offerRatePrompt()
{
    if (!mNetworkAvailable || !GameSettings::ShouldPromptForRating ||
        GameSettings::SignificantEventsCount <= kRatePromptEvents || !mUnlockQueue.empty())
        return;
    mReviewPageURL = reviewPageURL();
    if (mReviewPageURL.empty()) return;
    auto* dialogue = new Screen_DialogueBox();
    dialogue->mDialogueKind = Screen_DialogueBox::DK_CUSTOM;
    dialogue->setText(Orvane::TextManager::getString("RATE_PLONKO3_1"), Orvane::TextManager::getString("RATE_PLONKO3_2"));
    dialogue->setDismissedEvent(&Screen_MainMenu::_handleRateAppPrompt, this);
    Orvane::ScreenManager::prepPushScreen(dialogue);
    const bool tablet = Orvane::PlatformManager::isTabletPlatform();
    const auto at = [](float x, float y) { return Orvane::ScreenCoord(Vector2(x, y), Vector2()).toScreen(); };
    // The returned button names are stored so that _handleRateAppPrompt can tell the answers
    // apart.
    mRateNoButton = dialogue->addCustomButton(tablet ? at(0.5f, 0.7f) : at(0.5f, 0.75f),
                                              Orvane::TextManager::getString("RATE_PLONKO3_NO"));
    mRateYesButton = dialogue->addCustomButton(tablet ? at(0.65f, 0.6f) : at(0.7f, 0.6f),
                                               Orvane::TextManager::getString("RATE_PLONKO3_YES"));
    // Later changes nothing: Escape and Return answer it.
    dialogue->mQuietButton = dialogue->addCustomButton(tablet ? at(0.35f, 0.6f) : at(0.3f, 0.6f),
                                                       Orvane::TextManager::getString("RATE_PLONKO3_REMIND_LATER"));
    Orvane::ScreenManager::flushPrepScreens();
}

// No and Yes both end the asking for good. Any other way out counts as later: the event count
// returns to 0 while the prompt stays allowed, so ten more events are needed before it is offered
// again.
void Screen_MainMenu::_handleRateAppPrompt(Screen_DialogueBox::ButtonName button)
{
    std::string answer;
    if (button == mRateNoButton) {
        GameSettings::ShouldPromptForRating = false;
        answer = "No";
    } else if (button == mRateYesButton) {
        GameSettings::ShouldPromptForRating = false;
        GameSettings::SignificantEventsCount = 0;
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Message_SendURL(mReviewPageURL, QuivoConstant::MID_OPEN_URL));
        answer = "Yes";
    } else {
        GameSettings::SignificantEventsCount = 0;
        answer = "RemindLater";
    }
    // The answer is kept at once: a crash or a kill later must not ask again.
    GameSettings::saveSettings();
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_AnalyticsRateAppEvent(answer));
}

} // namespace Plonko
