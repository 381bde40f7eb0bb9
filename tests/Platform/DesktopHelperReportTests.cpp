// The desktop helper's reports as the game reads them, from a helper of the
// test's own (it answers each page the game opens as a case says, and writes
// down every line the game sends it): whatever a page's delegate, a handler
// or an answer does while a report is being read (closes the page, opens
// another, ends the helper, lets the browser or the store go), an answer goes
// only to the page that asked, and nothing that went is touched again, which
// AddressSanitizer watches.
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/DesktopCookieStore.h"
#include "Platform/DesktopHelper.h"
#include "Platform/DesktopWebBrowser.h"
#include "Platform/MainThreadQueue.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

namespace DesktopHelperReportTests {
namespace {

using Platform::DesktopWebBrowser;
using Lines = std::vector<std::string>;

// The helper's question to each page it opens: the first of its page window.
const char* const kQuestion =
    "decide\\tfull\\t1\\tnavigation\\thttps://a.example/next\\thttps://a.example/\\tdirect\\tasked\\n";

// The game's end of a helper that answers each page it opens with reply (a
// printf format), or ends there when reply is "end".
class Bench {
public:
    explicit Bench(const std::string& reply)
        : helper(std::string(PLONKO_TEST_FIXTURES_DIR) + "/helper/replying-helper.sh", {record, reply}, queue)
    {
    }
    // The lines the helper was sent, in their order.
    Lines sent() const
    {
        Lines lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Waits for an event, running the main thread's queue as the game's loop does.
    testing::AssertionResult until(const std::function<bool()>& condition, const std::string& event)
    {
        return TestSupport::waitFor(
            [&] {
                queue.drain();
                return condition();
            },
            event);
    }
    // What the game sent so far, once the helper has read it all.
    Lines settled()
    {
        helper.send({"mark"});
        EXPECT_TRUE(
            until([&] { return !sent().empty() && sent().back() == "mark"; }, "the helper read the game's lines"));
        Lines lines = sent();
        if (!lines.empty()) lines.pop_back();
        return lines;
    }

    // The helper is started only where a display is named; this one needs none.
    TestSupport::ScopedEnv display{"DISPLAY", ":0"};
    TestSupport::TempFolder folder;
    std::string record = folder.file("sent");
    Platform::MainThreadQueue queue;
    Platform::DesktopHelper helper;
};

class Page : public Platform::WebBrowser::Delegate {
public:
    // What the page does at its question number n (from 0); the answer.
    std::function<bool(int n)> onQuestion;
    std::function<void()> onFailure;
    int questions = 0;
    int failures = 0;
    std::vector<Platform::WebBrowser::Navigation> heard;

    bool shouldStartLoad(const Platform::WebBrowser::Navigation& navigation) override
    {
        heard.push_back(navigation);
        const int n = questions++;
        return onQuestion ? onQuestion(n) : true;
    }
    void didStartLoad() override {}
    void didFinishLoad() override {}
    void didFailLoad(const std::string&) override
    {
        ++failures;
        if (onFailure) onFailure();
    }
};

const char* const kOpenA = "open\tfull\tfull\thttps://a.example/";
const char* const kOpenB = "open\tfull\tfull\thttps://b.example/";

TEST(DesktopHelperReports, AnAnswerGoesOnlyToThePageThatAskedWhateverThePageDidMeanwhile)
{
    struct Case {
        const char* what;
        // What the page does at its first question, answering no; a second
        // question (of a page it opened) is answered yes.
        std::function<void(Bench&, std::unique_ptr<DesktopWebBrowser>&)> atFirst;
        int questions;
        Lines sent;
    };
    const std::vector<Case> cases = {
        {"closes the page", [](Bench&, auto& browser) { browser->stopLoading(); }, 1, {kOpenA, "close\tfull"}},
        {"closes the page and lets the browser go",
         [](Bench&, auto& browser) {
             browser->stopLoading();
             browser.reset();
         },
         1,
         {kOpenA, "close\tfull"}},
        {"closes the page and opens another",
         [](Bench&, auto& browser) {
             browser->stopLoading();
             browser->loadURL("https://b.example/");
         },
         2,
         {kOpenA, "close\tfull", kOpenB, "decision\tfull\t1\tyes"}},
        // The helper's window stays, with its question: it is answered.
        {"loads another link in the same window", [](Bench&, auto& browser) { browser->loadURL("https://b.example/"); },
         2, {kOpenA, kOpenB, "decision\tfull\t1\tno", "decision\tfull\t1\tyes"}},
        {"ends the helper and opens the page again in a new one",
         [](Bench& bench, auto& browser) {
             bench.helper.stop();
             browser->loadURL("https://b.example/");
         },
         2,
         {kOpenA, kOpenB, "decision\tfull\t1\tyes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench(kQuestion);
        auto browser = std::make_unique<DesktopWebBrowser>(bench.helper, DesktopWebBrowser::Kind::Full, "/nonexistent");
        Page page;
        page.onQuestion = [&](int n) {
            if (n > 0) return true;
            c.atFirst(bench, browser);
            return false;
        };
        browser->setDelegate(&page);
        browser->loadURL("https://a.example/");
        ASSERT_TRUE(bench.until([&] { return page.questions == c.questions; }, "the page's questions"));
        EXPECT_EQ(bench.settled(), c.sent);
        EXPECT_EQ(page.questions, c.questions);
    }
}

TEST(DesktopHelperReports, AQuestionOfAnotherFormIsRefusedAndOneWithoutItsNumberIsNotAnswered)
{
    // Questions the page's delegate never hears, then one it answers yes. The
    // answer to a question without its number would be read from past the
    // end of the report's fields.
    Bench bench("decide\\tfull\\n"
                "decide\\tfull\\t7\\n"
                "decide\\tfull\\t8\\tnavigation\\thttps://a.example/x\\n"
                "decide\\tfull\\t9\\tframe\\thttps://a.example/x\\thttps://a.example/\\tdirect\\n"
                "decide\\tfull\\t10\\tnavigation\\thttps://a.example/x\\thttps://a.example/\\tdirect\\n"
                "decide\\tfull\\t11\\tnavigation\\thttps://a.example/x\\thttps://a.example/\\tdirect\\tmaybe\\n"
                "decide\\tfull\\t12\\tnavigation\\thttps://a.example/x\\thttps://a.example/\\tdirect\\tunasked\\n"
                "decide\\tfull\\t13\\tdocument\\thttps://b.example/\\thttps://a.example/\\tredirect\\n"
                "decide\\tfull\\t14\\tdocument\\thttps://b.example/\\thttps://a.example/\\tredirect\\tasked\\n");
    auto browser = std::make_unique<DesktopWebBrowser>(bench.helper, DesktopWebBrowser::Kind::Full, "/nonexistent");
    Page page;
    browser->setDelegate(&page);
    browser->loadURL("https://a.example/");
    ASSERT_TRUE(bench.until([&] { return page.questions == 2; }, "the page's questions"));
    EXPECT_EQ(bench.settled(), (Lines{kOpenA, "decision\tfull\t7\tno", "decision\tfull\t8\tno",
                                      "decision\tfull\t9\tno", "decision\tfull\t10\tno", "decision\tfull\t11\tno",
                                      "decision\tfull\t12\tyes", "decision\tfull\t13\tno",
                                      "decision\tfull\t14\tyes"}));
    // The main frame's document, with the facts of its load.
    const Platform::WebBrowser::Navigation& document = page.heard.at(1);
    EXPECT_TRUE(document.mainDocument && document.redirect && document.pageAsked && !document.subFrame);
    EXPECT_EQ(document.url, "https://b.example/");
    EXPECT_FALSE(page.heard.at(0).mainDocument);
}

TEST(DesktopHelperReports, ABrowserLetGoAsItsPageEndsIsNotTouchedAgain)
{
    // The helper ends while the page is open: its delegate hears the failure
    // and lets the browser go.
    {
        Bench bench("end");
        auto browser = std::make_unique<DesktopWebBrowser>(bench.helper, DesktopWebBrowser::Kind::Full, "/nonexistent");
        Page page;
        page.onFailure = [&] { browser.reset(); };
        browser->setDelegate(&page);
        browser->loadURL("https://a.example/");
        ASSERT_TRUE(bench.until([&] { return page.failures == 1; }, "the page's failure"));
        EXPECT_EQ(browser, nullptr);
    }
    // The player closed the page: the closed handler lets the browser go.
    {
        Bench bench("closed\\tsimple\\n");
        auto browser =
            std::make_unique<DesktopWebBrowser>(bench.helper, DesktopWebBrowser::Kind::Simple, "/nonexistent");
        int closes = 0;
        browser->setClosedHandler([&] {
            browser.reset();
            ++closes;
        });
        browser->loadURL("https://a.example/");
        ASSERT_TRUE(bench.until([&] { return closes == 1; }, "the page's closing"));
        EXPECT_EQ(bench.settled(), (Lines{"open\tsimple\tsimple\thttps://a.example/\t"}));
    }
}

TEST(DesktopHelperReports, AnAnswerThatLetsTheCookieStoreGoAsTheHelperEndsLeavesTheOtherAnswersWhole)
{
    // Two questions wait for the helper's engine when it ends: the file answers both.
    Bench bench("");
    auto store = std::make_unique<Platform::DesktopCookieStore>(bench.helper, bench.folder.file("Cookies.txt"));
    std::string why;
    ASSERT_TRUE(bench.helper.ensureRunning(why)) << why;
    std::vector<std::string> answered;
    store->findCookie("https://a.example/", "first", [&](const std::optional<std::string>&) {
        answered.push_back("first");
        store.reset();
    });
    store->findCookie("https://a.example/", "second",
                      [&](const std::optional<std::string>&) { answered.push_back("second"); });
    EXPECT_EQ(bench.settled(), (Lines{"find-cookie\t1\thttps://a.example/\tfirst",
                                      "find-cookie\t2\thttps://a.example/\tsecond"}));
    bench.helper.stop();
    EXPECT_EQ(answered, (std::vector<std::string>{"first", "second"}));
}

} // namespace
} // namespace DesktopHelperReportTests
