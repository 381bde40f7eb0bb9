/*
 * Fetches a picture over HTTP into a cache file named after its address, so that a later request
 * for the same address finds the file and needs no transfer. The constructor looks for that file
 * and otherwise starts the request; the handlers gather the body in memory and _finish writes it
 * in one go. A transfer that ends well and one that fails both report through downloadDidFinish,
 * so the owner tells them apart with error(). The handlers hold a bare pointer to the object,
 * which is why the destructor cancels the transfer.
 */
#include "HouseAds/QvDownload.h"

#include <cstdlib>
#include <filesystem>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Platform/Crypto.h"
#include "Platform/HttpClient.h"

using Orvane::Log;

// With the file already present the delegate runs inside this constructor, before the owner's own
// pointer to the object is assigned, so a delegate has to work on the reference it is handed.
QvDownload::QvDownload(std::string url, std::string directory, Delegate delegate, std::string baseFolder)
    : mURL(std::move(url)), mDirectory(std::move(directory)), mBaseFolder(std::move(baseFolder)),
      mDelegate(std::move(delegate))
{
    const std::string path = filePath();
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
        if (mDelegate.downloadDidFinish) mDelegate.downloadDidFinish(*this);
        return;
    }
    if (mURL.empty()) {
        Log::errorf("error initiating download: %s", mURL.c_str());
        return;
    }
    _start();
}

QvDownload::~QvDownload()
{
    cancel();
}

// Works on the input one character at a time and never on its own output, so the "%" of an
// inserted "%2F" is not encoded again: "a/b?c" becomes "a%2Fb%3Fc".
std::string QvDownload::urlencode(const std::string& url)
{
    static const char* const kReserved[][2] = {
        {";", "%3B"}, {"/", "%2F"}, {"?", "%3F"}, {":", "%3A"}, {"@", "%40"}, {"&", "%26"}, {"=", "%3D"},
        {"+", "%2B"}, {"$", "%24"}, {",", "%2C"}, {"[", "%5B"}, {"]", "%5D"}, {"#", "%23"}, {"!", "%21"},
        {"'", "%27"}, {"(", "%28"}, {")", "%29"}, {"*", "%2A"}, {" ", "%20"}};
    std::string out;
    for (const char ch : url) {
        std::string piece(1, ch);
        for (const auto& pair : kReserved) {
            if (ch == pair[0][0]) piece = pair[1];
        }
        out += piece;
    }
    return out;
}

std::string QvDownload::fileNameFor(const std::string& url)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string name;
    for (const char ch : urlencode(url)) {
        // Unsigned, because a negative char shifted right would index in front of kDigits. The
        // byte 0xE9 gives digits 14 and 9, hence "%E9".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '~' || c == '-' || c == '%';
        // A dot at the start would hide the file or name "." or "..".
        if (plain && !(c == '.' && name.empty())) {
            name.push_back(ch);
        } else {
            name += '%';
            name += kDigits[c >> 4];
            name += kDigits[c & 0x0F];
        }
    }
    if (name.size() <= kMaxFileNameLength) return name;
    std::string digest;
    for (const char ch : Platform::Crypto::hmacSha1("QvDownload", url)) {
        const auto c = static_cast<unsigned char>(ch);
        digest += kDigits[c >> 4];
        digest += kDigits[c & 0x0F];
    }
    // The digest of 20 bytes makes 40 hex digits, so 120 - 40 - 1 = 79 characters of the name
    // stay, then "-" and the digest fill it to exactly 120. Long addresses that differ only near
    // the end still get different files.
    return name.substr(0, kMaxFileNameLength - digest.size() - 1) + "-" + digest;
}

std::string QvDownload::userCacheFolder()
{
    // A relative value is passed over, since the cache would then depend on the working directory.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/plonko3";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/plonko3";
    return std::string();
}

std::string QvDownload::filePath() const
{
    if (mURL.empty() || mBaseFolder.empty()) return std::string();
    const std::string folder = mBaseFolder + "/" + mDirectory;
    std::error_code ec;
    // Creates the folder as a side effect. A failure is ignored here and shows up in _finish, when
    // the file cannot be written.
    if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder, ec);
    return folder + "/" + fileNameFor(mURL);
}

void QvDownload::_showError(const std::string& message)
{
    Log::error(message);
    mError = true;
}

void QvDownload::_start()
{
    mError = false;
    if (mURL.empty()) {
        _showError("Error: url was not set.");
        return;
    }
    if (mDidStartLoading) return;
    mDidStartLoading = true;
    mStillDownloading = true;
    Platform::HttpClient::Request request;
    request.url = mURL;
    request.timeoutSec = kTimeoutSec;
    request.maxBodyBytes = kMaxBytes;
    Platform::HttpClient::Handler handler;
    handler.onResponse = [this](long status, std::int64_t expected) {
        mStatus = status;
        mExpectedLength = static_cast<float>(expected);
        mReceived.clear();
    };
    handler.onData = [this](const std::string& bytes) {
        mReceived += bytes;
        // A length that is not positive means the size is unknown, and progress stays 0. With 512
        // of 2048 bytes received it is 0.25.
        mProgress = mExpectedLength > 0.0f ? static_cast<float>(mReceived.size()) / mExpectedLength : 0.0f;
        if (mDelegate.downloadDidUpdateProgress) mDelegate.downloadDidUpdateProgress(*this);
    };
    handler.onFinish = [this] {
        // Cleared before the delegate runs, so that a cancel() from there, or from the destructor,
        // leaves the ended transfer alone.
        mConnection = 0;
        _finish();
    };
    handler.onFail = [this](const std::string& error) {
        mConnection = 0;
        mReceived.clear();
        _showError("Connection failed! Error - " + error + " " + mURL);
        if (mDelegate.downloadDidFinish) mDelegate.downloadDidFinish(*this);
    };
    mConnection = Platform::HttpClient::getShared().start(request, std::move(handler));
    if (mConnection == 0) _showError("Error: The download could not be started.");
}

void QvDownload::_finish()
{
    std::string bytes;
    bytes.swap(mReceived);
    if (mStatus != 200 || bytes.empty()) {
        // An error page is never kept: the next request tries again.
        _showError("error downloading data from url");
    } else {
        mStillDownloading = false;
        const std::string path = filePath();
        if (path.empty() || !Orvane::FileHelper::replaceWholeFile(path, bytes)) _showError("the picture cannot be stored");
    }
    if (mDelegate.downloadDidFinish) mDelegate.downloadDidFinish(*this);
}

void QvDownload::cancel()
{
    if (mConnection != 0) Platform::HttpClient::getShared().cancel(mConnection);
    mConnection = 0;
}
