#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Vexo/Network/VexoParameters.h"

class VexoBackendConnection;
class VexoBackendResponse;

// Analytics calls: signed in the analytics way (the sorted, escaped pairs
// alone, without HTTP method and URL) and carrying the core tracking fields.
// Each is returned unsent.
class VexoAnalyticsCalls {
public:
    static constexpr double kProtocolVersion = 2.0; // sent as "%.2f"

    // "session_hash", "timestamp", "UTCTime", "onlineflag", "api_key".
    static VexoParameters coreTrackingInfo(const VexoBackendConnection& c, int networkStatus);
    static std::string analyticsSignature(const VexoBackendConnection& c, const VexoParameters& arguments);
    // An event; "data" = the context text when there is one.
    static std::shared_ptr<VexoBackendResponse> callAnalyticsRemoteMethod(VexoBackendConnection& c,
                                                                          const std::string& method,
                                                                          const std::string* context,
                                                                          int networkStatus);
    // The start call: the given parameters, the tracking fields, "token_info"
    // and "client_id".
    static std::shared_ptr<VexoBackendResponse> callInitialAnalyticsRemoteMethod(VexoBackendConnection& c,
                                                                                 const std::string& method,
                                                                                 const VexoParameters& parameters,
                                                                                 int networkStatus);
    // A saved call sent again exactly as it was signed.
    static std::shared_ptr<VexoBackendResponse> callWithPOSTData(VexoBackendConnection& c,
                                                                 const VexoParameters& post);
    // Local time: "YYYY-MM-DD hh:mm:ss OFFSET (ZONE)", the offset in seconds
    // east of UTC as "%05d".
    static std::string UTCTimeString();
    static std::string UTCTimeString(const struct tm& local, long offsetSeconds, const char* zone);
};
