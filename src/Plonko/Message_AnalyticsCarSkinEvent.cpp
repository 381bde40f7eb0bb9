/*
 * Builds the skin event, querying the database for its count during construction.
 */
#include "Plonko/Message_AnalyticsCarSkinEvent.h"

#include "Plonko/GameSettings.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The count is taken here and not refreshed, so a skin change must be stored before construction
// to show in it.
Message_AnalyticsCarSkinEvent::Message_AnalyticsCarSkinEvent(EventType eventType)
    : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_CAR_SKIN), mEventType(eventType),
      mCustomSkinCount(GameSettings::getRowCountForQuery("SELECT * FROM CarMaterialInfo WHERE " +
                                                         QuivoConstant::CarMaterialInfoFieldNames[1] + "=0"))
{
}

} // namespace Plonko
