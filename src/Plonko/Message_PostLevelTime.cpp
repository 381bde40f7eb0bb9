/*
 * Builds the score message from the time given and the current selection.
 */
#include "Plonko/Message_PostLevelTime.h"

#include "Plonko/GameSettings.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Selecting another level or car afterwards leaves this message unchanged.
Message_PostLevelTime::Message_PostLevelTime(std::int32_t timeMs)
    : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_POST_LEVEL_TIME), mLevel(GameSettings::SelectedLevel),
      mCar(GameSettings::SelectedCar), mTimeMs(timeMs)
{
}

} // namespace Plonko
