// The cookie file of the desktop helper's web engine read as a browser sends
// its cookies, and its rewrite when a cookie is removed with no helper running.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef PLONKO_ENGINE_COOKIE_JAR
#include <libsoup/soup.h>
#endif

#include "Platform/DesktopCookieStore.h"
#include "Platform/DesktopHelper.h"
#include "Platform/MainThreadQueue.h"
#include "support/TempFolder.h"

namespace DesktopCookieStoreTests {
namespace {

using namespace std::string_literals;
using Platform::DesktopCookieStore;

const std::string kFuture = std::to_string(std::time(nullptr) + 30 * 86400);
const std::string kPast = std::to_string(std::time(nullptr) - 60);

// One line of the file: domain, subdomains flag, path, secure flag, expiry, name, value.
std::string line(const std::string& domain, const char* subdomains, const std::string& path, const char* secure,
                 const std::string& expiry, const std::string& name, const std::string& value)
{
    return domain + "\t" + subdomains + "\t" + path + "\t" + secure + "\t" + expiry + "\t" + name + "\t" + value;
}

// The game host's own identity cookie.
std::string own(const std::string& value)
{
    return line("game.example.com", "FALSE", "/", "FALSE", kFuture, "uidInfo", value);
}

class CookieFile : public ::testing::Test {
protected:
    // The store never starts its helper here: the program does not exist.
    Platform::MainThreadQueue queue;
    Platform::DesktopHelper helper{"/nonexistent/plonko3-desktop", {}, queue};
    TestSupport::TempFolder folder;
    std::string path = folder.file("Cookies.txt");
    DesktopCookieStore store{helper, path};

    // The read, on a thread: a read stuck in open() on a FIFO is let go by
    // opening its other end, so the fault fails the test instead of hanging it.
    std::optional<std::string> read(const std::string& url)
    {
        auto reading = std::async(std::launch::async, [&] { return store.cookie(url, "uidInfo"); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "the read waited for a writer";
        }
        return reading.get();
    }

    // A line of a table: the file, and the identity cookie the game reads
    // for the url. The engine sends the same, or where `engine` lists what
    // it sends instead (more than one where its versions differ): a cookie
    // the game leaves out, or another of the same name; never none where the
    // game counts one.
    struct Case {
        const char* what;
        std::string url;
        std::string file;
        std::optional<std::string> value;
        std::vector<std::optional<std::string>> engine = {};
    };

    void check(const Case& c)
    {
        folder.write("Cookies.txt", c.file);
        const std::optional<std::string> game = read(c.url);
        EXPECT_EQ(game, c.value) << c.what;
#ifdef PLONKO_ENGINE_COOKIE_JAR
        const std::optional<std::string> engine = engineSends(c.url);
        const std::vector<std::optional<std::string>> sent = c.engine.empty() ? std::vector{c.value} : c.engine;
        EXPECT_NE(std::find(sent.begin(), sent.end(), engine), sent.end())
            << c.what << ": the engine sends " << ::testing::PrintToString(engine);
        EXPECT_TRUE(!game || engine) << c.what << ": the game counts a cookie the engine does not send";
#endif
    }

#ifdef PLONKO_ENGINE_COOKIE_JAR
    // The engine's own reading: the cookie jar of the library the web engine
    // keeps its cookies in, over the same file, asked what goes with a
    // request to url (the first identity cookie in its order).
    std::optional<std::string> engineSends(const std::string& url)
    {
        SoupCookieJar* jar = soup_cookie_jar_text_new(path.c_str(), TRUE);
        GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
        std::optional<std::string> value;
        GSList* cookies = soup_cookie_jar_get_cookie_list(jar, uri, TRUE);
        for (GSList* item = cookies; item != nullptr && !value; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            if (std::string(soup_cookie_get_name(cookie)) == "uidInfo") value = soup_cookie_get_value(cookie);
        }
        g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        g_uri_unref(uri);
        g_object_unref(jar);
        return value;
    }
#endif
};

const char* const kRoot = "https://game.example.com/";

TEST_F(CookieFile, LinesAreMatchedAsABrowserSendsThem)
{
    const std::string parent = line(".example.com", "TRUE", "/", "FALSE", kFuture, "uidInfo", "P");
    const Case cases[] = {
        {"the host's own", kRoot, own("A") + "\n", "A"},
        {"a parent domain for its subdomains", kRoot, parent + "\n", "P"},
        {"a parent domain for itself only", kRoot,
         line("example.com", "FALSE", "/", "FALSE", kFuture, "uidInfo", "P") + "\n", std::nullopt},
        {"a parent domain's dot without the flag", kRoot,
         line(".example.com", "FALSE", "/", "FALSE", kFuture, "uidInfo", "P") + "\n", std::nullopt, {"P"}},
        {"a parent domain's flag without the dot", kRoot,
         line("example.com", "TRUE", "/", "FALSE", kFuture, "uidInfo", "P") + "\n", std::nullopt},
        {"another host of the site", kRoot,
         line("www.example.com", "FALSE", "/", "FALSE", kFuture, "uidInfo", "W") + "\n", std::nullopt},
        {"a domain the host only ends like", kRoot,
         line("ame.example.com", "TRUE", "/", "FALSE", kFuture, "uidInfo", "X") + "\n", std::nullopt},
        {"a subdomain of the host", kRoot,
         line("sub.game.example.com", "TRUE", "/", "FALSE", kFuture, "uidInfo", "S") + "\n", std::nullopt},
        {"domain and host in other cases", "https://GAME.example.com/",
         line("Game.Example.COM", "FALSE", "/", "FALSE", kFuture, "uidInfo", "A") + "\n", "A"},
        {"an address takes no domain cookie", "https://127.0.0.1:8443/",
         line(".0.0.1", "TRUE", "/", "FALSE", kFuture, "uidInfo", "X") + "\n", std::nullopt, {"X"}},
        {"an address's own", "https://127.0.0.1:8443/",
         line("127.0.0.1", "FALSE", "/", "FALSE", kFuture, "uidInfo", "I") + "\n", "I"},
        {"a deeper path for the root", kRoot,
         line("game.example.com", "FALSE", "/plonko3", "FALSE", kFuture, "uidInfo", "D") + "\n", std::nullopt},
        {"a deeper path for a page under it", "https://game.example.com/plonko3/profile/#profile",
         line("game.example.com", "FALSE", "/plonko3", "FALSE", kFuture, "uidInfo", "D") + "\n", "D"},
        {"a path that is only a prefix of a name", "https://game.example.com/plonko3/news/",
         line("game.example.com", "FALSE", "/plonko", "FALSE", kFuture, "uidInfo", "D") + "\n", std::nullopt},
        {"a path ending in a slash", "https://game.example.com/plonko3/news/",
         line("game.example.com", "FALSE", "/plonko3/", "FALSE", kFuture, "uidInfo", "D") + "\n", "D"},
        {"the page's query is no path", "https://game.example.com/plonko3?x=/y",
         line("game.example.com", "FALSE", "/plonko3", "FALSE", kFuture, "uidInfo", "D") + "\n", "D"},
        {"secure over https", kRoot, line("game.example.com", "FALSE", "/", "TRUE", kFuture, "uidInfo", "S") + "\n",
         "S"},
        {"secure over http", "http://game.example.com/",
         line("game.example.com", "FALSE", "/", "TRUE", kFuture, "uidInfo", "S") + "\n", std::nullopt},
        {"not secure over http", "http://game.example.com/", own("A") + "\n", "A"},
        {"expired", kRoot, line("game.example.com", "FALSE", "/", "FALSE", kPast, "uidInfo", "E") + "\n",
         std::nullopt},
        {"of the session (the engine keeps none in the file, and reads none from it)", kRoot,
         line("game.example.com", "FALSE", "/", "FALSE", "0", "uidInfo", "T") + "\n", std::nullopt},
        {"another name", kRoot, line("game.example.com", "FALSE", "/", "FALSE", kFuture, "uidInfoX", "N") + "\n",
         std::nullopt},
        {"HTTP-only", kRoot, "#HttpOnly_" + own("H") + "\n", "H"},
        {"with the same-site rule", kRoot, own("L") + "\tLax\n", "L"},
        {"a line end of CR LF", kRoot, "# Netscape HTTP Cookie File\r\n\r\n" + own("C") + "\r\n", "C"},
        {"a comment", kRoot, "# " + own("A") + "\n", std::nullopt},
        {"a flag of another spelling", kRoot,
         line("game.example.com", "yes", "/", "FALSE", kFuture, "uidInfo", "F") + "\n", std::nullopt, {"F"}},
        {"an expiry that is no number", kRoot,
         line("game.example.com", "FALSE", "/", "FALSE", "soon", "uidInfo", "F") + "\n", std::nullopt},
        {"a cut last line", kRoot, own("ABCDEF"), std::nullopt, {"ABCDEF"}},
        {"a cut last line with nothing of the value", kRoot, own(""), std::nullopt, {""}},
        {"a cut last line after a whole one (the engine takes the later for the same cookie)", kRoot,
         own("WHOLE") + "\n" + own("CU"), "WHOLE", {"CU"}},
        {"the longer path first", "https://game.example.com/plonko3/",
         own("ROOT") + "\n" + line("game.example.com", "FALSE", "/plonko3", "FALSE", kFuture, "uidInfo", "DEEP") +
             "\n",
         "DEEP"},
        {"of equal paths, the earlier line (the older cookie)", kRoot, parent + "\n" + own("A") + "\n", "P",
         {"A"}},
        {"of equal paths, the earlier line, the other way", kRoot, own("A") + "\n" + parent + "\n", "A"},
        {"a dead one before a live one", kRoot,
         line("game.example.com", "FALSE", "/", "FALSE", kPast, "uidInfo", "E") + "\n" + own("A") + "\n", "A"},
    };
    for (const Case& c : cases) check(c);
    EXPECT_EQ(store.cookie("ftp://game.example.com/", "uidInfo"), std::nullopt) << "no web link";
}

// The engine reads the file as a C string, line by line: a NUL byte ends
// what it reads, and a carriage return ends a line as a line feed does. A
// line holding another control byte it sends as it stands, a cookie no
// server takes for the identity: the game counts none of those, so that the
// identity page sets a sound one in its place.
TEST_F(CookieFile, ANulEndsTheFileAndAControlByteTheLineAsTheEngineReadsThem)
{
    const std::string tail = "\tFALSE\t/\tFALSE\t" + kFuture + "\tuidInfo\tX\n";
    const Case cases[] = {
        {"a NUL in the domain", kRoot, "game.example.com\0junk"s + tail, std::nullopt},
        {"a NUL in the value", kRoot, own("AB\0CD"s) + "\n", std::nullopt, {"AB"}},
        {"a NUL at a line's start", kRoot, "\0"s + own("A") + "\n", std::nullopt},
        {"a NUL in a comment before the cookie", kRoot, "# head\0er\n"s + own("A") + "\n", std::nullopt},
        {"a NUL in another cookie before it", kRoot,
         line("game.example.com", "FALSE", "/", "FALSE", kFuture, "other", "o\0"s) + "\n" + own("A") + "\n",
         std::nullopt},
        {"a NUL after the cookie's line", kRoot, own("A") + "\n\0"s + own("B") + "\n", "A"},
        {"a NUL in the next line's domain", kRoot, own("A") + "\ngame.example.com\0junk"s + tail, "A"},
        {"a control byte in the value", kRoot, own("A\x01" "B") + "\n", std::nullopt, {"A\x01" "B", std::nullopt}},
        {"an escape in the value", kRoot, own("A\x1b[0m") + "\n", std::nullopt, {"A\x1b[0m", std::nullopt}},
        {"DEL in the value", kRoot, own("A\x7f") + "\n", std::nullopt, {"A\x7f", std::nullopt}},
        {"a form feed in the path", kRoot,
         line("game.example.com", "FALSE", "/\f", "FALSE", kFuture, "uidInfo", "X") + "\n", std::nullopt},
        {"a control byte in the name", kRoot,
         line("game.example.com", "FALSE", "/", "FALSE", kFuture, "uidInfo\x02", "X") + "\n", std::nullopt},
        {"a vertical tab before the line", kRoot, "\v" + own("A") + "\n", std::nullopt},
        {"a blank before the line", kRoot, " " + own("A") + "\n", std::nullopt},
        {"a carriage return in the value ends the line", kRoot, own("A\rB") + "\n", "A"},
        {"a carriage return ends a comment before the cookie", kRoot, "# note\r" + own("C") + "\n", "C"},
        {"a carriage return ends the last line", kRoot, own("R") + "\r", "R"},
        {"tabs between the fields and before the same-site rule", kRoot, own("T") + "\tStrict\n", "T"},
        {"a control byte in a line of another cookie", kRoot,
         line("game.example.com", "FALSE", "/", "FALSE", kFuture, "other", "o\x01") + "\n" + own("A") + "\n",
         "A"},
    };
    for (const Case& c : cases) check(c);
}

// A link is followed, as the engine follows it: only what the file is, or
// what the link leads to, decides.
TEST_F(CookieFile, OnlyARegularFileOrALinkToOneIsReadAndNothingWaits)
{
    const std::string good = own("A") + "\n";
    const std::string elsewhere = folder.write("elsewhere.txt", good);
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"missing", [] {}, std::nullopt},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, std::nullopt},
        {"a link to a good file", [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0); }, "A"},
        {"a link to a FIFO", [&] { ASSERT_EQ(::symlink(fifo.c_str(), path.c_str()), 0); }, std::nullopt},
        {"a folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, std::nullopt},
        {"larger than any cookie file",
         [&] {
             folder.write("Cookies.txt", good);
             ASSERT_EQ(::truncate(path.c_str(), 5 * 1024 * 1024), 0);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(path);
        c.make();
        auto reading = std::async(std::launch::async, [&] { return store.cookie(kRoot, "uidInfo"); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            for (const std::string& end : {path, fifo}) {
                const int writer = ::open(end.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            }
            ADD_FAILURE() << c.what << ": the read waited for a writer";
        }
        EXPECT_EQ(reading.get(), c.value) << c.what;
    }
#ifdef PLONKO_ENGINE_COOKIE_JAR
    std::filesystem::remove_all(path);
    ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    EXPECT_EQ(engineSends(kRoot), "A") << "the engine reads through the link too";
#endif
    std::filesystem::remove_all(path);
    folder.write("Cookies.txt", good);
    EXPECT_EQ(read(kRoot), "A") << "the same line in a file of its own";
}

TEST_F(CookieFile, ARemovalKeepsEveryOtherByteAsItWas)
{
    struct Line {
        std::string bytes;
        bool kept;
    };
    const std::vector<Line> lines = {
        {"# Netscape HTTP Cookie File\n", true},
        {"\n", true},
        {line("game.example.com", "FALSE", "/", "FALSE", kFuture, "other", "o") + "\r\n", true},
        {"#HttpOnly_" + line("game.example.com", "FALSE", "/", "FALSE", kFuture, "session", "s") + "\tNone\n", true},
        {own("A") + "\n", false},
        {"#HttpOnly_" + own("B") + "\tLax\r\n", false},
        {line(".example.com", "TRUE", "/", "FALSE", kFuture, "uidInfo", "P") + "\n", false},
        {line("game.example.com", "FALSE", "/", "TRUE", kFuture, "uidInfo", "S") + "\n", false},
        {line("www.example.com", "FALSE", "/", "FALSE", kFuture, "uidInfo", "W") + "\n", true},
        {line("game.example.com", "FALSE", "/plonko3", "FALSE", kFuture, "uidInfo", "D") + "\n", true},
        {line("game.example.com", "FALSE", "/", "FALSE", kPast, "uidInfo", "E") + "\n", true},
        {"not\ta\tcookie\tline\n", true},
        {own("C\x01") + "\n", false},
        {line("game.example.com", "FALSE", "/", "FALSE", kFuture, "other", "cu"), true},
        // The engine reads nothing from a NUL on.
        {"\0"s + own("Z") + "\n", true},
    };
    std::string before;
    std::string expected;
    for (const Line& l : lines) {
        before += l.bytes;
        if (l.kept) expected += l.bytes;
    }
    folder.write("Cookies.txt", before);
    store.deleteCookie(kRoot, "uidInfo");
    EXPECT_EQ(TestSupport::readFileBytes(path), expected);
    EXPECT_EQ(read(kRoot), std::nullopt);

    // A cut last line that the engine would take for the cookie goes too;
    // one that names nothing removed stays cut, never made whole.
    folder.write("Cookies.txt", "# head\n" + own("AB"));
    store.deleteCookie(kRoot, "uidInfo");
    EXPECT_EQ(TestSupport::readFileBytes(path), "# head\n");
    folder.write("Cookies.txt", "# head\n" + own("AB"));
    store.deleteCookie("https://other.example.com/", "uidInfo");
    EXPECT_EQ(TestSupport::readFileBytes(path), "# head\n" + own("AB")) << "nothing removed: not written";

    // A link in the file's place stays: the file it leads to is rewritten.
    const std::string elsewhere = folder.write("elsewhere.txt", "# head\n" + own("A") + "\n");
    std::filesystem::remove(path);
    ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    store.deleteCookie(kRoot, "uidInfo");
    EXPECT_EQ(std::filesystem::read_symlink(path), elsewhere);
    EXPECT_EQ(TestSupport::readFileBytes(elsewhere), "# head\n");
}

} // namespace
} // namespace DesktopCookieStoreTests
