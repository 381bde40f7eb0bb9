#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Fetches one address into a file of a folder below a base folder (the
// user's cache folder), reusing the file fetched earlier for the same
// address. Each object downloads at most once. Only a complete answer with
// status 200 is kept, written whole; the body is capped.
class QvDownload {
public:
    static constexpr std::size_t kMaxBytes = 2u * 1024u * 1024u;
    static constexpr double kTimeoutSec = 20.0;
    // Longer encoded names are cut and end in a digest of the address.
    static constexpr std::size_t kMaxFileNameLength = 120;

    // Each is called only when set.
    struct Delegate {
        std::function<void(QvDownload&)> downloadDidFinish;
        std::function<void(QvDownload&)> downloadDidUpdateProgress;
    };

    // Starts at once; with a file already there, downloadDidFinish is called
    // before the constructor returns.
    QvDownload(std::string url, std::string directory, Delegate delegate, std::string baseFolder);
    ~QvDownload();
    QvDownload(const QvDownload&) = delete;
    QvDownload& operator=(const QvDownload&) = delete;

    // The file of this download; "" without an address.
    std::string filePath() const;
    void cancel();

    const std::string& urlString() const { return mURL; }
    bool error() const { return mError; }
    bool isStillDownloading() const { return mStillDownloading; }
    float progress() const { return mProgress; }

    // The address as a file name: the 19 reserved characters in percent form
    // (a "%" already there stays), then anything else outside [A-Za-z0-9._~-]
    // and a leading dot in percent form too, cut to kMaxFileNameLength.
    static std::string urlencode(const std::string& url);
    static std::string fileNameFor(const std::string& url);
    // $XDG_CACHE_HOME/plonko3, else ~/.cache/plonko3; empty when neither is known.
    static std::string userCacheFolder();

private:
    void _start();
    void _showError(const std::string& message);
    void _finish();

    std::string mURL;
    std::string mDirectory;
    std::string mBaseFolder;
    Delegate mDelegate;
    bool mError = false;
    bool mDidStartLoading = false;
    bool mStillDownloading = false;
    std::uint64_t mConnection = 0;
    std::string mReceived;
    long mStatus = 0;
    float mExpectedLength = 0.0f;
    float mProgress = 0.0f;
};
