#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/MaterialInfo.h"
#include "Plonko/World/CarDrawer.h"
#include "Plonko/World/GeometryBatch.h"
#include "Plonko/World/SceneDescription.h"

namespace Orvane {
class Texture;
}
namespace QuivoPhysics {
class Body;
class World;
} // namespace QuivoPhysics

namespace Plonko {

class Car;
class GameSoftBody;
class PlonkoScreen;

// The small soft-body scene of the garage screens (the car chooser and the
// showroom each own one): a world of its own with the garage's material
// table, the scene objects of a scene file with their platforms and motors
// (no triggers, no paths), the chosen car in the chosen skin left to gravity,
// the camera, and drawing through one batch of 1,000 vertices and 5,000
// indices that flushes in parts when a scene does not fit at once.
class GarageStage : public CarDrawer {
public:
    static constexpr int kBodyCapacity = 10;
    static constexpr float kPenetrationThreshold = 0.1f;
    static constexpr float kStep = 0.005f;         // seconds a physics step
    static constexpr float kSpeedUp = 1.5f;        // stage seconds per clock second
    static constexpr int kMaxStepsPerFrame = 9;
    static constexpr int kVertexCapacity = 1000;
    static constexpr int kIndexCapacity = 5000;
    static constexpr int kFillFrameDraws = 3;      // draws a fill texture stays after the first change
    // Materials: car chassis 2, tyres 3; pickups and goals 6 touch only the car.
    static constexpr int kChassisMaterial = 2;
    static constexpr int kTireMaterial = 3;
    static constexpr int kPickupMaterial = 6;

    // An entry the screen takes for itself (a marker); true builds no object.
    using MarkerHandler = std::function<bool(const SceneDescription::ObjectInfo&)>;

    // aspect: screen width over height.
    explicit GarageStage(float aspect);
    ~GarageStage() override;
    GarageStage(const GarageStage&) = delete;
    GarageStage& operator=(const GarageStage&) = delete;

    // The world with its seven materials and their pairs, and the two tilt
    // curves the car's chassis reads from its first step on.
    void buildWorld();
    // The objects of ContentBasePath/ScenesCompiled/<sceneName>; sets the
    // world limits and the car start position. An unreadable scene leaves
    // the stage empty (logged).
    void loadScene(const std::string& sceneName, const MarkerHandler& markers = MarkerHandler());
    // Replaces the car by GameSettings::SelectedCar (from the content's Cars,
    // else the user store's; a missing or refused file gives the default car)
    // at position, wearing skin (none when null).
    void loadCar(const Orvane::Vector2& position, std::shared_ptr<Orvane::Texture> skin);
    void setSkin(std::shared_ptr<Orvane::Texture> skin);

    // Physics steps for a frame of dt seconds: the stage runs kSpeedUp times
    // the clock in steps of kStep; time short of a step waits for the next
    // frame; more than kMaxStepsPerFrame steps are dropped. Returns the count.
    int step(float dt);
    // Moving platforms and motors stay silent in the garage.
    void pauseSounds();

    // The world view: camera, fill flicker, the optional world-space
    // background quad, scene objects, balloon and sticky tyres, the car.
    void draw(const std::shared_ptr<Orvane::Texture>& worldBackground);
    // The widget pass of a garage screen (its layer 1), over the screen in pixels.
    static void drawWidgets(PlonkoScreen& screen);
    // A world point in screen pixels (y down) for a screen of that size.
    Orvane::Vector2 worldToScreen(const Orvane::Vector2& p, const Orvane::Vector2& screenSize) const;

    // The scene material an entry keeps, or kPickupMaterial for pickups and
    // goals that are not "_dynamic"; the name is taken without its extension.
    static int materialForEntry(const std::string& entryName, int sceneMaterial);
    // A skin's texture: a built-in one from the content's car textures, a
    // player's from the user store's Materials; one that cannot be loaded
    // (or whose name is not a plain file name) gives the built-in classic.
    static std::shared_ptr<Orvane::Texture> skinTexture(const MaterialInfo& skin);
    // The car file GameSettings::SelectedCar names, content first.
    static std::string carPath(const std::string& carName);

    std::unique_ptr<QuivoPhysics::World> mWorld;
    std::vector<GameSoftBody*> mObjects;  // owned, scene order
    Orvane::AABB mSceneAABB;
    std::unique_ptr<Car> mCar;
    Orvane::Vector2 mCarStartPosition;
    Orvane::Curve mTiltGoalOmega;
    Orvane::Curve mTiltMaxForceFactor;
    std::vector<std::shared_ptr<Orvane::Texture>> mFillTextures; // three, filled by the screen
    int mFillFrame = 0;
    int mFillFrameCountdown = 4;
    Orvane::Vector2 mCamPos;
    Orvane::Vector2 mCamSize = Orvane::Vector2(1.0f, 1.0f);
    Orvane::AABB mCamAABB;
    float mAspect;
    GeometryBatch mBatch{kVertexCapacity, kIndexCapacity};
    double mStepTime = 0.0;               // stage time not yet stepped
    int mDescriptionFilesRead = 0;        // .softbody files read by the last loadScene

    // CarDrawer: the car's bodies go into the stage's batch.
    void addBody(QuivoPhysics::Body& body, const std::uint16_t* polyIndices, int polyIndexCount,
                 const Orvane::Vector2* uvs, const Orvane::Color& fill, const Orvane::Color& outline,
                 float outlineWidth, Orvane::PositionTextureColorVert* verts, int& vertCount,
                 std::uint16_t* indices, int& indexCount, float insideFraction, int alpha) override;
    void addRoundedPaintedBody(QuivoPhysics::Body& body, const std::vector<std::uint16_t>& polyIndices,
                               const std::vector<Orvane::Vector2>& uvs, float wheelY, float lineWidth,
                               Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                               int& indexCount, float insideFraction, int alpha) override;
    void addBodyOutline(QuivoPhysics::Body& body, const Orvane::Color& color, float width,
                        Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                        int& indexCount, float insideFraction, int alpha) override;
    Orvane::Vector2 getCameraSize() const override;

private:
    void _destroyScene();
    void _flush(const std::shared_ptr<Orvane::Texture>& texture);
};

} // namespace Plonko
