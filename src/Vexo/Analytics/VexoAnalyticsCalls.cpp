/*
 * Builds the parameter sets of analytics calls, signs them and turns each into a backend response
 * object. The two remote-method calls gather the session and time fields, add their own, and sign
 * last, since the signature covers only what is in the set by then. The connection supplies the
 * key, secret and session, and must be owned by a shared_ptr because each call uses
 * shared_from_this.
 */
#include "Vexo/Analytics/VexoAnalyticsCalls.h"

#include <cstdio>
#include <ctime>

#include "Platform/Crypto.h"
#include "Vexo/Network/VexoBackendConnection.h"
#include "Vexo/Network/VexoBackendResponse.h"
#include "Vexo/Network/VexoChecksum.h"
#include "Vexo/Network/VexoOAURLEncodingAdditions.h"

using Escape = VexoOAURLEncodingAdditions;

// The clock part is the local time as given, followed by the offset in seconds, not hours and
// minutes: 3600 prints as 03600, and -18000 fills six characters. A null zone gives empty
// brackets, and a text too long for the buffer is cut.
std::string VexoAnalyticsCalls::UTCTimeString(const struct tm& local, long offsetSeconds, const char* zone)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d %05ld (%s)", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offsetSeconds,
                  zone != nullptr ? zone : "");
    return text;
}

std::string VexoAnalyticsCalls::UTCTimeString()
{
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return UTCTimeString(local, local.tm_gmtoff, local.tm_zone);
}

VexoParameters VexoAnalyticsCalls::coreTrackingInfo(const VexoBackendConnection& c, int networkStatus)
{
    VexoParameters info;
    info["session_hash"] = c.sessionID();
    info["timestamp"] = VexoBackendConnection::unixTimestamp();
    info["UTCTime"] = UTCTimeString();
    info["onlineflag"] = std::to_string(networkStatus);
    info["api_key"] = c.appKey();
    return info;
}

// Joins key=value pairs in the container's order, leaving out data parameters and any earlier
// signature. The joined text is encoded a second time as a whole before hashing with the secret
// plus "&", and the hash is encoded too. Changing any of these steps changes the signature.
std::string VexoAnalyticsCalls::analyticsSignature(const VexoBackendConnection& c, const VexoParameters& arguments)
{
    std::string pairs;
    for (const auto& [key, parameter] : arguments) {
        if (parameter.isData || key == "api_sig") continue;
        // Works on a copy, so spaces become plus signs only in the signed text and the posted
        // value keeps them.
        std::string value = parameter.value;
        for (char& ch : value) {
            if (ch == ' ') ch = '+';
        }
        if (!pairs.empty()) pairs += "&";
        pairs += key + "=" + Escape::encodedURLParameterString(value);
    }
    return Escape::encodedURLParameterString(
        VexoChecksum::hashFromString(Escape::encodedURLString(pairs), c.appSecret() + "&"));
}

std::shared_ptr<VexoBackendResponse> VexoAnalyticsCalls::callAnalyticsRemoteMethod(VexoBackendConnection& c,
                                                                                   const std::string& method,
                                                                                   const std::string* context,
                                                                                   int networkStatus)
{
    VexoParameters post = coreTrackingInfo(c, networkStatus);
    post["method"] = method;
    // A null context leaves the field out, while an empty string is still sent and signed.
    if (context != nullptr) post["data"] = *context;
    post["api_sig"] = analyticsSignature(c, post);
    return VexoBackendResponse::create(c.shared_from_this(), post);
}

std::shared_ptr<VexoBackendResponse> VexoAnalyticsCalls::callInitialAnalyticsRemoteMethod(
    VexoBackendConnection& c, const std::string& method, const VexoParameters& parameters, int networkStatus)
{
    VexoParameters post = parameters;
    // Tracking fields overwrite parameters of the same name from the caller, as does the method
    // below.
    for (auto& [key, value] : coreTrackingInfo(c, networkStatus)) post[key] = value;
    if (!c.tokenInfo().empty()) post["token_info"] = c.tokenInfo();
    post["method"] = method;
    if (!c.clientIdentifier().empty()) post["client_id"] = c.clientIdentifier();
    post.erase("api_sig");
    post["api_sig"] = analyticsSignature(c, post);
    return VexoBackendResponse::create(c.shared_from_this(), post);
}

// Adds no tracking fields and no signature, so the caller has to pass a complete set.
std::shared_ptr<VexoBackendResponse> VexoAnalyticsCalls::callWithPOSTData(VexoBackendConnection& c,
                                                                          const VexoParameters& post)
{
    return VexoBackendResponse::create(c.shared_from_this(), post);
}
