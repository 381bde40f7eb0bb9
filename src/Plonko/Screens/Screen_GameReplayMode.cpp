#include "Plonko/Screens/Screen_Game.h"

namespace Plonko {

void Screen_Game::setReplayTime(float time)
{
    // The level raced no ghost cars yet: nothing follows the replay but the
    // level itself, which the replay manager moves.
    (void)time;
}

} // namespace Plonko
