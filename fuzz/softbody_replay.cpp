// libFuzzer target: soft-body replay records come from outside (friends'
// ghosts), so any bytes must either decode or be refused with an exception.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/World/SoftBodyReplay.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/ClosedShape.h"
#include "QuivoPhysics/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The body takes the point count the record claims (when it can hold it),
    // so that the decoder gets past its first check.
    std::uint32_t claimed = 0;
    if (size >= 8) std::memcpy(&claimed, data + 4, sizeof claimed);
    const int points = claimed <= 255 ? static_cast<int>(claimed) : 4;

    QuivoPhysics::ClosedShape shape;
    shape.begin();
    for (int i = 0; i < points; ++i) {
        // A circle, clockwise.
        const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(points == 0 ? 1 : points);
        shape.addVertex(Orvane::Vector2(std::cos(a), std::sin(a)));
    }
    shape.finish(false);
    QuivoPhysics::World world(1);
    auto body = std::make_unique<QuivoPhysics::Body>(&world, shape, 1.0f, Orvane::Vector2(), 0.0f,
                                                     Orvane::Vector2(1, 1), true);
    Plonko::SoftBodyReplay replay(body.get(), 0.005f, 0.03f);

    std::ostringstream archive(std::ios::binary);
    {
        Orvane::BinaryWriter writer(archive);
        writer.writeBytes(data, size);
    }
    std::istringstream in(archive.str(), std::ios::binary);
    try {
        Orvane::BinaryReader reader(in);
        const float length = replay.buildFromBinary(reader);
        // What was taken in must play back and write out again.
        replay.setTime(0.0f, length * 0.5f);
        replay.setTime(length * 0.5f, length + 1.0f);
        replay.setTime(length + 1.0f, -1.0f);
        std::ostringstream out(std::ios::binary);
        Orvane::BinaryWriter writer(out);
        replay.serializeToBinary(writer);
    } catch (const std::exception&) {
    }
    body.reset();
    return 0;
}
