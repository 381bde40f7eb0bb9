#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "HouseAds/QvDownload.h"
#include "Orvane/Graphics/ImageFile.h"

// A house banner: asks the publisher's ad server for a placement's ad, reads
// the answer (QvAdParser), fetches its landscape picture into the user's
// cache folder (QvDownload), shows it and tells its delegate; a touch offers
// the ad's link or movie. Main thread only; transfers run on the shared HTTP
// client.
class QvAdView {
public:
    static constexpr const char* kPlacementKey = "Carousel-Root_Menu";
    static constexpr double kRequestTimeoutSec = 10.0;
    static constexpr const char* kPictureFolder = "ads";

    // Each is called only when set.
    struct Delegate {
        std::function<void(QvAdView&)> qvAdLoadedView;
        std::function<void(const std::string& link)> qvAdOpenWebpage;
        std::function<void(const std::string& movie)> qvAdPlayMovie;
    };

    // From the configuration: "house_ad_server" (scheme and host), "house_ad_service",
    // "house_ad_image_host" and "house_ad_image_host_new" (the picture host rewrite).
    struct Settings {
        std::string serverBase;
        std::string service;
        std::string oldImageHost;
        std::string newImageHost;
        std::string cacheFolder; // base of the picture folder
        static Settings fromConfiguration(const std::string& userStorePath);
    };

    QvAdView(float width, float height, Settings settings);
    ~QvAdView();
    QvAdView(const QvAdView&) = delete;
    QvAdView& operator=(const QvAdView&) = delete;

    void getAdsWithDelegate(Delegate delegate) { getAdsWithDelegate(std::move(delegate), kPlacementKey); }
    // Remembers the delegate and requests the ad; again starts a new request.
    void getAdsWithDelegate(Delegate delegate, const std::string& key);
    void touchesBegan();
    void cancelConnection();

    // The ad request's address for a placement.
    std::string requestURL(const std::string& key) const;
    const std::map<std::string, std::string>& adContentDictionary() const { return mAdContent; }
    // The picture shown (null before one is).
    const std::shared_ptr<const Orvane::ImageFile::Image>& shownImage() const { return mImage; }
    unsigned adCount() const { return mAdCount; }
    bool isLoading() const { return mUrlIsLoading; }
    float width() const { return mWidth; }
    float height() const { return mHeight; }

private:
    void _readAnswer();
    void _downloadDidFinish(QvDownload& download);

    float mWidth;
    float mHeight;
    Settings mSettings;
    Delegate mDelegate;
    bool mDelegateHeld = false;
    std::uint64_t mConnection = 0;
    std::unique_ptr<std::string> mReceived;
    long mStatus = 0;
    bool mUrlIsLoading = false;
    std::map<std::string, std::string> mAdContent;
    std::unique_ptr<QvDownload> mDownload;
    std::shared_ptr<const Orvane::ImageFile::Image> mImage;
    unsigned mAdCount = 0;
};
