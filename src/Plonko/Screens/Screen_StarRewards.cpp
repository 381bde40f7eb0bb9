/*
 * Runs the clock and the box of soft stars shown over a finished level. enter() builds textures,
 * widgets, walls and physics world, and needs the level and star times set before it. update()
 * lowers mDisplayTime, has _placeStar() add a star at each star time passed, then advances the
 * world in _stepPhysics(). The touch handlers leave a held body and a target there, which the
 * physics step turns into a force; a touch that held no star goes to _tapped(), which skips the
 * count or pops the screen.
 */
#include "Plonko/Screens/Screen_StarRewards.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <GLES/gl.h>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/ClosedShape.h"
#include "QuivoPhysics/SpringBody.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::Vector2;

namespace {

// Even corners are tips, odd ones inner corners. The first five triangles are the tips, such as 0,
// 9, 1 for the top one; the last three fill the pentagon 1, 3, 5, 7, 9 between them.
constexpr unsigned short kStarTriangles[Screen_StarRewards::QuivoStar::kIndexCount] = {
    0, 9, 1, 2, 1, 3, 4, 3, 5, 6, 5, 7, 8, 7, 9, 1, 9, 7, 7, 5, 3, 1, 7, 3};

constexpr float kPi = 3.14159265358979f;
constexpr float kDragSpringK = 50.0f;
constexpr float kDragDamping = 1.0f;
constexpr float kMaxDragForce = 30.0f;

} // namespace

// ---- QuivoStar

Screen_StarRewards::QuivoStar::QuivoStar(QuivoPhysics::World* world, const Vector2& position)
{
    // Ten corners clockwise from the top: points at radius 4, inner corners at 2.
    QuivoPhysics::ClosedShape shape;
    shape.begin();
    for (int i = 0; i < 10; ++i) {
        // Corner 0 lies at (0, 4), corner 1 at 54 degrees and radius 2, about (1.18, 1.62).
        // kStarTriangles and the springs below count on this numbering.
        const float angle = (90.0f - 36.0f * static_cast<float>(i)) * kPi / 180.0f;
        const float radius = i % 2 == 0 ? 4.0f : 2.0f;
        shape.addVertex(Vector2(std::cos(angle) * radius, std::sin(angle) * radius));
    }
    shape.finish(true);
    // Born at a hundredth of its size, the same as mScaleFrom, so that growing starts without a
    // jump.
    mBody = std::make_unique<QuivoPhysics::SpringBody>(world, shape, 1.0f, 200.0f, 5.0f, 500.0f, 10.0f, position, 0.0f,
                                                       Vector2(0.01f, 0.01f), false);
    // Ties the inner corners in a ring: 1-3, 3-5, 5-7, 7-9 and, by the wrap past 9, 9-1.
    for (int i = 1; i <= 9; i += 2) mBody->addInternalSpring(i, i + 2 > 9 ? 1 : i + 2, 700.0f, 10.0f);
    mBody->mVelDamping = 1.0f;
    std::copy(std::begin(kStarTriangles), std::end(kStarTriangles), mIndices);
}

// Defined here because the header only declares SpringBody, and unique_ptr needs the full type to
// delete it.
Screen_StarRewards::QuivoStar::~QuivoStar() = default;

// Grows the body linearly: at mScaleT 0.5 the scale is 0.01 + 0.5 * 0.99 = 0.505. The clamp lands
// the last step on 1, after which the scale is left alone.
void Screen_StarRewards::QuivoStar::update(float dt)
{
    if (mScaleT >= 1.0f) return;
    mScaleT = std::clamp(mScaleT + dt * mScaleSpeed, 0.0f, 1.0f);
    const float s = mScaleFrom + mScaleT * (mScaleTo - mScaleFrom);
    mBody->setKinematicScale(Vector2(s, s));
}

// ---- Screen_StarRewards

Screen_StarRewards::Screen_StarRewards() : PlonkoScreen(kScreenId) {}

Screen_StarRewards::~Screen_StarRewards()
{
    _destroyWorld();
}

// mDraggedBody is a bare pointer to a body that a star owns, so it is dropped along with the
// stars. With nothing built yet this does nothing.
void Screen_StarRewards::_destroyWorld()
{
    // Stars and walls leave the world before it goes.
    mDraggedBody = nullptr;
    mStars.clear();
    mWallBodies.clear();
    mWorld.reset();
}

int Screen_StarRewards::getEarnedStars() const
{
    return GameSettings::getStarsForTimeAndStars(mLevelTime, mOneStarTime, mTwoStarTime, mThreeStarTime);
}

// Starts the clock above all four times, so that it comes down on each star time from above. A
// level time of 42000 with star times of 90000, 60000 and 45000 gives 90000 + 60000 = 150000.
int Screen_StarRewards::_startTime() const
{
    // Times read back from a suspend file may be anything: no overflow.
    const long long start =
        static_cast<long long>(std::max({mLevelTime, mOneStarTime, mTwoStarTime, mThreeStarTime})) + kCountStartMargin;
    return static_cast<int>(std::min<long long>(start, std::numeric_limits<int>::max()));
}

void Screen_StarRewards::_buildUI()
{
    loadLayout("/Data/SN_StarRewards.xml", mWidgetMgr);
    // No star times, no goal: a goal of 0:00.000 is none to drive for.
    if (mOneStarTime <= 0 && mTwoStarTime <= 0 && mThreeStarTime <= 0) {
        for (int id : {W_GOAL_CAPTION, W_GOAL_ICON, W_GOAL_TIME}) {
            if (Orvane::Widget* widget = mWidgetMgr->getWidget(id)) widget->setVisible(false);
        }
    }
}

void Screen_StarRewards::enter()
{
    mBGTexture = loadTexture("Content/Textures/UI/countdown_bg.png");
    mFillTextures.clear();
    for (const char* name : {"Content/Textures/Fill/fill2.pvr4", "Content/Textures/Fill/fill3.pvr4",
                             "Content/Textures/Fill/fill4.pvr4"}) {
        mFillTextures.push_back(loadTexture(name));
    }
    mStarGoalTextures[0] = loadTexture("Content/Textures/UI/one_star.png");
    mStarGoalTextures[1] = loadTexture("Content/Textures/UI/two_stars.png");
    mStarGoalTextures[2] = loadTexture("Content/Textures/UI/three_stars.png");
    mStarFrameTexture = loadTexture("Content/Textures/UI/star_frame.png");
    mContinueHint = std::make_unique<ContinueHint>();
    // Entered again after a restore: start from an empty box.
    mWidgetMgr->clearAndDestroyAllWidgets();
    _buildUI();

    _destroyWorld();
    mWorld = std::make_unique<QuivoPhysics::World>(10);
    mWorld->setMaterialPairData(0, 0, 0.0f, 1.0f);

    QuivoPhysics::ClosedShape square;
    // A unit square about the origin, so a wall's scale is its full width and height. The inner
    // faces end up at 3.75 to either side and 1.75 above and below the centre.
    square.begin();
    square.addVertex(Vector2(-0.5f, -0.5f));
    square.addVertex(Vector2(-0.5f, 0.5f));
    square.addVertex(Vector2(0.5f, 0.5f));
    square.addVertex(Vector2(0.5f, -0.5f));
    square.finish(true);
    const struct {
        Vector2 position;
        Vector2 scale;
    } walls[] = {{Vector2(0.0f, 2.0f), Vector2(8.0f, 0.5f)},
                 {Vector2(0.0f, -2.0f), Vector2(8.0f, 0.5f)},
                 {Vector2(-4.0f, 0.0f), Vector2(0.5f, 4.0f)},
                 {Vector2(4.0f, 0.0f), Vector2(0.5f, 4.0f)}};
    for (const auto& wall : walls) {
        mWallBodies.push_back(
            std::make_unique<QuivoPhysics::Body>(mWorld.get(), square, 0.0f, wall.position, 0.0f, wall.scale, false));
    }

    mWorld->setWorldLimits(Vector2(-20.0f, -20.0f), Vector2(20.0f, 20.0f));
    mSpawnRange = Vector2(3.0f, 1.0f);
    mFillFrame = 0;
    mFillFrameCountdown = 4;
    mPhysicsTime = 0.0f;
    mDisplayTime = _startTime();
    mCountSpeed = kStartCountSpeed;
    const Vector2 screen = ScreenCoord::sScreenSize;
    // The height follows the aspect ratio, so that a unit is as tall as it is wide: 800 by 480
    // pixels gives 16 by 9.6.
    mCamSize = Vector2(16.0f, 16.0f / (screen.X / screen.Y));
    mCamPos = Vector2::Zero;

    DrawOnTop::getInstancePtr()->showHideStarCount(getEarnedStars() > 0);
    mStarsAfter = GameSettings::getTotalStarCount();
    _updateLabels();
}

void Screen_StarRewards::exit()
{
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

void Screen_StarRewards::_placeStar()
{
    if (!mWorld || static_cast<int>(mStars.size()) >= kMaxStars) return;
    // A few tries at a spot no body covers; the box may be full of grown
    // stars, so after the last try the star goes where it fell.
    Vector2 spot;
    for (int attempt = 0; attempt < kMaxPlacementTries; ++attempt) {
        spot = Vector2(GameSettings::randomRange(0.0f, mSpawnRange.X), GameSettings::randomRange(0.0f, mSpawnRange.Y));
        // Testing a single point will do, as the star is born tiny and grows afterwards.
        if (mWorld->getBodyContaining(spot, false) == nullptr) break;
    }
    mStars.push_back(std::make_unique<QuivoStar>(mWorld.get(), spot));
}

void Screen_StarRewards::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    if (mDisplayTime > mLevelTime) {
        const int oldTime = mDisplayTime;
        // With 150000 on show, a speed of 25000 and a dt of 0.1 the new time is 147500. The lower
        // bound stops the clock exactly on the player's time, however long the frame.
        const int newTime = std::max(mLevelTime, static_cast<int>(static_cast<float>(mDisplayTime) -
                                                                  static_cast<float>(mCountSpeed) * dt));
        const int earned = getEarnedStars();
        for (int starTime : {mOneStarTime, mTwoStarTime, mThreeStarTime}) {
            // Strictly above before and at or below now: a star time is passed once, and a long
            // frame may pass several. The clock stops before any that is faster than the player's
            // time.
            if (oldTime > starTime && newTime <= starTime) {
                _placeStar();
                GameSettings::playCustomizableSound("PICKUP_GET", 1.0f);
                if (mStarsAfter > mStarsBefore) {
                    // Stars the player had before this run are made too, but only new ones count up.
                    const int count = mStarsAfter - (earned - static_cast<int>(mStars.size()));
                    // With 10 stars before, 12 after and 3 earned, the first star gives 12 - (3 -
                    // 1) = 10 and changes nothing; the second gives 11 and the third 12.
                    if (count > mStarsBefore) DrawOnTop::getInstancePtr()->updateStarCount(count);
                }
            }
        }
        mDisplayTime = newTime;
        // Raised after use, from 25000 by 10000 a second; at that rate the first 60000 ms pass in
        // about 1.8 seconds.
        mCountSpeed = static_cast<int>(static_cast<float>(mCountSpeed) + dt * kCountAcceleration);
    }

    _stepPhysics(dt);

    // Moves to the next fill picture on each fifth update; this counts updates, not seconds.
    if (--mFillFrameCountdown < 0) {
        mFillFrameCountdown = 4;
        if (!mFillTextures.empty()) mFillFrame = (mFillFrame + 1) % static_cast<int>(mFillTextures.size());
    }
    _updateLabels();
    mWidgetMgr->update(dt);
}

// At 60 frames a second a frame holds two whole steps and a sixth of one, so six frames make 13
// steps.
void Screen_StarRewards::_stepPhysics(float dt)
{
    if (!mWorld) return;
    mPhysicsTime += dt;
    while (mPhysicsTime >= kPhysicsStep) {
        mWorld->update(kPhysicsStep);
        for (const auto& star : mStars) {
            star->update(kPhysicsStep);
            // Added after the world's update, so the next step is the first that can feel it.
            star->mBody->addGlobalForce(star->mBody->mDerivedPosition, mTilt * kTiltForce);
        }
        if (mDraggedBody != nullptr) {
            // A spring of rest length 0 whose first end is the finger's point, taken as standing
            // still. The force is worked out for that end, so the star gets its opposite below.
            Vector2 force = Orvane::VectorTools::calculateSpringForce(
                mDragTarget, Vector2::Zero, mDraggedBody->mDerivedPosition, mDraggedBody->mDerivedVelocity, 0.0f,
                kDragSpringK, kDragDamping);
            const float length = force.length();
            // Caps the strength but keeps the direction: a force of length 45 is scaled by 30 /
            // 45. Dividing only above the cap also keeps a zero length out.
            if (length > kMaxDragForce) force = force * (kMaxDragForce / length);
            mDraggedBody->addGlobalForce(mDraggedBody->mDerivedPosition, -force);
        }
        mPhysicsTime -= kPhysicsStep;
    }
}

void Screen_StarRewards::_setLabel(int id, const std::string& text)
{
    auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(id));
    if (label == nullptr) return;
    // Cleared first, since this runs on every update and the lines would pile up.
    label->clearText();
    label->addTextLine(text);
}

void Screen_StarRewards::_updateLabels()
{
    // Picks the star time to aim for. With 90000, 60000 and 45000, a clock at 95000 shows the
    // first, 75000 the second and 50000 the third.
    int goal = 1;
    if (mDisplayTime >= mOneStarTime) {
        goal = 0;
    } else if (mDisplayTime < mTwoStarTime) {
        goal = 2;
    }
    const int goalTimes[3] = {mOneStarTime, mTwoStarTime, mThreeStarTime};
    _setLabel(W_TIME, GameSettings::timeToString(mDisplayTime, false));
    _setLabel(W_GOAL_TIME, GameSettings::timeToString(goalTimes[goal], false));
    if (auto* icon = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_GOAL_ICON))) {
        icon->setBGTexture(mStarGoalTextures[goal]);
    }
    // Later tests override earlier ones, which relies on star times running from slowest to
    // fastest: 50000 against 90000, 60000 and 45000 passes GREAT and ends at AWESOME.
    const char* word = "NICE";
    if (mDisplayTime <= mOneStarTime) word = "GREAT";
    if (mDisplayTime <= mTwoStarTime) word = "AWESOME";
    if (mDisplayTime <= mThreeStarTime) word = "FANTASTIC";
    _setLabel(W_RATING, Orvane::TextManager::getString(word));
}

void Screen_StarRewards::draw(int layer)
{
    if (layer != 1) return;
    const Vector2 screen = ScreenCoord::sScreenSize;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    Orvane::QuadHelper::drawQuadColored(screen * 0.5f, 0.0f, screen, Orvane::Color(127, 127, 127, 127));
    mWidgetMgr->drawAll(mSpriteBatch);
    if (!isCounting() && mContinueHint) mContinueHint->draw(mSpriteBatch, 4, continueHintAt());
    mSpriteBatch.flush();

    // The sprites are flushed before the camera changes, as they are placed in pixels and the
    // stars in world units.
    DrawBodyHelper::setCameraSize(mCamSize);
    Orvane::GraphicsGL::setCameraProjection(mCamPos, mCamSize);

    mBatch.clear();
    for (const auto& star : mStars) {
        const Orvane::Color fill = star->mBody.get() == mDraggedBody ? Orvane::Color::Red : Orvane::Color::Yellow;
        DrawBodyHelper::addBodyVertsAndIndices(star->mBody.get(), star->mIndices, QuivoStar::kIndexCount, fill,
                                               QuivoConstant::LineColor, GameSettings::LineWidth, mBatch, 0.5f, -1);
    }
    if (mBatch.vertCount() > 0) {
        // The stars are opaque: drawn without blending over the fill texture.
        Orvane::GraphicsGL::setAlphaBlending(false, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        Orvane::GraphicsGL::setTextureEnabled(true);
        const auto& fill = mFillTextures.empty() ? nullptr : mFillTextures[static_cast<std::size_t>(mFillFrame)];
        if (fill) Orvane::GraphicsGL::bindTexture(fill->getGLName());
        mBatch.flush();
        Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

// draw() and getReadoutBoxes() share this place, so the box reported is where the hint is drawn.
// On 800 by 480 it is (790, 441.6).
Vector2 Screen_StarRewards::continueHintAt() const
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    return Vector2(screen.X - 10.0f, screen.Y * 0.92f);
}

std::vector<Orvane::AABB> Screen_StarRewards::getReadoutBoxes() const
{
    if (isCounting() || !mContinueHint) return {};
    return {mContinueHint->boxAt(continueHintAt())};
}

// Pixels count downwards and world units upwards, so y is flipped. With 800 by 480 pixels and a
// camera of 16 by 9.6 at the origin, (600, 120) becomes (4, 2.4).
Vector2 Screen_StarRewards::screenToWorld(const Vector2& position) const
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    return mCamPos + Vector2((position.X / screen.X - 0.5f) * mCamSize.X, (0.5f - position.Y / screen.Y) * mCamSize.Y);
}

// Follows one finger and ignores others until it lifts. The finger is taken even when it hits no
// star, since touchUp() needs it to recognise a tap.
void Screen_StarRewards::touchDown(int finger, Vector2 position)
{
    if (mFingerID != -1) return;
    mFingerID = finger;
    mDragTarget = screenToWorld(position);
    mDraggedBody = nullptr;
    if (!mWorld) return;
    QuivoPhysics::Body* body = mWorld->getBodyContaining(mDragTarget, true);
    // The body found may be a wall, so it is dragged only if a star owns it; null matches none.
    for (const auto& star : mStars) {
        if (star->mBody.get() == body) mDraggedBody = body;
    }
}

void Screen_StarRewards::touchMoved(int finger, Vector2 position, Vector2 previousPosition)
{
    (void)previousPosition;
    if (finger == mFingerID && mDraggedBody != nullptr) mDragTarget = screenToWorld(position);
}

void Screen_StarRewards::touchUp(int finger, Vector2 position)
{
    (void)position;
    if (finger != mFingerID) return;
    mFingerID = -1;
    if (mDraggedBody != nullptr) {
        mDraggedBody = nullptr;
        return;
    }
    _tapped();
}

void Screen_StarRewards::commandBegan(Orvane::GameCommand command)
{
    // As a tap beside the stars; not while a finger holds one.
    if (command != Orvane::GameCommand::Back && command != Orvane::GameCommand::Confirm) return;
    if (mFingerID == -1) _tapped();
}

void Screen_StarRewards::_tapped()
{
    if (mDisplayTime <= mLevelTime) {
        Orvane::ScreenManager::prepPopScreen(1);
        Orvane::ScreenManager::flushPrepScreens();
    } else {
        _skip();
    }
}

void Screen_StarRewards::_skip()
{
    const int earned = getEarnedStars();
    while (static_cast<int>(mStars.size()) < earned) _placeStar();
    GameSettings::getSoundManager()->playSoundFromGroup(20, 1.0f);
    if (mStarsAfter > mStarsBefore) DrawOnTop::getInstancePtr()->updateStarCount(-1);
    // Ends the count: the crossing test in update() no longer runs, so stars placed here are not
    // given twice, and the next tap closes the screen.
    mDisplayTime = mLevelTime;
}

// With mFingerID back at -1, the lift of a cancelled finger is ignored and cannot count as a tap.
void Screen_StarRewards::resetFingers()
{
    PlonkoScreen::resetFingers();
    // A cancelled touch also lets go of its star.
    mFingerID = -1;
    mDraggedBody = nullptr;
}

void Screen_StarRewards::accelerometerChanged(float x, float y, float z)
{
    (void)z;
    // The two cases are exact opposites, half a turn apart.
    mTilt = GameSettings::CurrentDeviceOrientation == 2 ? Vector2(-y, x) : Vector2(y, -x);
}

void Screen_StarRewards::saveState(Orvane::BinaryWriter& writer)
{
    // restoreState() must read these in the same order. The clock and the stars are left out, so a
    // restored screen counts down from the start.
    for (int value : {mLevelTime, mOneStarTime, mTwoStarTime, mThreeStarTime, mStarsBefore, mStarsAfter}) {
        writer.Write(static_cast<std::int32_t>(value));
    }
}

void Screen_StarRewards::restoreState(Orvane::BinaryReader& reader)
{
    for (int* value : {&mLevelTime, &mOneStarTime, &mTwoStarTime, &mThreeStarTime, &mStarsBefore, &mStarsAfter}) {
        std::int32_t read = 0;
        reader.Read(read);
        *value = read;
    }
    mDisplayTime = _startTime();
    if (getEarnedStars() > 0) DrawOnTop::getInstancePtr()->showHideStarCount(true);
}

void Screen_StarRewards::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                     Orvane::Widget* widget)
{
    (void)widgetId;
    (void)ret;
    (void)widget;
}

} // namespace Plonko
