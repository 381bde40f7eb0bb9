#pragma once

#include <string>
#include <vector>

#include "Platform/SocialNetworkClient.h"

// The player's link to the social network: login and logout with the
// permissions the game needs, the login's answer handed on as a link, the
// photo post of the car, and the access token kept across launches in
// "facebook_access.bin" (readable by the player only, replaced whole, written
// whenever it changes). A failed request deletes the token file and logs the
// player out. Without an application id (configuration) a login fails at
// once.
class FacebookManager : public Platform::SocialNetworkClient::Delegate {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void loginSuccess() {}
        virtual void loginFailed(bool cancelled) { (void)cancelled; }
        virtual void logoutSuccess() {}
    };

    static constexpr const char* kTokenFileName = "facebook_access.bin";
    static constexpr const char* kCaption = "The professor is in!";

    // The client is not owned. appId and apiKey come from configuration;
    // documentsFolder holds the token file (empty: no token is kept).
    FacebookManager(Platform::SocialNetworkClient& client, std::string appId, std::string apiKey,
                    std::string documentsFolder, Delegate* delegate = nullptr);
    ~FacebookManager() override;

    FacebookManager(const FacebookManager&) = delete;
    FacebookManager& operator=(const FacebookManager&) = delete;

    void setDelegate(Delegate* delegate) { mDelegate = delegate; }
    bool IsLoggedIn() const { return mIsLoggedIn; }
    const std::vector<std::string>& getPermissions() const { return mPermissions; }

    void login();
    void logout();
    bool handleURL(const std::string& url);
    void postImageToWall(const Platform::SocialNetworkClient::Picture& image, const std::string& message = "");

    // Writes the token file when logged in; false (nothing written) when not
    // logged in or the write failed.
    bool encodeAccessTokens();
    // Gives the client the stored token; nothing when the file cannot be read.
    void decodeAccessTokens();
    std::string pathForDataFile() const;

    // The client's answers.
    void didLogin() override;
    void didNotLogin(bool cancelled) override;
    void didLogout() override;
    void requestFailed(const std::string& error) override;
    void requestLoaded(const std::string& result) override;
    void requestReceivedResponse() override;

private:
    void _deleteTokenFile();

    Platform::SocialNetworkClient& mClient;
    std::string mAppId;
    std::string mAPIKey;
    std::string mDocumentsFolder;
    Delegate* mDelegate;
    bool mIsLoggedIn = false;
    std::vector<std::string> mPermissions{"publish_stream", "user_photos"};
};
