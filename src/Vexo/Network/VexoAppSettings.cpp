/*
 * Holds the backend hosts and credentials as one static set of values and builds the endpoint URLs
 * from them. load reads the configuration, decodes the digest key and the line feeds, and hands
 * over to configure, which checks the values and stores them. The endpoint methods go through _api
 * or _web, which join a host with a path and return empty text while the client is off. Callers
 * therefore need a successful load or configure before asking for a URL.
 */
#include "Vexo/Network/VexoAppSettings.h"

#include "Orvane/IO/Log.h"
#include "Platform/Configuration.h"
#include "Platform/HttpClient.h"

const char* const VexoAppSettings::kApplicationIdentifier = "plonko3";
const char* const VexoAppSettings::kDefaultURLScheme = "vexocmd";
bool VexoAppSettings::sConfigured = false;
VexoAppSettings::Values VexoAppSettings::sValues;

namespace {

// "scheme://host[:port]" with nothing after it (a trailing slash is dropped).
bool usableHost(std::string& host, const char* name)
{
    while (!host.empty() && host.back() == '/') host.pop_back();
    const auto schemeEnd = host.find("://");
    std::string why;
    if (schemeEnd == std::string::npos || host.find_first_of("/?#", schemeEnd + 3) != std::string::npos) {
        why = "it must be scheme://host[:port]";
    } else if (!Platform::HttpClient::isAllowedURL(host + "/", &why)) {
        // why says it
    } else {
        return true;
    }
    Orvane::Log::warningf("the backend host %s is not used: %s", name, why.c_str());
    return false;
}

// Turns 32 digits of either case into 16 bytes. On a bad digit it returns false with the bytes
// decoded so far still in the output, so the caller has to clear them.
bool decodeHexKey(const std::string& hex, std::string& bytes)
{
    if (hex.size() != 32) return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char c = hex[k];
            // Makes room for the next digit: "a7" gives 10, then 160 + 7 = 167.
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

// Replaces the first "%@" only, so "/%@/news/news_data" becomes "/plonko3/news/news_data"; a path
// without the mark comes back unchanged.
std::string withIdentifier(const std::string& format)
{
    std::string out = format;
    const auto at = out.find("%@");
    if (at != std::string::npos) out.replace(at, 2, VexoAppSettings::kApplicationIdentifier);
    return out;
}

} // namespace

bool VexoAppSettings::load(const std::string& userStorePath)
{
    Values v;
    auto get = [&](const char* name, std::string& into) {
        Platform::Configuration::getValue(userStorePath, name, into);
    };
    get("backend_api_host", v.apiHost);
    get("backend_web_host", v.webHost);
    get("backend_analytics_host", v.analyticsHost);
    get("api_key", v.apiKey);
    get("api_secret", v.apiSecret);
    get("analytics_key", v.analyticsKey);
    get("analytics_secret", v.analyticsSecret);
    get("score_hash_text", v.scoreHashText);
    get("queue_signature_text", v.queueSignatureText);
    // A configuration value is one line; the signature text has four.
    for (std::size_t at = v.queueSignatureText.find("\\n"); at != std::string::npos;
         at = v.queueSignatureText.find("\\n", at + 1)) {
        // Two characters become one line feed, so the search goes on at the character right after
        // it.
        v.queueSignatureText.replace(at, 2, "\n");
    }
    std::string digestKey;
    get("device_digest_key", digestKey);
    // A missing key passes without a warning; only one that is present and malformed is reported.
    if (!digestKey.empty() && !decodeHexKey(digestKey, v.deviceDigestKey)) {
        Orvane::Log::warning("the device digest key is not 32 hexadecimal digits; calls go without token_info");
        v.deviceDigestKey.clear();
    }
    // The result is that of configure, so a bad digest key alone does not make load fail.
    return configure(v);
}

bool VexoAppSettings::configure(const Values& values)
{
    // Runs before the checks, so a refused configuration also switches off one that was accepted
    // earlier.
    reset();
    Values v = values;
    if (v.apiHost.empty() || v.apiKey.empty() || v.apiSecret.empty()) {
        Orvane::Log::info("no publisher backend is configured; its calls fail at once");
        return false;
    }
    // Only the API host is essential. A refused web or analytics host is blanked below and the
    // client still comes on, without that part. usableHost trims its argument in place, which is
    // why it works on the copy.
    if (!usableHost(v.apiHost, "backend_api_host")) return false;
    if (!v.webHost.empty() && !usableHost(v.webHost, "backend_web_host")) v.webHost.clear();
    if (!v.analyticsHost.empty() && !usableHost(v.analyticsHost, "backend_analytics_host")) v.analyticsHost.clear();
    // load has decoded the key by now, so this counts bytes, not digits; it matters for values
    // passed in directly.
    if (!v.deviceDigestKey.empty() && v.deviceDigestKey.size() != 16) v.deviceDigestKey.clear();
    sValues = v;
    sConfigured = true;
    return true;
}

void VexoAppSettings::reset()
{
    sConfigured = false;
    sValues = Values();
}

// The stored host has no trailing slash, so the path must begin with one.
std::string VexoAppSettings::_api(const std::string& pathFormat)
{
    return sConfigured ? sValues.apiHost + withIdentifier(pathFormat) : std::string();
}

// The web host is optional, so being configured is not enough: without this test the result would
// be a bare path.
std::string VexoAppSettings::_web(const std::string& pathFormat)
{
    return sConfigured && !sValues.webHost.empty() ? sValues.webHost + withIdentifier(pathFormat) : std::string();
}

std::string VexoAppSettings::appEndpoint() { return _api("/glimplications/%@/v3.0/index.php"); }
// Scores, settings and leaderboards share one URL; only appEndpoint has the "v3.0" part.
std::string VexoAppSettings::scoreEndpoint() { return _api("/glimplications/%@/index.php"); }
std::string VexoAppSettings::settingsEndpoint() { return _api("/glimplications/%@/index.php"); }
std::string VexoAppSettings::leaderboardEndpoint() { return _api("/glimplications/%@/index.php"); }
std::string VexoAppSettings::authenticateEndpoint() { return _api("/glimservices/v1/glimkinnet/index.php"); }
std::string VexoAppSettings::ghostEndpoint() { return _api("/glimplications/kinnet/%@/ghostfile/"); }
std::string VexoAppSettings::newsEndpoint() { return _web("/%@/news/#news"); }
std::string VexoAppSettings::tickerEndpoint() { return _web("/%@/news/news_data"); }
std::string VexoAppSettings::profileEndpoint() { return _web("/%@/profile/#profile"); }
std::string VexoAppSettings::firstRunEndpoint() { return _web("/%@/register/#step1"); }

std::string VexoAppSettings::cookieSetURL(const std::string& deviceDigest)
{
    // The digest is lower-case hexadecimal: nothing in it needs escaping.
    const std::string base = _web("/platform/auth/identcheck?d=");
    // An empty base is returned as it is, so callers see empty text instead of a lone digest.
    return base.empty() ? base : base + deviceDigest;
}
