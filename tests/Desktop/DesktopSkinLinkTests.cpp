// A backend page's skin links through the real game: the built game started
// as a player starts it against the loopback backend over https, on an X
// server under a window manager. A new user folder meets the first run's
// registration page, shown by the real desktop helper over the game's window.
// The page holds an ad (a sandboxed frame of another origin that may run
// scripts and open windows) that clicks its skin link when the player clicks
// in it and when it loses the focus, and the page's own skin link. The player
// clicks the ad, then the page's link (XTEST). The page's skin is stored; the
// ad's is never fetched, and the game says it refused the ad's link. What was
// stored is read from the disk and with python3's sqlite3.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/TestFiles.h"
#include "Vexo/Network/BackendPeer.h"

// Last: Xlib's macros would break the test framework's headers.
#include <X11/Xutil.h>

#include "Desktop/DesktopGame.h"

namespace desktop {
namespace DesktopSkinLinkTests {
namespace {

namespace fs = std::filesystem;
using BackendTestSupport::BackendPeer;
using BackendTestSupport::percentEncoded;

// What the page shows where the player clicks: the ad, and the page's own link.
const unsigned long kAdColour = 0xcc4444;
const unsigned long kOwnLinkColour = 0x4444cc;

// The registration page: the ad over its upper part, its own skin link
// below. It says it has loaded, as the backend's pages do. (The ad's
// document holds no single quote: it is the frame's attribute as it is.)
std::string registrationPage(const std::string& adLink, const std::string& ownLink)
{
    const std::string ad =
        "<html><body style=\"margin:0;height:100vh;background:#c44\">an ad"
        "<a id=link target=_blank href=\"" + adLink + "\">.</a>"
        "<script>var link = document.getElementById(\"link\");"
        "[\"click\", \"blur\"].forEach(function(type) { window.addEventListener(type, function(event) {"
        " if (event.target !== link) link.click(); }); });</script></body></html>";
    return "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0;background:#2a7'>"
           "<iframe sandbox='allow-scripts allow-popups' srcdoc='" + ad +
           "' style='position:absolute;left:0;top:0;width:100%;height:40vh;border:0'></iframe>"
           "<a href='" + ownLink + "' style='position:absolute;left:0;top:60vh;width:100%;height:30vh;"
           "background:#44c'>the page's skin</a>"
           "<script>window.addEventListener('load', function() { plonko3.sendLink('plonko3://pagedidload'); });"
           "</script></body></html>";
}

// The helper's page over the game's window, once shown (it belongs to the
// game's window from then on); 0 until then.
Window pageOver(Display* x, Window game)
{
    for (unsigned long client : property(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW)) {
        Window owner = 0;
        if (client != game && XGetTransientForHint(x, client, &owner) != 0 && owner == game && viewable(x, client))
            return client;
    }
    return 0;
}

// The colour the screen shows at a point of the window, 0xRRGGBB.
unsigned long shownAt(Display* x, Window window, int wx, int wy)
{
    int rx = 0;
    int ry = 0;
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), wx, wy, &rx, &ry, &child);
    XImage* image = XGetImage(x, DefaultRootWindow(x), rx, ry, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

class DesktopSkinLink : public DesktopGameTest<1280, 1024> {
protected:
    // How many times the game's log holds the text.
    int logged(const std::string& text)
    {
        const std::string all = readAll(log);
        int n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    // The progress database's skin rows of that file name, as python3's sqlite3 reads them.
    std::string skinRows(const std::string& name)
    {
        return TestSupport::ShellCommand::output(
            "python3 -c 'import sqlite3, sys; print(sqlite3.connect(\"file:\" + sys.argv[1] + \"?mode=ro\", uri=True,"
            " timeout=30).execute(\"SELECT Filename FROM CarMaterialInfo WHERE Filename = ?\", (sys.argv[2],))"
            ".fetchall())' '" + user + "/Zq3.db' '" + name + "' 2>/dev/null");
    }
    bool stored(const std::string& name)
    {
        return fs::exists(user + "/Materials/" + name) && skinRows(name) == "[('" + name + "',)]\n";
    }
    int fetches(BackendPeer& peer, const std::string& path)
    {
        int n = 0;
        for (const auto& request : peer.log()) n += request.host == "web" && request.path == path;
        return n;
    }
};

TEST_F(DesktopSkinLink, AnAdFramesSkinLinkStoresNothingAndThePagesOwnLinkStoresItsSkin)
{
    BackendPeer peer(true);
    const std::string webHost = peer.webHost().substr(std::string("https://").size());
    const std::string adLink = "plonko3://carskin?file=" + webHost + "/skins/ad.png";
    const std::string ownLink = "plonko3://carskin?file=" + webHost + "/skins/own.png";
    ASSERT_TRUE(TestFiles::writeSolidPNG(folder.file("ad.png"), 8, 8, 200, 40, 40));
    ASSERT_TRUE(TestFiles::writeSolidPNG(folder.file("own.png"), 8, 8, 40, 40, 200));
    const std::string adSkin = readAll(folder.file("ad.png"));
    const std::string ownSkin = readAll(folder.file("own.png"));
    const auto answer = [&](const std::string& path, const std::string& type, const std::string& body) {
        peer.answer("web", "path=" + percentEncoded(path) + " format=raw content_type=" + percentEncoded(type) +
                               " body=" + percentEncoded(body));
    };
    // Twice: a load the engine cuts short is asked for once more.
    const std::string registration = registrationPage(adLink, ownLink);
    for (int i = 0; i < 2; ++i) answer("/plonko3/register/", "text/html; charset=utf-8", registration);
    answer("/skins/ad.png", "image/png", adSkin);
    answer("/skins/own.png", "image/png", ownSkin);

    // The game pointed at the backend as the README says; the helper it
    // starts finds a home and settings of the test's own and no session bus.
    fs::create_directories(folder.path() + "/home");
    ASSERT_TRUE(game.start(*sScreen, {"--user-folder", user},
                           {"PLONKO_BACKEND_API_HOST=" + peer.apiHost(), "PLONKO_BACKEND_WEB_HOST=" + peer.webHost(),
                            std::string("PLONKO_API_KEY=") + BackendPeer::kApiKey,
                            std::string("PLONKO_API_SECRET=") + BackendPeer::kApiSecret,
                            "PLONKO_TLS_CA_FILE=" + peer.caFile(), "HOME=" + folder.path() + "/home",
                            "XDG_CONFIG_HOME=" + folder.path() + "/config", "XDG_DATA_HOME=" + folder.path() + "/data",
                            "XDG_CACHE_HOME=" + folder.path() + "/cache",
                            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.path() + "/no-bus"},
                           log));
    Window window = 0;
    ASSERT_TRUE(game.waitFor([&] { return (window = game.window(x)) != 0; })) << readAll(log);

    // The registration page on the screen over the game's window, loaded, its ad and link painted.
    Window page = 0;
    int width = 0;
    int height = 0;
    const auto shown = [&] {
        if ((page = pageOver(x, window)) == 0) return false;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x, page, &attributes) == 0) return false;
        width = attributes.width;
        height = attributes.height;
        return logged("action: pagedidload") > 0 && shownAt(x, page, width / 2, height / 5) == kAdColour &&
               shownAt(x, page, width / 2, height * 3 / 4) == kOwnLinkColour;
    };
    ASSERT_TRUE(game.waitFor(shown)) << "the registration page was not shown\n" << readAll(log);
    EXPECT_GE(fetches(peer, "/plonko3/register/"), 1) << "the first run's registration page";
    // The game logs the engine's refused navigation to a link without its
    // query (which may hold a secret): each skin link's refusal reads the same.
    const std::string refusal = "refused: the engine's navigation to a link plonko3://carskin (query not shown) from ";

    // The ad, clicked: its link goes nowhere, and the game is told.
    click(x, page, width / 2, height / 5);
    ASSERT_TRUE(game.waitFor([&] { return logged(refusal) > 0 || fs::exists(user + "/Materials/ad.png"); }))
        << readAll(log);
    EXPECT_FALSE(fs::exists(user + "/Materials/ad.png")) << "the ad's skin was stored";
    ASSERT_EQ(logged(refusal), 1) << readAll(log);

    // The page's own link, clicked: the press takes the focus out of the ad,
    // whose blur clicks its link again (a second refusal); the engine's own
    // navigation on the page's link is refused too (a third), and the
    // page's activation sends the link, which stores its skin.
    click(x, page, width / 2, height * 3 / 4);
    ASSERT_TRUE(game.waitFor([&] { return stored("own.png") || logged(refusal) > 3; })) << readAll(log);
    ASSERT_TRUE(stored("own.png")) << "the page's own link was refused\n" << readAll(log);
    EXPECT_EQ(readAll(user + "/Materials/own.png"), ownSkin);
    EXPECT_EQ(fetches(peer, "/skins/own.png"), 1);

    EXPECT_FALSE(fs::exists(user + "/Materials/ad.png")) << "the ad's skin was stored";
    EXPECT_EQ(skinRows("ad.png"), "[]\n");
    EXPECT_EQ(fetches(peer, "/skins/ad.png"), 0) << "the game fetched the ad's skin";
    EXPECT_EQ(logged(refusal), 3) << "the ad's click and its blur, the engine's on the page's link\n" << readAll(log);
}

} // namespace
} // namespace DesktopSkinLinkTests
} // namespace desktop
