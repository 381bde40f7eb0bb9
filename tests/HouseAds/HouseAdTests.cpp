// The house banners: reading the ad answer, the link a touch offers, the
// picture's file name, and the request and picture cache against the
// loopback peer.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HouseAds/QvAdParser.h"
#include "HouseAds/QvAdView.h"
#include "HouseAds/QvDownload.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Platform/HttpClient.h"
#include "Vexo/Network/BackendPeer.h"
#include "support/TempFolder.h"

namespace HouseAdTests {

using BackendTestSupport::BackendPeer;
using BackendTestSupport::percentEncoded;
using Table = std::map<std::string, std::string>;

// All ads in an answer, at whatever depth, fill one flat table, so a key given twice keeps the
// later value: LinkURL "one", then "two", yields "two". Text outside CDATA and empty values leave
// no entry at all, so an answer without ads gives an empty table rather than an error.
TEST(QvAdParser, ReadsEveryAdsCDATAValues)
{
    struct Case {
        const char* name;
        std::string xml;
        Table expected;
    };
    const std::vector<Case> cases = {
        {"CDATA values, nested ad",
         "<r><x><ad><LinkURL><![CDATA[http://t/?clickthrough=https://g]]></LinkURL>"
         "<LandscapeImageURL><![CDATA[http://img/a.png]]></LandscapeImageURL></ad></x></r>",
         {{"LinkURL", "http://t/?clickthrough=https://g"}, {"LandscapeImageURL", "http://img/a.png"}}},
        {"plain text gives nothing", "<ad><LinkURL>http://x</LinkURL><movie>m</movie></ad>", {}},
        {"empty values and keys left out",
         "<ad><LinkURL><![CDATA[]]></LinkURL><movie><![CDATA[m.mp4]]></movie><miniapp/></ad>", {{"movie", "m.mp4"}}},
        {"the later ad wins",
         "<ads><ad><LinkURL><![CDATA[one]]></LinkURL></ad><ad><LinkURL><![CDATA[two]]></LinkURL></ad></ads>",
         {{"LinkURL", "two"}}},
        {"damaged answer read in recovery", "<ad><movie><![CDATA[m]]></movie><LinkURL><![CDATA[l]]></LinkURL",
         {{"movie", "m"}, {"LinkURL", "l"}}},
        {"not XML", "<<<>>>", {}},
        {"error page", "<html><body>404</body></html>", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(QvAdParser::createAdDictionaryFromData(c.xml), c.expected) << c.name;
}

TEST(QvAdParser, TheLinkIsCutAfterTheLastMarker)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://track/?id=1&clickthrough=https://game", "https://game"},
        {"http://t/?vxrawurl=https://a&clickthrough=https://b&vxrawurl=https://c", "https://c"},
        {"http://t/?vxrawurl=https://a&clickthrough=https://b", "https://a&clickthrough=https://b"},
        {"https://plain", "https://plain"},
    };
    for (const auto& [link, target] : cases) EXPECT_EQ(QvAdParser::linkTarget(link), target) << link;
}

// Separators and control characters become percent escapes, while a percent sign already in the
// URL is kept, so %41 does not turn into %2541. Of the dots only a leading one is escaped: ".."
// gives "%2E.", which can no longer mean the parent folder.
TEST(QvDownload, FileNamesAreOneSafeBoundedComponent)
{
    EXPECT_EQ(QvDownload::fileNameFor("http://h/a?b=1&c=%41"), "http%3A%2F%2Fh%2Fa%3Fb%3D1%26c%3D%41");
    EXPECT_EQ(QvDownload::fileNameFor(".."), "%2E.");
    EXPECT_EQ(QvDownload::fileNameFor("a\\b\n"), "a%5Cb%0A");
    // Both URLs are 309 characters long and differ only in the last one, so a name made by merely
    // cutting the URL short would be the same for both, and one picture would be taken for the
    // other.
    const std::string longA = "http://h/" + std::string(300, 'a');
    const std::string longB = "http://h/" + std::string(299, 'a') + "b";
    const std::string nameA = QvDownload::fileNameFor(longA);
    EXPECT_LE(nameA.size(), QvDownload::kMaxFileNameLength);
    EXPECT_NE(nameA, QvDownload::fileNameFor(longB));
    for (const std::string& url : {longA, std::string("../../x"), std::string("/etc/passwd"), std::string(".hidden")}) {
        const std::string name = QvDownload::fileNameFor(url);
        EXPECT_EQ(name.find('/'), std::string::npos) << url;
        EXPECT_NE(name.front(), '.') << url;
    }
}

class HouseAds : public ::testing::Test {
protected:
    // Nothing arrives unless the shared client is pumped, so waiting and pumping alternate for at
    // most 500 rounds. The condition is tested before each round and once more for the result, so
    // it must be harmless to call repeatedly.
    bool pumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            Platform::HttpClient::getShared().waitForActivity(10);
            Platform::HttpClient::getShared().pump();
        }
        return done();
    }
    // Six by three pixels of four bytes each, 72 bytes in all; the width of 6 is what the view
    // test recognises the picture by.
    std::string png()
    {
        std::string bytes;
        const std::vector<std::uint8_t> pixels(6 * 3 * 4, 90);
        Orvane::ImageFile::encodePNG(6, 3, pixels.data(), bytes);
        return bytes;
    }
    // Inside CDATA the picture's address needs no XML escaping, so it may hold a bare ampersand,
    // but not the closing "]]>".
    std::string adAnswer(const std::string& picture)
    {
        return "<ads><ad><LandscapeImageURL><![CDATA[" + picture + "]]></LandscapeImageURL>"
               "<LinkURL><![CDATA[http://t/?clickthrough=https://game.example]]></LinkURL></ad></ads>";
    }

    // Declared before the peer, so the folder is destroyed after it; a test's own views and
    // downloads are gone before either.
    TestSupport::TempFolder mFolder;
    BackendPeer mPeer;
};

TEST_F(HouseAds, TheAdIsRequestedItsPictureShownAndReusedFromTheCache)
{
    QvAdView::Settings settings;
    settings.serverBase = mPeer.apiHost();
    settings.service = "svc";
    // The answer names this host, and the view puts the new one in its place, which brings the
    // picture request to the loopback peer. The cached file is named after the address with the
    // new host.
    settings.oldImageHost = "images.old.example";
    settings.newImageHost = mPeer.webHost().substr(7);
    settings.cacheFolder = mFolder.path();
    QvAdView view(320.0f, 50.0f, settings);
    std::vector<std::string> opened;
    QvAdView::Delegate delegate;
    delegate.qvAdLoadedView = [](QvAdView&) {};
    delegate.qvAdOpenWebpage = [&](const std::string& link) { opened.push_back(link); };

    mPeer.answer("api", "format=raw body=" + percentEncoded(adAnswer("http://images.old.example/b.png?x=1")));
    mPeer.answer("web", "format=raw body=" + percentEncoded(png()));
    view.getAdsWithDelegate(delegate);
    ASSERT_TRUE(pumpUntil([&] { return view.adCount() == 1; }));
    EXPECT_EQ(view.shownImage()->Width, 6u);
    auto log = mPeer.log();
    // Exactly two requests, in this order: the picture's address is known only once the ad answer
    // has been read.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/DynamicAd?srvc=svc&itype=WAP&url=/app/Carousel-Root_Menu");
    EXPECT_EQ(log[1].path, "/b.png?x=1");
    // Cached under the user's folder, one safe file name.
    EXPECT_TRUE(std::filesystem::is_regular_file(mFolder.path() + "/ads/" +
                                                 QvDownload::fileNameFor(mPeer.webHost() + "/b.png?x=1")));
    // The delegate gets the link already cut after its clickthrough marker, not the tracking
    // address.
    view.touchesBegan();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://game.example"}));

    // The same picture again: shown from the file, no picture fetch.
    mPeer.command("clear");
    mPeer.answer("api", "format=raw body=" + percentEncoded(adAnswer("http://images.old.example/b.png?x=1")));
    view.getAdsWithDelegate(delegate);
    ASSERT_TRUE(pumpUntil([&] { return view.adCount() == 2; }));
    // The log was cleared before this round, so the single entry is the ad request; a picture
    // fetch would have made it two.
    EXPECT_EQ(mPeer.log().size(), 1u);
}

TEST_F(HouseAds, ErrorPagesAndOversizePicturesAreNeverKept)
{
    struct Case {
        const char* name;
        std::string answer;
    };
    // The error page carries a valid PNG, so only its status can make it fail. The other answer is
    // one byte over the limit, the smallest size that must be refused.
    for (const Case& c : {Case{"error page", "status=500 format=raw body=" + percentEncoded(png())},
                          Case{"oversize", "format=raw size=" + std::to_string(QvDownload::kMaxBytes + 1)}}) {
        mPeer.command("clear");
        mPeer.answer("web", c.answer);
        // The length of the answer text differs between the cases, so each has its own URL and
        // neither can meet the other's cached file.
        const std::string url = mPeer.webHost() + "/picture-" + std::to_string(c.answer.size()) + ".png";
        bool finished = false;
        QvDownload::Delegate delegate;
        // Called on failure as well as on success, so the tests below ask error() which it was.
        // Both downloads share this delegate and its flag, which is why the flag is reset between
        // them.
        delegate.downloadDidFinish = [&](QvDownload&) { finished = true; };
        QvDownload download(url, "ads", delegate, mFolder.path());
        ASSERT_TRUE(pumpUntil([&] { return finished; })) << c.name;
        EXPECT_TRUE(download.error()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(download.filePath())) << c.name;
        // The next request fetches again.
        finished = false;
        mPeer.answer("web", "format=raw body=" + percentEncoded(png()));
        QvDownload again(url, "ads", delegate, mFolder.path());
        ASSERT_TRUE(pumpUntil([&] { return finished; })) << c.name;
        EXPECT_FALSE(again.error()) << c.name;
        // The failed fetch and the repeated one, counted since the clear: had the first left
        // anything usable behind, the second would not have reached the peer.
        EXPECT_EQ(mPeer.log().size(), 2u) << c.name;
    }
}

} // namespace HouseAdTests
