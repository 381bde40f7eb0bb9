// Curves (XML key lists), loaded and evaluated across and beyond their keys.
#include "FuzzSupport.h"
#include "Orvane/Math/Curve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    const Orvane::Curve curve = Orvane::Curve::loadFromXml(FuzzSupport::writeInput(data, size, "in.xml"));
    for (float t = -3.0f; t <= 3.0f; t += 0.25f) curve.Evaluate(t);
    return 0;
}
