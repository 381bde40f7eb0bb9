#pragma once

#include <string>

// The publisher backend's endpoints and the application's credentials. None
// of them lives in the source: they come from the configuration
// ("plonko.conf" in the user store, or PLONKO_<NAME> in the environment):
//   backend_api_host        scheme, host and port of the remote calls,
//                           e.g. "https://api.example.net" or "https://h:8443"
//   backend_web_host        the same for the web pages
//   backend_analytics_host  the same for the analytics calls
//   api_key, api_secret     the application's key and secret
//   analytics_key, analytics_secret
//   device_digest_key       32 hexadecimal digits: the 16-byte key of the
//                           device digest ("token_info")
//   score_hash_text         the fixed text in front of a score's hash
//   queue_signature_text    the fixed text of the saved score queue's
//                           signature ("\n" stands for a line feed)
// A host must be https, or plain http to a loopback address (tests). Without
// an API host, key and secret the client is off: every endpoint is empty and
// every call fails at once through its failure path.
class VexoAppSettings {
public:
    struct Values {
        std::string apiHost;
        std::string webHost;
        std::string analyticsHost;
        std::string apiKey;
        std::string apiSecret;
        std::string analyticsKey;
        std::string analyticsSecret;
        std::string deviceDigestKey; // 16 bytes
        // The device's identifier for the digest; empty: the machine's own.
        std::string deviceIdentifier;
        std::string scoreHashText;
        std::string queueSignatureText;
    };

    static const char* const kApplicationIdentifier; // "plonko3"
    static const char* const kDefaultURLScheme;      // "vexocmd"

    // Reads the configuration; false (the client is off) when the API host,
    // key or secret is missing or a host is refused. Logs what is wrong,
    // never a secret.
    static bool load(const std::string& userStorePath);
    // Sets the values directly (tests, tools); the same checks as load.
    static bool configure(const Values& values);
    // Off again.
    static void reset();
    static bool isConfigured() { return sConfigured; }
    static const Values& values() { return sValues; }

    // Full URL texts; empty while off (or, for the web host's, without one).
    static std::string appEndpoint();
    static std::string scoreEndpoint();
    static std::string settingsEndpoint();
    static std::string leaderboardEndpoint();
    static std::string authenticateEndpoint();
    static std::string ghostEndpoint();
    static std::string newsEndpoint();
    static std::string tickerEndpoint();
    static std::string profileEndpoint();
    static std::string firstRunEndpoint();
    // The identity-cookie page for a device digest.
    static std::string cookieSetURL(const std::string& deviceDigest);
    static std::string analyticsHost() { return sValues.analyticsHost; }

    static std::string apiKey() { return sValues.apiKey; }
    static std::string apiSecret() { return sValues.apiSecret; }
    static std::string analyticsKey() { return sValues.analyticsKey; }
    static std::string analyticsSecret() { return sValues.analyticsSecret; }
    static std::string scoreHashText() { return sValues.scoreHashText; }
    static std::string queueSignatureText() { return sValues.queueSignatureText; }
    // The scheme of the client's own link commands.
    static std::string defaultURLScheme() { return kDefaultURLScheme; }

private:
    static std::string _api(const std::string& pathFormat);
    static std::string _web(const std::string& pathFormat);

    static bool sConfigured;
    static Values sValues;
};
