#pragma once

#include <string>
#include <vector>

#include "Orvane/Math/CurveKey.h"

namespace Orvane {

// What a curve gives before its first key and after its last.
enum CurveLoopType {
    CURVE_LOOP_CONSTANT = 0,     // the end key's value
    CURVE_LOOP_CYCLE = 1,        // the curve repeats
    CURVE_LOOP_CYCLE_OFFSET = 2, // repeats, each repetition shifted by last value - first value
    CURVE_LOOP_OSCILLATE = 3,    // repeats forwards and backwards in turn
    CURVE_LOOP_LINEAR = 4,       // a straight line along the end key's tangent
};

// A key-framed function of one float: keys in strictly increasing position,
// joined by cubic Hermite segments. Read from the XML form of a serialised
// curve asset (<XnaContent><Asset Type="Framework:Curve"> with PreLoop,
// PostLoop and Keys). A curve without keys is 0 everywhere, so a curve file
// that does not load makes its effect vanish rather than fail.
class Curve {
public:
    Curve() = default;

    // The keys and loop types of a curve file; faults are printed and the curve
    // holds what was read before them. Loop types the file does not give are
    // Constant.
    static Curve loadFromXml(std::string path);

    // Appends a key; a position not greater than the last key's is refused
    // with a printed line and the curve stays as it was.
    void addCurveKey(CurveKey key);

    float Evaluate(float position) const;

    // Position of the last key; 0 without keys.
    float getLastTime() const;

    // "Constant", "Cycle", "CycleOffset", "Oscillate", "Linear"; anything else Constant.
    static int curveLoopTypeFromString(const std::string& name);

    static float Hermite(const CurveKey& k1, const CurveKey& k2, float t);
    // The segment [k0, k1] that holds the position, and the fraction along it.
    float FindSegment(float position, int& k0, int& k1) const;
    // Which repetition of the key range the position falls in (negative before it).
    float CalcCycle(float position) const;

    const std::vector<CurveKey>& getKeys() const { return mKeys; }
    int getPreLoop() const { return mPreLoop; }
    void setPreLoop(int loopType) { mPreLoop = loopType; }
    int getPostLoop() const { return mPostLoop; }
    void setPostLoop(int loopType) { mPostLoop = loopType; }

private:
    std::vector<CurveKey> mKeys;
    int mPostLoop = CURVE_LOOP_CONSTANT;
    int mPreLoop = CURVE_LOOP_CONSTANT;
    float mTimeRange = 0.0f;    // last position - first position
    float mInvTimeRange = 0.0f; // 1 / mTimeRange; unused with one key
};

} // namespace Orvane
