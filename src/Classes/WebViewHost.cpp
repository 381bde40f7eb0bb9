#include "Classes/WebViewHost.h"

#include "Classes/BackendBridge.h"
#include "Classes/EAGLView.h"
#include "Classes/GameCenterManager.h"
#include "Classes/LoadingIndicator.h"
#include "Classes/Plonko3ViewController.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/DesktopHelper.h"
#include "Platform/DesktopWebBrowser.h"
#include "Platform/MainLoop.h"
#include "Platform/SystemServices.h"
#include "Platform/SystemWebBrowser.h"
#include "Platform/TimerQueue.h"
#include "Plonko/GameSettings.h"

using Orvane::Log;

WebViewHost::WebViewHost(Plonko3ViewController& owner)
    : mOwner(owner), mBackButton([this] { dismissFullScreenWebView(); })
{
    mBackKey.setHandler([this] { dismissFullScreenWebView(); });
}

WebViewHost::~WebViewHost()
{
    _offerWayBack(false);
    if (mHandOutsideTimer != 0) mOwner.mRunLoop.getTimerQueue().cancel(mHandOutsideTimer);
    // The page controllers go before the browsers they use.
    mFullScreenWebView.reset();
    mEndedFullScreenWebView.reset();
    mSimpleWebView.reset();
    mEndedSimpleWebView.reset();
}

Platform::SystemWebBrowser& WebViewHost::_systemBrowser()
{
    if (!mSystemBrowser) {
        // Links as they are, local pages only from the content folder.
        auto opener = [this](const std::string& target) {
            if (target.empty() || target.front() != '/') return mOwner._openOutside(target);
            return mOwner._openFileOutside(target);
        };
        mSystemBrowser = std::make_unique<Platform::SystemWebBrowser>(opener, Plonko::GameSettings::ContentBasePath);
    }
    return *mSystemBrowser;
}

Platform::WebBrowser& WebViewHost::_browser(bool fullPage)
{
    if (mBrowser != nullptr) return *mBrowser;
    if (mHelper != nullptr && !mForceOutside) {
        const std::string why = mHelper->whyUnavailable();
        if (why.empty()) {
            auto& desktop = fullPage ? mDesktopFull : mDesktopSimple;
            if (!desktop) {
                desktop = std::make_unique<Platform::DesktopWebBrowser>(
                    *mHelper, fullPage ? Platform::DesktopWebBrowser::Kind::Full : Platform::DesktopWebBrowser::Kind::Simple,
                    Plonko::GameSettings::ContentBasePath);
                desktop->setUnavailableHandler([this, fullPage](const std::string& reason, const std::string& url) {
                    if (mHandOutsideTimer != 0) return;
                    mHandOutsideTimer = mOwner.mRunLoop.getTimerQueue().schedule(0.0, [this, reason, url, fullPage] {
                        mHandOutsideTimer = 0;
                        _handOutside(reason, url, fullPage);
                    });
                });
                desktop->setClosedHandler([this, fullPage] {
                    if (!fullPage) {
                        if (mSimpleWebView) mSimpleWebView->donePressed();
                    } else if (mFullScreenWebView) {
                        // The player closed the page's window (Escape, the
                        // window manager): as the page's own dismiss link, no notice.
                        dismissFullScreenWebView();
                    }
                });
            }
            return *desktop;
        }
        Log::warningf("web pages go to the desktop's browser: %s", why.c_str());
        _noticeOutside();
    }
    return _systemBrowser();
}

void WebViewHost::_noticeOutside()
{
    if (mToldOutside) return;
    mToldOutside = true;
    mOwner._pushNotice("WEB_PAGE_OUTSIDE_1", "WEB_PAGE_OUTSIDE_2");
}

void WebViewHost::_handOutside(const std::string& reason, const std::string& url, bool fullPage)
{
    Log::warningf("web pages go to the desktop's browser: %s", reason.c_str());
    if (fullPage) {
        if (!mFullScreenWebView) return;  // closed meanwhile
        dismissFullScreenWebView();
        mForceOutside = true;
        presentFullScreenWebView(url);
        mForceOutside = false;
    } else {
        if (!mSimpleWebView) return;
        mEndedSimpleWebView = std::move(mSimpleWebView);
        _systemBrowser().setDelegate(nullptr);
        _systemBrowser().loadURL(url);
    }
    _noticeOutside();
}

void WebViewHost::presentFullScreenWebView(const std::string& url)
{
    if (mFullScreenWebView) {
        mFullScreenWebView->loadURL(url);
        return;
    }
    Platform::WebBrowser& browser = _browser(true);
    mFullScreenWebView = std::make_unique<FullScreenWebViewController>(
        browser, mOwner.mRunLoop.getTimerQueue(),
        [this](const std::string& link) { mOwner._openOutside(link); },
        [this](const std::string& link) {
            // A link of the backend's page runs at once.
            mOwner.setQueuedURL(link);
            mOwner.handleQueuedURL();
        });
    mFullScreenWebView->setLoadTimeout(mLoadTimeout);
    mFullScreenWebView->setDelegate(this);
    // No finger stays held under the page, and none reaches the game while it is open.
    Orvane::ScreenManager::resetFingers();
    mOwner.getView().setCovered(true);
    _offerWayBack(!browser.showsPagesOutside());
    mOwner.stopAnimation();
    mOwner.showLoadingIndicator();
    mFullScreenWebView->loadURL(url);
    // The desktop's browser has the page now (or had it until it closed):
    // the game cannot see it, so it carries on; the page's links come back
    // as links from outside.
    if (mFullScreenWebView && browser.showsPagesOutside()) dismissFullScreenWebView();
}

void WebViewHost::dismissFullScreenWebView()
{
    if (!mFullScreenWebView) return;
    mFullScreenWebView->dismissing();
    // It may be inside one of its own calls (a link it handed on): freed at the next frame.
    mEndedFullScreenWebView = std::move(mFullScreenWebView);
    _offerWayBack(false);
    mOwner.getView().setCovered(false);
    // The first-run page held the game service's sign-in back until now: once.
    const bool signIn = mOwner.getBackendBridge() != nullptr && mOwner.getBackendBridge()->takeGameCenterQueued();
    if (signIn && mOwner.getGameCenterManager() != nullptr) mOwner.getGameCenterManager()->authenticateLocalPlayer();
    mOwner.startAnimation();
    mOwner.hideLoadingIndicator();
}

void WebViewHost::_offerWayBack(bool offer)
{
    if (offer == mOfferingWayBack) return;
    mOfferingWayBack = offer;
    if (offer) {
        mOwner.mRunLoop.addEventHandler(&mBackKey);
        mOwner.getView().setCovered(true, &mBackButton);
    } else {
        mOwner.mRunLoop.removeEventHandler(&mBackKey);
        // The view outlives this host: it keeps no way to the button.
        mOwner.getView().setCovered(mOwner.getView().isCovered());
    }
}

void WebViewHost::drawCover(float width, float height)
{
    // The game under an open page takes no touch: it stays shaded as while
    // the wheel turned, also when the page has said it loaded and its window
    // has yet to show.
    if (mFullScreenWebView && !mOwner.getLoadingIndicator().isShown()) LoadingIndicator::drawShade(width, height);
    if (mOfferingWayBack) mBackButton.draw(width, height);
}

void WebViewHost::showLocalPage(const std::string& path)
{
    // The page before is kept until now: it may still be inside its own call.
    mEndedSimpleWebView = std::move(mSimpleWebView);
    Platform::WebBrowser& browser = _browser(false);
    // The helper shows the button in the player's language, as plain text.
    if (mDesktopSimple) mDesktopSimple->setDoneLabel(Orvane::TextManager::getString("WEB_PAGE_DONE"));
    mSimpleWebView = std::make_unique<SimpleWebViewController>(browser);
    mSimpleWebView->setDelegate(this);
    mSimpleWebView->loadLocalFile(path);
}

void WebViewHost::dropEndedPages()
{
    mEndedFullScreenWebView.reset();
    mEndedSimpleWebView.reset();
}

void WebViewHost::didDismissSimpleWebView(SimpleWebViewController* screen)
{
    if (screen != mSimpleWebView.get()) return;
    // Inside its own call: freed at the next frame.
    mEndedSimpleWebView = std::move(mSimpleWebView);
}

void WebViewHost::dismissFullScreenWebViewBecauseOfTimeout(FullScreenWebViewController* screen)
{
    if (screen != mFullScreenWebView.get()) return;
    dismissFullScreenWebView();
    mOwner.showConnectionErrorNotice();
}
