#include "Platform/DesktopWebBrowser.h"

#include <boost/algorithm/string/predicate.hpp>

#include "Orvane/IO/Log.h"
#include "Platform/DesktopHelper.h"
#include "Platform/SystemWebBrowser.h"

namespace Platform {

DesktopWebBrowser::DesktopWebBrowser(DesktopHelper& helper, Kind kind, std::string allowedFolder)
    : mHelper(helper), mKind(kind), mView(kind == Kind::Full ? "full" : "simple"),
      mAllowedFolder(std::move(allowedFolder))
{
    mListener = mHelper.addListener([this](const std::vector<std::string>& fields) { _onLine(fields); });
}

DesktopWebBrowser::~DesktopWebBrowser()
{
    mHelper.removeListener(mListener);
    if (mOpen) mHelper.send({"close", mView});
}

void DesktopWebBrowser::loadURL(const std::string& url)
{
    std::string target;
    if (boost::algorithm::istarts_with(url, "http://") || boost::algorithm::istarts_with(url, "https://")) {
        target = url;
    } else {
        const std::string file = SystemWebBrowser::checkedLocalFile(url, mAllowedFolder);
        if (!file.empty()) target = "file://" + file;
    }
    // A local page that cannot be shown (missing, or outside the allowed
    // folder) is an empty page with its Done button, closed as any other.
    const bool emptyPage = target.empty() && mKind == Kind::Simple;
    if (target.empty() && !emptyPage) {
        if (mDelegate != nullptr) {
            mDelegate->didStartLoad();
            mDelegate->didFailLoad("the page cannot be opened");
        }
        return;
    }
    std::string reason;
    if (!mHelper.ensureRunning(reason)) {
        if (mUnavailable) mUnavailable(reason, url);
        else if (mDelegate != nullptr) mDelegate->didFailLoad(reason);
        return;
    }
    mOpen = true;
    mPendingURL = url;
    _sendOpen(target);
}

void DesktopWebBrowser::_sendOpen(const std::string& url)
{
    if (mKind == Kind::Full) mHelper.send({"open", mView, "full", url});
    else mHelper.send({"open", mView, "simple", url, mDoneLabel});
}

bool DesktopWebBrowser::_mayLoad(const std::string& url) const
{
    // Whatever the page's controller says, a file is shown only from the
    // allowed folder; without a controller only web pages and such files load.
    if (boost::algorithm::istarts_with(url, "file:")) return !SystemWebBrowser::checkedLocalFile(url, mAllowedFolder).empty();
    if (mDelegate != nullptr) return true;
    return boost::algorithm::istarts_with(url, "http://") || boost::algorithm::istarts_with(url, "https://");
}

void DesktopWebBrowser::stopLoading()
{
    if (!mOpen) return;
    _pageGone();
    mHelper.send({"close", mView});
}

void DesktopWebBrowser::_pageGone()
{
    mOpen = false;
    mPendingURL.clear();
    ++mPagesGone;
}

void DesktopWebBrowser::_onLine(const std::vector<std::string>& f)
{
    // A call out (the delegate, a handler) may close the page, open another,
    // end the helper or let this browser go: what is needed after it is
    // taken before it, and used only while the browser and its page are
    // still the ones that heard the line.
    const std::weak_ptr<bool> alive = mAlive;
    const std::string& verb = f[0];
    if (verb == "ready") {
        mHelperReady = true;
        return;
    }
    if (verb == "ended" || verb == "unavailable") {
        const bool wasReady = mHelperReady;
        if (verb == "ended") mHelperReady = false;
        if (!mOpen) return;
        const std::string reason = f.size() > 1 ? f[1] : std::string("the desktop helper ended");
        const std::string url = mPendingURL;
        _pageGone();
        if (verb == "unavailable" || !wasReady) {
            // It never showed the page: another way may.
            const auto unavailable = mUnavailable;
            if (unavailable) unavailable(reason, url);
            else if (mDelegate != nullptr) mDelegate->didFailLoad(reason);
            return;
        }
        const auto closed = mKind == Kind::Simple ? mClosed : nullptr;
        const std::uint64_t gone = mPagesGone;
        if (mDelegate != nullptr) mDelegate->didFailLoad(reason);
        // Unless the delegate opened another page meanwhile.
        if (closed && !alive.expired() && !mOpen && mPagesGone == gone) closed();
        return;
    }
    if (f.size() < 2 || f[1] != mView || !mOpen) return;
    if (verb == "decide") {
        // A question without its number cannot be answered.
        if (f.size() < 3) return;
        // The helper's facts are outside input: a line of another form is refused.
        WebBrowser::Navigation navigation;
        bool known = f.size() >= 6;
        const std::string kind = known ? f[3] : std::string();
        if (kind == "frame" && f.size() == 6) {
            navigation.subFrame = true;
        } else if ((kind == "navigation" || kind == "new-window" || kind == "document") && f.size() == 8 &&
                   (f[6] == "direct" || f[6] == "redirect") && (f[7] == "asked" || f[7] == "unasked")) {
            navigation.mainDocument = kind == "document";
            navigation.redirect = f[6] == "redirect";
            navigation.pageAsked = f[7] == "asked";
        } else {
            known = false;
        }
        if (known) {
            navigation.url = f[4];
            navigation.page = f[5];
        }
        const std::string question = f[2];
        const std::uint64_t gone = mPagesGone;
        const bool allow =
            known && _mayLoad(navigation.url) && (mDelegate == nullptr || mDelegate->shouldStartLoad(navigation));
        // The answer goes only to the page that asked, in the helper that asked.
        if (alive.expired() || !mOpen || mPagesGone != gone) return;
        if (kind == "new-window") {
            const std::string& url = navigation.url;
            const bool web = boost::algorithm::istarts_with(url, "http://") || boost::algorithm::istarts_with(url, "https://");
            if (allow && web) _sendOpen(url);
        } else {
            mHelper.send({"decision", mView, question, allow ? "yes" : "no"});
        }
    } else if (verb == "refused") {
        WebBrowser::Navigation navigation;
        navigation.url = f.size() > 2 ? f[2] : std::string();
        navigation.page = f.size() > 3 ? f[3] : std::string();
        if (mDelegate != nullptr) mDelegate->didRefuseLoad(navigation);
    } else if (verb == "started") {
        if (mDelegate != nullptr) mDelegate->didStartLoad();
    } else if (verb == "finished") {
        if (mDelegate != nullptr) mDelegate->didFinishLoad();
    } else if (verb == "restored") {
        if (mDelegate != nullptr) mDelegate->didRestorePage();
    } else if (verb == "stopped") {
        if (mDelegate != nullptr) mDelegate->didStopLoad();
    } else if (verb == "failed") {
        if (mDelegate != nullptr) mDelegate->didFailLoad(f.size() > 2 ? f[2] : std::string("failed"));
    } else if (verb == "closed") {
        _pageGone();
        const auto closed = mClosed;
        if (closed) closed();
    }
}

} // namespace Platform
