#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Vexo/Network/VexoParameters.h"

namespace Platform {
class PropertyList;
}
class VexoBackendResponse;

// One backend endpoint with the application's credentials and the device's
// identity; it builds and signs remote calls (VexoBackendResponse). Main
// thread. Made shared: every call it builds keeps it alive.
class VexoBackendConnection : public std::enable_shared_from_this<VexoBackendConnection> {
public:
    // initWithURL:key:secret: — a new session id and the device digest.
    static std::shared_ptr<VexoBackendConnection> create(const std::string& url, const std::string& key,
                                                         const std::string& secret);

    // The one connection the backend client shares: the connection manager's.
    static std::shared_ptr<VexoBackendConnection> sharedBackendConnection();

    // A call to the method with the parameters, built and signed for the
    // URL the connection has now, not yet sent.
    std::shared_ptr<VexoBackendResponse> callRemoteMethod(const std::string& method,
                                                          const VexoParameters& parameters = {});
    // The signature of the parameters for the URL the connection has now.
    std::string signatureFromArguments(const VexoParameters& arguments, const std::string& httpMethod) const;
    // Takes the user's name, id, e-mail and avatar from an answer: a non-empty
    // text that differs replaces the stored one; nothing ever clears them.
    void processStandardResponseFields(const Platform::PropertyList& answer);

    // Signing out: the user's name and id are forgotten at once.
    void forgetAuthenticatedUser()
    {
        mAuthenticatedUsername.clear();
        mAuthenticatedID.clear();
    }

    void setURL(const std::string& url) { mApiURL = url; }
    const std::string& URL() const { return mApiURL; }
    const std::string& appKey() const { return mAppKey; }
    const std::string& appSecret() const { return mAppSecret; }
    const std::string& sessionID() const { return mSessionID; }
    const std::string& tokenInfo() const { return mTokenInfo; }
    const std::string& clientIdentifier() const { return mClientIdentifier; }
    void setClientIdentifier(const std::string& identifier) { mClientIdentifier = identifier; }
    const std::string& authenticatedUsername() const { return mAuthenticatedUsername; }
    const std::string& authenticatedEmailAddress() const { return mAuthenticatedEmailAddress; }
    const std::string& authenticatedID() const { return mAuthenticatedID; }
    // The avatar's URL text; empty when there is none.
    const std::string& authenticatedAvatarURL() const { return mAuthenticatedAvatar; }
    bool authenticated() const { return !mAuthenticatedUsername.empty(); }

    // Whole Unix seconds as text ("%.0f" of the current time).
    static std::string unixTimestamp();
    // Tests fix the time; an empty function restores the system clock.
    static void setTimeSource(std::function<double()> unixSeconds);

private:
    VexoBackendConnection() = default;

    std::string mApiURL;
    std::string mAppKey;
    std::string mAppSecret;
    std::string mAuthenticatedUsername;
    std::string mAuthenticatedEmailAddress;
    std::string mAuthenticatedAvatar;
    std::string mAuthenticatedID;
    std::string mClientIdentifier;
    std::string mSessionID;
    std::string mTokenInfo;
};
