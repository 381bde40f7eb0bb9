/*
 * Login, logout and requests call the delegate back before they return, so the code under test
 * must cope with being re-entered. Token and expiry are the shared session state, written by
 * login, logout or setAccessToken and judged against now, which moves only when a test changes it.
 */
#pragma once

// A recording social network client that logs in: tokens valid until a
// settable expiry against a settable clock, every call noted, answers at once.
#include <string>
#include <vector>

#include "Platform/SocialNetworkClient.h"

namespace shell {

class RecordingSocialClient : public Platform::SocialNetworkClient {
public:
    Delegate* delegate = nullptr;
    std::vector<std::string> calls;
    std::vector<GraphRequest> requests;
    bool loginWorks = true;
    bool loginCancelled = false;
    bool requestWorks = true;
    double now = 1000.0;
    std::string token;
    double expiry = 0.0;

    void setDelegate(Delegate* d) override { delegate = d; }
    void authorize(const std::vector<std::string>& permissions) override
    {
        std::string all;
        for (const std::string& p : permissions) all += " " + p;
        calls.push_back("authorize" + all);
        if (delegate == nullptr) return;
        // Token and expiry are stored before didLogin, so the delegate can already read them
        // inside the callback. Without a delegate no token is granted.
        if (loginWorks) {
            token = "TOKEN-1";
            expiry = now + 3600.0;
            delegate->didLogin();
        } else {
            delegate->didNotLogin(loginCancelled);
        }
    }
    void logout() override
    {
        calls.push_back("logout");
        token.clear();
        expiry = 0.0;
        if (delegate != nullptr) delegate->didLogout();
    }
    bool handleOpenURL(const std::string& url) override
    {
        calls.push_back("handle " + url);
        return url.rfind("fb", 0) == 0;
    }
    void setAccessToken(const std::string& t, double e) override
    {
        token = t;
        expiry = e;
    }
    std::string getAccessToken() const override { return token; }
    double getExpirationDate() const override { return expiry; }
    // The comparison is strict: a login at 1000 expires at 4600, and the session is already
    // invalid when now equals 4600.
    bool isSessionValid() const override { return !token.empty() && expiry > now; }
    // Requests go into their own list and leave no entry in calls.
    void request(const GraphRequest& r) override
    {
        requests.push_back(r);
        if (delegate == nullptr) return;
        if (requestWorks) delegate->requestLoaded("{\"id\":\"1\"}");
        else delegate->requestFailed("The network said no");
    }
};

} // namespace shell
