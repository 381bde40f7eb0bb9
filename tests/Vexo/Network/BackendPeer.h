#pragma once

// The loopback backend (backend_peer.py beside this file) run as a child
// process for one test: it listens on ephemeral 127.0.0.1 ports, is scripted
// and read through its standard input and output, and is stopped (and
// waited for) when the object goes. See the script's head for its commands.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/HttpClient.h"

extern char** environ;

namespace BackendTestSupport {

inline std::string percentEncoded(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0F]);
        }
    }
    return out;
}

inline std::string percentDecoded(const std::string& text)
{
    auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// "name=value name=value" words after the first one or two.
inline std::map<std::string, std::string> wordsOf(const std::string& line)
{
    std::map<std::string, std::string> words;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        const auto equals = word.find('=');
        if (equals != std::string::npos) words[word.substr(0, equals)] = word.substr(equals + 1);
        start = end + 1;
    }
    return words;
}

struct LoggedRequest {
    struct File {
        std::string name;
        std::string fileName;
        std::size_t length = 0;
        std::string sha1;
    };

    std::string host;   // api, web, analytics or other
    std::string method; // POST, GET, HEAD
    std::string path;
    std::string sig;    // ok, bad or none
    std::string errors; // empty when the request kept the protocol
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> fields; // in body order
    std::vector<File> files;

    std::string field(const std::string& name) const
    {
        for (const auto& [n, v] : fields) {
            if (n == name) return v;
        }
        return "<absent>";
    }
    bool hasField(const std::string& name) const { return field(name) != "<absent>"; }
    std::string header(const std::string& name) const
    {
        for (const auto& [n, v] : headers) {
            if (n == name) return v;
        }
        return std::string();
    }
};

class BackendPeer {
public:
    static constexpr const char* kApiKey = "11111111-2222-3333-4444-555555555555";
    static constexpr const char* kApiSecret = "TESTSECRET-AAAA-BBBB-CCCC-DDDDDDDDDDDD";
    static constexpr const char* kAnalyticsKey = "analytics test key";
    static constexpr const char* kAnalyticsSecret = "analytics test secret";

    // tls: the hosts speak https with a certificate signed by an authority
    // of their own, which caFile() names while the peer runs (trust it with
    // Platform::HttpClient::setTrustedCAFile or the "tls_ca_file" setting).
    explicit BackendPeer(bool tls = false)
    {
        const std::string script =
            (std::filesystem::path(__FILE__).parent_path() / "backend_peer.py").string();
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<std::string> args = {"python3",     script,           "--api-key",          kApiKey,
                                         "--api-secret", kApiSecret,       "--analytics-key",    kAnalyticsKey,
                                         "--analytics-secret", kAnalyticsSecret};
        if (tls) {
            args.push_back("--tls");
            args.push_back("1");
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The system's interpreter when there is one: a version manager's shim
        // in front of it costs seconds per start.
        const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        const int spawned = posix_spawnp(&mPid, python, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        mIn = toChild[1];
        mOut = fromChild[0];
        if (spawned != 0) throw std::runtime_error("cannot start python3");
        const std::string ports = _readLine();
        const auto words = wordsOf(ports);
        if (ports.compare(0, 6, "ports ") != 0 || words.count("api") == 0) {
            throw std::runtime_error("the peer did not start: " + ports);
        }
        const std::string scheme = tls ? "https" : "http";
        mApiHost = scheme + "://127.0.0.1:" + words.at("api");
        mWebHost = scheme + "://127.0.0.1:" + words.at("web");
        mAnalyticsHost = scheme + "://127.0.0.1:" + words.at("analytics");
        mOtherHost = scheme + "://127.0.0.1:" + words.at("other");
        if (tls) mCAFile = percentDecoded(words.count("ca") ? words.at("ca") : std::string());
    }

    ~BackendPeer()
    {
        const std::string quit = "quit\n";
        if (write(mIn, quit.data(), quit.size()) < 0) {
            // The peer is gone already; it is still waited for below.
        }
        close(mIn);
        close(mOut);
        // It stops when its input closes; a peer that hangs is ended.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) return;
            usleep(20000);
        }
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }

    BackendPeer(const BackendPeer&) = delete;
    BackendPeer& operator=(const BackendPeer&) = delete;

    const std::string& apiHost() const { return mApiHost; }
    const std::string& webHost() const { return mWebHost; }
    const std::string& analyticsHost() const { return mAnalyticsHost; }
    // A site that is not the backend's (its log and answers go by "other").
    const std::string& otherHost() const { return mOtherHost; }
    // The authority that signed the peer's certificate (PEM) when it speaks
    // https; empty otherwise.
    const std::string& caFile() const { return mCAFile; }

    // One command; the lines it answered before "end".
    std::vector<std::string> command(const std::string& line)
    {
        const std::string text = line + "\n";
        if (write(mIn, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("the peer does not listen");
        }
        std::vector<std::string> lines;
        for (;;) {
            std::string reply = _readLine();
            if (reply == "end") return lines;
            if (reply.compare(0, 6, "error ") == 0) throw std::runtime_error("peer: " + percentDecoded(reply));
            lines.push_back(std::move(reply));
        }
    }

    // Queues an answer: "status=404 format=xml body=..." (see the script).
    void answer(const std::string& host, const std::string& options) { command("answer " + host + " " + options); }
    // Queues an answer whose body is a property list given as XML.
    void answerPlist(const std::string& host, const std::string& xml, const std::string& format = "xml",
                     const std::string& more = "")
    {
        answer(host, "format=" + format + " body=" + percentEncoded(xml) + (more.empty() ? "" : " " + more));
    }

    std::vector<LoggedRequest> log()
    {
        std::vector<LoggedRequest> requests;
        for (const std::string& line : command("log")) {
            auto words = wordsOf(line);
            if (line.compare(0, 8, "request ") == 0) {
                LoggedRequest r;
                r.host = words["host"];
                r.method = words["method"];
                r.path = percentDecoded(words["path"]);
                r.sig = words["sig"];
                r.errors = percentDecoded(words["errors"]);
                requests.push_back(std::move(r));
            } else if (requests.empty()) {
                continue;
            } else if (line.compare(0, 7, "header ") == 0 || line.compare(0, 6, "field ") == 0) {
                const std::size_t space = line.find(' ');
                const std::size_t equals = line.find('=', space);
                auto pair = std::make_pair(percentDecoded(line.substr(space + 1, equals - space - 1)),
                                           percentDecoded(line.substr(equals + 1)));
                (line[0] == 'h' ? requests.back().headers : requests.back().fields).push_back(std::move(pair));
            } else if (line.compare(0, 5, "file ") == 0) {
                LoggedRequest::File f;
                const std::size_t equals = line.find('=');
                f.name = percentDecoded(line.substr(5, equals - 5));
                f.fileName = percentDecoded(line.substr(equals + 1, line.find(' ', equals) - equals - 1));
                f.length = std::stoul(words["length"]);
                f.sha1 = words["sha1"];
                requests.back().files.push_back(std::move(f));
            }
        }
        return requests;
    }

    void clear() { command("clear"); }
    // Sends the answers queued with hold=NAME.
    void release(const std::string& name) { command("release name=" + name); }

    // The certificate shown from the next connection on (https only): "good",
    // "other-name", "expired", "untrusted" or "client-only" (see the script).
    void certificate(const std::string& use) { command("certificate use=" + use); }

    // Base64 of HMAC-SHA1 computed by Python's hmac.
    std::string hmac(const std::string& key, const std::string& data)
    {
        return _hmacReply(command("hmac key=" + percentEncoded(key) + " data=" + percentEncoded(data)));
    }
    std::string hmacFile(const std::string& key, const std::string& path)
    {
        return _hmacReply(command("hmacfile key=" + percentEncoded(key) + " path=" + percentEncoded(path)));
    }

private:
    static std::string _hmacReply(const std::vector<std::string>& lines)
    {
        return lines.size() == 1 && lines[0].compare(0, 5, "hmac ") == 0 ? lines[0].substr(5) : std::string();
    }

    // One line. The wait is only a guard against a peer that hangs: its start
    // (python3 making its certificates) can take tens of seconds on a loaded
    // machine.
    std::string _readLine()
    {
        for (;;) {
            const auto newline = mBuffer.find('\n');
            if (newline != std::string::npos) {
                std::string line = mBuffer.substr(0, newline);
                mBuffer.erase(0, newline + 1);
                return line;
            }
            pollfd p{mOut, POLLIN, 0};
            if (poll(&p, 1, 180000) <= 0) throw std::runtime_error("the peer did not answer within 180 s");
            char chunk[4096];
            const ssize_t n = read(mOut, chunk, sizeof(chunk));
            if (n <= 0) throw std::runtime_error("the peer stopped");
            mBuffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t mPid = -1;
    int mIn = -1;
    int mOut = -1;
    std::string mBuffer;
    std::string mApiHost;
    std::string mWebHost;
    std::string mAnalyticsHost;
    std::string mOtherHost;
    std::string mCAFile;
};

// Pumps the shared HTTP client until done() holds or the seconds are up;
// false on time-out. The default is only a guard against a hang: a loaded
// machine may take many seconds where an idle one takes milliseconds.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 120.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto& client = Platform::HttpClient::getShared();
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        client.waitForActivity(10);
        client.pump();
    }
    return true;
}

} // namespace BackendTestSupport
