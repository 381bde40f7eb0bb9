#include "Platform/DesktopCookieStore.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>
#include <vector>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Platform/DesktopHelper.h"

namespace Platform {

namespace {

constexpr std::uint64_t kMaxCookieFileBytes = 4u * 1024u * 1024u;

struct CookieLine {
    std::string domain;
    std::string name;
    std::string value;
    long long expiry = 0;
};

// One line of the file; false for comments, blanks and lines of another form.
bool parseLine(std::string line, CookieLine& cookie)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
    static const std::string kHttpOnly = "#HttpOnly_";
    if (line.compare(0, kHttpOnly.size(), kHttpOnly) == 0) line.erase(0, kHttpOnly.size());
    else if (line.empty() || line[0] == '#') return false;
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
    cookie.domain = fields[0];
    std::transform(cookie.domain.begin(), cookie.domain.end(), cookie.domain.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!cookie.domain.empty() && cookie.domain[0] == '.') cookie.domain.erase(0, 1);
    cookie.expiry = std::strtoll(fields[4].c_str(), nullptr, 10);
    cookie.name = fields[5];
    cookie.value = fields[6];
    return true;
}

bool domainMatches(const std::string& host, const std::string& domain)
{
    if (domain.empty()) return false;
    if (host == domain) return true;
    return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

} // namespace

DesktopCookieStore::DesktopCookieStore(DesktopHelper& helper, std::string cookieFile)
    : mHelper(helper), mFile(std::move(cookieFile))
{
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
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

std::optional<std::string> DesktopCookieStore::cookie(const std::string& url, const std::string& name)
{
    const std::string host = hostOf(url);
    std::string text;
    if (host.empty() || !Orvane::FileHelper::readWholeFile(mFile, text, kMaxCookieFileBytes)) return std::nullopt;
    const long long now = static_cast<long long>(std::time(nullptr));
    std::istringstream lines(text);
    std::string line;
    CookieLine c;
    while (std::getline(lines, line)) {
        if (!parseLine(line, c) || c.name != name || !domainMatches(host, c.domain)) continue;
        if (c.expiry != 0 && c.expiry < now) continue;
        return c.value;
    }
    return std::nullopt;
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
    const std::string host = hostOf(url);
    if (host.empty()) return;
    if (mHelper.isRunning()) {
        // Its engine holds the store and writes the file itself.
        mHelper.send({"delete-cookie", url, name});
        return;
    }
    std::string text;
    if (!Orvane::FileHelper::readWholeFile(mFile, text, kMaxCookieFileBytes)) return;
    std::istringstream lines(text);
    std::string line;
    std::string kept;
    bool removed = false;
    CookieLine c;
    while (std::getline(lines, line)) {
        if (parseLine(line, c) && c.name == name && domainMatches(host, c.domain)) {
            removed = true;
            continue;
        }
        kept += line + "\n";
    }
    if (removed && !Orvane::FileHelper::replaceWholeFile(mFile, kept))
        Orvane::Log::warning("the cookie file could not be rewritten");
}

} // namespace Platform
