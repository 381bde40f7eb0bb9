// User defaults in a property-list file, read back by Python's plistlib.
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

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

    std::ofstream(path) << "not a property list";
    Platform::UserDefaults broken(path);
    EXPECT_FALSE(broken.load());
    EXPECT_FALSE(broken.getBool("force_fresh_load"));
}

} // namespace UserDefaultsTests
