/*
 * Builds, steps and draws a small physics scene with one car in it. buildWorld() comes first,
 * since loadScene() and loadCar() put their bodies into mWorld; loadScene() also fills
 * mCarStartPosition, which a screen can pass on to loadCar(). Each frame, step() turns clock time
 * into fixed physics steps and draw() collects the visible shapes in mBatch and flushes them per
 * texture. The car does not draw itself directly: it calls back through the CarDrawer methods at
 * the end, which write to that same batch. The camera fields are read here but set from outside.
 */
#include "Plonko/Screens/GarageStage.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <map>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Text/StringHelper.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SafePath.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/SceneControls.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

namespace {

const float kGarageDegreesToRadians = 0.017453292f;
const char* const kGarageDefaultCar = "8.car";
const char* const kGarageDefaultSkin = "car_classic.jpg";

// How a pair of materials meets in the garage; pairs not listed keep the
// world's default (collide, elasticity 0.8, friction 0.3).
struct GaragePair {
    int a, b;
    bool collide;
    // When false, buildWorld() applies just the collide flag, and the zeros in friction and
    // elasticity are not used.
    bool hasData;
    float friction, elasticity;
};

// Each row is friction first, then elasticity. For example {0, 3} gives tyres on material 0 full
// friction and no bounce, {2, 3} keeps the chassis from hitting its own tyres, and {6, 2} collides
// with the default friction and elasticity.
const GaragePair kGaragePairs[] = {
    {2, 3, false, false, 0, 0}, {0, 3, true, true, 1.0f, 0.0f}, {0, 0, false, false, 0, 0},
    {0, 1, true, true, 0.4f, 1.0f}, {3, 4, true, true, 0.0f, 0.0f}, {2, 4, true, true, 0.0f, 0.0f},
    {0, 4, false, false, 0, 0}, {4, 4, false, false, 0, 0}, {1, 4, true, true, 0.0f, 0.0f},
    {0, 5, false, false, 0, 0}, {1, 5, false, false, 0, 0}, {2, 5, false, false, 0, 0},
    {3, 5, false, false, 0, 0}, {4, 5, false, false, 0, 0}, {5, 5, false, false, 0, 0},
    {6, 5, false, false, 0, 0}, {6, 0, false, false, 0, 0}, {6, 1, false, false, 0, 0},
    {6, 2, true, false, 0, 0}, {6, 3, true, false, 0, 0}, {6, 6, false, false, 0, 0},
};

// GL_ONE as source factor fits colours already multiplied by their alpha.
void garageBlend(bool on) { Orvane::GraphicsGL::setAlphaBlending(on, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

} // namespace

// mWorld stays null until buildWorld(). step() copes with that, but loadScene() and loadCar() need
// the world.
GarageStage::GarageStage(float aspect) : mAspect(aspect) {}

GarageStage::~GarageStage()
{
    // Scene objects and car were built in mWorld, so both go before it. mObjects holds raw
    // pointers, which nothing else would delete.
    _destroyScene();
    mCar.reset();
    mWorld.reset();
}

void GarageStage::_destroyScene()
{
    // Deletes in reverse order of creation. The car and the world stay, so a new scene can be
    // loaded into the same world.
    for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it) delete *it;
    mObjects.clear();
    mSceneAABB.clear();
}

void GarageStage::buildWorld()
{
    // Assigning a new world destroys the previous one, so no scene object or car may still be
    // using it at this point.
    mWorld = std::make_unique<QuivoPhysics::World>(kBodyCapacity);
    mWorld->mPenetrationThreshold = kPenetrationThreshold;
    // The pair table below uses indices up to 6, so the materials must exist before the pairs are
    // set.
    for (int i = 0; i < 6; ++i) mWorld->addMaterial();
    for (const GaragePair& p : kGaragePairs) {
        mWorld->setMaterialPairCollide(p.a, p.b, p.collide);
        if (p.hasData) mWorld->setMaterialPairData(p.a, p.b, p.friction, p.elasticity);
    }
    // The chassis evaluates both curves from its first step, so they come with the world.
    mTiltGoalOmega = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/TiltGoalOmega.xml");
    mTiltMaxForceFactor = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/TiltMaxForceFactor.xml");
}

int GarageStage::materialForEntry(const std::string& entryName, int sceneMaterial)
{
    // The match is on the whole name: "goal" and "goal_kinematic" become pickups, while
    // "goal_dynamic" or "goal2" keep the scene's material.
    const std::string name = Orvane::StringHelper::removeExtension(entryName);
    for (const char* base : {"balloon", "sticky", "goal", "secret"}) {
        const std::string b(base);
        if (name == b || name == b + "_kinematic") return kPickupMaterial;
    }
    return sceneMaterial;
}

void GarageStage::loadScene(const std::string& sceneName, const MarkerHandler& markers)
{
    // The old scene goes first, so a failed read leaves no objects behind. In that case the world
    // limits and mCarStartPosition keep their earlier values.
    _destroyScene();
    mDescriptionFilesRead = 0;
    const std::string file = GameSettings::ContentBasePath + "/ScenesCompiled/" + sceneName;
    std::unique_ptr<SceneDescription> scene;
    try {
        scene = std::make_unique<SceneDescription>(file);
    } catch (const std::exception& e) {
        Orvane::Log::error("ERROR! Garage scene " + file + " cannot be read: " + e.what());
        return;
    }

    // Descriptions read from files live only for this load.
    std::map<std::string, GameSoftBodyDescription> read;
    for (const SceneDescription::ObjectInfo& info : scene->mObjects) {
        // The handler is asked before the path test, so it also sees path entries and can claim
        // them.
        if (markers && markers(info)) continue;
        if (info.mIsPath) continue;
        const GameSoftBodyDescription* desc = nullptr;
        // A description stored in the scene itself wins over a .softbody file of the same name.
        auto own = scene->mDescriptions.find(info.mName);
        if (own != scene->mDescriptions.end()) {
            desc = &own->second;
        } else {
            // Objects sharing a name read their file once. A failed read is not remembered, so the
            // next entry of that name tries again.
            auto cached = read.find(info.mName);
            if (cached == read.end()) {
                // Entry names come from our own content, but never leave the Scenes folder.
                if (!SafePath::isPlainFileName(info.mName + ".softbody")) {
                    Orvane::Log::error("ERROR! Garage scene entry " + info.mName + " is not a plain name");
                    continue;
                }
                // Counted before the attempt, so files that fail to load are included.
                ++mDescriptionFilesRead;
                try {
                    cached = read.emplace(info.mName, GameSoftBodyDescription(GameSettings::ContentBasePath +
                                                                              "/Scenes/" + info.mName + ".softbody"))
                                 .first;
                } catch (const std::exception& e) {
                    Orvane::Log::error(std::string("ERROR! Garage object skipped: ") + e.what());
                    continue;
                }
            }
            // The pointer stays valid while later entries are added, because inserting into a
            // std::map does not move its elements.
            desc = &cached->second;
        }

        // Scene angles are in degrees and the body takes radians: 90 becomes about 1.5708.
        auto* object = new GameSoftBody(*desc, mWorld.get(), info.mPosition, info.mAngle * kGarageDegreesToRadians,
                                        info.mScale, info.mMaterial);
        if (info.mHasColor) object->mColor = info.mColor;
        mObjects.push_back(object);
        QuivoPhysics::Body* body = object->mBody;
        // Set after construction, because the constructor was given the scene's own material, and
        // pickups must override it.
        body->mMaterial = materialForEntry(info.mName, body->mMaterial);

        // Platforms move along their straight offset; paths are not looked up here.
        SceneControls::attach(*object, info);
        object->finalize();
        // draw() culls by the body's box, so it is brought up to date here, before any physics
        // step has run.
        body->updateAABB(0.0f, true);
        const Orvane::AABB box = object->getIgnoreAABB();
        mSceneAABB.expandToInclude(box.Min);
        mSceneAABB.expandToInclude(box.Max);
    }
    mCarStartPosition = scene->mCarStartPos;
    // Validity is still 0 when no object was built; the box then has no usable corners, and the
    // limits become two equal default vectors.
    if (mSceneAABB.Validity != 0) {
        mWorld->setWorldLimits(mSceneAABB.Min, mSceneAABB.Max);
    } else {
        mWorld->setWorldLimits(Orvane::Vector2(), Orvane::Vector2());
    }
}

std::string GarageStage::carPath(const std::string& carName)
{
    const std::string content = GameSettings::ContentBasePath + "/Cars/" + carName;
    // A content car hides a user car of the same name. The user path is returned without a check,
    // so a missing file only shows when the car is built.
    if (Orvane::FileHelper::fileExists(content)) return content;
    return GameSettings::UserStoreBasePath + "/Cars/" + carName;
}

void GarageStage::loadCar(const Orvane::Vector2& position, std::shared_ptr<Orvane::Texture> skin)
{
    // The old car leaves the world before its successor is built there, so the two never share it.
    mCar.reset();
    const std::string name = GameSettings::SelectedCar;
    // A car name from settings or the database stays inside the Cars folders.
    const std::string path = SafePath::isPlainFileName(name) ? carPath(name) : std::string();
    mCar = Car::createWithFallback(path, GameSettings::ContentBasePath + "/Cars/" + kGarageDefaultCar, mWorld.get(),
                                   position, kChassisMaterial, kTireMaterial, GameSettings::ReplayManager);
    if (mCar == nullptr) {
        Orvane::Log::error("Garage: neither " + name + " nor the default car can be built");
        return;
    }
    // From here the car's batch calls come back to this stage's addBody() and its siblings.
    mCar->mDrawer = this;
    // The chassis keeps pointers to the stage's own curves, so the car must not outlive the stage.
    mCar->mChassis->mTiltGoalOmegaCurve = &mTiltGoalOmega;
    mCar->mChassis->mTiltMaxForceFactorCurve = &mTiltMaxForceFactor;
    setSkin(std::move(skin));
}

void GarageStage::setSkin(std::shared_ptr<Orvane::Texture> skin)
{
    // Without a car the skin is dropped, not kept for a later one; loadCar() needs it passed
    // again.
    if (mCar != nullptr) mCar->mTexture = std::move(skin);
}

std::shared_ptr<Orvane::Texture> GarageStage::skinTexture(const MaterialInfo& skin)
{
    std::shared_ptr<Orvane::Texture> texture;
    // The name is checked before it becomes part of a path. A refused name leaves texture null and
    // so ends at the default skin below.
    if (!SafePath::isPlainFileName(skin.mFilename)) {
        Orvane::Log::warning("Garage: skin name " + skin.mFilename + " is not a plain file name");
    } else if (skin.mBuiltIn) {
        texture = PlonkoScreen::loadTexture("Content/Textures/Cars/" + skin.mFilename);
    } else {
        texture = PlonkoScreen::loadTexture(GameSettings::UserStoreBasePath + "/Materials/" + skin.mFilename);
    }
    // This can fail as well, so the result may be null; draw() then binds texture 0.
    if (texture == nullptr) texture = PlonkoScreen::loadTexture(std::string("Content/Textures/Cars/") + kGarageDefaultSkin);
    return texture;
}

int GarageStage::step(float dt)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (!(dt > 0.0f)) return 0;
    // At 1/60 s this adds 0.025 s, which is 5 steps of 0.005. At 1/30 s it adds 0.05 s, which
    // would be 10 steps, so 9 run and the rest is dropped.
    mStepTime += static_cast<double>(dt) * kSpeedUp;
    // A hair of tolerance so that 1/60 s gives its 5 steps despite float rounding.
    int n = static_cast<int>(std::floor(mStepTime / kStep + 1e-6));
    if (n > kMaxStepsPerFrame) {
        n = kMaxStepsPerFrame;
        mStepTime = 0.0; // a long frame loses its time rather than piling it up
    } else {
        // The tolerance can round up to a step that is not quite due, which would leave a tiny
        // negative remainder; max() holds it at zero.
        mStepTime = std::max(0.0, mStepTime - n * static_cast<double>(kStep));
    }
    if (mWorld == nullptr) return 0;
    for (int i = 0; i < n; ++i) {
        // The world moves first, then the objects and the car react to the new positions. Clearing
        // the car's forces before its update leaves whatever that update applies in place for the
        // next world step.
        mWorld->update(kStep);
        for (GameSoftBody* object : mObjects) object->update(kStep);
        if (mCar != nullptr) {
            mCar->clearForces();
            mCar->update(kStep);
        }
    }
    return n;
}

void GarageStage::pauseSounds()
{
    for (GameSoftBody* object : mObjects) object->pauseSounds();
}

void GarageStage::drawWidgets(PlonkoScreen& screen)
{
    screen.mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    // draw() leaves the world projection loaded, so the pixel projection must be set before the
    // widgets are flushed.
    PlonkoScreen::setScreenProjection();
    screen.mWidgetMgr->drawAll(screen.mSpriteBatch);
    screen.mSpriteBatch.flush();
}

Orvane::Vector2 GarageStage::worldToScreen(const Orvane::Vector2& p, const Orvane::Vector2& screenSize) const
{
    // Measures from the left and top edges of the view, which flips y. With the camera at (0, 0),
    // a view of 20 by 10 and a screen of 800 by 400, the point (5, 2.5) lands on (600, 100).
    return Orvane::Vector2((p.X - (mCamPos.X - mCamSize.X / 2.0f)) / mCamSize.X * screenSize.X,
                           ((mCamPos.Y + mCamSize.Y / 2.0f) - p.Y) / mCamSize.Y * screenSize.Y);
}

void GarageStage::_flush(const std::shared_ptr<Orvane::Texture>& texture)
{
    Orvane::GraphicsGL::setTextureEnabled(true);
    // A texture that did not load draws the shapes untextured rather than not at all.
    Orvane::GraphicsGL::bindTexture(texture != nullptr ? texture->getGLName() : 0u);
    mBatch.flush();
}

void GarageStage::draw(const std::shared_ptr<Orvane::Texture>& worldBackground)
{
    DrawBodyHelper::setCameraSize(mCamSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(mCamPos.X - mCamSize.X / 2.0f, mCamPos.X + mCamSize.X / 2.0f, mCamPos.Y - mCamSize.Y / 2.0f,
             mCamPos.Y + mCamSize.Y / 2.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // The countdown starts at 4, so the first change comes on the fifth draw. It is then set to 2,
    // which gives a change on every third draw.
    if (--mFillFrameCountdown < 0) {
        mFillFrameCountdown = kFillFrameDraws - 1;
        if (!mFillTextures.empty()) mFillFrame = (mFillFrame + 1) % static_cast<int>(mFillTextures.size());
    }
    mCamAABB.clear();
    // Two opposite corners are enough to span the view box used for culling below.
    mCamAABB.expandToInclude(mCamPos - mCamSize * 0.5f);
    mCamAABB.expandToInclude(mCamPos + mCamSize * 0.5f);

    if (worldBackground != nullptr) {
        garageBlend(false);
        Orvane::QuadHelper::drawQuad(worldBackground->getGLName(), mCamPos, 0.0f, mCamSize, Orvane::Color::White);
    }

    // The index is wrapped again here, so a fill list that has shrunk since the last change is
    // still read within its bounds.
    const std::shared_ptr<Orvane::Texture> fill =
        mFillTextures.empty() ? nullptr : mFillTextures[static_cast<std::size_t>(mFillFrame) % mFillTextures.size()];
    garageBlend(false);
    // Bound before batching: a batch that fills up flushes with this texture.
    Orvane::GraphicsGL::setTextureEnabled(true);
    Orvane::GraphicsGL::bindTexture(fill != nullptr ? fill->getGLName() : 0u);
    mBatch.clear();
    for (GameSoftBody* object : mObjects) {
        if (!object->mBody->mAABB.intersects(mCamAABB)) continue;
        DrawBodyHelper::addBodyVertsAndIndices(object->mBody, object->mPolygonIndices.data(),
                                               object->mPolygonIndexCount, object->mColor, QuivoConstant::LineColor,
                                               GameSettings::LineWidth, mBatch, 0.5f, -1);
    }
    if (mCar != nullptr) {
        // These tyres share the fill texture with the scene objects, so they must be batched
        // before the flush below.
        mCar->batchBalloonAndStickyTires(mBatch.verts(), mBatch.vertCount(), mBatch.indices(), mBatch.indexCount(),
                                         GameSettings::LineWidth, 0.5f, -1);
    }
    // Must come before the skin is bound, or the shapes still waiting in the batch would be drawn
    // with the car's picture.
    _flush(fill);

    if (mCar != nullptr) {
        garageBlend(false);
        Orvane::GraphicsGL::bindTexture(mCar->mTexture != nullptr ? mCar->mTexture->getGLName() : 0u);
        mBatch.setTiled(false); // the skin is one picture, not a tile
        mCar->batchDraw(mBatch.verts(), mBatch.vertCount(), mBatch.indices(), mBatch.indexCount(),
                        GameSettings::LineWidth, 0.5f, -1);
        _flush(mCar->mTexture);
        // Restored only after the flush, because the next draw batches its scene objects as tiled
        // again.
        mBatch.setTiled(true);
    }
}

// ---- the car's bodies go into the stage's batch, which makes room for each

void GarageStage::addBody(QuivoPhysics::Body& body, const std::uint16_t* polyIndices, int polyIndexCount,
                          const Orvane::Vector2* uvs, const Orvane::Color& fill, const Orvane::Color& outline,
                          float outlineWidth, Orvane::PositionTextureColorVert*, int&, std::uint16_t*, int&,
                          float insideFraction, int alpha)
{
    // The vertex and index arguments are left unnamed because they come from mBatch itself.
    // Handing over the batch instead of raw arrays lets it flush when it is full.
    DrawBodyHelper::addCarPart(&body, polyIndices, polyIndexCount, uvs, fill, outline, outlineWidth, mBatch,
                               insideFraction, alpha);
}

void GarageStage::addRoundedPaintedBody(QuivoPhysics::Body& body, const std::vector<std::uint16_t>& polyIndices,
                                 const std::vector<Orvane::Vector2>& uvs, float wheelY, float lineWidth,
                                 Orvane::PositionTextureColorVert*, int&, std::uint16_t*, int&, float insideFraction,
                                 int alpha)
{
    // The fill is plain white because the colour is meant to come from the skin picture through
    // uvs.
    DrawBodyHelper::addRoundedCarPart(&body, polyIndices.data(), static_cast<int>(polyIndices.size()), uvs.data(),
                                      static_cast<int>(uvs.size()), wheelY, Orvane::Color::White,
                                      QuivoConstant::LineColor, lineWidth, mBatch, insideFraction, alpha);
}

void GarageStage::addBodyOutline(QuivoPhysics::Body& body, const Orvane::Color& color, float width,
                                 Orvane::PositionTextureColorVert*, int&, std::uint16_t*, int&, float insideFraction,
                                 int alpha)
{
    DrawBodyHelper::addBodyVertsAndIndicesOutlineOnly(&body, color, width, mBatch, insideFraction, alpha);
}

Orvane::Vector2 GarageStage::getCameraSize() const { return mCamSize; }

} // namespace Plonko
