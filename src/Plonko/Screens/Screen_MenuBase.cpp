/*
 * Runs a menu of blocks that hang in columns on springs and sway with tilt and dragging, seen
 * through a camera that glides from column to column. Subclasses fill the columns through
 * addBlock; the blocks and springs then belong to the screen until _clearBlocks. An update steps
 * the physics, moves the camera, sets the forces for the next step and lays invisible key targets
 * over the blocks. Fingers and keys both end in _tapBlock, which hands the chosen block to
 * _buttonTouched. Drawing and hit tests share the camera's position and size, which are also kept
 * in GameSettings so the next menu opens on the same view.
 */
#include "Plonko/Screens/Screen_MenuBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <GLES/gl.h>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_KeyTarget.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Math/VectorTools.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "Plonko/World/FakeRope.h"
#include "QuivoPhysics/ExternalSpring.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::Vector2;

namespace {

constexpr int kWorldBodies = 50;
constexpr float kShapeSpringK = 500.0f;
constexpr float kShapeSpringDamp = 1.0f;
constexpr float kVelocityDamping = 0.98f;
constexpr float kDownForce = 100.0f;
constexpr float kParentSpringK = 2200.0f;
constexpr float kParentSpringDamp = 1.0f;
constexpr int kRopeSegments = 3;
// Half the cord's width; its picture repeats every kRopeTwistLength units.
constexpr float kRopeThickness = 0.22f;
constexpr float kRopeTwistLength = 2.35f;
constexpr int kRopePasses = 2;
// A drag moves the camera this far (squared) before a press is cancelled.
constexpr float kCancelDistanceSq = 5.0f;
// The share of the travel that must lie along one axis, which is a direction within about 32
// degrees of it.
constexpr float kAxisLockCosine = 0.85f;
constexpr int kAxisLockMove = 4;
constexpr float kSettleSpeed = 5.0f;
constexpr float kTiltForce = 35.0f;
// The counter is tested after falling below zero, so the pictures change on every fifth update: 4,
// 3, 2, 1, 0, then the change.
constexpr int kTextureFrames = 4;
constexpr float kRadiansToDegrees = 57.29577951308232f;

// The point masses the parent springs and ropes join: top left, top right.
constexpr int kHangPoints[2] = {0, 3};

Vector2 screenSize()
{
    return ScreenCoord::sScreenSize;
}

} // namespace

// Static, so there is one camera for all block menus: moving it in one screen moves it for the
// others.
Vector2 Screen_MenuBase::mCamPos = Vector2(0.0f, 0.0f);
Vector2 Screen_MenuBase::mCamSize = Vector2(1.0f, 1.0f);

// ---------------------------------------------------------------------------

Screen_MenuBase::MenuBlock::MenuBlock(std::string text, std::string data, int id, Vector2& position,
                                      QuivoPhysics::ClosedShape shape, QuivoPhysics::World* world,
                                      float massPerPoint, float edgeSpringK, float edgeSpringDamp, MenuBlock* parent)
    : QuivoPhysics::SpringBody(world, shape, massPerPoint, edgeSpringK, edgeSpringDamp, position, 0.0f,
                               Vector2(1.0f, 1.0f), false),
      mText(std::move(text)), mData(std::move(data)), mID(id), mParent(parent), mTextureIndex(std::rand() % 3)
{
    mShapeMatchingMode = GlobalShapeMatching;
    mShapeSpringK = kShapeSpringK;
    mShapeSpringDamp = kShapeSpringDamp;
    if (mParent == nullptr) return;
    // A block with a parent gets one rope for each hang point. The ropes are only the visible
    // cord; the springs made in addBlock carry the block. The block owns them and deletes them in
    // its destructor.
    for (int point : kHangPoints) {
        if (point >= mPointMassCount || point >= mParent->mPointMassCount) continue;
        auto* rope = new FakeRope(kRopeLength, kRopeSegments, mParent->mPointMasses[point].Position,
                                  mPointMasses[point].Position);
        rope->mColor = Orvane::Color(255, 255, 255, 255);
        rope->mHalfWidth = kRopeThickness;
        // How often the cord's picture repeats over the rope's length, so a longer rope shows more
        // twists instead of stretched ones.
        rope->mUVLength = kRopeLength / kRopeTwistLength;
        mRopes.push_back(rope);
    }
}

Screen_MenuBase::MenuBlock::~MenuBlock()
{
    for (FakeRope* rope : mRopes) delete rope;
}

// The force is assigned, not added, so one put on a point before this call does not survive it.
// The pull of 100 down acts on each corner, and mExternalForce is refreshed once per frame by the
// screen's update.
void Screen_MenuBase::MenuBlock::accumulateExternalForces()
{
    for (QuivoPhysics::PointMass& pm : mPointMasses) {
        pm.Force = Vector2(mExternalForce.X, mExternalForce.Y - kDownForce);
    }
}

// Runs after the world's step. The rope moves first and its ends are then pinned to the corners,
// so what is drawn meets the blocks at their latest positions.
void Screen_MenuBase::MenuBlock::update(float dt)
{
    if (mParent == nullptr) return;
    for (std::size_t i = 0; i < mRopes.size() && i < 2; ++i) {
        FakeRope* rope = mRopes[i];
        rope->update(dt, kRopePasses);
        rope->setHeadPos(mParent->mPointMasses[kHangPoints[i]].Position);
        rope->setTailPos(mPointMasses[kHangPoints[i]].Position);
    }
}

void Screen_MenuBase::MenuBlock::batchRopes(GeometryBatch& batch) const
{
    for (const FakeRope* rope : mRopes) rope->batchMe(batch);
}

// ---------------------------------------------------------------------------

Screen_MenuBase::Screen_MenuBase(int screenId)
    : PlonkoScreen(static_cast<unsigned int>(screenId)), mWorld(new QuivoPhysics::World(kWorldBodies)),
      mRopeBatch(kRopeVertices, kRopeIndices)
{
    // Blocks pass through each other: only springs, weight and tilt move them.
    mWorld->setMaterialPairCollide(0, 0, false);

    // The outline starts at the top left, goes down and around, and ends at the top right, which
    // makes corners 0 and 3 the upper ones that kHangPoints names. It surrounds the origin, and
    // _drawBlocks relies on that for its extent.
    mBlockShape.begin();
    mBlockShape.addVertex(Vector2(-12.0f, 2.1f));
    mBlockShape.addVertex(Vector2(-11.52f, -1.974f));
    mBlockShape.addVertex(Vector2(11.76f, -2.142f));
    mBlockShape.addVertex(Vector2(12.0f, 2.1f));
    mBlockShape.finish(true);

    const Vector2 screen = screenSize();
    // A screen height of zero falls back to 1.5 instead of dividing by it.
    mScreenAspect = screen.Y > 0.0f ? screen.X / screen.Y : 1.5f;

    for (const char* name : {"Content/Textures/Fill/fill2.pvr4", "Content/Textures/Fill/fill3.pvr4",
                             "Content/Textures/Fill/fill4.pvr4"}) {
        mFillTextures.push_back(loadTexture(name));
    }
    mRopeTexture = loadTexture("Content/Textures/menu_rope.png");
    for (const char* name : {"Content/Textures/UI/MenuBlockHeader.png", "Content/Textures/UI/MenuBlockHeader2.png",
                             "Content/Textures/UI/MenuBlockHeader3.png"}) {
        mHeaderTextures.push_back(loadTexture(name));
    }
    for (const char* name : {"Content/Textures/UI/MenuBlock.png", "Content/Textures/UI/MenuBlock2.png",
                             "Content/Textures/UI/MenuBlock3.png"}) {
        mBlockTextures.push_back(loadTexture(name));
    }
}

// Blocks and springs were built on the world, so they go before it.
Screen_MenuBase::~Screen_MenuBase()
{
    _clearBlocks();
    delete mWorld;
}

void Screen_MenuBase::_clearBlocks()
{
    // Their key targets go with them.
    for (Orvane::Widget* w : mWidgetMgr->getWidgetsInOrder()) {
        // Ids from kBlockTargetIds up are reserved for the targets made in _placeBlockTargets; a
        // widget with such an id would be destroyed here as well.
        if (w->getId() >= kBlockTargetIds) mWidgetMgr->removeAndDestroyWidget(w);
    }
    // Springs first: they name the blocks.
    for (QuivoPhysics::ExternalSpring* spring : mSprings) delete spring;
    mSprings.clear();
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) delete block;
    }
    mColumns.clear();
    // These would otherwise point at deleted blocks, or name columns that are gone.
    mTouchedBlock = nullptr;
    mKeyBlock = nullptr;
    mKeyColumn = -1;
    mNearestColumn = -1;
}

// Takes up the view that _updateCamera last saved, so one menu follows another without a jump.
void Screen_MenuBase::enter()
{
    mCamPos = GameSettings::BlockMenuCameraPos;
    mCamSize = GameSettings::BlockMenuCameraSize;
}

void Screen_MenuBase::exit() {}

// A covered menu stops its physics and its widgets. Fingers the widgets were tracking are
// forgotten, as their release may go to the screen on top.
void Screen_MenuBase::beingStacked()
{
    PlonkoScreen::beingStacked();
    mActive = false;
    mWidgetMgr->setActive(false);
    mWidgetMgr->_clearFingers();
}

void Screen_MenuBase::regainedTop()
{
    mActive = true;
    mWidgetMgr->setActive(true);
}

// Appends a block to a column and takes ownership of it; a null block or a negative column is
// refused. The first block of a column is its root, which the camera steers by. A parent should be
// added first, since its position and box place the child.
void Screen_MenuBase::addBlock(int column, MenuBlock* block, MenuBlock* parent)
{
    if (block == nullptr || column < 0) return;
    if (parent != nullptr) {
        for (int point : kHangPoints) {
            auto* spring = new QuivoPhysics::ExternalSpring(mWorld, parent, point, block, point, kRopeLength,
                                                            kParentSpringK, kParentSpringDamp);
            spring->mAllowSlack = true;
            mSprings.push_back(spring);
        }
        // Starting 0.8 of the parent's height below it puts the block near where it will hang, so
        // the menu does not open with a long drop.
        const float parentHeight = parent->mAABB.Max.Y - parent->mAABB.Min.Y;
        block->setPositionAngle(parent->mDerivedPosition - Vector2(0.0f, 0.8f * parentHeight), 0.0f, block->mScale);
    } else if (column == 0 && _followsRootPositioning()) {
        block->setPositionAngle(GameSettings::BlockMenuRootPosition, 0.0f, block->mScale);
    }
    // Skipped columns are created empty, so code that walks the columns must cope with one that
    // has no root.
    if (static_cast<int>(mColumns.size()) <= column) mColumns.resize(static_cast<std::size_t>(column) + 1);
    mColumns[static_cast<std::size_t>(column)].push_back(block);
    block->mVelDamping = kVelocityDamping;
    // Brought up to date at once, because the next block hung from this one reads its box before
    // any physics step has run.
    block->updateAABB(0.0f, true);
    block->updateBoundaryValues(true);
}

float Screen_MenuBase::coastFactor(float dt)
{
    // Above 60 frames a second the plain 0.95 / (60 dt) would exceed 1 and the
    // camera would speed up; a frame of no time keeps the speed.
    if (!(dt > 0.0f)) return 1.0f;
    // At 60 frames a second this gives 0.95 and at 30 it gives 0.475. At 120 the quotient would be
    // 1.9, and the cap holds it at 0.95.
    return std::min(kMaxCoastFactor, kMaxCoastFactor / (60.0f * dt));
}

float Screen_MenuBase::worldAngleDegrees(const MenuBlock* block)
{
    return block->mDerivedAngle * kRadiansToDegrees;
}

float Screen_MenuBase::screenAngleDegrees(const MenuBlock* block)
{
    // The screen runs y down, so the same turn is the other way round.
    return -worldAngleDegrees(block);
}

// The offset is in the block's own frame, y up from its centre, and turns with the block. A label
// therefore stays on its spot while the block swings.
Vector2 Screen_MenuBase::_blockPointToScreen(const MenuBlock* block, Vector2 offset) const
{
    return _worldToScreen(block->mDerivedPosition + Orvane::VectorTools::rotateVector(offset, block->mDerivedAngle));
}

// The order matters: the camera moves after the physics so it follows current positions, and the
// key targets are placed after the camera so their screen boxes match what will be drawn.
void Screen_MenuBase::update(float dt, bool isTop)
{
    (void)isTop;
    mTime += dt;

    if (mActive) {
        // A fixed number of fixed steps, whatever dt is: a slow frame cannot feed the stiff
        // springs one large step. The ropes are moved in each step too, to stay with the blocks.
        for (int i = 0; i < kSubSteps; ++i) {
            mWorld->update(kSubStep);
            for (auto& column : mColumns) {
                for (MenuBlock* block : column) block->update(kSubStep);
            }
        }
    }

    _updateCamera(dt);

    const float tiltSign = GameSettings::CurrentDeviceOrientation == 2 ? -1.0f : 1.0f;
    // Tilt and half the camera's speed push the blocks sideways, so they swing when the menu is
    // dragged and come to rest as it does. A tilt of 0.2 gives 7 against the downward 100, a lean
    // of about 4 degrees. The force takes effect in the next update's steps.
    const float fx = mTiltY * kTiltForce * tiltSign + mCamVelocity.X * 0.5f;
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) block->mExternalForce = Vector2(fx, 0.0f);
    }

    if (--mTextureTimer < 0) {
        mTextureTimer = kTextureFrames;
        if (!mFillTextures.empty()) mFillIndex = (mFillIndex + 1) % static_cast<int>(mFillTextures.size());
        // At least 1, so the remainder below is defined even without block textures.
        const int variants = std::max(1, static_cast<int>(mBlockTextures.size()));
        for (auto& column : mColumns) {
            for (MenuBlock* block : column) block->mTextureIndex = (block->mTextureIndex + 1) % variants;
        }
    }

    _placeBlockTargets();
    // Looked up afresh from the widget that has the focus, so the highlight cannot outlast the
    // choice.
    mKeyBlock = _blockOfTarget(mWidgetMgr->getKeyFocus());
    if (mActive) mWidgetMgr->update(dt);
    DrawBodyHelper::setCameraSize(mCamSize);
}

void Screen_MenuBase::_placeBlockTargets()
{
    int index = 0;
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            // The number counts all blocks, including those that get no target, so that
            // _blockOfIndex can find the block again by plain counting. With columns of 3 and 2
            // blocks, the second column's first block has number 3. Adding a block to an earlier
            // column shifts the numbers after it.
            const int id = kBlockTargetIds + index++;
            if (!_isChoice(block)) continue;
            Orvane::Widget* target = mWidgetMgr->getWidget(id);
            if (target == nullptr) {
                target = new Orvane::Widget_KeyTarget(id, Vector2(), Vector2());
                mWidgetMgr->addWidget(target, 1);
            }
            target->setSize(_worldSizeToScreenSize(block->mAABB.getSize()));
            target->setPosition(_worldToScreen(block->mDerivedPosition));
        }
    }
}

// Takes each column's size off the number until it falls inside one: with columns of 3 and 2,
// number 3 becomes 0 in the second. Negative numbers and those past the end give null.
Screen_MenuBase::MenuBlock* Screen_MenuBase::_blockOfIndex(int index) const
{
    for (const auto& column : mColumns) {
        if (index < static_cast<int>(column.size())) return index >= 0 ? column[static_cast<std::size_t>(index)] : nullptr;
        index -= static_cast<int>(column.size());
    }
    return nullptr;
}

Screen_MenuBase::MenuBlock* Screen_MenuBase::_blockOfTarget(const Orvane::Widget* widget) const
{
    if (widget == nullptr || widget->getId() < kBlockTargetIds) return nullptr;
    return _blockOfIndex(widget->getId() - kBlockTargetIds);
}

// Finds the nearest column, moves the camera sideways (key glide, or coasting and settling),
// brings a key choice into view vertically, then eases the view back within the column's top and
// bottom. While a finger is down, touchMoved does the dragging; the vertical limits still pull.
void Screen_MenuBase::_updateCamera(float dt)
{
    const auto rootOf = [this](int column) -> MenuBlock* {
        if (column < 0 || column >= static_cast<int>(mColumns.size())) return nullptr;
        const auto& blocks = mColumns[static_cast<std::size_t>(column)];
        return blocks.empty() ? nullptr : blocks.front();
    };

    mNearestColumn = -1;
    if (!mColumns.empty()) {
        // Looks two frames ahead, so a flick settles on the column it is heading for: at speed 60
        // and 60 frames a second the search is made 2 units further on.
        const float targetX = mCamPos.X + 2.0f * dt * mCamVelocity.X;
        float best = 10000.0f;
        for (int c = 0; c < static_cast<int>(mColumns.size()); ++c) {
            const MenuBlock* root = rootOf(c);
            if (root == nullptr) continue;
            const float d = std::fabs(root->mDerivedPosition.X - targetX);
            if (d < best) {
                best = d;
                mNearestColumn = c;
            }
        }
    }

    if (mFingerID == -1 && rootOf(mKeyColumn) != nullptr) {
        // Keys glide to their column as a settling camera does, a little faster.
        mNearestColumn = mKeyColumn;
        // Left-over speed from a drag would otherwise carry the camera away again once the glide
        // ends.
        mCamVelocity = Vector2();
        const float gap = rootOf(mKeyColumn)->mDerivedPosition.X - mCamPos.X;
        mCamPos.X += gap * 0.3f;
        // The glide hands over to the normal settling when it has all but arrived.
        if (std::fabs(gap) < 0.05f) mKeyColumn = -1;
    } else if (mFingerID == -1) {
        mCamPos += mCamVelocity * dt;
        mCamVelocity *= coastFactor(dt);
        // A button keys chose (not a block) keeps the view where it shows it.
        const Orvane::Widget* chosen = mKeyBlock == nullptr ? mWidgetMgr->getKeyFocus() : nullptr;
        // Below this speed the camera closes a quarter of the gap to the column per update: 8
        // units become 6, then 4.5. While it is faster it just coasts.
        if (mCamVelocity.length() < kSettleSpeed) {
            if (chosen != nullptr) {
                const Orvane::AABB box = chosen->getAABB();
                if (box.Min.X < 0.0f || box.Max.X > screenSize().X) {
                    mCamPos.X += (_screenToWorld(box.getCenter()).X - mCamPos.X) * 0.25f;
                }
            } else if (const MenuBlock* root = rootOf(mNearestColumn)) {
                mCamPos.X += (root->mDerivedPosition.X - mCamPos.X) * 0.25f;
            }
        }
    }

    // A chosen block below the view brings the view down to it (and back up);
    // another control keys chose beyond the view (a block's button) comes into it.
    if (mKeyBlock != nullptr && mFingerID == -1) {
        // Both gaps include a margin of one block height, so the neighbour beyond the chosen block
        // shows too. A fifth of the gap is closed per update.
        const float below = mKeyBlock->mDerivedPosition.Y - kBlockHeight - (mCamPos.Y - mCamSize.Y / 2.0f);
        const float above = mKeyBlock->mDerivedPosition.Y + kBlockHeight - (mCamPos.Y + mCamSize.Y / 2.0f);
        if (below < 0.0f) mCamPos.Y += 0.2f * below;
        else if (above > 0.0f) mCamPos.Y += 0.2f * above;
    } else if (const Orvane::Widget* chosen = mWidgetMgr->getKeyFocus(); chosen != nullptr && mFingerID == -1) {
        const Orvane::AABB box = chosen->getAABB();
        const float height = screenSize().Y;
        if (box.Min.Y < 0.0f) {
            // _screenToWorldSize flips the sign of y, so a box above the screen moves the camera
            // up. With 32 pixels out of 640 hidden and a view 16 units high, the gap is 0.8 units
            // and the step 0.16.
            mCamPos.Y += 0.2f * _screenToWorldSize(Vector2(0.0f, box.Min.Y)).Y;
        } else if (box.Max.Y > height) {
            mCamPos.Y += 0.2f * _screenToWorldSize(Vector2(0.0f, box.Max.Y - height)).Y;
        }
    }

    const MenuBlock* first = rootOf(0);
    const float top = first != nullptr ? first->mDerivedPosition.Y + _getTopPaddingFactor() * kBlockHeight : 0.0f;
    const float viewTop = mCamPos.Y + mCamSize.Y / 2.0f;
    // A soft limit: the view may be dragged above the first block's padding but is drawn back by a
    // tenth of the excess per update.
    if (top < viewTop) mCamPos.Y += 0.1f * (top - viewTop);

    if (mNearestColumn >= 0) {
        const MenuBlock* last = mColumns[static_cast<std::size_t>(mNearestColumn)].back();
        const float bottom = last->mDerivedPosition.Y - kBlockHeight;
        const float viewBottom = mCamPos.Y - mCamSize.Y / 2.0f;
        if (bottom > viewBottom) {
            // Raising the view must not push its top past the upper limit, so the smaller gap
            // counts: with 6 units free below and 2 above, it rises 0.2. A column shorter than the
            // view therefore stays aligned at its top.
            const float gap = std::min(bottom - viewBottom, top - viewTop);
            mCamPos.Y += 0.1f * gap;
        }
    }

    GameSettings::BlockMenuCameraSize = mCamSize;
    GameSettings::BlockMenuCameraPos = mCamPos;
    // Cleared first because including points only ever grows the box. The drawing code uses it to
    // skip blocks out of view.
    mViewAABB.clear();
    mViewAABB.expandToInclude(mCamPos - mCamSize / 2.0f);
    mViewAABB.expandToInclude(mCamPos + mCamSize / 2.0f);
}

void Screen_MenuBase::_setupMatrices() const
{
    Orvane::GraphicsGL::setCameraProjection(mCamPos, mCamSize);
}

// Layer 0 is the background and layer 1 the blocks. A subclass that draws more must start the
// batch again, as it is flushed here.
void Screen_MenuBase::draw(int layer)
{
    _setupMatrices();
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    if (layer == 0) {
        if (mBGTexture) {
            // The quad always fills the view and its texture window follows the camera at a
            // hundredth of world size. The pattern thus seems fixed to the world, one repeat per
            // 100 units; a view of 24 by 16 shows 0.24 by 0.16 of it.
            const Orvane::Rect uv(mCamPos * 0.01f - mCamSize * 0.005f, mCamSize * 0.01f);
            mSpriteBatch.drawQuad(0, mBGTexture, mCamPos, 0.0f, mCamSize, uv, Orvane::Color(255, 255, 255, 255));
        }
    } else if (layer == 1) {
        _drawBlocks();
    }
    mSpriteBatch.flush();
}

// Queues the blocks, then draws the ropes at once, which puts the ropes behind the blocks when
// draw flushes the batch.
void Screen_MenuBase::_drawBlocks()
{
    mRopeBatch.clear();
    // The picture is the block's own extent, turned as the block hangs.
    Vector2 shapeMin(0.0f, 0.0f);
    Vector2 shapeMax(0.0f, 0.0f);
    for (const Vector2& v : mBlockShape.getVertices()) {
        shapeMin = Vector2(std::min(shapeMin.X, v.X), std::min(shapeMin.Y, v.Y));
        shapeMax = Vector2(std::max(shapeMax.X, v.X), std::max(shapeMax.Y, v.Y));
    }
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            if (block->mID == MenuBlock::HiddenID || !block->mAABB.intersects(mViewAABB)) continue;
            const auto& textures = block->mID == MenuBlock::HeaderID ? mHeaderTextures : mBlockTextures;
            if (textures.empty()) continue;
            // The remainder is taken again because the header set and the block set may differ in
            // size.
            const auto& texture = textures[static_cast<std::size_t>(block->mTextureIndex) % textures.size()];
            const Vector2 extent = shapeMax - shapeMin;
            // The outline spans 24 by 4.242 units; the extra 2.5% makes the picture 24.6 by about
            // 4.35, slightly larger than the body that is hit-tested.
            const Vector2 size(extent.X * block->mScale.X * 1.025f, extent.Y * block->mScale.Y * 1.025f);
            Orvane::Color tint = block->mColor;
            if (block->mPressed) tint = Orvane::Color(tint.R / 2, tint.G / 2, tint.B / 2, 255);
            if (!texture) continue;
            // The world runs y up: the picture's top row goes to the block's top edge.
            const Orvane::Rect uv = texture->getUVRect();
            const Orvane::Rect upright(uv.UpperLeft.X, uv.UpperLeft.Y + uv.Size.Y, uv.Size.X, -uv.Size.Y);
            if (block == mKeyBlock) {
                // The block keys chose: its own shape a size larger behind it, in the palette's orange.
                const Vector2 frame(size.X + 0.7f, size.Y + 0.7f);
                // Queued before the block itself on the same layer, so that just the 0.35 units
                // sticking out on each side remain visible as a frame.
                mSpriteBatch.drawQuad(1, texture, block->mDerivedPosition, worldAngleDegrees(block), frame, upright,
                                      Orvane::Color(242, 155, 56, 255));
            }
            mSpriteBatch.drawQuad(1, texture, block->mDerivedPosition, worldAngleDegrees(block), size, upright, tint);
        }
    }

    // Ropes go straight to GL: the sprite batch's final flush draws the blocks over them.
    // The cord's picture repeats along each rope.
    Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Orvane::GraphicsGL::setTextureEnabled(true);
    if (mRopeTexture && mRopeTexture->getGLName() != Orvane::Texture::kNoGLName) {
        Orvane::GraphicsGL::bindTexture(mRopeTexture->getGLName());
        Orvane::GraphicsGL::setTextureWrap(GL_REPEAT, GL_REPEAT, true);
    }
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            if (block->mAABB.intersects(mViewAABB)) block->batchRopes(mRopeBatch);
        }
    }
    if (mRopeBatch.vertCount() > 0) mRopeBatch.flush();
}

void Screen_MenuBase::_playSound(int group, float volume) const
{
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) sounds->playSoundFromGroup(group, volume);
}

void Screen_MenuBase::_releasePressedBlock()
{
    if (mTouchedBlock != nullptr) mTouchedBlock->mPressed = false;
    mTouchedBlock = nullptr;
}

// The first finger owns the menu until it lifts; others are ignored. It starts a drag wherever it
// lands, while a press needs a block that is not a header. The camera's position and the time are
// noted to tell a tap from a drag later.
void Screen_MenuBase::touchDown(int finger, Vector2 position)
{
    PlonkoScreen::touchDown(finger, position);
    if (mFingerID != -1 || !mInputEnabled) return;
    // The hand takes over from the keys.
    mKeyColumn = -1;
    mKeyBlock = nullptr;
    mFingerID = finger;
    mMoveCount = 0;
    mTouchDownCamPos = mCamPos;
    QuivoPhysics::Body* body = mWorld->getBodyContaining(_screenToWorld(position), false);
    auto* block = dynamic_cast<MenuBlock*>(body);
    if (block == nullptr || block->mID == MenuBlock::HeaderID) return;
    _releasePressedBlock();
    mTouchedBlock = block;
    mTouchDownTime = mTime;
    block->mPressed = true;
    _playSound(IS_PRESS, 1.0f);
}

// Follows the owning finger in three steps: lock the axis, give up the press if this has become a
// drag, then move the camera and estimate its speed for coasting.
void Screen_MenuBase::touchMoved(int finger, Vector2 position, Vector2 previousPosition)
{
    PlonkoScreen::touchMoved(finger, position, previousPosition);
    if (finger != mFingerID) return;

    // Decided once, on the fourth move, from the camera's travel in the three before it. A travel
    // of (4, 1) is 97% horizontal and locks sideways; (3, 2) reaches 83% and stays free in both
    // directions. A menu with one column drags up and down only.
    if (++mMoveCount == kAxisLockMove) {
        if (mColumns.size() == 1) {
            mDragAxis = Vector2(0.0f, 1.0f);
        } else {
            const Vector2 travel = mCamPos - mTouchDownCamPos;
            const float length = travel.length();
            if (length > 0.0f) {
                if (std::fabs(travel.X) / length > kAxisLockCosine) {
                    mDragAxis = Vector2(1.0f, 0.0f);
                } else if (std::fabs(travel.Y) / length > kAxisLockCosine) {
                    mDragAxis = Vector2(0.0f, 1.0f);
                }
            }
        }
    }

    if (mTouchedBlock != nullptr) {
        const Vector2 moved = mCamPos - mTouchDownCamPos;
        // Too far or too long, either ends the press. The time is tested again in touchUp, because
        // a finger that holds still sends no moves.
        if (moved.lengthSquared() > kCancelDistanceSq || mTime - mTouchDownTime > kTapTime) {
            _releasePressedBlock();
            _playSound(IS_LEFT, 0.8f);
        }
    }

    // Previous minus present, so the camera goes against the finger and the blocks stay under it.
    // y is flipped in the conversion: a finger moving 64 pixels down a 640 pixel screen lifts a 16
    // unit view by 1.6.
    Vector2 delta = _screenToWorldSize(previousPosition - position);
    delta = Vector2(delta.X * mDragAxis.X, delta.Y * mDragAxis.Y);
    mCamPos += delta;
    const Vector2 sample = delta * 30.0f;
    // A move is taken as a thirtieth of a second, and averaging it with the old speed evens out
    // jitter: from rest, two moves of 1 unit give 15 and then 22.5. On a locked axis the sample is
    // 0, so old speed there halves per move.
    mCamVelocity = (mCamVelocity + sample) * 0.5f;
}

void Screen_MenuBase::touchUp(int finger, Vector2 position)
{
    PlonkoScreen::touchUp(finger, position);
    if (finger != mFingerID) return;
    // Released before the tap is passed on, so the handler already finds no finger down.
    mFingerID = -1;
    MenuBlock* block = mTouchedBlock;
    // The block is written to after this call, so a _buttonTouched override must not delete the
    // blocks on the spot.
    if (block != nullptr && block->mPressed && mTime - mTouchDownTime < kTapTime) _tapBlock(block);
    if (block != nullptr) block->mPressed = false;
    mTouchedBlock = nullptr;
    mMoveCount = 0;
    mDragAxis = Vector2(1.0f, 1.0f);
}

// Shared by touches and the Confirm command. Position and colour are stored before the handler
// runs, because a menu it opens may place its first block by them in addBlock.
void Screen_MenuBase::_tapBlock(MenuBlock* block)
{
    GameSettings::BlockMenuRootPosition = block->mDerivedPosition;
    GameSettings::BlockMenuRootColor = block->mColor;
    _buttonTouched(block);
}

// Headers and hidden blocks cannot be chosen by keys, so they get no key target.
bool Screen_MenuBase::_isChoice(const MenuBlock* block) const
{
    return block != nullptr && block->mID != MenuBlock::HeaderID && block->mID != MenuBlock::HiddenID;
}

Screen_MenuBase::MenuBlock* Screen_MenuBase::_mainBlock()
{
    return nullptr;
}

int Screen_MenuBase::_columnOf(const MenuBlock* block) const
{
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        if (std::find(mColumns[c].begin(), mColumns[c].end(), block) != mColumns[c].end()) return static_cast<int>(c);
    }
    return -1;
}

Screen_MenuBase::MenuBlock* Screen_MenuBase::_firstChoice(int column) const
{
    if (column < 0 || column >= static_cast<int>(mColumns.size())) return nullptr;
    for (MenuBlock* block : mColumns[static_cast<std::size_t>(column)]) {
        if (_isChoice(block)) return block;
    }
    return nullptr;
}

// Gives the widget that keys choose first. The main block is preferred if it lies in the column in
// view; otherwise that column's first choice is taken, and the main block again if the column has
// none. The targets are placed first, as no update may have run yet.
Orvane::Widget* Screen_MenuBase::_firstKeyFocus()
{
    _placeBlockTargets();
    const int inView = mNearestColumn >= 0 ? mNearestColumn : 0;
    MenuBlock* first = _mainBlock();
    if (first == nullptr || _columnOf(first) != inView) {
        if (MenuBlock* choice = _firstChoice(inView)) first = choice;
    }
    if (first == nullptr) return nullptr;
    // Counts as _placeBlockTargets does, skipped blocks included, to arrive at the same id.
    int index = 0;
    for (const auto& column : mColumns) {
        for (const MenuBlock* block : column) {
            if (block == first) return mWidgetMgr->getWidget(kBlockTargetIds + index);
            ++index;
        }
    }
    return nullptr;
}

void Screen_MenuBase::handleKeyFocus(Orvane::Widget* widget)
{
    // The camera glides to a chosen block's column; another control keys
    // chose is brought into view where it lies (_updateCamera).
    mKeyBlock = _blockOfTarget(widget);
    mKeyColumn = mKeyBlock != nullptr ? _columnOf(mKeyBlock) : -1;
}

// Commands other than Confirm that have a button of their own go straight to the base. Confirm
// taps the block chosen by keys, or the main block when nothing is chosen; if the choice is an
// ordinary button, no block is found and the base handles it.
void Screen_MenuBase::commandBegan(Orvane::GameCommand command)
{
    using Orvane::GameCommand;
    if (command != GameCommand::Confirm && commandButton(command) != kNoButton) {
        PlonkoScreen::commandBegan(command);
        return;
    }
    // As touches: not while a finger drags, nor while the menu takes none.
    if (!mActive || !mInputEnabled || mFingerID != -1) return;
    if (command == GameCommand::Confirm) {
        Orvane::Widget* chosen = chosenButton();
        MenuBlock* block = chosen != nullptr ? _blockOfTarget(chosen) : _mainBlock();
        if (block != nullptr) {
            _playSound(IS_RELEASE, 1.0f);
            _tapBlock(block);
            return;
        }
    }
    PlonkoScreen::commandBegan(command);
}

void Screen_MenuBase::resetFingers()
{
    mWidgetMgr->_clearFingers();
    mFingerID = -1;
}

void Screen_MenuBase::accelerometerChanged(float x, float y, float z)
{
    (void)x;
    (void)z;
    mTiltY = y;
}

// A finger that goes down on or enters a widget takes back the block's press, so one touch does
// not set off both.
void Screen_MenuBase::handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event)
{
    (void)widget;
    if (event == Orvane::FE_FINGER_DOWN || event == Orvane::FE_FINGER_ENTERED) _releasePressedBlock();
}

void Screen_MenuBase::_buttonTouched(MenuBlock* block)
{
    (void)block;
}

// In block heights: the view may rise this far above the first block's centre before it is drawn
// back.
float Screen_MenuBase::_getTopPaddingFactor()
{
    return 2.0f;
}

// An override returning false leaves the first column's root where its constructor put it.
bool Screen_MenuBase::_followsRootPositioning()
{
    return true;
}

// Measures from the view's left and top edges and turns y over. With the camera at (0, 0), a view
// of 24 by 16 and a screen of 960 by 640, the point (6, 4) lands on (720, 160); _screenToWorld
// leads back.
Vector2 Screen_MenuBase::_worldToScreen(Vector2 p) const
{
    const Vector2 w = screenSize();
    return Vector2((p.X - (mCamPos.X - mCamSize.X / 2.0f)) / mCamSize.X * w.X,
                   ((mCamPos.Y + mCamSize.Y / 2.0f) - p.Y) / mCamSize.Y * w.Y);
}

Vector2 Screen_MenuBase::_screenToWorld(Vector2 q) const
{
    const Vector2 w = screenSize();
    return Vector2(mCamPos.X - mCamSize.X / 2.0f + mCamSize.X * q.X / w.X,
                   mCamPos.Y + mCamSize.Y / 2.0f - mCamSize.Y * q.Y / w.Y);
}

// For extents, so y keeps its sign. Its counterpart below is for displacements and negates y,
// which means a round trip through both turns the sign of y.
Vector2 Screen_MenuBase::_worldSizeToScreenSize(Vector2 s) const
{
    const Vector2 w = screenSize();
    return Vector2(s.X / mCamSize.X * w.X, s.Y / mCamSize.Y * w.Y);
}

Vector2 Screen_MenuBase::_screenToWorldSize(Vector2 s) const
{
    const Vector2 w = screenSize();
    return Vector2(s.X / w.X * mCamSize.X, -(s.Y / w.Y * mCamSize.Y));
}

// Scales the text with the zoom so it keeps its size in the world: 0.1 on a 960 pixel screen with
// a view 24 units wide gives 4. Without a font the size is zero.
float Screen_MenuBase::_calcTextScaleForWorldSizeNoMax(float baseScale, Orvane::BitmapFont* font, std::string& text,
                                                       Vector2& outSize) const
{
    const float scale = baseScale * screenSize().X / mCamSize.X;
    outSize = font != nullptr ? font->measureString(text, scale) : Vector2(0.0f, 0.0f);
    return scale;
}

float Screen_MenuBase::_calcTextScaleForWorldSize(float baseScale, float maxWorldWidth, Orvane::BitmapFont* font,
                                                  std::string& text, Vector2& outSize) const
{
    float scale = _calcTextScaleForWorldSizeNoMax(baseScale, font, text, outSize);
    if (font == nullptr) return scale;
    const float maxScreenWidth = maxWorldWidth / mCamSize.X * screenSize().X;
    if (outSize.X > maxScreenWidth) {
        // Measured at scale 1 to find the scale that just fits: 21.6 units are 864 pixels in a 24
        // unit view on 960 pixels, so a text 300 wide at scale 1 goes from 4 down to 2.88. A width
        // of zero is left alone to avoid the division.
        const float unitWidth = font->measureString(text, 1.0f).X;
        if (unitWidth > 0.0f) {
            scale = maxScreenWidth / unitWidth;
            // Measured again, because callers centre the text by this size.
            outSize = font->measureString(text, scale);
        }
    }
    return scale;
}

} // namespace Plonko
