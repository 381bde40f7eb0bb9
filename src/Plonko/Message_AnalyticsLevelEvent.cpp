/*
 * Builds the level event from the level's stored progress, read once during construction.
 */
#include "Plonko/Message_AnalyticsLevelEvent.h"

#include "Plonko/GameSettings.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

Message_AnalyticsLevelEvent::Message_AnalyticsLevelEvent(const std::string& level, EventType eventType)
    : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_LEVEL), mLevel(level), mEventType(eventType)
{
    // These start unset: getLevelProgressStats has to write all four, also for a level without a
    // record.
    int played, finished, secrets, best;
    GameSettings::getLevelProgressStats(level, played, finished, secrets, best);
    mTimesPlayed = played;
    mTimesFinished = finished;
    mTimesSecretFound = secrets;
    mBestTime = best;
}

} // namespace Plonko
