#pragma once

#include <vector>

#include "Orvane/Math/Vector2.h"

namespace Orvane {
class BinaryReader;
class BinaryWriter;
}
namespace QuivoPhysics {
class Body;
}

namespace Plonko {

// The snapshot record of one soft body, shared by the level objects and the
// car: point masses, derived frame, ignore flag, damping and tag. A static
// body writes and reads nothing.
class RestoreBodyHelper {
public:
    // One body record read but not yet applied, so that a snapshot can be
    // read whole before anything of the level changes.
    struct BodyState {
        struct Point {
            Orvane::Vector2 mPosition, mVelocity, mForce;
        };
        bool mEmpty = true;                 // a static body's record
        std::vector<Point> mPoints;
        Orvane::Vector2 mPosition;
        float mAngle = 0.0f;
        Orvane::Vector2 mScale;
        Orvane::Vector2 mVelocity;
        float mOmega = 0.0f;
        bool mIgnore = false;
        float mVelDamping = 0.0f;
        int mTag = 0;
    };

    static void saveBodyState(QuivoPhysics::Body* body, Orvane::BinaryWriter& writer);
    // Throws std::runtime_error, before changing anything, when the record's
    // point count is not the body's; a cut stream throws the archive's error.
    static void restoreBodyState(QuivoPhysics::Body* body, Orvane::BinaryReader& reader);

    // The two halves of restoreBodyState: reading changes nothing of the body
    // (same errors), applying cannot fail.
    static BodyState readBodyState(const QuivoPhysics::Body* body, Orvane::BinaryReader& reader);
    static void applyBodyState(QuivoPhysics::Body* body, const BodyState& state);
};

} // namespace Plonko
