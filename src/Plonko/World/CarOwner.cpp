#include "Plonko/World/CarOwner.h"

namespace Plonko {

CarOwner::~CarOwner() = default;

} // namespace Plonko
