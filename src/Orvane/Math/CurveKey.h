#pragma once

#include <string>

namespace Orvane {

// One point of a Curve: the value at a time, with the slopes of the segments
// that meet there. Tangents are per segment (value change over the whole
// segment), as curve files give them.
struct CurveKey {
    enum Continuity {
        CONTINUITY_SMOOTH = 0,
        CONTINUITY_STEP = 1, // hold this key's value until the next key
    };

    CurveKey() = default;
    CurveKey(float position, float value, float tangentIn = 0.0f, float tangentOut = 0.0f,
             int continuity = CONTINUITY_SMOOTH)
        : continuity(continuity), value(value), position(position), tangentIn(tangentIn), tangentOut(tangentOut)
    {
    }

    // "Smooth" 0, "Step" 1; any other text 0.
    static int curveContinuityFromString(const std::string& name);

    int continuity = CONTINUITY_SMOOTH;
    float value = 0.0f;
    float position = 0.0f; // the key's time
    float tangentIn = 0.0f;
    float tangentOut = 0.0f;
};

} // namespace Orvane
