#pragma once

#include <string>

// The social network service. There is none on this platform: this local
// layer answers as an unavailable service does: never logged in, a login
// attempt fails at once, nothing is posted.
class FacebookManager {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void loginSuccess() {}
        virtual void loginFailed(const std::string& reason) { (void)reason; }
        virtual void logoutSuccess() {}
    };

    explicit FacebookManager(Delegate* delegate = nullptr) : mDelegate(delegate) {}
    void setDelegate(Delegate* delegate) { mDelegate = delegate; }

    bool IsLoggedIn() const { return false; }
    void login();
    void logout();
    // No link is a login answer here.
    bool handleURL(const std::string& url) const
    {
        (void)url;
        return false;
    }
    // Nothing to keep.
    void encodeAccessTokens() {}

private:
    Delegate* mDelegate;
};
