#pragma once
// The achievements live with the game data now; this name stays only until
// the shell includes "Plonko/Achievements/AchievementManager.h".
#include "Plonko/Achievements/AchievementManager.h"
