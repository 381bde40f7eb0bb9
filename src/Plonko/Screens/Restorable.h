#pragma once

namespace Orvane {
class BinaryReader;
class BinaryWriter;
} // namespace Orvane

namespace Plonko {

// A screen whose state goes into the suspend file and comes back from it.
class Restorable {
public:
    // Appends the screen's own state to the suspend stream.
    virtual void saveState(Orvane::BinaryWriter& writer) = 0;
    // Reads it back in the same order; true when the screen restored itself.
    virtual bool restoreState(Orvane::BinaryReader& reader) = 0;

protected:
    ~Restorable() = default;
};

} // namespace Plonko
