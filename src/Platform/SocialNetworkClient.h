#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Platform {

// The social network's client as the social-network manager uses it: login
// with permissions, logout, the login's answer coming back as a link, the
// access token and its expiry, and requests to the network's graph. Answers
// reach the delegate on the main thread, possibly before the call returns.
// One Linux implementation (LinuxSocialNetworkClient) and a recording fake in
// the tests.
class SocialNetworkClient {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void didLogin() = 0;
        virtual void didNotLogin(bool cancelled) = 0;
        virtual void didLogout() = 0;
        virtual void requestFailed(const std::string& error) = 0;
        virtual void requestLoaded(const std::string& result) = 0;
        virtual void requestReceivedResponse() = 0;
    };

    // A picture sent with a request: RGBA rows, top row first.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };
    struct GraphRequest {
        std::string path;
        std::string method;
        std::map<std::string, std::string> parameters;
        Picture source;
    };

    virtual ~SocialNetworkClient() = default;

    virtual void setDelegate(Delegate* delegate) = 0;
    virtual void authorize(const std::vector<std::string>& permissions) = 0;
    virtual void logout() = 0;
    // True when the link was the login's answer and the client took it.
    virtual bool handleOpenURL(const std::string& url) = 0;

    virtual void setAccessToken(const std::string& token, double expirySeconds) = 0;
    virtual std::string getAccessToken() const = 0;
    // Seconds since 1970.
    virtual double getExpirationDate() const = 0;
    // A token is held and has not expired.
    virtual bool isSessionValid() const = 0;

    virtual void request(const GraphRequest& request) = 0;
};

} // namespace Platform
