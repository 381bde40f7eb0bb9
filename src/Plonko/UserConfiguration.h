#pragma once

#include "Platform/Configuration.h"

namespace Plonko {

// The game's configuration ("plonko.conf" in the user store, or the
// environment); read by the platform layer, which the backend client shares.
using UserConfiguration = Platform::Configuration;

} // namespace Plonko
