/*
 * Runs HTTP transfers through libcurl, either side by side under pump or blocking in perform.
 * start sets up a Transfer and gives its handle to the multi handle; pump lets libcurl move data,
 * whose callbacks only queue events on the transfer, then marks the finished ones and last of all
 * runs the handlers. Because handlers run outside libcurl's callbacks, they may start or cancel
 * transfers. perform uses the same Transfer without the multi handle and gathers into a Result.
 * With a timer queue set, a repeating timer calls pump while transfers remain.
 */
#include "Platform/HttpClient.h"

#include <cstring>
#include <mutex>
#include <sys/socket.h>

#include <curl/curl.h>

#include "Platform/TimerQueue.h"

namespace Platform {

namespace {

constexpr double kPumpIntervalSec = 0.005;

// Both the constructor and perform come through here, so whichever is first sets libcurl up, and a
// second thread waits until that is done.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    // 127.0.0.0/8 written as a dotted quad.
    if (host.compare(0, 4, "127.") != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots == 3;
}

// The transfers' sockets are closed on exec, so no program the game starts
// holds them (libcurl's own are not).
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address)
{
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::mutex sTrustMutex;
std::string sTrustedCAFile;

// Returns a copy made under the lock, so setTrustedCAFile may change the path on another thread
// while a transfer is being configured.
std::string trustedCAFile()
{
    std::lock_guard<std::mutex> lock(sTrustMutex);
    return sTrustedCAFile;
}

// Changes A to Z alone, so the result does not depend on the locale.
std::string lowerCase(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

} // namespace

// Something that happened to a transfer, kept until _dispatch hands it to the handler. Status and
// length have meaning for Response only, and a length of -1 says that no usable size was
// announced.
struct HttpClient::Event {
    enum class Kind { Response, Data, Finish, Fail } kind;
    long status = 0;
    std::int64_t length = -1;
    std::string bytes; // data, or the failure's reason
};

// One request with the state libcurl's callbacks work on. configure gives libcurl pointers to this
// object, its error buffer and its request body, so it must stay at one address while the handle
// lives; the map therefore holds it by pointer.
struct HttpClient::Transfer {
    TransferId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    Request request;
    Handler handler;
    std::deque<Event> events;
    std::int64_t announcedLength = -1;
    std::size_t received = 0;
    bool responseQueued = false;
    bool tooLarge = false;
    bool ended = false; // finish or fail queued
    // Blocking transfers gather here instead of in events.
    Result* result = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    // The handle goes before the header list it refers to. A handle still in the multi handle has
    // to be taken out before this runs, as cancel and the client's destructor do.
    ~Transfer()
    {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (headerList != nullptr) curl_slist_free_all(headerList);
    }

    // Called from the headers, the body and the end of a transfer; the first call wins. So a
    // handler gets its Response before data or finish, while a transfer that fails before any
    // answer gets only the failure.
    void queueResponse()
    {
        if (responseQueued) return;
        responseQueued = true;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (result != nullptr) {
            result->status = status;
            return;
        }
        Event e{Event::Kind::Response, 0, -1, std::string()};
        e.status = status;
        e.length = announcedLength;
        events.push_back(std::move(e));
    }

    // libcurl passes one whole header line a call. Returning anything but the number of bytes
    // given makes it stop the transfer.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        const std::string line(data, n);
        if (line.compare(0, 5, "HTTP/") == 0) {
            // A status line opens a new block of headers, as when an interim 100 comes before the
            // 200, so a length from the block before is forgotten.
            t->announcedLength = -1;
        } else if (lowerCase(line.substr(0, 15)) == "content-length:") {
            const std::string value = line.substr(15);
            char* end = nullptr;
            // strtoll skips the blank after the colon and stops at the line end: " 1234" gives
            // 1234. With no digits end stays at the start, and the length counts as unknown.
            const long long parsed = std::strtoll(value.c_str(), &end, 10);
            t->announcedLength = (end != value.c_str() && parsed >= 0) ? parsed : -1;
        } else if (line == "\r\n" || line == "\n") {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            // An empty line closes interim 1xx blocks as well, and those are not the answer yet.
            if (status >= 200) {
                t->queueResponse();
                // An announced length over the limit ends the transfer before any body is taken
                // in. The Response is queued by then, so the handler sees it and then the failure.
                if (t->announcedLength > static_cast<std::int64_t>(t->request.maxBodyBytes)) {
                    t->tooLarge = true;
                    return 0;
                }
            }
        }
        return n;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Needed as well as the check in onHeader, because a length may be missing or wrong. With
        // a limit of 1000 and 900 received, a piece of 200 is refused whole; the 900 already
        // queued still reach the handler.
        if (t->received + n > t->request.maxBodyBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->received += n;
        t->queueResponse();
        if (t->result != nullptr) {
            t->result->body.append(data, n);
        } else if (!t->events.empty() && t->events.back().kind == Event::Kind::Data) {
            t->events.back().bytes.append(data, n);
        } else {
            Event e{Event::Kind::Data, 0, -1, std::string()};
            e.bytes.assign(data, n);
            t->events.push_back(std::move(e));
        }
        return n;
    }

    // A non-zero answer makes libcurl abort, which lets another thread end a blocking perform
    // through the atomic flag.
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto* t = static_cast<Transfer*>(user);
        return (t->request.abort != nullptr && t->request.abort->load()) ? 1 : 0;
    }

    // Sets the handle up; false with the reason when the request may not be sent.
    bool configure(std::string& why)
    {
        // The address is checked before a handle exists. libcurl follows no redirects unless told
        // to, so a 3xx answer goes to the caller as it is and no second address is fetched.
        if (!isAllowedURL(request.url, &why)) return false;
        easy = curl_easy_init();
        if (easy == nullptr) {
            why = "no transfer handle";
            return false;
        }
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Seconds become whole milliseconds, 2.5 giving 2500. To libcurl 0 means no time limit.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSec * 1000.0));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
        // Certificates are always checked; a configured file only says whom to trust.
        const std::string caFile = trustedCAFile();
        if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        if (request.abort != nullptr) {
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
            // libcurl calls the progress function only when NOPROGRESS is switched off.
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        }
        // No "Expect: 100-continue" round trip before a body.
        headerList = curl_slist_append(headerList, "Expect:");
        for (const std::string& h : request.headers) headerList = curl_slist_append(headerList, h.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        // libcurl does not copy the body: it reads from request.body, which this object owns,
        // while sending. The explicit size lets a body hold NUL bytes.
        if (request.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        } else if (request.method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (request.method != "GET") {
            why = "unsupported method " + request.method;
            return false;
        }
        return true;
    }

    // The size limit is named first, since libcurl itself would report only a failed write. Its
    // detailed text comes next, and the general one for the code when that is empty.
    std::string failure(CURLcode code) const
    {
        if (tooLarge) return "answer too large";
        if (errorText[0] != '\0') return errorText;
        return curl_easy_strerror(code);
    }
};

HttpClient& HttpClient::getShared()
{
    static HttpClient shared;
    return shared;
}

HttpClient::HttpClient()
{
    initialiseCurlOnce();
    mMulti = curl_multi_init();
}

// Order matters: handles leave the multi handle before their transfers are destroyed, and the
// multi handle is cleaned up last. The timer is cancelled because its callback holds this object.
// No handler is called for transfers cut off here.
HttpClient::~HttpClient()
{
    for (auto& [id, t] : mTransfers) {
        if (t->easy != nullptr) curl_multi_remove_handle(static_cast<CURLM*>(mMulti), t->easy);
    }
    mTransfers.clear();
    if (mTimers != nullptr && mPumpTimer != 0) mTimers->cancel(mPumpTimer);
    curl_multi_cleanup(static_cast<CURLM*>(mMulti));
}

// libcurl's own parser splits the address, so the check judges scheme and host as the transfer
// will see them. On success the reason is left untouched.
bool HttpClient::isAllowedURL(const std::string& url, std::string* why)
{
    auto refuse = [&](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (url.empty()) return refuse("no address");
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return refuse("no memory");
    char* scheme = nullptr;
    char* host = nullptr;
    bool allowed = false;
    std::string reason;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        reason = "not a valid address: " + url;
    } else if (std::strcmp(scheme, "https") == 0) {
        allowed = true;
    } else if (std::strcmp(scheme, "http") == 0) {
        allowed = isLoopbackHost(lowerCase(host));
        if (!allowed) reason = "plain http is only spoken to this machine: " + url;
    } else {
        reason = "neither https nor http: " + url;
    }
    // The pointers start as null and curl_free accepts null, so this also serves when parsing
    // stopped half way.
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return allowed || refuse(reason);
}

std::string HttpClient::originOf(const std::string& url, std::string* host)
{
    if (host != nullptr) host->clear();
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return {};
    char* scheme = nullptr;
    char* name = nullptr;
    char* port = nullptr;
    std::string origin;
    // Only http and https name an origin here: blob:, data:, about: and the
    // rest do not parse as such (CURLU_NON_SUPPORT_SCHEME is not given).
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &name, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK &&
        (std::strcmp(scheme, "https") == 0 || std::strcmp(scheme, "http") == 0) && name[0] != '\0') {
        origin = lowerCase(scheme) + "://" + lowerCase(name) + ":" + port;
        if (host != nullptr) *host = lowerCase(name);
    }
    curl_free(scheme);
    curl_free(name);
    curl_free(port);
    curl_url_cleanup(parsed);
    return origin;
}

// Calls no handler itself. A refused request is stored with a Fail event, so the caller has the id
// before the failure arrives from a later pump.
HttpClient::TransferId HttpClient::start(const Request& request, Handler handler)
{
    auto t = std::make_unique<Transfer>();
    t->id = mNextId++;
    t->request = request;
    t->handler = std::move(handler);
    std::string why;
    if (!t->configure(why) ||
        curl_multi_add_handle(static_cast<CURLM*>(mMulti), t->easy) != CURLM_OK) {
        // Refused before it began: the failure arrives like any other.
        if (why.empty()) why = "the transfer could not start";
        // A null handle tells cancel and the destructor that there is nothing to take out of the
        // multi handle.
        if (t->easy != nullptr) {
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
        }
        t->ended = true;
        t->events.push_back(Event{Event::Kind::Fail, 0, -1, why});
    }
    // Read before the move, after which t is null.
    const TransferId id = t->id;
    mTransfers.emplace(id, std::move(t));
    _armPumpTimer();
    return id;
}

// Events still queued are dropped with the transfer and none of its handlers run afterwards. False
// for an unknown id or one whose finish or failure has been delivered.
bool HttpClient::cancel(TransferId id)
{
    auto it = mTransfers.find(id);
    if (it == mTransfers.end()) return false;
    if (it->second->easy != nullptr) curl_multi_remove_handle(static_cast<CURLM*>(mMulti), it->second->easy);
    mTransfers.erase(it);
    return true;
}

void HttpClient::_collectFinished()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(mMulti), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (t == nullptr) continue;
        // Copied out now, because the message is no longer valid once its handle leaves the multi
        // handle.
        const CURLcode code = message->data.result;
        if (code == CURLE_OK) {
            // Has to come before the cleanup below, as it asks the handle for the status.
            t->queueResponse();
            t->events.push_back(Event{Event::Kind::Finish, 0, -1, std::string()});
        } else {
            t->events.push_back(Event{Event::Kind::Fail, 0, -1, t->failure(code)});
        }
        t->ended = true;
        curl_multi_remove_handle(static_cast<CURLM*>(mMulti), t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
}

// Ids are gathered first because a callback may change the map and break an iteration over it.
// Transfers started by a callback wait for the next dispatch.
std::size_t HttpClient::_dispatch()
{
    std::vector<TransferId> ids;
    for (const auto& [id, t] : mTransfers) {
        if (!t->events.empty()) ids.push_back(id);
    }
    std::size_t ran = 0;
    for (TransferId id : ids) {
        // A callback may cancel or start transfers: look the transfer up anew
        // before every event.
        for (;;) {
            auto it = mTransfers.find(id);
            if (it == mTransfers.end() || it->second->events.empty()) break;
            Event e = std::move(it->second->events.front());
            it->second->events.pop_front();
            ++ran;
            if (e.kind == Event::Kind::Finish || e.kind == Event::Kind::Fail) {
                // The transfer is erased before its last callback, so inside it the id is already
                // gone and cancel answers false. The handler is moved out to outlive the erase.
                Handler handler = std::move(it->second->handler);
                mTransfers.erase(it);
                if (e.kind == Event::Kind::Finish) {
                    if (handler.onFinish) handler.onFinish();
                } else if (handler.onFail) {
                    handler.onFail(e.bytes);
                }
                break;
            }
            // Copied: the callback may cancel its own transfer.
            if (e.kind == Event::Kind::Response) {
                const auto onResponse = it->second->handler.onResponse;
                if (onResponse) onResponse(e.status, e.length);
            } else {
                const auto onData = it->second->handler.onData;
                if (onData) onData(e.bytes);
            }
        }
    }
    return ran;
}

// The order lets a transfer that ends during this call deliver its data and its finish in the same
// call.
std::size_t HttpClient::pump()
{
    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(mMulti), &running);
    _collectFinished();
    return _dispatch();
}

// Returns early when a socket has something to do. It runs no handlers, so pump has to follow.
void HttpClient::waitForActivity(int milliseconds)
{
    int ready = 0;
    curl_multi_poll(static_cast<CURLM*>(mMulti), nullptr, 0, milliseconds, &ready);
}

// The old timer is cancelled in the queue that made it, before that queue is let go. Null ends
// timed pumping, and transfers then move only when pump is called.
void HttpClient::setTimerQueue(TimerQueue* timers)
{
    if (mTimers != nullptr && mPumpTimer != 0) mTimers->cancel(mPumpTimer);
    mPumpTimer = 0;
    mTimers = timers;
    _armPumpTimer();
}

// Keeps at most one timer running, and none while there are no transfers; start calls this each
// time to set it going again.
void HttpClient::_armPumpTimer()
{
    if (mTimers == nullptr || mTransfers.empty() || (mPumpTimer != 0 && mTimers->isScheduled(mPumpTimer))) return;
    mPumpTimer = mTimers->schedule(
        kPumpIntervalSec,
        [this] {
            pump();
            // Handlers run inside pump and may have called setTimerQueue, so the members are read
            // again here; a timer id of 0 means there is nothing left to cancel.
            if (mTransfers.empty() && mPumpTimer != 0) {
                mTimers->cancel(mPumpTimer);
                mPumpTimer = 0;
            }
        },
        kPumpIntervalSec);
}

// Read when a transfer is configured, so those already started keep the file they had.
void HttpClient::setTrustedCAFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(sTrustMutex);
    sTrustedCAFile = path;
}

// Blocks until the transfer ends and touches no member of the client.
HttpClient::Result HttpClient::perform(const Request& request)
{
    initialiseCurlOnce();
    Result result;
    Transfer t;
    t.request = request;
    t.result = &result;
    std::string why;
    if (!t.configure(why)) {
        result.error = why;
        return result;
    }
    const CURLcode code = curl_easy_perform(t.easy);
    // Called after a failure too, so the status is filled in if an answer had begun; it stays 0 if
    // none came. Body bytes received before a failure remain in the result, so the error has to be
    // looked at first.
    t.queueResponse();
    if (code != CURLE_OK) result.error = t.failure(code);
    return result;
}

} // namespace Platform
