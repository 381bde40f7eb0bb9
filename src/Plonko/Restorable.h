#pragma once

namespace Orvane {
class BinaryReader;
class BinaryWriter;
} // namespace Orvane

namespace Plonko {

// A screen's own block in the suspend file. restoreState reads exactly what
// saveState wrote and may throw on bad data.
class Restorable {
public:
    virtual ~Restorable() = default;
    virtual void saveState(Orvane::BinaryWriter& writer) = 0;
    virtual void restoreState(Orvane::BinaryReader& reader) = 0;
};

} // namespace Plonko
