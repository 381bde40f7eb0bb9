// The game screen's drawing: the level on layer 0 in world units, the
// heads-up display on layer 1 in screen pixels.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Flipbook.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "Plonko/World/GamePath.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/KinematicPlatform.h"

namespace Plonko {

using Orvane::Color;
using Orvane::GraphicsGL;
using Orvane::ScreenCoord;
using Orvane::Vector2;

namespace {

// Picks a frame by index modulo the number of frames, so an index past the end wraps: index 5 of 4
// frames gives frame 1. An empty list gives a null texture, so callers must be ready for null.
const std::shared_ptr<Orvane::Texture>& frameOf(const std::vector<std::shared_ptr<Orvane::Texture>>& frames, int i)
{
    // The function returns a reference, so the null it hands out for an empty list has to outlive
    // the call; a local pointer would leave the caller with a dangling reference.
    static const std::shared_ptr<Orvane::Texture> none;
    if (frames.empty()) return none;
    return frames[static_cast<std::size_t>(i) % frames.size()];
}

// With GL_ONE the source is added unscaled and only the destination is scaled by one minus alpha,
// so colours and textures drawn this way must already be multiplied by their alpha.
void blend(bool on) { GraphicsGL::setAlphaBlending(on, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

Vector2 gameScreenAt(float x, float y) { return ScreenCoord(Vector2(x, y), Vector2()).toScreen(); }

// The head-up display's places, for drawing it and for keeping the overlay's
// banner off it: the timer's top left, the star beside it (centre and size),
// the tilt meter's centre and its size unpulsed (a pulse grows it by 2/3).
Vector2 timerAt() { return gameScreenAt(0.7f, 0.0f); }
Vector2 timerStarSize()
{
    const Vector2 mm = ScreenCoord::sRealScreenConvert;
    return Vector2(6.0f * mm.X, 3.0f * mm.Y);
}
Vector2 timerStarCentre() { return timerAt() + Vector2(-0.5f * timerStarSize().X, 0.65f * timerStarSize().Y); }
Vector2 tiltMeterAt() { return gameScreenAt(0.5f, 0.88f); }
// The height's fraction is scaled by the aspect to keep the meter square when that is width over
// height: on 1000 by 500 pixels, aspect 2, it is 0.1 of 1000 by 0.2 of 500, or 100 by 100.
Vector2 tiltMeterSize(float screenAspect) { return gameScreenAt(0.1f, 0.1f * screenAspect); }
constexpr float kTiltMeterPulse = 1.667f;

// The paper's texture coordinates run 0.01 a world unit.
constexpr float kPaperUVPerUnit = 0.01f;

// Textures whose filters the game screen changes: loaded, with filters of their own.
bool filtersChangeable(const std::shared_ptr<Orvane::Texture>& texture)
{
    return texture != nullptr && texture->getGLName() != Orvane::Texture::kNoGLName && texture->getMinFilter() != 0;
}

// Linear filtering for a texture drawn magnified, a texel over a pixel or
// more, as the paper and the fills are at the usual window sizes: GL then
// samples the full-size level only, whatever the filter, so the picture is
// the one the mipmapped filter gave, and llvmpipe fills a pixel at about
// two thirds of its cost. Minified (a small window, the camera drawn back),
// a texture has the filter it loaded with, mipmaps and all. Decided afresh
// each frame, so the filter follows the view alone, not what was drawn
// before. uvAcross: the texture coordinates spanned by the width and the
// height of the screen.
void linearIfMagnified(const std::shared_ptr<Orvane::Texture>& texture, const Vector2& uvAcross)
{
    if (!filtersChangeable(texture)) return;
    const Vector2 screen = ScreenCoord::sScreenSize;
    // The span in texture coordinates times the texture's size is the number of texels laid across
    // the screen. A span of 0.4 of a 1024 texel picture is about 410 texels; over 800 pixels that
    // is magnified. One axis with more texels than pixels is enough to count as minified.
    const bool minified = uvAcross.X * static_cast<float>(texture->getWidth()) > screen.X ||
                          uvAcross.Y * static_cast<float>(texture->getHeight()) > screen.Y;
    // GL keeps filters in the texture object that is bound, so the bind has to come before the
    // filters are set.
    GraphicsGL::bindTexture(texture->getGLName());
    GraphicsGL::setMipMapFilters(minified ? texture->getMinFilter() : GL_LINEAR, GL_LINEAR, false);
}

} // namespace

// Opens the sprite batch, lets one layer fill it and flushes what is left. Both early returns come
// before the start, so each start here has its flush. Steps of layer 0 that flush midway must
// start the batch again, or the next step would queue into a closed one.
void Screen_Game::draw(int layer)
{
    if (layer != 0 && layer != 1) return;
    // A refused level is on the stack until its refusal is carried out: it
    // has no camera (a missing view curve leaves it no size) and shows nothing.
    if (!mLoadError.empty()) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    if (layer == 0) {
        _drawBG();
    } else {
        _drawFG();
    }
    mSpriteBatch.flush();
}

void Screen_Game::_setWorldProjection() const
{
    Orvane::GraphicsGL::setCameraProjection(mCameraPos, mCameraSize);
}

// Draws the shapes gathered in mBatch with one texture. It sets neither blending nor projection,
// so the caller must have both in place before the call.
void Screen_Game::_flushBatch(const std::shared_ptr<Orvane::Texture>& texture)
{
    if (mBatch.vertCount() > 0) {
        GraphicsGL::setTextureEnabled(true);
        // A texture that did not load draws the shapes untextured rather than not at all.
        GraphicsGL::bindTexture(texture != nullptr ? texture->getGLName() : 0u);
    }
    mBatch.flush();
}

// Draws the level from back to front. Shapes from mBatch reach the screen at once, while sprites
// wait in mSpriteBatch for a flush, so the order of these calls and the flushes inside them decide
// what covers what.
void Screen_Game::_drawBG()
{
    _setWorldProjection();
    // The fill's animation is counted in draws, not in time: from 4 the delay goes 3, 2, 1, 0 and
    // at the fifth draw -1, which moves on one frame and sets it back to 4.
    if (--mFillFrameDelay < 0) {
        mFillFrameDelay = 4;
        ++mFillFrame;
        // The test is "not less than" so that an empty list also brings the index back to 0.
        if (mFillFrame >= static_cast<int>(mFillTextures.size())) mFillFrame = 0;
    }
    // The view's box is made afresh from the camera before anything is drawn, as the steps below
    // cull against it. A camera at (10, 5) seeing 40 by 20 units gives (-10, -5) to (30, 15).
    mCameraAABB.clear();
    mCameraAABB.expandToInclude(mCameraPos - mCameraSize * 0.5f);
    mCameraAABB.expandToInclude(mCameraPos + mCameraSize * 0.5f);

    _drawBackground();
    const std::shared_ptr<Orvane::Texture>& fill = frameOf(mFillTextures, mFillFrame);
    // Bodies take the fill at the same density whatever the zoom; paths, the
    // fall line and the celebration's stars at 0.1 a world unit.
    const float bodies = DrawBodyHelper::CameraUVScale;
    const float paths = DrawBodyHelper::PathUVPerUnit;
    // One texture has one filter but two densities of use, so the larger span on each axis
    // decides: at 0.1 a unit, a view 40 units wide spans 4 for the paths, and that counts unless
    // the bodies' span is larger.
    const Vector2 fillUV(std::max(bodies, paths * mCameraSize.X), std::max(bodies, paths * mCameraSize.Y));
    linearIfMagnified(fill, fillUV);
    linearIfMagnified(frameOf(mTriggerFillTextures, mFillFrame), fillUV);
    _drawPaths(fill);
    // The walk that draws the plain bodies also notes which special objects the level has, so that
    // later steps with nothing to draw can be left out.
    const VisibleRoles roles = _drawObjects(fill);
    if (roles.mTriggers > 0) _drawTriggers();
    _drawHappyStars(fill);
    _drawGoals();
    _drawGhostCars();
    _drawGhostBalloons();
    _drawCars(fill);
    _drawPickups(roles);
    if (roles.mVideo != nullptr) _drawVideo(*roles.mVideo);
}

// Draws the paper over the whole view, its picture moving at half the camera's speed, which sets
// it behind the level.
void Screen_Game::_drawBackground()
{
    const float w = mCameraSize.X, h = mCameraSize.Y;
    if (mBGTexture == nullptr) return;
    const float k = kPaperUVPerUnit;
    // The middle of the view samples 0.005 times the camera's position, while the span is 0.01
    // times the view's size. A camera at (20, 10) seeing 40 by 20 units starts at (-0.1, -0.15)
    // and spans 0.4 by 0.2. Coordinates leave the range 0 to 1, hence GL_REPEAT. Y is negated
    // because world Y runs up and the picture's runs down.
    const Orvane::Rect uv(0.5f * k * mCameraPos.X - 0.5f * k * w, -0.5f * k * mCameraPos.Y - 0.5f * k * h, k * w,
                          k * h);
    linearIfMagnified(mBGTexture, uv.Size);
    // The paper has no alpha and covers the whole view: drawn without blending.
    Orvane::QuadHelper::drawOpaqueQuad(mBGTexture->getGLName(), mCameraPos, 0.0f, mCameraSize, uv, GL_REPEAT);
}

// Gives the paper and the fill frames back the filters that linearIfMagnified replaced. A filter
// belongs to the GL texture and would otherwise stay changed for whatever draws it next. All
// frames are visited, since each may have been the current one at some draw.
void Screen_Game::_restoreTextureFilters()
{
    const auto restore = [](const std::shared_ptr<Orvane::Texture>& texture) {
        if (!filtersChangeable(texture)) return;
        GraphicsGL::bindTexture(texture->getGLName());
        GraphicsGL::setMipMapFilters(texture->getMinFilter(), GL_LINEAR, false);
    };
    restore(mBGTexture);
    for (const auto& t : mFillTextures) restore(t);
    for (const auto& t : mTriggerFillTextures) restore(t);
}

// Gathers the level's paths and the straight tracks of moving platforms into one batch and draws
// them without blending, under the bodies that follow.
void Screen_Game::_drawPaths(const std::shared_ptr<Orvane::Texture>& fill)
{
    blend(false);
    mBatch.clear();
    for (const auto& path : mLevel->paths()) {
        if (!path->mBounds.intersects(mCameraAABB) || path->mPoints.empty()) continue;
        DrawBodyHelper::addPathVertsAndIndices(path->mPoints.data(), static_cast<int>(path->mPoints.size()),
                                               path->mClosed, QuivoConstant::PathColor, 6.0f, mBatch);
    }
    for (const auto& object : mLevel->objects()) {
        auto* platform = dynamic_cast<GameSoftBody::KinematicPlatform*>(object->getKinematicControl(GameSoftBody::KCT_PLATFORM));
        // A platform that has a path gets no straight line from start to end; only those without
        // one are drawn here.
        if (platform == nullptr || platform->mPath != nullptr || !object->getIgnoreAABB().intersects(mCameraAABB)) {
            continue;
        }
        DrawBodyHelper::addPathVertsAndIndicesFromPlatform(platform->mStart, platform->mEnd, QuivoConstant::PathColor,
                                                           6.0f, mBatch);
    }
    _flushBatch(fill);
}

// Sorts each object by the first test it meets: pickups, goals, flipbooks and triggers are left
// for their own steps, and the rest are drawn here if in view. Neither the blending nor the batch
// is set up here: both are as _drawPaths left them, so this must follow it.
Screen_Game::VisibleRoles Screen_Game::_drawObjects(const std::shared_ptr<Orvane::Texture>& fill)
{
    VisibleRoles roles;
    for (const auto& object : mLevel->objects()) {
        QuivoPhysics::Body* body = object->mBody;
        const int tag = body->mTag;
        if (tag == Level::TAG_BALLOON_PICKUP) {
            // Pickups and triggers are counted without a look at the camera, so a count above zero
            // means the level has some, not that they are in view; their own steps do the culling.
            ++roles.mBalloons;
        } else if (tag == Level::TAG_STICKY_PICKUP) {
            ++roles.mStickies;
        } else if (tag == Level::TAG_GOAL || tag == Level::TAG_SECRET_GOAL) {
        } else if (tag >= Level::TAG_FLIPBOOK && tag <= Level::TAG_FLIPBOOK + 4) {
            // Only one flipbook is kept: with several in view, the last in the level's order is
            // the one shown.
            if (body->mAABB.intersects(mCameraAABB)) roles.mVideo = object.get();
        } else if (!object->mTriggerTargets.empty()) {
            ++roles.mTriggers;
        } else if (body->mAABB.intersects(mCameraAABB)) {
            Color outline = QuivoConstant::LineColor;
            // Bodies of this material are outlined in their own colour at four fifths of its
            // strength, instead of the common line colour: a channel of 100 becomes 80.
            if (body->mMaterial == 5) {
                const Color c = object->mColor;
                outline = Color(static_cast<int>(c.R * 0.8f), static_cast<int>(c.G * 0.8f),
                                static_cast<int>(c.B * 0.8f), 255);
            }
            DrawBodyHelper::addBodyVertsAndIndices(body, object->mPolygonIndices.data(), object->mPolygonIndexCount,
                                                   object->mColor, outline, GameSettings::LineWidth, mBatch, 0.5f,
                                                   -1);
        }
    }
    _flushBatch(fill);
    return roles;
}

// Draws the triggers in three layers: their bodies with their own fill, the portals over them, and
// the ropes on top. Each layer has a texture of its own, so the objects are walked once for each.
void Screen_Game::_drawTriggers()
{
    mBatch.clear();
    for (const auto& object : mLevel->objects()) {
        if (object->mTriggerTargets.empty() || !object->getIgnoreAABB().intersects(mCameraAABB)) continue;
        const Color outline = object->mTriggerFlash > 0 ? Color::Yellow : QuivoConstant::LineColor;
        DrawBodyHelper::addBodyVertsAndIndices(object->mBody, object->mPolygonIndices.data(),
                                               object->mPolygonIndexCount, object->mColor, outline,
                                               GameSettings::LineWidth, mBatch, 0.5f, -1);
    }
    blend(true);
    _flushBatch(frameOf(mTriggerFillTextures, mFillFrame));
    blend(true);
    if (mTriggerPortalTexture != nullptr) {
        GraphicsGL::setTextureEnabled(true);
        // Bound once for the whole loop: the objects are handed only the view's box, not a
        // texture.
        GraphicsGL::bindTexture(mTriggerPortalTexture->getGLName());
        for (const auto& object : mLevel->objects()) {
            if (!object->mTriggerTargets.empty()) object->drawTriggerPortals(mCameraAABB);
        }
    }
    mBatch.clear();
    for (const auto& object : mLevel->objects()) {
        if (!object->mTriggerTargets.empty()) object->batchTriggerRopes(mCameraAABB, mBatch);
    }
    // The ropes do not go through _flushBatch, because the wrap mode is kept in the bound texture
    // and must be set between the bind and the draw.
    if (mBatch.vertCount() > 0) {
        blend(true);
        GraphicsGL::setTextureEnabled(true);
        GraphicsGL::bindTexture(mTriggerRopeTexture != nullptr ? mTriggerRopeTexture->getGLName() : 0u);
        GraphicsGL::setTextureWrap(GL_REPEAT, GL_REPEAT, true);
        mBatch.flush();
    }
}

// Shows the celebration only once the level is over and only in a run being played, not in a
// replay; having no replay manager counts as playing. The springs are drawn at once, but the star
// pictures are only queued and appear with the flush in _drawGoals.
void Screen_Game::_drawHappyStars(const std::shared_ptr<Orvane::Texture>& fill)
{
    const bool recording = GameSettings::ReplayManager == nullptr ||
                           GameSettings::ReplayManager->mMode == Orvane::ReplayManager::MODE_RECORD;
    if (!mLevelOver || !recording) return;
    mBatch.clear();
    for (const HappyStar& star : mHappyStars) {
        star.addSpringVertsAndIndices(QuivoConstant::DefaultHappyStarLineColor, 0.25f, mBatch);
    }
    blend(false);
    _flushBatch(fill);
    blend(true);
    for (const HappyStar& star : mHappyStars) {
        // The negative height turns the picture over, since world Y runs up; goals and pickups do
        // the same.
        mSpriteBatch.drawQuad(1, mHappyStarTexture, star.mPointMass.Position, 0.0f, Vector2(1.5f, -1.5f),
                              Color::White);
    }
}

void Screen_Game::_drawGoals()
{
    blend(true);
    for (const auto& object : mLevel->objects()) {
        const int tag = object->mBody->mTag;
        if ((tag != Level::TAG_GOAL && tag != Level::TAG_SECRET_GOAL) ||
            !object->getIgnoreAABB().intersects(mCameraAABB)) {
            continue;
        }
        const QuivoPhysics::Body* body = object->mBody;
        // Static and kinematic goals stand upright; a loose one turns with its body.
        const float angle = body->mIsStatic || body->mKinematic ? 0.0f : body->mDerivedAngle * Orvane::kRadiansToDegrees;
        mSpriteBatch.drawQuad(1, tag == Level::TAG_GOAL ? mGoalTexture : mSecretGoalTexture, body->mDerivedPosition,
                              angle, Vector2(3.0f, -3.0f), Color::White);
    }
    // Queued sprites show only at a flush. Without this one the goals and the celebration's stars
    // would come out later, on top of the cars that are drawn straight from mBatch.
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
}

// Draws the car bodies, then the fall line, then balloons and sticky tires, so the line passes
// over the bodies and under the balloons.
void Screen_Game::_drawCars(const std::shared_ptr<Orvane::Texture>& fill)
{
    const bool ghostly = GameSettings::PlayingAll;
    // When all runs are played together the cars are see-through, with the alpha of 96 that ghost
    // cars have; blending is switched on for that case alone.
    const int alpha = ghostly ? 96 : -1;
    // A car's skin is one picture, not a tile.
    mBatch.setTiled(false);
    for (Car* car : mCars) {
        if (car == nullptr) continue;
        // Each car has its own skin texture, so each needs a batch and a draw of its own; the
        // balloons and tires below share the fill and go in one.
        mBatch.clear();
        car->batchDraw(mBatch.verts(), mBatch.vertCount(), mBatch.indices(), mBatch.indexCount(), GameSettings::LineWidth, 0.5f, alpha);
        blend(ghostly);
        _flushBatch(car->mTexture);
    }
    // Has to be set back before the fall line, as everything drawn from here on uses the fill,
    // which is a tile.
    mBatch.setTiled(true);

    _drawFallLine(fill);

    mBatch.clear();
    for (Car* car : mCars) {
        if (car != nullptr) {
            car->batchBalloonAndStickyTires(mBatch.verts(), mBatch.vertCount(), mBatch.indices(),
                                            mBatch.indexCount(), GameSettings::LineWidth, 0.5f, alpha);
        }
    }
    // Set again because _drawFallLine has switched blending off, if the line was in view.
    blend(ghostly);
    _flushBatch(fill);
}

// Draws the line as red dashes of 2.5 units with gaps as long. Their places come from world X, not
// from the edge of the view, so they stay put while the camera moves.
void Screen_Game::_drawFallLine(const std::shared_ptr<Orvane::Texture>& fill)
{
    const float fallLine = mLevel->fallLine();
    if (mCameraAABB.Min.Y > fallLine || fallLine > mCameraAABB.Max.Y) return;
    mBatch.clear();
    // Both casts cut towards zero, so the loop runs one step further at each end to cover the
    // view. A view from -10 to 30 gives k = -4 and n = 16, and i runs from -5 to 13.
    const int k = static_cast<int>(mCameraAABB.Min.X / 2.5f);
    const int n = static_cast<int>((mCameraAABB.Max.X - mCameraAABB.Min.X) / 2.5f);
    for (int i = k - 1; i <= k + n + 1; ++i) {
        // Even steps are dashes and odd ones gaps. The test is against 0 because the remainder of
        // a negative odd number is -1, not 1.
        if (i % 2 != 0) continue;
        const float x = 2.5f * static_cast<float>(i);
        DrawBodyHelper::addPathVertsAndIndicesFromPlatform(Vector2(x, fallLine), Vector2(x + 2.5f, fallLine),
                                                           Color::Red, 6.0f, mBatch);
    }
    blend(false);
    _flushBatch(fill);
}

void Screen_Game::_drawPickups(const VisibleRoles& roles)
{
    blend(true);
    for (int pass = 0; pass < 2; ++pass) {
        const int tag = pass == 0 ? Level::TAG_BALLOON_PICKUP : Level::TAG_STICKY_PICKUP;
        // The counts come from _drawObjects and spare a walk over the objects when the level has
        // no pickup of this kind.
        if ((pass == 0 ? roles.mBalloons : roles.mStickies) == 0) continue;
        for (const auto& object : mLevel->objects()) {
            if (object->mBody->mTag != tag || !object->mInWorld ||
                !object->getIgnoreAABB().intersects(mCameraAABB)) {
                continue;
            }
            mSpriteBatch.drawQuad(1, pass == 0 ? mBalloonIconTexture : mStickyIconTexture,
                                  object->mBody->mDerivedPosition, 0.0f, Vector2(3.0f, -3.0f), Color::White);
        }
    }
    // Puts the pickups on the screen before the flipbook is queued, so that the flipbook covers
    // them; it is flushed at the end of draw.
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
}

void Screen_Game::_drawVideo(const GameSoftBody& video)
{
    // The tag's distance from the first flipbook tag is the index into the level's books.
    // _drawObjects passes on only tags from that one to 4 above it, so the subtraction cannot go
    // below zero.
    const std::size_t k = static_cast<std::size_t>(video.mBody->mTag - Level::TAG_FLIPBOOK);
    const auto& books = mLevel->flipbooks();
    if (k >= books.size() || books[k] == nullptr || books[k]->mTexture == nullptr || books[k]->mFrames.empty()) {
        return;
    }
    const Orvane::Flipbook& book = *books[k];
    // Keeps the frame inside the book: of 10 frames, -1 gives 0 and 12 gives 9. The check for an
    // empty book above is needed here, as size() - 1 would wrap round at zero.
    const std::size_t frame =
        std::min(static_cast<std::size_t>(std::max(book.mCurrentFrame, 0)), book.mFrames.size() - 1);
    const Orvane::AABB& box = video.mBody->mAABB;
    // The picture fills 95% of the body's box on each axis: a box of 10 by 6 units gets 9.5 by
    // 5.7.
    mSpriteBatch.drawQuad(4, book.mTexture, video.mBody->mDerivedPosition, 0.0f,
                          Vector2(0.95f * (box.Max.X - box.Min.X), 0.95f * (box.Max.Y - box.Min.Y)),
                          book.mFrames[frame].uvs, Color::White);
}

// Gives the screen boxes a banner must keep clear of. The places come from the same helpers
// _drawFG uses, so something moved there without them has to be moved here too.
std::vector<Orvane::AABB> Screen_Game::getReadoutBoxes() const
{
    // Where _drawFG puts them; the star's place counts while it is still to
    // come, so that a banner does not move when it appears.
    std::vector<Orvane::AABB> boxes;
    if (mFontNormal != nullptr) {
        const Vector2 text = mFontNormal->measureString(GameSettings::timeToString(mLevelTimeMs, false), 1.0f);
        // Its shadow lies 2 pixels down and right.
        boxes.emplace_back(timerAt(), timerAt() + text + Vector2(2.0f, 2.0f));
        boxes.push_back(Orvane::AABB::around(timerStarCentre(), timerStarSize()));
    }
    // The box is that of the meter at the height of its pulse, so it holds whatever the pulse is
    // doing: a meter of 100 pixels keeps about 167.
    if (!mLevelOver) boxes.push_back(Orvane::AABB::around(tiltMeterAt(), tiltMeterSize(mScreenAspect) * kTiltMeterPulse));
    // The thumbs still to be learnt, with the keys they name.
    if (!mLevelOver && mTutorial != nullptr) {
        for (const Orvane::AABB& box : mTutorial->shownBoxes()) boxes.push_back(box);
    }
    return boxes;
}

// Queues the display in screen pixels. Controls, tilt meter and tutorial go once the level is
// over, while the timer and stars stay.
void Screen_Game::_drawFG()
{
    // With another screen on top the display is hidden, except while the controls are being
    // arranged.
    if (!mIsTopmost && !mWidgetMgr->isCustomizeMode()) return;
    setScreenProjection();
    const Vector2 screen = ScreenCoord::sScreenSize;
    if (!mLevelOver) {
        if (mWidgetMgr->isCustomizeMode()) {
            Orvane::QuadHelper::drawQuadColored(gameScreenAt(0.5f, 0.5f), 0.0f, gameScreenAt(1.0f, 1.0f),
                                                Color(128, 128, 128, 128));
        }
        mWidgetMgr->drawAll(mSpriteBatch);
        const float tilt = mCars[0] != nullptr ? mCars[0]->mChassis->mTiltInput : 0.0f;
        const Vector2 small = tiltMeterSize(mScreenAspect);
        // At a time of 0 both sines are 0, so the meter has its plain size and is white. At 0.1
        // the pulse is sin 0.8, about 0.72, making it about 1.48 times as large, and the tint is
        // sin 1.5, almost full red.
        const float pulse = std::fabs(std::sin(8.0f * mFullTiltTime));
        const Vector2 size = small + (small * kTiltMeterPulse - small) * pulse;
        // The clamp keeps the meter white through the negative half of the sine, so it flashes red
        // with pauses between.
        const Color tint = Color::White.lerp(Color::Red, std::clamp(std::sin(15.0f * mFullTiltTime), 0.0f, 1.0f));
        // Only the background picture turns, by 75 degrees at a tilt of 1 and the other way for a
        // negative tilt; the picture over it stays upright.
        mSpriteBatch.drawQuad(5, mTiltMeterBGTexture, tiltMeterAt(), tilt * -75.0f, size, tint);
        mSpriteBatch.drawQuad(5, mTiltMeterFGTexture, tiltMeterAt(), 0.0f, size, Color::White);
        if (mTutorial != nullptr) mTutorial->draw();
    }
    if (mFontNormal != nullptr) {
        const std::string time = GameSettings::timeToString(mLevelTimeMs, false);
        const Vector2 at = timerAt();
        mSpriteBatch.drawString(5, mFontNormal, time, at + Vector2(2.0f, 2.0f), 0.0f, 1.0f, Color::Black,
                                Orvane::BitmapFont::JUSTIFY_LEFT);
        // The palette's green, not a screen green: the timer sits on paper beside ink.
        mSpriteBatch.drawString(5, mFontNormal, time, at, 0.0f, 1.0f, Color(0x6b, 0xb8, 0x51, 255),
                                Orvane::BitmapFont::JUSTIFY_LEFT);
    }
    // Worked out from the running time at each draw, so the star beside the timer changes as the
    // time passes the level's limits.
    const int stars = GameSettings::getStarsForTimeAndStars(mLevelTimeMs, mStarTimes[0], mStarTimes[1], mStarTimes[2]);
    // The pictures are stored from index 0 for one star, so 0 must not reach the lookup; it shows
    // no star.
    if (stars > 0 && stars <= 3) {
        mSpriteBatch.drawQuad(5, mStarTextures[static_cast<std::size_t>(stars - 1)], timerStarCentre(), 0.0f,
                              timerStarSize(), Color::White);
    }
    const bool recording = GameSettings::ReplayManager == nullptr ||
                           GameSettings::ReplayManager->mMode == Orvane::ReplayManager::MODE_RECORD;
    // Shrinks a text to at most 0.8 of the screen's width and never enlarges it. It returns the
    // width after scaling, which the callers halve to centre the text. On a screen of 1000 pixels
    // a text of 1000 gets scale 0.8 and width 800, and one of 500 keeps both.
    auto fitted = [&](Orvane::BitmapFont* font, const std::string& text, float& scale) {
        float w = font->measureString(text, 1.0f).X;
        const float limit = 0.8f * screen.X;
        scale = 1.0f;
        if (w > limit) {
            scale = limit / w;
            w = limit;
        }
        return w;
    };
    if (mNewBestTime && mLevelOver && recording && mFontTitle != nullptr) {
        // The curve gives the height above the bottom edge as a part of the screen: at 0 the text
        // starts at the bottom edge, out of sight below it, and at 0.25 its top is three quarters
        // of the way down.
        const float f = 1.0f - mBestTimeTextCurve.Evaluate(mTimeSinceFinish);
        float scale = 1.0f;
        const float w = fitted(mFontTitle, mNewBestTimeText, scale);
        const Vector2 at = gameScreenAt(0.5f, f);
        mSpriteBatch.drawString(6, mFontTitle, mNewBestTimeText, at + Vector2(-w / 2.0f + 2.0f, 2.0f), 0.0f, scale,
                                Color::Black, Orvane::BitmapFont::JUSTIFY_LEFT);
        mSpriteBatch.drawString(6, mFontTitle, mNewBestTimeText, at + Vector2(-w / 2.0f, 0.0f), 0.0f, scale,
                                Color::Yellow, Orvane::BitmapFont::JUSTIFY_LEFT);
    }
    if (mNotificationActive && mFontNormal != nullptr) {
        const float f = 1.0f - mNotifyCurve.Evaluate(mNotificationTime);
        float scale = 1.0f;
        const float w = fitted(mFontNormal, mNotificationText, scale);
        mSpriteBatch.drawString(5, mFontNormal, mNotificationText, gameScreenAt(0.5f, f) + Vector2(-w / 2.0f, 0.0f), 0.0f,
                                scale, Color::Black, Orvane::BitmapFont::JUSTIFY_LEFT);
    }
}

} // namespace Plonko
