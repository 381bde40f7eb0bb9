/*
 * Keeps the login state of a social network session and saves its token between runs. The
 * constructor loads a saved token into the client; after that, login and logout requests go out to
 * the client, and its callbacks update mIsLoggedIn and the token file before they tell the
 * delegate. File trouble is logged and never thrown to the caller, so a login stands even when its
 * token could not be saved.
 */
#include "Classes/FacebookManager.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

namespace {
// These keys stand before their values in the file, and decodeAccessTokens() refuses a file whose
// keys differ. Changing one makes the files already saved unreadable.
const char* const kTokenKey = "FB_accessToken";
const char* const kExpiryKey = "FB_expiryDate";
// A token file is a few hundred bytes.
constexpr std::uintmax_t kMaxTokenFileSize = 64 * 1024;
} // namespace

FacebookManager::FacebookManager(Platform::SocialNetworkClient& client, std::string appId, std::string apiKey,
                                 std::string documentsFolder, Delegate* delegate)
    : mClient(client), mAppId(std::move(appId)), mAPIKey(std::move(apiKey)),
      mDocumentsFolder(std::move(documentsFolder)), mDelegate(delegate)
{
    // The client is held by reference and must outlive this object, whose destructor takes the
    // delegate away again.
    mClient.setDelegate(this);
    std::error_code ec;
    // The saved token has to reach the client before isSessionValid() is asked below, or a kept
    // session would not count.
    if (!mDocumentsFolder.empty() && std::filesystem::exists(pathForDataFile(), ec)) decodeAccessTokens();
    mIsLoggedIn = !mAppId.empty() && mClient.isSessionValid();
}

FacebookManager::~FacebookManager()
{
    mClient.setDelegate(nullptr);
}

std::string FacebookManager::pathForDataFile() const
{
    return mDocumentsFolder + "/" + kTokenFileName;
}

void FacebookManager::login()
{
    if (mAppId.empty()) {
        Orvane::Log::info("no social network application is configured; the login fails");
        // The failure is reported from within login() itself, so the delegate must be ready for
        // loginFailed() before this call returns.
        didNotLogin(false);
        return;
    }
    mClient.authorize(mPermissions);
}

void FacebookManager::logout()
{
    mClient.logout();
}

bool FacebookManager::handleURL(const std::string& url)
{
    return mClient.handleOpenURL(url);
}

void FacebookManager::postImageToWall(const Platform::SocialNetworkClient::Picture& image, const std::string& message)
{
    Platform::SocialNetworkClient::GraphRequest request;
    request.path = "me/photos";
    request.method = "POST";
    request.parameters = {{"api_key", mAPIKey}, {"message", message}, {"caption", kCaption}};
    request.source = image;
    mClient.request(request);
}

bool FacebookManager::encodeAccessTokens()
{
    // Without a user folder there is nowhere to keep the token.
    if (!mIsLoggedIn || mDocumentsFolder.empty()) return false;
    const std::string path = pathForDataFile();
    Orvane::Log::infof("Writing access tokens to '%s'", path.c_str());
    try {
        std::error_code ec;
        // An error here is not checked on its own: without the folder the file does not open, and
        // the test below catches that.
        std::filesystem::create_directories(mDocumentsFolder, ec);
        Orvane::BinaryOutputFile file(path);
        // The token is a credential: only the player may read it, from the first byte on.
        if (!file.isOpen() || ::chmod(file.getTemporaryPath().c_str(), S_IRUSR | S_IWUSR) != 0) {
            Orvane::Log::errorf("the access token file %s cannot be written", path.c_str());
            return false;
        }
        Orvane::BinaryWriter writer(file.stream());
        // Key, token, key, expiry: decodeAccessTokens() reads them back in exactly this order and
        // with the same types.
        writer.Write(kTokenKey);
        writer.Write(mClient.getAccessToken());
        writer.Write(kExpiryKey);
        writer.Write(mClient.getExpirationDate());
        file.commit();
        return true;
    } catch (const std::exception& e) {
        Orvane::Log::errorf("the access token file could not be written: %s", e.what());
        return false;
    }
}

void FacebookManager::decodeAccessTokens()
{
    const std::string path = pathForDataFile();
    Orvane::Log::infof("Loading access tokens from file '%s'", path.c_str());
    std::string bytes;
    // The limit of 65536 bytes keeps an oversized file from being read into memory.
    if (!Orvane::FileHelper::readWholeFile(path, bytes, kMaxTokenFileSize)) {
        Orvane::Log::warning("the access token file cannot be read");
        return;
    }
    try {
        std::istringstream in(bytes);
        Orvane::BinaryReader reader(in);
        std::string key;
        std::string token;
        double expiry = 0.0;
        reader.Read(key);
        // A wrong key jumps to the handler below. The client gets the token only after both
        // entries were read, so a damaged file changes nothing in it.
        if (key != kTokenKey) throw std::runtime_error("no token entry");
        reader.Read(token);
        reader.Read(key);
        if (key != kExpiryKey) throw std::runtime_error("no expiry entry");
        reader.Read(expiry);
        mClient.setAccessToken(token, expiry);
    } catch (const std::exception& e) {
        Orvane::Log::warningf("the access token file cannot be read: %s", e.what());
    }
}

void FacebookManager::_deleteTokenFile()
{
    if (mDocumentsFolder.empty()) return;
    std::error_code ec;
    // With the error code a file that is already missing is no failure and nothing is thrown.
    std::filesystem::remove(pathForDataFile(), ec);
}

void FacebookManager::didLogin()
{
    // Set first, because encodeAccessTokens() writes nothing while this is false.
    mIsLoggedIn = true;
    // A new token is kept at once, not only when the game goes to the background.
    encodeAccessTokens();
    if (mDelegate != nullptr) mDelegate->loginSuccess();
}

void FacebookManager::didNotLogin(bool cancelled)
{
    mIsLoggedIn = false;
    if (mDelegate != nullptr) mDelegate->loginFailed(cancelled);
}

void FacebookManager::didLogout()
{
    mIsLoggedIn = false;
    _deleteTokenFile();
    if (mDelegate != nullptr) mDelegate->logoutSuccess();
}

void FacebookManager::requestFailed(const std::string& error)
{
    // The text goes in as an argument, so a percent sign in it is not taken for a format.
    Orvane::Log::warningf("%s", error.c_str());
    // Any failed request, a picture post included, gives up the saved token. The file is removed
    // here as well as in didLogout(), so it also goes when nobody is logged in and logout() is not
    // called.
    _deleteTokenFile();
    // The token is gone: this run does not act as if the player were still logged in.
    if (mIsLoggedIn) logout();
}

void FacebookManager::requestLoaded(const std::string& result)
{
    Orvane::Log::infof("Result Output: %s", result.c_str());
}

void FacebookManager::requestReceivedResponse()
{
    Orvane::Log::info("received response");
}
