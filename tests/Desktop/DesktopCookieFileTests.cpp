// A FIFO in place of the cookie file: the helper's web engine would wait in
// open() for a writer, and no page would load. The helper keeps the cookies
// in memory instead: the identity page's cookie goes with the next page all
// the same, and nothing ever opens the FIFO.
#include <cstddef>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "Desktop/DesktopPagesFixture.h"
#include "Platform/DesktopCookieStore.h"
#include "support/FifoWatch.h"
#include "support/TempFolder.h"

namespace desktop {
namespace DesktopCookieFileTests {
namespace {

class DesktopCookieFile : public DesktopPages {};

TEST_F(DesktopCookieFile, AFifoInItsPlaceHoldsNoPageAndTheCookieGoesAllTheSame)
{
    const std::string cookies = folder.path() + "/Cookies.txt";
    ASSERT_TRUE(TestSupport::FifoWatch::make(cookies));
    Platform::DesktopCookieStore store{*helper, cookies};
    peer.answer("web", "format=raw body=ok set_cookie=" + pct("uidInfo=fifo42; Path=/; Max-Age=3600"));
    ASSERT_TRUE(store.loadHidden(peer.webHost() + "/platform/auth/identcheck?d=1"));
    EXPECT_TRUE(turnUntil([&] { return webRequests().size() == 1; })) << "the identity page was loaded";
    peer.answer("web", "format=raw body=ok");
    ASSERT_TRUE(store.loadHidden(peer.webHost() + "/plonko3/profile/"));
    EXPECT_TRUE(turnUntil([&] { return webRequests().size() == 2; })) << "the next page was loaded";
    // Nothing holds the FIFO's read end: had the engine opened it, this lets it go.
    const int writer = ::open(cookies.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_LT(writer, 0) << "the web engine waited on the cookie file";
    if (writer >= 0) ::close(writer);
    const auto requests = webRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].header("Cookie").find("uidInfo=fifo42"), std::string::npos);
}

// The cookie file kept as a link into a folder that is not there now (a sync
// folder offline): the cookies live in memory for the session (the identity
// page's cookie, changed by the next page, goes with the page after), and
// the link stays as it is, with nothing made where it leads or beside it.
TEST_F(DesktopCookieFile, ALinkIntoAFolderNotThereStaysAndTheCookieGoesAllTheSame)
{
    namespace fs = std::filesystem;
    const std::string cookies = folder.path() + "/Cookies.txt";
    const std::string away = folder.path() + "/sync/Cookies.txt";
    fs::create_symlink(away, cookies);
    const auto before = TestSupport::folderEntries(folder.path());
    Platform::DesktopCookieStore store{*helper, cookies};
    const char* const pages[] = {"/platform/auth/identcheck?d=1", "/plonko3/profile/", "/plonko3/profile/"};
    const std::string setCookies[] = {"uidInfo=first; Path=/; Max-Age=3600", "uidInfo=second; Path=/; Max-Age=3600",
                                      ""};
    for (std::size_t page = 0; page < 3; ++page) {
        peer.answer("web", "format=raw body=ok" +
                               (setCookies[page].empty() ? std::string() : " set_cookie=" + pct(setCookies[page])));
        ASSERT_TRUE(store.loadHidden(peer.webHost() + pages[page]));
        EXPECT_TRUE(turnUntil([&] { return webRequests().size() == page + 1; })) << "page " << page << " was loaded";
    }
    const auto requests = webRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].header("Cookie").find("uidInfo=second"), std::string::npos);
    // Ended, so that the engine has written all it would.
    helper->stop();
    EXPECT_EQ(TestSupport::folderEntries(folder.path()), before) << "the link as it was, nothing made beside it";
}

} // namespace
} // namespace DesktopCookieFileTests
} // namespace desktop
