/*
 * Turns a key's continuity text into its enum value, matching case exactly.
 */
#include "Orvane/Math/CurveKey.h"

namespace Orvane {

int CurveKey::curveContinuityFromString(const std::string& name)
{
    return name == "Step" ? CONTINUITY_STEP : CONTINUITY_SMOOTH;
}

} // namespace Orvane
