#pragma once

#include <cstdint>
#include <string>

#include "Orvane/Messaging/Message.h"

namespace Plonko {

// A new best time of the selected level and car, to be posted as a score.
class Message_PostLevelTime : public Orvane::Message {
public:
    // Copies GameSettings::SelectedLevel and SelectedCar.
    explicit Message_PostLevelTime(std::int32_t timeMs);

    std::string mLevel;
    std::string mCar;
    std::int32_t mTimeMs;
};

} // namespace Plonko
