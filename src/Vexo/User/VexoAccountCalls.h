#pragma once

#include <memory>
#include <string>

#include "Vexo/Network/VexoParameters.h"

class VexoBackendConnection;
class VexoBackendResponse;

// The backend's account, comment and social-service methods. Each builds
// and signs a call on the connection and returns it unsent; the caller sends
// it. The game itself sends only the authentic-user report.
class VexoAccountCalls {
public:
    using Call = std::shared_ptr<VexoBackendResponse>;
    using Connection = VexoBackendConnection;

    static Call loginUsername(Connection& c, const std::string& username, const std::string& password);
    // An avatar of no bytes goes as an empty file part.
    static Call createUsername(Connection& c, const std::string& username, const std::string& password,
                               const std::string& email, const std::string& avatar);
    // Forgets the connection's user before the call is built.
    static Call logout(Connection& c);
    static Call addComment(Connection& c, const std::string& comment, const std::string& entityId,
                           const std::string& app, long long type);
    static Call getComments(Connection& c, const std::string& app, const std::string& entityId, long long type);
    static Call getNetworks(Connection& c);
    static Call getProfile(Connection& c);
    static Call getProfileAndNetworks(Connection& c);
    static Call saveProfile(Connection& c, const std::string& username, const std::string& email);
    static Call saveAvatars(Connection& c, const std::string& smallAvatar, const std::string& largeAvatar);
    static Call enableNetwork(Connection& c, long long networkId);
    static Call disableNetwork(Connection& c, long long networkId);
    static Call checkNetwork(Connection& c, long long networkId);
    static Call confirmNetwork(Connection& c, long long networkId, const std::string& username,
                               const std::string& password);
    static Call confirmFacebookNetwork(Connection& c, const VexoParameters& parameters);
    static Call getNetworkProfile(Connection& c, long long networkId);
    static Call reportAuthenticUserStatus(Connection& c, bool authentic);
};
