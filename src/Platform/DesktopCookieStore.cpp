#include "Platform/DesktopCookieStore.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Text/StringHelper.h"
#include "Platform/DesktopHelper.h"

namespace Platform {

namespace {

constexpr std::uint64_t kMaxCookieFileBytes = 4u * 1024u * 1024u;

struct CookieLine {
    std::string domain;  // lower case, without a leading dot
    bool includeSubdomains = false;
    std::string path;
    bool secure = false;
    long long expiry = 0;  // seconds since 1970
    std::string name;
    std::string value;
};

bool parseFlag(const std::string& field, bool& flag)
{
    if (field == "TRUE") flag = true;
    else if (field == "FALSE") flag = false;
    else return false;
    return true;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// One line of the file without its line end, as the engine reads it; false
// for comments, blanks, lines that start with a blank and lines of another form.
bool parseLine(std::string line, CookieLine& cookie)
{
    static const std::string kHttpOnly = "#HttpOnly_";
    if (line.compare(0, kHttpOnly.size(), kHttpOnly) == 0) line.erase(0, kHttpOnly.size());
    else if (line.empty() || line[0] == '#' || isAsciiSpace(line[0])) return false;
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    // A newer engine adds the same-site rule as an eighth field.
    if (fields.size() < 7 || fields.size() > 8) return false;
    cookie.domain = Orvane::StringHelper::toLower(fields[0]);
    // The engine takes a domain's leading dot, not the flag, to cover the
    // names under it: a cookie does so here only when both say so.
    const bool dot = !cookie.domain.empty() && cookie.domain[0] == '.';
    if (dot) cookie.domain.erase(0, 1);
    if (cookie.domain.empty() || !parseFlag(fields[1], cookie.includeSubdomains) ||
        !parseFlag(fields[3], cookie.secure) || fields[2].empty() || fields[2][0] != '/' || fields[4].empty() ||
        fields[5].empty()) {
        return false;
    }
    cookie.includeSubdomains = cookie.includeSubdomains && dot;
    cookie.path = fields[2];
    errno = 0;
    char* end = nullptr;
    cookie.expiry = std::strtoll(fields[4].c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || cookie.expiry < 0) return false;
    cookie.name = fields[5];
    cookie.value = fields[6];
    return true;
}

bool isAddress(const std::string& host)
{
    unsigned char bytes[16];
    return host.find(':') != std::string::npos || ::inet_pton(AF_INET, host.c_str(), bytes) == 1;
}

// The request a cookie is matched against.
struct Request {
    std::string host;
    std::string path;
    bool secure = false;
};

bool parseRequest(const std::string& url, Request& request)
{
    request.host = DesktopCookieStore::hostOf(url);
    if (request.host.empty()) return false;
    request.secure = url.compare(0, 8, "https://") == 0;
    const std::size_t hostStart = request.secure ? 8 : 7;
    const std::size_t pathStart = url.find_first_of("/?#", hostStart);
    request.path = "/";
    if (pathStart != std::string::npos && url[pathStart] == '/')
        request.path = url.substr(pathStart, url.find_first_of("?#", pathStart) - pathStart);
    return true;
}

// A host-only cookie goes to its own host; a domain cookie also to the
// names under it, never to an address.
bool domainMatches(const std::string& host, const CookieLine& cookie)
{
    if (host == cookie.domain) return true;
    if (!cookie.includeSubdomains || isAddress(host)) return false;
    return host.size() > cookie.domain.size() &&
           host.compare(host.size() - cookie.domain.size(), cookie.domain.size(), cookie.domain) == 0 &&
           host[host.size() - cookie.domain.size() - 1] == '.';
}

// The cookie's path is the request's or a folder of it ("/a" covers "/a/b", not "/ab").
bool pathMatches(const std::string& requestPath, const std::string& cookiePath)
{
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

// Whether a browser sends the cookie with the request now. The engine keeps
// only cookies that outlive the session in the file and drops a line whose
// expiry has come (0 among them) as it reads it.
bool sentWith(const Request& request, const CookieLine& cookie, long long now)
{
    return domainMatches(request.host, cookie) && pathMatches(request.path, cookie.path) &&
           (!cookie.secure || request.secure) && cookie.expiry > now;
}

// A byte below space other than the tab that separates fields, or DEL. An
// engine of this system sends a cookie holding one as it stands (newer ones
// drop it), a value no server takes for the identity; the game counts no
// such cookie, so that the identity page sets a sound one in its place.
bool holdsControlByte(const std::string& line)
{
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7f;
    });
}

// The file's lines as the engine reads them: each ends at a line feed or a
// carriage return (kept with it; a CR LF pair is one line end, the empty line
// between them being no cookie), and the engine reads the file as a C string,
// so it stops at the first NUL byte. What comes from there on is never read
// (`unread`). A last line without its end is kept apart (`cut`): a file cut
// while written ends that way, or a NUL stands in it, and a cut cookie is no cookie.
struct Lines {
    std::vector<std::string> whole;
    std::string cut;
    std::string unread;
};

Lines splitLines(const std::string& text)
{
    Lines lines;
    const std::size_t nul = text.find('\0');
    const std::size_t size = nul == std::string::npos ? text.size() : nul;
    if (nul != std::string::npos) lines.unread = text.substr(nul);
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos || end >= size) {
            lines.cut = text.substr(start, size - start);
            break;
        }
        if (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') ++end;
        lines.whole.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

std::string withoutLineEnd(const std::string& line)
{
    const bool pair = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
    return line.substr(0, line.size() - (pair ? 2 : 1));
}

} // namespace

DesktopCookieStore::DesktopCookieStore(DesktopHelper& helper, std::string cookieFile)
    : mHelper(helper), mFile(std::move(cookieFile))
{
    mListener = mHelper.addListener([this](const std::vector<std::string>& fields) { _onLine(fields); });
}

DesktopCookieStore::~DesktopCookieStore()
{
    mHelper.removeListener(mListener);
}

std::string DesktopCookieStore::hostOf(const std::string& url)
{
    std::size_t start = 0;
    if (url.compare(0, 7, "http://") == 0) start = 7;
    else if (url.compare(0, 8, "https://") == 0) start = 8;
    else return {};
    std::size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    std::string host = url.substr(start, end - start);
    const std::size_t at = host.rfind('@');
    if (at != std::string::npos) host.erase(0, at + 1);
    if (!host.empty() && host[0] == '[') {
        const std::size_t close = host.find(']');
        host = close == std::string::npos ? std::string() : host.substr(1, close - 1);
    } else {
        const std::size_t colon = host.find(':');
        if (colon != std::string::npos) host.erase(colon);
    }
    return Orvane::StringHelper::toLower(host);
}

std::optional<std::string> DesktopCookieStore::cookie(const std::string& url, const std::string& name)
{
    Request request;
    std::string text;
    if (!parseRequest(url, request) || !Orvane::FileHelper::readWholeFile(mFile, text, kMaxCookieFileBytes))
        return std::nullopt;
    const long long now = static_cast<long long>(std::time(nullptr));
    // Browsers send the cookie of the longest path first and, of equal
    // paths, the one made first; the engine adds a cookie it makes or
    // replaces at the file's end, so the earlier line is the older one.
    std::optional<CookieLine> first;
    CookieLine c;
    for (const std::string& whole : splitLines(text).whole) {
        const std::string line = withoutLineEnd(whole);
        if (holdsControlByte(line) || !parseLine(line, c) || c.name != name || !sentWith(request, c, now)) continue;
        if (!first || c.path.size() > first->path.size()) first = c;
    }
    if (!first) return std::nullopt;
    return first->value;
}

void DesktopCookieStore::findCookie(const std::string& url, const std::string& name,
                                    std::function<void(const std::optional<std::string>&)> answer)
{
    const std::string number = std::to_string(mNextQuestion++);
    if (!mHelper.isRunning() || !mHelper.send({"find-cookie", number, url, name})) {
        answer(cookie(url, name));
        return;
    }
    mQuestions[number] = {url, name, std::move(answer)};
}

void DesktopCookieStore::_onLine(const std::vector<std::string>& f)
{
    if (f[0] == "ended" || f[0] == "unavailable") {
        // The engine went with its cookies of the session; those it kept are
        // in the file. Every answer is read before any is given: an answer
        // may ask again, or let this store go.
        std::vector<std::pair<Question, std::optional<std::string>>> answers;
        for (auto& entry : mQuestions) {
            const std::optional<std::string> value = cookie(entry.second.url, entry.second.name);
            answers.emplace_back(std::move(entry.second), value);
        }
        mQuestions.clear();
        for (const auto& [question, value] : answers) question.answer(value);
        return;
    }
    if (f[0] != "found-cookie" || f.size() < 2 || f.size() > 3) return;
    auto it = mQuestions.find(f[1]);
    if (it == mQuestions.end()) return;
    // Out of the map first: the answer may ask again.
    const auto answer = std::move(it->second.answer);
    mQuestions.erase(it);
    answer(f.size() == 3 ? std::optional<std::string>(f[2]) : std::nullopt);
}

bool DesktopCookieStore::loadHidden(const std::string& url)
{
    if (hostOf(url).empty()) return false;
    std::string reason;
    if (!mHelper.ensureRunning(reason)) {
        Orvane::Log::warningf("the identity cookie cannot be set: %s", reason.c_str());
        return false;
    }
    return mHelper.send({"cookie", url});
}

void DesktopCookieStore::deleteCookie(const std::string& url, const std::string& name)
{
    Request request;
    if (!parseRequest(url, request)) return;
    if (mHelper.isRunning()) {
        // Its engine holds the store and writes the file itself.
        mHelper.send({"delete-cookie", url, name});
        return;
    }
    std::string text;
    if (!Orvane::FileHelper::readWholeFile(mFile, text, kMaxCookieFileBytes)) return;
    // The cookies the engine would send to url go, as its own removal does;
    // every other byte stays as it was.
    const long long now = static_cast<long long>(std::time(nullptr));
    auto removed = [&](const std::string& line) {
        CookieLine c;
        return parseLine(line, c) && c.name == name && sentWith(request, c, now);
    };
    const Lines lines = splitLines(text);
    std::string kept;
    bool changed = false;
    for (const std::string& line : lines.whole) {
        if (removed(withoutLineEnd(line))) changed = true;
        else kept += line;
    }
    // A cut last line stays cut, so that it never turns whole; only when the
    // engine would read it as the cookie removed does it go too. What the
    // engine never reads stays as it is.
    if (removed(lines.cut)) changed = true;
    else kept += lines.cut;
    kept += lines.unread;
    if (changed && !Orvane::FileHelper::replaceWholeFile(mFile, kept))
        Orvane::Log::warning("the cookie file could not be rewritten");
}

} // namespace Platform
