// User defaults in a property-list file, read back by Python's plistlib.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/UserDefaults.h"
#include "support/TempFolder.h"

namespace UserDefaultsTests {

TEST(UserDefaults, RegisteredDefaultsAnswerUntilSetAndSetValuesSurviveARestart)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.path() + "/defaults.plist";
    {
        Platform::UserDefaults d(path);
        EXPECT_TRUE(d.load()) << "no file is an empty store";
        EXPECT_FALSE(d.getBool("force_fresh_load")) << "a missing boolean reads false";
        d.registerDefaults({{"push_new_content", true}, {"force_fresh_load", false}});
        EXPECT_TRUE(d.getBool("push_new_content"));
        d.setBool("force_fresh_load", true);
        d.setString("app_version_number", "1.2 (34)");
        ASSERT_TRUE(d.synchronize());
    }
    FILE* pipe = popen(("python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                        "print(sorted(d.items()))\" '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {0};
    ASSERT_NE(std::fgets(line, sizeof(line), pipe), nullptr);
    pclose(pipe);
    EXPECT_STREQ(line, "[('app_version_number', '1.2 (34)'), ('force_fresh_load', True)]\n")
        << "only set values are stored, not registered defaults";

    Platform::UserDefaults again(path);
    ASSERT_TRUE(again.load());
    EXPECT_TRUE(again.getBool("force_fresh_load"));
    EXPECT_EQ(again.getString("app_version_number"), "1.2 (34)");
    EXPECT_FALSE(again.getBool("push_new_content")) << "defaults are registered per run";

}

// Each broken store is refused whole, moved aside (kept, not deleted) and
// leaves the way clear for a fresh file; none may abort the process.
TEST(UserDefaults, ABrokenFileIsMovedAsideAndIgnored)
{
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>force_fresh_load</key><true/>";
    const std::string cases[] = {
        "not a property list",
        head + "<key>app_version_number</key><string>1.2" + std::string(1, '\0') + "x</string></dict></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>",
        // A binary list whose key holds a NUL behind a non-ASCII letter (stored as UTF-16).
        std::string("bplist00\xd1\x01\x02\x63\x00\xe9\x00\x00\x00\x62\x09\x08\x0b\x12\x00\x00\x00\x00\x00\x00"
                    "\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                    "\x00\x00\x00\x13",
                    54),
    };
    for (const std::string& bytes : cases) {
        TestSupport::TempFolder folder;
        const std::string path = folder.path() + "/defaults.plist";
        std::ofstream(path, std::ios::binary) << bytes;
        Platform::UserDefaults broken(path);
        EXPECT_FALSE(broken.load());
        EXPECT_FALSE(broken.getBool("force_fresh_load")) << "nothing of a refused file is used";
        std::ifstream original(path);
        EXPECT_FALSE(original.is_open()) << "the broken file is moved aside";
        int kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            kept += entry.path().filename().string().rfind("defaults.plist.backup-", 0) == 0 ? 1 : 0;
        EXPECT_EQ(kept, 1);
        broken.setBool("force_fresh_load", true);
        ASSERT_TRUE(broken.synchronize());
        Platform::UserDefaults again(path);
        EXPECT_TRUE(again.load());
        EXPECT_TRUE(again.getBool("force_fresh_load"));
    }

    // A FIFO in the file's place is not waited on: it is moved aside as well.
    TestSupport::TempFolder folder;
    const std::string path = folder.path() + "/defaults.plist";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Platform::UserDefaults fifo(path);
    auto loading = std::async(std::launch::async, [&] { return fifo.load(); });
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let a reader stuck in open() go, so the fault fails the test instead of hanging it.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        ADD_FAILURE() << "the load waited for a writer";
    }
    EXPECT_FALSE(loading.get());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    ASSERT_TRUE(fifo.synchronize());
    EXPECT_TRUE(Platform::UserDefaults(path).load());
}

} // namespace UserDefaultsTests
