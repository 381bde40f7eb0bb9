#pragma once

#include "Platform/SocialNetworkClient.h"

namespace Platform {

// There is no social network client on Linux: a login fails at once (not
// cancelled), nobody is ever logged in, no link is a login answer and a
// request fails at once. A token handed in is kept but never valid.
class LinuxSocialNetworkClient : public SocialNetworkClient {
public:
    void setDelegate(Delegate* delegate) override { mDelegate = delegate; }
    void authorize(const std::vector<std::string>& permissions) override;
    void logout() override;
    bool handleOpenURL(const std::string& url) override
    {
        (void)url;
        return false;
    }
    void setAccessToken(const std::string& token, double expirySeconds) override
    {
        mToken = token;
        mExpiry = expirySeconds;
    }
    std::string getAccessToken() const override { return mToken; }
    double getExpirationDate() const override { return mExpiry; }
    bool isSessionValid() const override { return false; }
    void request(const GraphRequest& request) override;

private:
    Delegate* mDelegate = nullptr;
    std::string mToken;
    double mExpiry = 0.0;
};

} // namespace Platform
