// The social-network manager over a recording client that logs in: login and
// logout with their delegate calls, the photo post's exact fields, a failed
// request, and the token file (its round trip, permissions and refusals).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Classes/FacebookManager.h"
#include "Classes/RecordingSocialClient.h"
#include "Orvane/IO/BinaryWriter.h"
#include "support/TempFolder.h"

namespace shell {
namespace FacebookManagerTests {
namespace {

using Calls = std::vector<std::string>;

// Each callback becomes one string in order, so comparing the whole list checks which calls came,
// how many times and whether a failed login was a cancelled one.
class RecordingDelegate : public FacebookManager::Delegate {
public:
    Calls got;
    void loginSuccess() override { got.push_back("success"); }
    void loginFailed(bool cancelled) override { got.push_back(cancelled ? "failed cancelled" : "failed"); }
    void logoutSuccess() override { got.push_back("logout"); }
};

class FacebookManagerTest : public ::testing::Test {
protected:
    // The directory part must stay the same as the one make() passes to the manager, or the
    // existence checks would look at the wrong place.
    std::string tokenFile() const { return folder.path() + "/Documents/facebook_access.bin"; }
    std::unique_ptr<FacebookManager> make(const std::string& appId = "123456789012345")
    {
        // Every manager from make() shares the fixture's client and delegate, so what one of them
        // records is still there for the next unless the test clears it.
        return std::make_unique<FacebookManager>(client, appId, "0123456789abcdef0123456789abcdef",
                                                 folder.path() + "/Documents", &delegate);
    }
    static unsigned mode(const std::string& path)
    {
        // A file that can't be examined gives 0, which fails a comparison with 0600 instead of
        // passing unnoticed. The mask keeps only the permission bits and drops the file type.
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0) return 0;
        return st.st_mode & 0777u;
    }

    TestSupport::TempFolder folder;
    RecordingSocialClient client;
    RecordingDelegate delegate;
};

TEST_F(FacebookManagerTest, LoginKeepsTheTokenAtOnceForThePlayerOnlyAndLogoutRemovesIt)
{
    auto manager = make();
    EXPECT_FALSE(manager->IsLoggedIn());
    manager->login();
    EXPECT_EQ(client.calls, Calls{"authorize publish_stream user_photos"});
    EXPECT_TRUE(manager->IsLoggedIn());
    EXPECT_EQ(delegate.got, Calls{"success"});
    ASSERT_TRUE(std::filesystem::exists(tokenFile())) << "written when it changes, not only at suspend";
    EXPECT_EQ(mode(tokenFile()), 0600u);
    EXPECT_FALSE(std::filesystem::exists(tokenFile() + ".tmp"));

    // The next launch starts logged in with the same token.
    manager.reset();
    // A separate client stands for the next launch, so its token can only have come from the file.
    // It takes over the first client's time so that the expiry, 3600 seconds after login, is still
    // ahead and compares exactly.
    RecordingSocialClient nextLaunch;
    nextLaunch.now = client.now;
    FacebookManager restored(nextLaunch, "123456789012345", "k", folder.path() + "/Documents", &delegate);
    EXPECT_TRUE(restored.IsLoggedIn());
    EXPECT_EQ(nextLaunch.token, "TOKEN-1");
    EXPECT_EQ(nextLaunch.expiry, client.now + 3600.0);

    restored.logout();
    EXPECT_FALSE(restored.IsLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(tokenFile()));
    // Only the last entry is checked, because the shared delegate still holds the "success" of the
    // login above.
    EXPECT_EQ(delegate.got.back(), "logout");
}

TEST_F(FacebookManagerTest, AFailedLoginAndAMissingApplicationIdFailAtOnce)
{
    client.loginWorks = false;
    client.loginCancelled = true;
    auto manager = make();
    manager->login();
    EXPECT_EQ(delegate.got, Calls{"failed cancelled"});

    // The delegate and the client still hold the cancelled attempt. Without clearing both, the
    // exact comparison and the empty call list below would fail.
    delegate.got.clear();
    client.calls.clear();
    client.loginWorks = true;
    auto unconfigured = make("");
    unconfigured->login();
    EXPECT_EQ(delegate.got, Calls{"failed"}) << "no application id: no login is tried";
    EXPECT_TRUE(client.calls.empty());
    EXPECT_FALSE(unconfigured->IsLoggedIn());
}

TEST_F(FacebookManagerTest, ThePostCarriesTheExactFieldsAndAFailedRequestLogsOut)
{
    auto manager = make();
    manager->login();
    Platform::SocialNetworkClient::Picture picture;
    picture.width = 2;
    picture.height = 1;
    picture.rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    manager->postImageToWall(picture, "Look!");
    manager->postImageToWall(picture);
    ASSERT_EQ(client.requests.size(), 2u);
    const auto& post = client.requests[0];
    EXPECT_EQ(post.path, "me/photos");
    EXPECT_EQ(post.method, "POST");
    // The whole map is compared, so an extra field fails as much as a missing one. The api_key is
    // the third constructor argument from make(), not the application id.
    EXPECT_EQ(post.parameters, (std::map<std::string, std::string>{{"api_key", "0123456789abcdef0123456789abcdef"},
                                                                   {"message", "Look!"},
                                                                   {"caption", "The professor is in!"}}));
    EXPECT_EQ(post.source.rgba, picture.rgba);
    // A picture posted without a message still carries the field, with an empty text.
    EXPECT_EQ(client.requests[1].parameters.at("message"), "");
    EXPECT_EQ(client.requests[1].parameters.at("caption"), "The professor is in!");
    EXPECT_TRUE(manager->IsLoggedIn());

    // The login above left a valid token, so its file and the logged-in state can only go because
    // of this refused request.
    client.requestWorks = false;
    manager->postImageToWall(picture, "again");
    EXPECT_FALSE(std::filesystem::exists(tokenFile()));
    EXPECT_FALSE(manager->IsLoggedIn()) << "the token is gone: the player is logged out";
    EXPECT_EQ(delegate.got.back(), "logout");
}

TEST_F(FacebookManagerTest, TokenFilesThatAreStaleForeignOrBrokenLeaveThePlayerLoggedOut)
{
    // An output stream doesn't create missing directories, and no manager has saved anything here
    // yet.
    std::filesystem::create_directories(folder.path() + "/Documents");
    // Writes the token file's layout by hand: key, token, expiry key, expiry as a double. The
    // order and the types must match what the manager reads, otherwise the "valid" case fails too.
    auto writeToken = [&](const std::string& key, double expiry) {
        std::ofstream out(tokenFile(), std::ios::binary | std::ios::trunc);
        Orvane::BinaryWriter writer(out);
        writer.Write(key);
        writer.Write(std::string("OLD"));
        writer.Write("FB_expiryDate");
        writer.Write(expiry);
    };
    struct Case {
        const char* what;
        std::function<void()> write;
        bool loggedIn;
    };
    const std::vector<Case> cases = {
        {"valid", [&] { writeToken("FB_accessToken", client.now + 10.0); }, true},
        {"expired", [&] { writeToken("FB_accessToken", client.now - 1.0); }, false},
        {"another key", [&] { writeToken("FB_somethingElse", client.now + 10.0); }, false},
        {"cut short", [&] { std::ofstream(tokenFile(), std::ios::binary | std::ios::trunc) << "\x16"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The client outlives each case, and the "valid" one comes first. Its token and expiry are
        // wiped so that they can't make a later case look logged in.
        client.token.clear();
        client.expiry = 0.0;
        c.write();
        EXPECT_EQ(make()->IsLoggedIn(), c.loggedIn);
    }

    // Logged out, the manager leaves an existing file as it is.
    writeToken("FB_accessToken", client.now - 1.0);
    // The expired file keeps the manager logged out, so saving must return false and leave the
    // file's write time unchanged.
    const auto before = std::filesystem::last_write_time(tokenFile());
    auto manager = make();
    EXPECT_FALSE(manager->encodeAccessTokens());
    EXPECT_EQ(std::filesystem::last_write_time(tokenFile()), before);
}

} // namespace
} // namespace FacebookManagerTests
} // namespace shell
