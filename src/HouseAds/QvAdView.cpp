/*
 * Fetches a house ad in two stages and reports touches on it. getAdsWithDelegate requests the
 * answer, whose bytes gather in mReceived; _readAnswer parses them into mAdContent and starts the
 * picture's download; _downloadDidFinish decodes the file and tells the delegate. The ad's table
 * stays after loading, since touchesBegan picks its action from it.
 */
#include "HouseAds/QvAdView.h"

#include "HouseAds/QvAdParser.h"
#include "Orvane/IO/Log.h"
#include "Platform/Configuration.h"
#include "Platform/HttpClient.h"

using Orvane::Log;

QvAdView::Settings QvAdView::Settings::fromConfiguration(const std::string& userStorePath)
{
    Settings s;
    Platform::Configuration::getValue(userStorePath, "house_ad_server", s.serverBase);
    Platform::Configuration::getValue(userStorePath, "house_ad_service", s.service);
    Platform::Configuration::getValue(userStorePath, "house_ad_image_host", s.oldImageHost);
    Platform::Configuration::getValue(userStorePath, "house_ad_image_host_new", s.newImageHost);
    s.cacheFolder = QvDownload::userCacheFolder();
    return s;
}

QvAdView::QvAdView(float width, float height, Settings settings)
    : mWidth(width), mHeight(height), mSettings(std::move(settings))
{
}

QvAdView::~QvAdView()
{
    // The request's handlers hold a bare pointer to this view, so the request is cancelled before
    // the members go.
    if (mConnection != 0) Platform::HttpClient::getShared().cancel(mConnection);
    mDownload.reset();
}

std::string QvAdView::requestURL(const std::string& key) const
{
    return mSettings.serverBase + "/DynamicAd?srvc=" + mSettings.service + "&itype=WAP&url=/app/" + key;
}

void QvAdView::getAdsWithDelegate(Delegate delegate, const std::string& key)
{
    mDelegate = std::move(delegate);
    if (mConnection != 0) Platform::HttpClient::getShared().cancel(mConnection);
    Platform::HttpClient::Request request;
    request.url = requestURL(key);
    request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
    request.timeoutSec = kRequestTimeoutSec;
    // The same limit as the parser's, which would give an empty table for anything longer.
    request.maxBodyBytes = QvAdParser::kMaxAnswerBytes;
    Platform::HttpClient::Handler handler;
    handler.onResponse = [this](long status, std::int64_t) {
        mStatus = status;
        // Each response starts with an empty buffer, so bytes gathered before it are dropped.
        mReceived = std::make_unique<std::string>();
    };
    handler.onData = [this](const std::string& bytes) {
        if (mReceived) *mReceived += bytes;
    };
    handler.onFinish = [this] {
        // Cleared first, so the cancelConnection below finds no request to cancel and only drops a
        // download that is still held.
        mConnection = 0;
        mUrlIsLoading = false;
        if (!mReceived || mStatus != 200) {
            Log::error("[QvAdView] Error receiving data");
            cancelConnection();
        } else {
            _readAnswer();
        }
        mReceived.reset();
    };
    handler.onFail = [this](const std::string&) {
        mConnection = 0;
        mUrlIsLoading = false;
        mReceived.reset();
        cancelConnection();
    };
    mConnection = Platform::HttpClient::getShared().start(request, std::move(handler));
    mUrlIsLoading = mConnection != 0;
    mReceived = std::make_unique<std::string>();
}

void QvAdView::_readAnswer()
{
    mAdContent = QvAdParser::createAdDictionaryFromData(*mReceived);
    auto picture = mAdContent.find("LandscapeImageURL");
    if (picture != mAdContent.end() && !picture->second.empty()) {
        // The rewritten address goes back into the table, so mAdContent holds the new host too.
        picture->second = QvAdParser::replacingAll(picture->second, mSettings.oldImageHost, mSettings.newImageHost);
    }
    const std::string url = picture != mAdContent.end() ? picture->second : std::string();
    mDownload.reset();
    // Set before the download is made, because _downloadDidFinish tells the delegate only while
    // this is true.
    mDelegateHeld = true;
    QvDownload::Delegate downloadDelegate;
    downloadDelegate.downloadDidFinish = [this](QvDownload& download) { _downloadDidFinish(download); };
    mDownload = std::make_unique<QvDownload>(url, kPictureFolder, std::move(downloadDelegate), mSettings.cacheFolder);
}

void QvAdView::_downloadDidFinish(QvDownload& download)
{
    const std::string path = download.filePath();
    auto image = std::make_shared<Orvane::ImageFile::Image>();
    // mImage changes only when the file decodes. On an empty path or an unreadable picture the
    // former image stays, and neither the count nor the delegate hears of it.
    if (!path.empty() &&
        Orvane::ImageFile::read(path, Orvane::ImageFile::kMaxTextureSide, *image) == Orvane::ImageFile::RESULT_OK) {
        mImage = image;
        if (mDelegateHeld && mDelegate.qvAdLoadedView) {
            ++mAdCount;
            mDelegate.qvAdLoadedView(*this);
        }
    }
    // Lowered after success and failure alike; only the next answer raises it again.
    mDelegateHeld = false;
}

void QvAdView::touchesBegan()
{
    if (mAdContent.empty()) return;
    const auto link = mAdContent.find("LinkURL");
    // A link wins over everything else in the ad, even when the delegate has no callback to open
    // it. Without one, a "miniapp" entry stops the touch before "movie" is looked at.
    if (link != mAdContent.end()) {
        if (mDelegate.qvAdOpenWebpage) mDelegate.qvAdOpenWebpage(QvAdParser::linkTarget(link->second));
        return;
    }
    if (mAdContent.count("miniapp") != 0) return;
    const auto movie = mAdContent.find("movie");
    if (movie != mAdContent.end() && mDelegate.qvAdPlayMovie) mDelegate.qvAdPlayMovie(movie->second);
}

void QvAdView::cancelConnection()
{
    // The table is emptied only while a request is under way. Once the answer has been read,
    // cancelling drops the download but leaves the ad's entries for touchesBegan.
    if (mUrlIsLoading) {
        if (mConnection != 0) Platform::HttpClient::getShared().cancel(mConnection);
        mConnection = 0;
        mAdContent.clear();
        mUrlIsLoading = false;
    }
    if (mDownload) {
        mDownload->cancel();
        mDownload.reset();
    }
}
