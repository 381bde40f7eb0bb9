#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Orvane {

// An achievement's progress changed (or is re-sent); the platform layer
// reports it to the game service.
class Message_AchievementUnlocked : public Message {
public:
    Message_AchievementUnlocked(const std::string& achievementID, float percentComplete)
        : Message(MC_PLATFORM, QuivoConstant::MID_ACHIEVEMENT_UNLOCKED), mAchievementID(achievementID),
          mPercentComplete(percentComplete)
    {
    }

    std::string mAchievementID;
    float mPercentComplete; // 0 to 100
};

} // namespace Orvane
