#pragma once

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
    static void saveBodyState(QuivoPhysics::Body* body, Orvane::BinaryWriter& writer);
    // Throws std::runtime_error, before changing anything, when the record's
    // point count is not the body's; a cut stream throws the archive's error.
    static void restoreBodyState(QuivoPhysics::Body* body, Orvane::BinaryReader& reader);
};

} // namespace Plonko
