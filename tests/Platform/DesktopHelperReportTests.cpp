// The desktop helper's reports as the game reads them, from a helper of the
// test's own (it answers each page the game opens as a case says, and writes
// down every line the game sends it).
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

    bool shouldStartLoad(const Platform::WebBrowser::Navigation&) override
    {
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

TEST(DesktopHelperReports, AQuestionOfAnotherFormIsRefusedAndOneWithoutItsNumberIsNotAnswered)
{
    // Questions the page's delegate never hears, then one it answers yes. The
    // answer to a question without its number would be read from past the
    // end of the report's fields.
    Bench bench("decide\\tfull\\n"
                "decide\\tfull\\t7\\n"
                "decide\\tfull\\t8\\tnavigation\\thttps://a.example/x\\n"
                "decide\\tfull\\t9\\tframe\\thttps://a.example/x\\thttps://a.example/\\tdirect\\n"
                "decide\\tfull\\t10\\tnavigation\\thttps://a.example/x\\thttps://a.example/\\tdirect\\n");
    auto browser = std::make_unique<DesktopWebBrowser>(bench.helper, DesktopWebBrowser::Kind::Full, "/nonexistent");
    Page page;
    browser->setDelegate(&page);
    browser->loadURL("https://a.example/");
    ASSERT_TRUE(bench.until([&] { return page.questions == 1; }, "the page's question"));
    EXPECT_EQ(bench.settled(), (Lines{kOpenA, "decision\tfull\t7\tno", "decision\tfull\t8\tno",
                                      "decision\tfull\t9\tno", "decision\tfull\t10\tyes"}));
}

} // namespace
} // namespace DesktopHelperReportTests
