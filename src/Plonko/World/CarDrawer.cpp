#include "Plonko/World/CarDrawer.h"

namespace Plonko {

CarDrawer::~CarDrawer() = default;

} // namespace Plonko
