// Endpoints on the configured hosts, the one connection pointed per service,
// and where the configuration comes from.
#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "Vexo/Network/VexoDevice.h"
#include "support/TempFolder.h"

namespace ConnectionManagerTests {

using BackendTestSupport::BackendFixture;

namespace {

// Key and secret are fixed here, so a case that differs in its hosts is decided by the hosts
// alone. Without a second argument the web host stays empty.
VexoAppSettings::Values hosts(const std::string& api, const std::string& web = std::string())
{
    VexoAppSettings::Values v;
    v.apiHost = api;
    v.webHost = web;
    v.apiKey = "key";
    v.apiSecret = "secret";
    return v;
}

// For tests that set up the configuration themselves. load() also reads the environment, so
// TearDown removes the variables as well as the settings and the shared manager; whatever stayed
// behind would steer the next test in the same process.
class ConfiguredEndpoints : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const char* name : {"PLONKO_BACKEND_API_HOST", "PLONKO_API_KEY", "PLONKO_API_SECRET",
                                 "PLONKO_DEVICE_DIGEST_KEY"}) {
            unsetenv(name);
        }
        VexoAppSettings::reset();
        VexoBackendConnectionManager::resetShared();
    }
};

class Endpoints : public BackendFixture {};

} // namespace

TEST_F(ConfiguredEndpoints, EveryEndpointIsItsPathOnItsHost)
{
    // The API host ends in a slash and the web host doesn't. Both must give paths with a single
    // slash after the host, and the port 8443 has to survive.
    ASSERT_TRUE(VexoAppSettings::configure(hosts("https://api.example.net:8443/", "https://www.example.net")));
    const std::pair<std::string, const char*> cases[] = {
        {VexoAppSettings::appEndpoint(), "https://api.example.net:8443/glimplications/plonko3/v3.0/index.php"},
        {VexoAppSettings::scoreEndpoint(), "https://api.example.net:8443/glimplications/plonko3/index.php"},
        {VexoAppSettings::settingsEndpoint(), "https://api.example.net:8443/glimplications/plonko3/index.php"},
        {VexoAppSettings::leaderboardEndpoint(), "https://api.example.net:8443/glimplications/plonko3/index.php"},
        {VexoAppSettings::authenticateEndpoint(), "https://api.example.net:8443/glimservices/v1/glimkinnet/index.php"},
        {VexoAppSettings::ghostEndpoint(), "https://api.example.net:8443/glimplications/kinnet/plonko3/ghostfile/"},
        {VexoAppSettings::newsEndpoint(), "https://www.example.net/plonko3/news/#news"},
        {VexoAppSettings::tickerEndpoint(), "https://www.example.net/plonko3/news/news_data"},
        {VexoAppSettings::profileEndpoint(), "https://www.example.net/plonko3/profile/#profile"},
        {VexoAppSettings::firstRunEndpoint(), "https://www.example.net/plonko3/register/#step1"},
        {VexoAppSettings::cookieSetURL("00ff"), "https://www.example.net/platform/auth/identcheck?d=00ff"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST_F(ConfiguredEndpoints, HostsMustBeHttpsOrLoopbackAndCredentialsPresent)
{
    struct Case {
        VexoAppSettings::Values values;
        bool on;
    };
    // A good host with an emptied secret, so that the missing credential is the one reason for the
    // refusal.
    VexoAppSettings::Values noSecret = hosts("https://api.example.net");
    noSecret.apiSecret.clear();
    const Case cases[] = {
        {hosts("https://api.example.net"), true},
        {hosts("http://127.0.0.1:9000"), true},
        {hosts("http://api.example.net"), false},
        {hosts("https://api.example.net/some/path"), false},
        {hosts("api.example.net"), false},
        {hosts("ftp://api.example.net"), false},
        {hosts(""), false},
        {noSecret, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VexoAppSettings::configure(c.values), c.on) << c.values.apiHost;
        EXPECT_EQ(VexoAppSettings::isConfigured(), c.on) << c.values.apiHost;
        EXPECT_EQ(VexoAppSettings::appEndpoint().empty(), !c.on) << c.values.apiHost;
    }
    // A refused web host leaves the remote calls on and the pages off.
    ASSERT_TRUE(VexoAppSettings::configure(hosts("https://api.example.net", "http://www.example.net")));
    // configure() returned true, so its result says nothing about the web pages; the empty
    // endpoint is the sign that they are off.
    EXPECT_EQ(VexoAppSettings::newsEndpoint(), "");
}

TEST_F(ConfiguredEndpoints, ValuesComeFromTheUserFoldersFileOrTheEnvironment)
{
    TestSupport::TempFolder folder;
    // The quotes keep the blank at the end of the secret, which has to be part of the key for the
    // signatures. The 32 hexadecimal digits of the digest key become 16 raw bytes, and upper-case
    // digits are accepted.
    folder.write("plonko.conf", "# the publisher's test backend\n"
                                "backend_api_host = https://api.example.net\n"
                                "backend_web_host = https://www.example.net\n"
                                "api_key = 11111111-2222-3333-4444-555555555555\n"
                                "api_secret = \"a secret \"\n"
                                "device_digest_key = 000102030405060708090A0B0C0D0E0F\n");
    ASSERT_TRUE(VexoAppSettings::load(folder.path()));
    EXPECT_EQ(VexoAppSettings::apiSecret(), "a secret ");
    EXPECT_EQ(VexoAppSettings::apiKey(), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(VexoAppSettings::values().deviceDigestKey, BackendTestSupport::digestKeyBytes());
    EXPECT_EQ(VexoAppSettings::tickerEndpoint(), "https://www.example.net/plonko3/news/news_data");

    // The environment goes before the file. That holds for a bad value too: "not hex" leaves the
    // digest key empty instead of falling back to the file's key, and load() still succeeds
    // because that key is optional.
    setenv("PLONKO_BACKEND_API_HOST", "https://other.example.net", 1);
    setenv("PLONKO_DEVICE_DIGEST_KEY", "not hex", 1);
    ASSERT_TRUE(VexoAppSettings::load(folder.path()));
    EXPECT_EQ(VexoAppSettings::appEndpoint(), "https://other.example.net/glimplications/plonko3/v3.0/index.php");
    EXPECT_EQ(VexoAppSettings::values().deviceDigestKey, "");

    TestSupport::TempFolder empty;
    // With the host variable gone and no file in this folder there is no API host. load() must
    // then fail and also turn off what the load before it had set.
    unsetenv("PLONKO_BACKEND_API_HOST");
    EXPECT_FALSE(VexoAppSettings::load(empty.path()));
    EXPECT_FALSE(VexoAppSettings::isConfigured());
}

TEST_F(Endpoints, TheOneConnectionIsPointedPerServiceAndCallsKeepTheirURL)
{
    auto& manager = VexoBackendConnectionManager::sharedBackendConnectionManager();
    auto c = manager.scoresConnection();
    // URL() is read directly after each request for a service, because the next request points the
    // same connection elsewhere.
    EXPECT_EQ(c->URL(), VexoAppSettings::scoreEndpoint());
    EXPECT_EQ(manager.defaultConnection()->URL(), VexoAppSettings::appEndpoint());
    EXPECT_EQ(manager.authenticationConnection()->URL(), VexoAppSettings::authenticateEndpoint());
    EXPECT_EQ(manager.tickerConnection()->URL(), VexoAppSettings::tickerEndpoint());
    // c was handed out for the scores. Getting the same pointer here and from
    // sharedBackendConnection() shows that the services share one object, so a caller that keeps
    // it sees its URL change.
    EXPECT_EQ(manager.settingsConnection(), c);
    EXPECT_EQ(VexoBackendConnection::sharedBackendConnection(), c);

    // The second line points the shared connection at another address before the first call is
    // sent. ghostCall must still go to the plain index.php and not to v3.0, so a call fixes its
    // URL when it is made, not when it is sent.
    auto ghostCall = manager.ghostConnection()->callRemoteMethod("ghost_add");
    auto defaultCall = manager.defaultConnection()->callRemoteMethod("news");
    ASSERT_TRUE(sendAndWait(ghostCall));
    ASSERT_TRUE(sendAndWait(defaultCall));
    const auto log = peer->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/glimplications/plonko3/index.php");
    EXPECT_EQ(log[0].sig, "ok");
    EXPECT_EQ(log[1].path, "/glimplications/plonko3/v3.0/index.php");
    EXPECT_EQ(log[1].sig, "ok");
}

TEST_F(Endpoints, AConnectionHasItsOwnSessionAndNoUserAtFirst)
{
    // The form of a random (version 4) UUID in upper case: the third group starts with 4, the
    // fourth with 8, 9, A or B.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    // create() makes connections apart from the shared one. Nothing is sent here, so the host
    // needn't exist.
    auto a = VexoBackendConnection::create("https://x.invalid/", "k", "s");
    auto b = VexoBackendConnection::create("https://x.invalid/", "k", "s");
    EXPECT_TRUE(std::regex_match(a->sessionID(), uuid)) << a->sessionID();
    EXPECT_NE(a->sessionID(), b->sessionID());
    EXPECT_FALSE(a->authenticated());
    EXPECT_EQ(a->authenticatedID(), "");
    // The token is made from the device identifier of the test support, so it can be worked out
    // here without the connection.
    EXPECT_EQ(a->tokenInfo(), VexoDevice::uidInfo(BackendTestSupport::kDeviceIdentifier));
}

} // namespace ConnectionManagerTests
