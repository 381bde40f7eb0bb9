// Files named by links, end to end: the link, the download from the loopback
// backend over https (its own throwaway certificate trusted, verification
// on), the player's confirmation, the install through the content-pack path
// (a skin's or a pack's pictures and recordings decoded on a worker while
// frames go on), and the screens the game then shows. The zips are made by Python's zipfile and what was installed
// is read back with sqlite3 and from the disk.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Classes/BackendBridge.h"
#include "Classes/ContentDownloads.h"
#include "Classes/RecordingServices.h"
#include "Classes/ShellFixture.h"
#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"
#include "Orvane/Text/TextManager.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Platform/AudioTestFiles.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/ScreenId.h"
#include "Vexo/Network/BackendFixture.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"
#include "Vexo/Network/VexoBackendResponse.h"
#include "support/ProcessMemory.h"
#include "support/TempFolder.h"
#include "support/ZipFiles.h"

namespace shell {
namespace LinkInstallTests {
namespace {

namespace fs = std::filesystem;
using BackendTestSupport::BackendPeer;
using BackendTestSupport::percentEncoded;
using BackendTestSupport::pumpUntil;
using Plonko::GameSettings;
using TestSupport::zipOf;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a python3 program with arguments; its standard output.
std::string python(const std::string& code, const std::vector<std::string>& args)
{
    std::string command = "python3 -c '" + code + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
    pclose(pipe);
    return out;
}

// A 4 x 4 PNG of one colour, written by Python's zlib.
std::string pngFile(const std::string& path)
{
    python("import sys, zlib, struct\n"
           "def chunk(t, d): return struct.pack(\">I\", len(d)) + t + d + struct.pack(\">I\", zlib.crc32(t + d))\n"
           "rows = b\"\".join(b\"\\0\" + bytes([30, 160, 220, 255]) * 4 for _ in range(4))\n"
           "open(sys.argv[1], \"wb\").write(b\"\\x89PNG\\r\\n\\x1a\\n\" + chunk(b\"IHDR\", struct.pack(\">IIBBBBB\", 4, 4, 8, 6, 0, 0, 0))"
           " + chunk(b\"IDAT\", zlib.compress(rows)) + chunk(b\"IEND\", b\"\"))",
           {path});
    return path;
}

class LinkInstall : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        peer = std::make_unique<BackendPeer>(true);
        ASSERT_FALSE(peer->caFile().empty());
        ASSERT_EQ(peer->apiHost().rfind("https://", 0), 0u);
        Platform::HttpClient::setTrustedCAFile(peer->caFile());
        BackendTestSupport::configureClientFor(*peer);

        GameSettings::UserStoreBasePath = folder.file("user");
        GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        // The player's words of the questions and notices, as the start-up loads them.
        ASSERT_TRUE(Orvane::TextManager::loadScriptFromTSV(std::string(PLONKO_TEST_CONTENT_DIR) + "/Script/Zq3.txt",
                                                           {Orvane::LANGUAGE_ENGLISH_NTSC}));
        Orvane::TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;
        fs::create_directories(GameSettings::UserStoreBasePath);
        controller->createUserFolders();
        ASSERT_TRUE(GameSettings::prepareProgressDatabase());

        controller->setServices(&services);
        controller->setConnectionErrorNotice([this] { ++notices; });
        controller->registerUpwardCalls();  // as the start-up does: a chosen skin calls up the garage

        BackendBridge::Environment env;
        env.defaults = &defaults;
        env.networkStatus = [] { return 2; };
        env.userStorePath = GameSettings::UserStoreBasePath;
        env.showWebPage = [](const std::string&) {};
        bridge = std::make_unique<BackendBridge>(env);
        bridge->start();
        pumpUntil([] { return VexoBackendResponse::inFlightCount() == 0; });
        connectContentDownloads(*bridge, *controller);
        peer->clear();
    }

    void TearDown() override
    {
        bridge.reset();
        closeScreens();
        GameSettings::setCarChooserMaker(nullptr);
        GameSettings::closeDatabase();
        Platform::HttpClient::setTrustedCAFile(std::string());
        VexoAppSettings::reset();
        VexoBackendConnectionManager::resetShared();
        peer.reset();
        GameSettings::UserStoreBasePath.clear();
        ShellTest::TearDown();
    }

    // "127.0.0.1:PORT" of the peer's web host, as a link's file names it.
    std::string webHostAndPort() const { return peer->webHost().substr(std::string("https://").size()); }

    // A fresh start for the next link, after "plonko3://" with HOST for the
    // peer's web host, whose file the peer answers with body: the link.
    std::string serve(const std::string& link, const std::string& body)
    {
        closeScreens();
        services.calls.clear();
        services.alertAnswer = 1;  // Install
        peer->clear();
        peer->answer("web", "format=raw body=" + percentEncoded(body));
        std::string url = "plonko3://" + link;
        url.replace(url.find("HOST"), 4, webHostAndPort());
        return url;
    }

    // Hands the link to the game and pumps until the download has come back.
    void download(const std::string& url)
    {
        controller->setQueuedURL(url);
        controller->handleQueuedURL();
        ASSERT_TRUE(pumpUntil([this] { return controller->getContentDownloadURL().empty() || notices > 0; }))
            << "the download never came back";
    }
    // The same, then turns of the main loop until a downloaded skin's check
    // has come back through its queue and the skin is stored.
    void follow(const std::string& url)
    {
        download(url);
        ASSERT_TRUE(pumpUntil([this] { return loop.runOnce(false) >= 0 && !controller->isDownloadRunning(); }))
            << "the skin's check never came back";
    }

    std::vector<unsigned> stack()
    {
        Orvane::ScreenManager::update(0.0f);
        std::vector<unsigned> ids;
        for (int i = 0; i < Orvane::ScreenManager::getScreenCount(); ++i)
            ids.push_back(Orvane::ScreenManager::getScreenAt(i)->getName());
        return ids;
    }

    // The stack once the loading screen has handed over (at once without one).
    std::vector<unsigned> settledStack()
    {
        std::vector<unsigned> ids = stack();
        for (int i = 0; i < 600 && Orvane::ScreenManager::getScreenWithName(Plonko::SID_LOADING) != nullptr; ++i) {
            Orvane::ScreenManager::update(1.0f / 60.0f);
            ids = stack();
        }
        return ids;
    }

    // The download's temporary files left in the user store.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(GameSettings::UserStoreBasePath)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("tmp_", 0) == 0) names.push_back(name);
        }
        return names;
    }

    // Rows of a query with one value bound to "?", read by Python's sqlite3.
    std::string query(const std::string& sql, const std::string& value)
    {
        return python("import sqlite3, sys\n"
                      "print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2], (sys.argv[3],)).fetchall())",
                      {GameSettings::UserStoreBasePath + "/Zq3.db", sql, value});
    }

    TestSupport::TempFolder folder;
    Platform::UserDefaults defaults{folder.file("defaults.plist")};
    RecordingServices services;
    std::unique_ptr<BackendPeer> peer;
    std::unique_ptr<BackendBridge> bridge;
    int notices = 0;
};

TEST_F(LinkInstall, APackALevelAndASkinArriveOverHttpsAndInstallOnceThePlayerAgrees)
{
    const std::string skin = pngFile(folder.file("skin.png"));
    std::ofstream(folder.file("linked.scene")) << "<Scene name=\"linked\"/>";
    std::ofstream(folder.file("linked.car")) << "<Car name=\"linked\"/>";
    std::ofstream(folder.file("linked.sql"))
        << "INSERT INTO LevelInfo (Name, Filename, OneStarTime, TwoStarTime, ThreeStarTime, PackName)"
           " VALUES ('LINKED_LEVEL', 'linked.scene', 30, 20, 10, 'linked');";
    const std::string levelPack =
        zipOf(folder.file("level.zip"), {{"linked.scene", folder.file("linked.scene")},
                                         {"linked.sql", folder.file("linked.sql")}});
    const std::string carPack = zipOf(folder.file("car.zip"), {{"linked.car", folder.file("linked.car")},
                                                               {"linked_paint.png", skin}});
    ASSERT_FALSE(levelPack.empty());
    ASSERT_FALSE(carPack.empty());
    const std::string store = GameSettings::UserStoreBasePath;

    struct Case {
        std::string what;
        std::string link;   // after "plonko3://", with HOST for the peer
        std::string path;   // what the game asks the peer for
        std::string body;
        std::vector<std::pair<std::string, std::string>> files;  // installed: path in the store, source
        std::string sql;        // a query of what was recorded, with the file name bound
        std::string key;        // that file name
        std::string recorded;   // the query's answer
        std::vector<unsigned> screens;
        std::size_t asks;  // alerts the player saw
    };
    const std::vector<Case> cases = {
        {"a level", "contentpack?file=HOST/packs/level.zip&type=level", "/packs/level.zip", levelPack,
         {{"Scenes/linked.scene", folder.file("linked.scene")}},
         "SELECT Name, PackName FROM LevelInfo WHERE Filename = ?", "linked.scene",
         "[('LINKED_LEVEL', 'linked')]\n",
         {Plonko::SID_MAIN_MENU, Plonko::SID_DIALOGUE_BOX}, 1},
        {"a car pack", "contentpack?file=HOST/packs/car.zip&type=car", "/packs/car.zip", carPack,
         {{"Cars/linked.car", folder.file("linked.car")}, {"Materials/linked_paint.png", skin}}, "", "", "",
         {Plonko::SID_CAR_CHOOSER, Plonko::SID_DIALOGUE_BOX}, 1},
        {"a skin", "carskin?file=HOST/skins/sky.png&editable=true", "/skins/sky.png", readAll(skin),
         {{"Materials/sky.png", skin}}, "SELECT Editable FROM CarMaterialInfo WHERE Filename = ?", "sky.png", "[(1,)]\n",
         {Plonko::SID_CAR_CHOOSER}, 0},  // chosen at once, shown in the garage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = serve(c.link, c.body);
        follow(link);
        EXPECT_EQ(notices, 0) << "the download went through";

        const auto requests = peer->log();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, c.path);
        for (const auto& [installed, source] : c.files) {
            EXPECT_EQ(readAll(store + "/" + installed), readAll(source)) << installed;
        }
        if (!c.sql.empty()) {
            EXPECT_EQ(query(c.sql, c.key), c.recorded);
        }
        // What the player sees once any loading is over: the success notice stays on top.
        EXPECT_EQ(settledStack(), c.screens);
        EXPECT_EQ(temporaries(), std::vector<std::string>{}) << "the download's temporary file goes";
        // A pack asks first; a skin is no pack and goes in without asking.
        EXPECT_EQ(services.calls.size(), c.asks);
    }
}

TEST_F(LinkInstall, ASkinIsDecodedOffTheFrameLoopAndStoredAfterFromTheMainThreadsQueue)
{
    startUpWithoutSplash();
    closeScreens();
    const std::string store = GameSettings::UserStoreBasePath;
    const std::vector<std::uint8_t> bomb = TestFiles::textChunkBomb(256, 256, 100, 7999000);
    struct Case {
        std::string what;
        std::string name;
        std::string body;
        float width;
    };
    const std::vector<Case> cases = {
        {"a skin", "sky.png", readAll(pngFile(folder.file("sky.png"))), 4.0f},
        // Decoded by a reader that keeps text: 800 MB and seconds.
        {"a skin of 256 x 256 with 100 compressed text chunks of 8 MB each", "chunks.png",
         std::string(bomb.begin(), bomb.end()), 256.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer->clear();
        peer->answer("web", "format=raw body=" + percentEncoded(c.body));
        const std::string link = "plonko3://carskin?file=" + webHostAndPort() + "/skins/" + c.name;
        const double peak = TestSupport::peakMegabytesOf([&] {
            download(link);
            EXPECT_EQ(notices, 0) << "the download went through";
            // Nothing stored yet: the picture is being decoded, the loading
            // indicator up meanwhile.
            EXPECT_TRUE(controller->isDownloadRunning());
            EXPECT_TRUE(controller->getLoadingIndicator().isShown());
            EXPECT_FALSE(fs::exists(store + "/Materials/" + c.name));

            // The display link's frames go on: the result waits in the main
            // thread's queue, which they do not drain, until the worker has
            // handed it over.
            take();
            for (int i = 0; i < 3; ++i) controller->drawFrame();
            EXPECT_EQ(std::count(journal().begin(), journal().end(), "present"), 3);
            ASSERT_TRUE(pumpUntil([this] { return queue.size() > 0; }, 120.0)) << "the check never reported";
            EXPECT_FALSE(fs::exists(store + "/Materials/" + c.name)) << "stored only from the main thread";

            ASSERT_TRUE(pumpUntil([this] { return loop.runOnce(false) >= 0 && !controller->isDownloadRunning(); },
                                  120.0))
                << "the skin was never stored";
        });
        EXPECT_LT(peak, 64.0) << "MB at the peak";
        EXPECT_EQ(readAll(store + "/Materials/" + c.name), c.body);
        EXPECT_EQ(query("SELECT Filename FROM CarMaterialInfo WHERE Filename = ?", c.name), "[('" + c.name + "',)]\n");
        EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, c.name);
        EXPECT_EQ(settledStack(), std::vector<unsigned>{Plonko::SID_CAR_CHOOSER});
        EXPECT_FALSE(controller->getLoadingIndicator().isShown());

        // Its texture, made at every load of the skin, costs no more.
        float width = 0;
        const double loadPeak = TestSupport::peakMegabytesOf([&] {
            Orvane::Texture2D texture(store + "/Materials/" + c.name);
            width = texture.getContentSize().X;
        });
        EXPECT_EQ(width, c.width);
        EXPECT_LT(loadPeak, 16.0) << "MB at the peak";
    }
}

TEST_F(LinkInstall, ASkinThatIsNoPictureWeCanShowIsNotStoredAndThePlayerIsTold)
{
    startUpWithoutSplash();
    closeScreens();
    const std::string store = GameSettings::UserStoreBasePath;
    const std::vector<std::uint8_t> refined = TestFiles::arithmeticRefinementBomb(2048, 2048, 72);
    const std::vector<std::uint8_t> lying = TestFiles::progressiveBomb(8192, 8192, 60);
    std::string cut = readAll(pngFile(folder.file("cut.png")));
    cut.resize(cut.size() / 2);
    struct Case {
        std::string what;
        std::string name;
        std::string body;
    };
    const std::vector<Case> cases = {
        // Decoded whole, it made the decoder work for seconds.
        {"a kilobyte of arithmetic-coded JPEG refining every coefficient of 2048 x 2048 72 times", "refined.png",
         std::string(refined.begin(), refined.end())},
        {"a few hundred bytes of JPEG whose header says 8192 x 8192", "lying.png", std::string(lying.begin(), lying.end())},
        {"a PNG cut short", "cut.png", cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.calls.clear();
        peer->clear();
        peer->answer("web", "format=raw body=" + percentEncoded(c.body));
        download("plonko3://carskin?file=" + webHostAndPort() + "/skins/" + c.name);
        EXPECT_EQ(notices, 0) << "the download went through";
        EXPECT_TRUE(controller->isDownloadRunning()) << "checked on a worker";
        take();
        for (int i = 0; i < 3; ++i) controller->drawFrame();
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "present"), 3);
        ASSERT_TRUE(pumpUntil([this] { return loop.runOnce(false) >= 0 && !controller->isDownloadRunning(); }, 120.0))
            << "the check never came back";
        EXPECT_FALSE(fs::exists(store + "/Materials/" + c.name));
        EXPECT_EQ(query("SELECT Filename FROM CarMaterialInfo WHERE Filename = ?", c.name), "[]\n");
        EXPECT_EQ(services.calls, std::vector<std::string>{"alert Plonko 3: The download could not be installed. [OK]"});
        EXPECT_FALSE(controller->getLoadingIndicator().isShown());
    }
}

TEST_F(LinkInstall, ASkinStillBeingCheckedWhenTheGameGoesIsNeverStored)
{
    // 2048 x 2048 of PNG with 256 MB after its rows: refused, but only once read.
    const std::vector<std::uint8_t> slow = TestFiles::zeroPNG(2048, 2048, 4, 0, false, {}, 256u << 20);
    peer->answer("web", "format=raw body=" + percentEncoded(std::string(slow.begin(), slow.end())));
    download("plonko3://carskin?file=" + webHostAndPort() + "/skins/late.png");
    EXPECT_TRUE(controller->isDownloadRunning());
    // The worker is stopped and joined; a result it queued finds nobody.
    bridge.reset();
    controller.reset();
    queue.drain();
    EXPECT_FALSE(fs::exists(GameSettings::UserStoreBasePath + "/Materials/late.png"));
    EXPECT_EQ(query("SELECT Filename FROM CarMaterialInfo WHERE Filename = ?", "late.png"), "[]\n");
}

TEST_F(LinkInstall, APacksPicturesAndRecordingsAreDecodedOffTheFrameLoopAndInstalledAfterFromTheMainThreadsQueue)
{
    startUpWithoutSplash();
    closeScreens();
    const std::string store = GameSettings::UserStoreBasePath;
    const std::string painted = pngFile(folder.file("painted.png"));
    const std::vector<std::uint8_t> bomb = TestFiles::textChunkBomb(256, 256, 100, 7999000);
    std::ofstream(folder.file("chunks.png"), std::ios::binary).write(reinterpret_cast<const char*>(bomb.data()),
                                                                     static_cast<std::streamsize>(bomb.size()));
    std::ofstream(folder.file("broken.png")) << "PNG? no";
    // A kilobyte that made the decoder work for seconds.
    const std::vector<std::uint8_t> refined = TestFiles::arithmeticRefinementBomb(2048, 2048, 72);
    std::ofstream(folder.file("refined.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(refined.data()), static_cast<std::streamsize>(refined.size()));
    std::ofstream(folder.file("painted.scene")) << "<Scene name=\"painted\"/>";
    // The skin's row comes with it.
    std::ofstream(folder.file("painted.sql"))
        << "INSERT INTO CarMaterialInfo (Filename, BuiltIn, Editable) VALUES ('painted.png', 0, 1);";
    AudioTest::writeWav(folder.file("hit.wav"), 22050, 1, 16, std::vector<int>(2000, 1234));
    std::ofstream(folder.file("noise.wav")) << "RIFF, but no recording";
    // 12 minutes of eight silent channels: 270 kB of FLAC, 512 MB decoded.
    ASSERT_TRUE(AudioTest::writeSilence(folder.file("silence.flac"), 44100, 8, 1 << 25));

    struct Case {
        std::string what;
        std::string link;  // after "plonko3://", with HOST for the peer
        std::string body;
        std::vector<std::pair<std::string, std::string>> installed;  // path in the store, source
        std::vector<std::string> refused;                            // paths in the store
        std::string row;                                             // a row the pack's SQL adds, or ""
        std::vector<unsigned> screens;
    };
    const std::vector<Case> cases = {
        {"a content pack with a picture of 100 compressed text chunks of 8 MB each, a broken one and an "
         "arithmetic-coded one that refines every coefficient of 2048 x 2048 72 times",
         "contentpack?file=HOST/packs/painted.zip&type=car",
         zipOf(folder.file("painted.zip"), {{"painted.scene", folder.file("painted.scene")},
                                            {"painted.png", painted},
                                            {"chunks.png", folder.file("chunks.png")},
                                            {"broken.png", folder.file("broken.png")},
                                            {"refined.png", folder.file("refined.png")},
                                            {"painted.sql", folder.file("painted.sql")}}),
         {{"Scenes/painted.scene", folder.file("painted.scene")},
          {"Materials/painted.png", painted},
          {"Materials/chunks.png", folder.file("chunks.png")}},
         {"Materials/broken.png", "Materials/refined.png"},
         "painted.png",
         {Plonko::SID_CAR_CHOOSER, Plonko::SID_DIALOGUE_BOX}},
        {"a sound pack", "soundpack?file=HOST/packs/hit.zip",
         zipOf(folder.file("hit.zip"), {{"custom_hit0.wav", folder.file("hit.wav")},
                                        {"custom_win0.wav", folder.file("noise.wav")}}),
         {{"CustomSounds/custom_hit0.wav", folder.file("hit.wav")}},
         {"CustomSounds/custom_win0.wav"},
         "",
         {Plonko::SID_MY_SOUNDS}},
        {"a sound pack with a recording that decodes to far more than a custom sound may hold",
         "soundpack?file=HOST/packs/silence.zip",
         zipOf(folder.file("silence.zip"), {{"custom_hit1.wav", folder.file("hit.wav")},
                                            {"custom_lose0.wav", folder.file("silence.flac")}}),
         {{"CustomSounds/custom_hit1.wav", folder.file("hit.wav")}},
         {"CustomSounds/custom_lose0.wav"},
         "",
         {Plonko::SID_MY_SOUNDS}},
    };
    const auto nothingInstalled = [&](const Case& c) {
        for (const auto& [path, source] : c.installed) EXPECT_FALSE(fs::exists(store + "/" + path)) << path;
        if (!c.row.empty()) {
            EXPECT_EQ(query("SELECT Filename FROM CarMaterialInfo WHERE Filename = ?", c.row), "[]\n");
        }
        EXPECT_EQ(stack(), std::vector<unsigned>{});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = serve(c.link, c.body);
        const double peak = TestSupport::peakMegabytesOf([&] {
            download(link);
            EXPECT_EQ(notices, 0) << "the download went through";
            // The player has agreed; the pack is being checked, the loading
            // indicator up meanwhile, and nothing of it is in yet.
            EXPECT_EQ(services.calls.size(), 1u);
            EXPECT_TRUE(controller->getLoadingIndicator().isShown());
            nothingInstalled(c);
            ASSERT_TRUE(controller->isDownloadRunning()) << "installed at once";

            // Frames go on; the result waits in the main thread's queue,
            // which they do not drain, until the worker has handed it over.
            take();
            for (int i = 0; i < 3; ++i) controller->drawFrame();
            EXPECT_EQ(std::count(journal().begin(), journal().end(), "present"), 3);
            ASSERT_TRUE(pumpUntil([this] { return queue.size() > 0; })) << "the check never reported";
            nothingInstalled(c);

            ASSERT_TRUE(pumpUntil([this] { return loop.runOnce(false) >= 0 && !controller->isDownloadRunning(); }))
                << "the pack was never installed";
        });
        EXPECT_LT(peak, 64.0) << "MB at the peak";
        for (const auto& [path, source] : c.installed) EXPECT_EQ(readAll(store + "/" + path), readAll(source)) << path;
        for (const std::string& path : c.refused) EXPECT_FALSE(fs::exists(store + "/" + path)) << path;
        if (!c.row.empty()) {
            EXPECT_EQ(query("SELECT Filename FROM CarMaterialInfo WHERE Filename = ?", c.row),
                      "[('" + c.row + "',)]\n");
        }
        EXPECT_FALSE(controller->getLoadingIndicator().isShown());
        EXPECT_EQ(services.calls.size(), 1u) << "no failure notice";
        EXPECT_EQ(settledStack(), c.screens);
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
    }
    EXPECT_TRUE(GameSettings::getCustomizableSoundSetting("HIT"));
    EXPECT_FALSE(GameSettings::getCustomizableSoundSetting("WIN"));
    EXPECT_FALSE(GameSettings::getCustomizableSoundSetting("LOSE"));
}

TEST_F(LinkInstall, APackStillBeingCheckedWhenTheGameGoesInstallsNothing)
{
    // 2048 x 2048 of PNG with 256 MB after its rows: refused, but only once read.
    const std::vector<std::uint8_t> slow = TestFiles::zeroPNG(2048, 2048, 4, 0, false, {}, 256u << 20);
    std::ofstream(folder.file("late.png"), std::ios::binary).write(reinterpret_cast<const char*>(slow.data()),
                                                                   static_cast<std::streamsize>(slow.size()));
    std::ofstream(folder.file("late.scene")) << "<Scene/>";
    std::ofstream(folder.file("late.sql"))
        << "INSERT INTO CarMaterialInfo (Filename, BuiltIn, Editable) VALUES ('late.png', 0, 1);";
    const std::string pack = zipOf(folder.file("late.zip"), {{"late.png", folder.file("late.png")},
                                                             {"late.scene", folder.file("late.scene")},
                                                             {"late.sql", folder.file("late.sql")}});
    download(serve("contentpack?file=HOST/packs/late.zip&type=car", pack));
    ASSERT_EQ(services.calls.size(), 1u) << "the player was asked";
    EXPECT_TRUE(controller->isDownloadRunning());
    // The worker is stopped and joined; a result it queued finds nobody.
    bridge.reset();
    controller.reset();
    queue.drain();
    const std::string store = GameSettings::UserStoreBasePath;
    EXPECT_FALSE(fs::exists(store + "/Materials/late.png"));
    EXPECT_FALSE(fs::exists(store + "/Scenes/late.scene"));
    EXPECT_EQ(query("SELECT Filename FROM CarMaterialInfo WHERE Filename = ?", "late.png"), "[]\n");
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

TEST_F(LinkInstall, ANewerPackStopsTheInstallOfOneStillBeingChecked)
{
    std::ofstream(folder.file("older.scene")) << "<Scene name=\"older\"/>";
    std::ofstream(folder.file("newer.scene")) << "<Scene name=\"newer\"/>";
    const std::string older = zipOf(folder.file("older.zip"), {{"older.scene", folder.file("older.scene")}});
    const std::string newer = zipOf(folder.file("newer.zip"), {{"newer.scene", folder.file("newer.scene")}});
    download(serve("contentpack?file=HOST/packs/older.zip&type=level", older));
    ASSERT_TRUE(controller->isDownloadRunning()) << "installed at once";
    // Its check has come back and waits in the queue when the newer one comes.
    ASSERT_TRUE(pumpUntil([this] { return queue.size() > 0; })) << "the older pack's check never reported";
    peer->clear();
    peer->answer("web", "format=raw body=" + percentEncoded(newer));
    download("plonko3://contentpack?file=" + webHostAndPort() + "/packs/newer.zip&type=level");
    ASSERT_TRUE(pumpUntil([this] { return loop.runOnce(false) >= 0 && !controller->isDownloadRunning(); }))
        << "the newer pack was never installed";

    const std::string store = GameSettings::UserStoreBasePath;
    EXPECT_FALSE(fs::exists(store + "/Scenes/older.scene"));
    EXPECT_EQ(readAll(store + "/Scenes/newer.scene"), readAll(folder.file("newer.scene")));
    EXPECT_EQ(services.calls.size(), 2u) << "asked twice, no failure notice";
    EXPECT_EQ(settledStack(), (std::vector<unsigned>{Plonko::SID_MAIN_MENU, Plonko::SID_DIALOGUE_BOX}));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

TEST_F(LinkInstall, APackDeclinedOrFromAnUntrustedPeerInstallsNothing)
{
    std::ofstream(folder.file("declined.scene")) << "<Scene/>";
    const std::string pack = zipOf(folder.file("p.zip"), {{"declined.scene", folder.file("declined.scene")}});
    const std::string link = "plonko3://contentpack?file=" + webHostAndPort() + "/p.zip&type=level";

    // The player says Cancel: downloaded, not installed.
    services.alertAnswer = 0;
    peer->answer("web", "format=raw body=" + percentEncoded(pack));
    follow(link);
    EXPECT_EQ(peer->log().size(), 1u);
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_NE(services.calls[0].find("Install the downloaded content pack?"), std::string::npos) << services.calls[0];
    EXPECT_FALSE(fs::exists(GameSettings::UserStoreBasePath + "/Scenes/declined.scene"));
    EXPECT_EQ(notices, 0);

    // Without the peer's certificate trusted, the download fails its check:
    // the connection notice, nothing asked, nothing installed.
    Platform::HttpClient::setTrustedCAFile(std::string());
    services.calls.clear();
    services.alertAnswer = 1;
    peer->clear();
    peer->answer("web", "format=raw body=" + percentEncoded(pack));
    follow(link);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_FALSE(fs::exists(GameSettings::UserStoreBasePath + "/Scenes/declined.scene"));
}

} // namespace
} // namespace LinkInstallTests
} // namespace shell
