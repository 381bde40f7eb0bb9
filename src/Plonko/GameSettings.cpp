#include "Plonko/GameSettings.h"

namespace Plonko {

std::string GameSettings::ContentBasePath;
std::string GameSettings::UserStoreBasePath;
int GameSettings::CurrentDeviceOrientation = 3;
float GameSettings::LineWidth = 1.0f;

} // namespace Plonko
