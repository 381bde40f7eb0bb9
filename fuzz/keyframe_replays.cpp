// The keyframe records of a level's recording (a boolean, the camera, a
// rope) and the level ".replay" container that holds them with a body's:
// saved replays and suspend files are the player's files, friends' replays
// come from outside. The first byte picks one record or the whole container
// (the rest follows the archive header); whatever is taken in must play
// back at any time, far ones included.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>

#include "FuzzSupport.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/World/BooleanReplay.h"
#include "Plonko/World/CameraReplay.h"
#include "Plonko/World/FakeRope.h"
#include "Plonko/World/FakeRopeReplay.h"
#include "Plonko/World/SoftBodyReplay.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/ClosedShape.h"
#include "QuivoPhysics/World.h"

namespace {

// A level's worth of recorded things, made fresh for every input.
struct Level {
    Level()
        : world(1), rope(3.0f, 6, Orvane::Vector2(0, 0), Orvane::Vector2(3, 0)), flagReplay(flag, 4),
          camera(4), ropeReplay(&rope, 4)
    {
        QuivoPhysics::ClosedShape shape;
        shape.begin();
        for (int i = 0; i < 5; ++i) {
            const float a = -6.2831853f * static_cast<float>(i) / 5.0f;
            shape.addVertex(Orvane::Vector2(std::cos(a), std::sin(a)));
        }
        shape.finish(false);
        body = std::make_unique<QuivoPhysics::Body>(&world, shape, 1.0f, Orvane::Vector2(), 0.0f,
                                                    Orvane::Vector2(1, 1), false);
        bodyReplay = std::make_unique<Plonko::SoftBodyReplay>(body.get(), 0.005f, 0.03f);
        rope.mPowered = true;
        for (Orvane::ReplayableObject* o : objects()) replays.addReplayObject(o);
    }
    ~Level()
    {
        bodyReplay.reset();
        body.reset();
    }
    std::vector<Orvane::ReplayableObject*> objects()
    {
        return {&flagReplay, &camera, &ropeReplay, bodyReplay.get()};
    }

    QuivoPhysics::World world;
    bool flag = false;
    Plonko::FakeRope rope;
    Plonko::BooleanReplay flagReplay;
    Plonko::CameraReplay camera;
    Plonko::FakeRopeReplay ropeReplay;
    std::unique_ptr<QuivoPhysics::Body> body;
    std::unique_ptr<Plonko::SoftBodyReplay> bodyReplay;
    Orvane::ReplayManager replays;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    if (size == 0) return 0;
    Level level;
    const int pick = data[0] % 4;
    std::ostringstream archive(std::ios::binary);
    {
        Orvane::BinaryWriter writer(archive);
        writer.writeBytes(data + 1, size - 1);
    }
    std::istringstream in(archive.str(), std::ios::binary);
    try {
        if (pick < 3) {
            Orvane::BinaryReader reader(in);
            Orvane::ReplayableObject* objects[] = {&level.flagReplay, &level.camera, &level.ropeReplay};
            const float length = objects[pick]->buildFromBinary(reader);
            for (float t : {0.0f, length * 0.5f, length, length + 1.0f, -1.0f, 1e20f, -1e20f}) {
                objects[pick]->setTime(length, t);
            }
        } else {
            level.replays.overwriteWithStreamData(in);
            level.replays.mMode = Orvane::ReplayManager::MODE_PLAYBACK;
            const float length = level.replays.getLength();
            for (float t : {length * 0.5f, 0.0f, length, 1e20f}) level.replays.playbackSetTime(t);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
