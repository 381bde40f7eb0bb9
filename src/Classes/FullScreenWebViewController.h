#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Classes/LinkActions.h"
#include "Platform/TimerQueue.h"
#include "Platform/WebBrowser.h"

// A page of the publisher's backend over the whole game. Every load start
// arms a 30 s time-out; the page's announcement (pageLoaded), a page brought
// back as it was, a load that stopped while the page shown stays, a load
// error or the dismissal cancels all of them, and a time-out or an error
// tells the delegate. Links: the store's host goes outside the game, the game's own
// scheme (any case) to the game's link actions when LinkActions takes it from
// where it comes, everything else loads in the page; a frame inside the page
// shows only what LinkActions lets it.
class FullScreenWebViewController : public Platform::WebBrowser::Delegate {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void dismissFullScreenWebViewBecauseOfTimeout(FullScreenWebViewController* screen) = 0;
    };

    static constexpr double kLoadTimeout = 30.0;
    static constexpr const char* kStoreHost = "itunes.apple.com";

    // openOutside: opens a link outside the game; openGameLink: hands a link
    // of the game's scheme to its link actions. Browser and timers are not owned.
    FullScreenWebViewController(Platform::WebBrowser& browser, Platform::TimerQueue& timers,
                                std::function<void(const std::string&)> openOutside,
                                std::function<void(const std::string&)> openGameLink);
    ~FullScreenWebViewController() override;

    FullScreenWebViewController(const FullScreenWebViewController&) = delete;
    FullScreenWebViewController& operator=(const FullScreenWebViewController&) = delete;

    void setDelegate(Delegate* delegate) { mDelegate = delegate; }
    // Seconds each load start gives the page to announce itself (kLoadTimeout unless set).
    void setLoadTimeout(double seconds) { mLoadTimeout = seconds; }
    void loadURL(const std::string& url);

    void pageLoaded();
    void dismissing();
    void pageLoadError();
    void timerExpired();
    std::size_t getPendingTimeouts() const { return mTimers.size(); }

    // Where a link goes.
    enum Route { ROUTE_INSIDE, ROUTE_OUTSIDE, ROUTE_GAME, ROUTE_REFUSED };
    static Route routeFor(const Platform::WebBrowser::Navigation& navigation, const LinkActions::Trust& trust);

    // The browser's reports; links are routed with the trust configured now.
    bool shouldStartLoad(const Platform::WebBrowser::Navigation& navigation) override;
    void didStartLoad() override;
    void didFinishLoad() override {}
    // The page, back as it was, said it loaded when it first did.
    void didRestorePage() override;
    // The page shown stays: no page is coming to say it loaded.
    void didStopLoad() override;
    void didFailLoad(const std::string& error) override;
    void didRefuseLoad(const Platform::WebBrowser::Navigation& navigation) override;

private:
    void _cancelTimers();

    Platform::WebBrowser& mBrowser;
    Platform::TimerQueue& mTimerQueue;
    std::function<void(const std::string&)> mOpenOutside;
    std::function<void(const std::string&)> mOpenGameLink;
    Delegate* mDelegate = nullptr;
    double mLoadTimeout = kLoadTimeout;
    std::vector<Platform::TimerQueue::TimerId> mTimers;
};
