// A FIFO in place of the cookie file: the helper's web engine would wait in
// open() for a writer, and no page would load. The helper keeps the cookies
// in memory instead: the identity page's cookie goes with the next page all
// the same, and nothing ever opens the FIFO.
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "Desktop/DesktopPagesFixture.h"
#include "Platform/DesktopCookieStore.h"
#include "support/FifoWatch.h"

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

} // namespace
} // namespace DesktopCookieFileTests
} // namespace desktop
