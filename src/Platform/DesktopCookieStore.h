#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/WebCookieStore.h"

namespace Platform {

class DesktopHelper;

// The desktop helper's cookie store: its web engine keeps the cookies in a
// text file (one cookie a line: domain, subdomains flag, path, secure flag,
// expiry, name, value and, from newer engines, the same-site rule,
// tab-separated; "#HttpOnly_" before the domain of an
// HTTP-only cookie), which the game reads without the helper, matching the
// lines as the engine does (domain and subdomains flag, path, secure flag,
// expiry) and taking only whole lines of a regular file. The file holds no
// cookie of the session: while a helper runs, findCookie asks its engine,
// which holds those too (until the helper ends); with none running, the file
// answers, as a new engine would. Hidden loads and removals go through the
// helper; with no helper running, a removal rewrites the file itself.
class DesktopCookieStore : public WebCookieStore {
public:
    DesktopCookieStore(DesktopHelper& helper, std::string cookieFile);
    ~DesktopCookieStore() override;

    DesktopCookieStore(const DesktopCookieStore&) = delete;
    DesktopCookieStore& operator=(const DesktopCookieStore&) = delete;

    std::optional<std::string> cookie(const std::string& url, const std::string& name) override;
    void findCookie(const std::string& url, const std::string& name,
                    std::function<void(const std::optional<std::string>&)> answer) override;
    bool loadHidden(const std::string& url) override;
    void deleteCookie(const std::string& url, const std::string& name) override;

    // The host of an http or https link, lower case; empty when none.
    static std::string hostOf(const std::string& url);

private:
    struct Question {
        std::string url;
        std::string name;
        std::function<void(const std::optional<std::string>&)> answer;
    };

    void _onLine(const std::vector<std::string>& fields);

    DesktopHelper& mHelper;
    std::string mFile;
    int mListener = 0;
    // The engine's questions not yet answered, by their number's text.
    std::map<std::string, Question> mQuestions;
    std::uint64_t mNextQuestion = 1;
};

} // namespace Platform
