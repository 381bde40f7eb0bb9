#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class TimerQueue;

// HTTP transfers over libcurl's multi interface, advanced by pump() on the
// main thread, so every callback runs there, in the order response, data...,
// then finish or fail. Only https and plain http to a loopback host are
// spoken; redirects are not followed; every body is capped.
class HttpClient {
public:
    using TransferId = std::uint64_t;

    struct Request {
        std::string url;
        std::string method = "GET"; // GET, POST or HEAD
        std::vector<std::string> headers; // "Name: value"
        std::string body;                 // POST only
        double timeoutSec = 60.0;         // the whole transfer
        std::size_t maxBodyBytes = 8u * 1024u * 1024u;
        // Set from another thread to end a blocking perform() early.
        const std::atomic<bool>* abort = nullptr;
    };

    struct Handler {
        // The status line and headers are in; expectedLength is -1 when the
        // server announced none.
        std::function<void(long status, std::int64_t expectedLength)> onResponse;
        std::function<void(const std::string& bytes)> onData;
        std::function<void()> onFinish;
        std::function<void(const std::string& error)> onFail;
    };

    struct Result {
        long status = 0;
        std::string body;
        std::string error; // empty when the transfer completed (whatever its status)
    };

    // The client the game's transfers share.
    static HttpClient& getShared();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a transfer; nothing is called back before the next pump(). A
    // request that may not be sent (empty or refused URL) fails at that pump.
    TransferId start(const Request& request, Handler handler);
    // Ends a transfer; none of its callbacks runs afterwards. False when it
    // had already ended.
    bool cancel(TransferId id);
    bool isRunning(TransferId id) const { return mTransfers.count(id) != 0; }
    std::size_t activeCount() const { return mTransfers.size(); }

    // Main thread: advances the transfers and runs the callbacks that are
    // due. Returns how many callbacks ran.
    std::size_t pump();
    // Sleeps until a socket is ready or the time is up (to pace a loop that
    // only waits for transfers).
    void waitForActivity(int milliseconds);
    // Has the timers pump the client while transfers run (the main loop's).
    void setTimerQueue(TimerQueue* timers);

    // Blocks until the transfer ended, on the calling thread; for the
    // explicit synchronous calls and background threads. Thread-safe.
    static Result perform(const Request& request);

    // The PEM file of the certificates that https peers are checked against
    // instead of the system's (configuration "tls_ca_file", which only tests
    // set); empty: the system's. Thread-safe.
    static void setTrustedCAFile(const std::string& path);

    // True for https URLs and for http URLs whose host is a loopback address;
    // why tells the reason otherwise.
    static bool isAllowedURL(const std::string& url, std::string* why = nullptr);
    // The origin of an http or https URL as "scheme://host:port" (lower
    // case, the scheme's port when none is written), and its host name;
    // empty for any other URL or one that does not parse.
    static std::string originOf(const std::string& url, std::string* host = nullptr);

private:
    struct Transfer;
    struct Event;

    void _armPumpTimer();
    void _collectFinished();
    std::size_t _dispatch();

    void* mMulti = nullptr;
    std::map<TransferId, std::unique_ptr<Transfer>> mTransfers;
    TransferId mNextId = 1;
    TimerQueue* mTimers = nullptr;
    std::uint64_t mPumpTimer = 0;
};

} // namespace Platform
