/*
 * Keeps one web page over the game and sorts each navigation the browser reports: load it, open it
 * outside, hand it to the game's link actions or refuse it. shouldStartLoad asks routeFor, with
 * the trust configured at that moment, and calls the matching handler. Beside this runs a
 * watchdog: didStartLoad arms a timer, and the page's announcement, a restored page, a stop or a
 * failure clears mTimers. A failure or an expired timer ends in pageLoadError, which tells the
 * delegate. The browser holds this object as its delegate from construction until dismissal or
 * destruction.
 */
#include "Classes/FullScreenWebViewController.h"

#include <algorithm>
#include <cctype>

#include "Classes/AppLink.h"
#include "Classes/URIQuery.h"
#include "Orvane/IO/Log.h"

namespace {

std::string lowerText(std::string s)
{
    // std::tolower is undefined for negative values other than EOF, so each char passes through
    // unsigned char first.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The scheme (lower case) and host (lower case, without user or port) of a link.
void splitLink(const std::string& url, std::string& scheme, std::string& host)
{
    scheme.clear();
    host.clear();
    const std::size_t colon = url.find(':');
    // A colon after a slash, question mark or hash belongs to a path, query or fragment:
    // "page/a:b" has no scheme, and both results stay empty.
    if (colon == std::string::npos || url.find_first_of("/?#") < colon) return;
    scheme = lowerText(url.substr(0, colon));
    // A link such as "mailto:x" has a scheme but no authority, so it leaves with an empty host.
    if (url.compare(colon, 3, "://") != 0) return;
    const std::size_t start = colon + 3;
    std::size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    std::string authority = url.substr(start, end - start);
    // The user part goes before the port is cut. In "me:pw@Host:443" the first colon stands inside
    // the user part; cutting there first would leave "me" instead of "host".
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    const std::size_t port = authority.find(':');
    if (port != std::string::npos) authority.erase(port);
    host = lowerText(authority);
}

} // namespace

FullScreenWebViewController::FullScreenWebViewController(Platform::WebBrowser& browser, Platform::TimerQueue& timers,
                                                         std::function<void(const std::string&)> openOutside,
                                                         std::function<void(const std::string&)> openGameLink)
    : mBrowser(browser), mTimerQueue(timers), mOpenOutside(std::move(openOutside)),
      mOpenGameLink(std::move(openGameLink))
{
    mBrowser.setDelegate(this);
}

FullScreenWebViewController::~FullScreenWebViewController()
{
    Orvane::Log::info("dealloc...");
    // The timers' callbacks hold a bare this, so none may stay scheduled once the object is gone.
    _cancelTimers();
    mBrowser.setDelegate(nullptr);
}

void FullScreenWebViewController::loadURL(const std::string& url)
{
    mBrowser.loadURL(url);
}

FullScreenWebViewController::Route FullScreenWebViewController::routeFor(
    const Platform::WebBrowser::Navigation& navigation, const LinkActions::Trust& trust)
{
    // A frame's document only shows or not: it is no link to follow.
    if (navigation.subFrame) return LinkActions::showsInFrame(navigation, trust) ? ROUTE_INSIDE : ROUTE_REFUSED;
    // The page's window shows the backend's pages, and what the page or the game asked for.
    if (navigation.mainDocument)
        return navigation.pageAsked || trust.isTrustedPage(navigation.url) ? ROUTE_INSIDE : ROUTE_REFUSED;
    // Frames and main documents have been decided above, so only other navigations are judged by
    // host and scheme.
    std::string scheme;
    std::string host;
    splitLink(navigation.url, scheme, host);
    // Only the backend's page itself sends the player out of it, never one of its frames.
    if (host == kStoreHost) return navigation.pageAsked && trust.isTrustedPage(navigation.page) ? ROUTE_OUTSIDE : ROUTE_REFUSED;
    if (scheme == AppLink::kScheme)
        return navigation.pageAsked && LinkActions::takesGameLink(navigation, trust) ? ROUTE_GAME : ROUTE_REFUSED;
    return ROUTE_INSIDE;
}

// True lets the browser load the page itself. The outside and game routes return false because the
// handler takes the link over; with no handler set the link is dropped.
bool FullScreenWebViewController::shouldStartLoad(const Platform::WebBrowser::Navigation& navigation)
{
    const std::string& url = navigation.url;
    Orvane::Log::infof("webView shouldStartLoadWithRequest:%s", URIQuery::forLog(url).c_str());
    switch (routeFor(navigation, LinkActions::Trust::current())) {
    case ROUTE_OUTSIDE:
        if (mOpenOutside) mOpenOutside(url);
        return false;
    case ROUTE_GAME:
        if (mOpenGameLink) mOpenGameLink(url);
        return false;
    case ROUTE_REFUSED:
        Orvane::Log::warningf("refused: %s %s from %s",
                              navigation.subFrame       ? "a frame's document"
                              : navigation.mainDocument ? "a document the page did not ask for"
                                                        : "a link",
                              URIQuery::forLog(url).c_str(), URIQuery::forLog(navigation.page).c_str());
        return false;
    case ROUTE_INSIDE:
        break;
    }
    return true;
}

void FullScreenWebViewController::didRefuseLoad(const Platform::WebBrowser::Navigation& navigation)
{
    // The page's own links come as its activations send them, never by this way.
    Orvane::Log::warningf("refused: the engine's navigation to a link %s from %s",
                          URIQuery::forLog(navigation.url).c_str(), URIQuery::forLog(navigation.page).c_str());
}

void FullScreenWebViewController::didStartLoad()
{
    Orvane::Log::info("webViewDidStartLoad...");
    // Each start adds its own timer and leaves earlier ones running, so a page that starts three
    // loads has three time-outs until _cancelTimers clears them together.
    mTimers.push_back(mTimerQueue.schedule(mLoadTimeout, [this] { timerExpired(); }));
}

void FullScreenWebViewController::didRestorePage()
{
    Orvane::Log::info("webView restored a page");
    pageLoaded();
}

void FullScreenWebViewController::didStopLoad()
{
    Orvane::Log::info("webView stopped a load; the page shown stays");
    _cancelTimers();
}

void FullScreenWebViewController::didFailLoad(const std::string& error)
{
    Orvane::Log::warningf("fullScreenWebView error: %s", error.c_str());
    // Cancelled before the delegate hears of the error, so that a pending time-out does not report
    // the same page a second time.
    _cancelTimers();
    pageLoadError();
}

void FullScreenWebViewController::timerExpired()
{
    Orvane::Log::info("timerExpired");
    pageLoadError();
}

void FullScreenWebViewController::pageLoadError()
{
    // The delegate is asked to dismiss this very screen, so no member is touched after the call.
    if (mDelegate != nullptr) mDelegate->dismissFullScreenWebViewBecauseOfTimeout(this);
}

void FullScreenWebViewController::pageLoaded()
{
    Orvane::Log::info("pageLoaded...");
    _cancelTimers();
}

void FullScreenWebViewController::dismissing()
{
    Orvane::Log::info("dismissing...");
    _cancelTimers();
    // The delegate is removed only after the stop; a didStopLoad sent from within it would merely
    // cancel the timers again.
    mBrowser.stopLoading();
    mBrowser.setDelegate(nullptr);
}

void FullScreenWebViewController::_cancelTimers()
{
    for (Platform::TimerQueue::TimerId id : mTimers) mTimerQueue.cancel(id);
    mTimers.clear();
}
