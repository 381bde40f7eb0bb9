// Content digests: HMAC-SHA1 known answers (RFC 2202) through the digest
// routine, which file is digested, and where the key comes from.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Plonko/GameSettings.h"
#include "Plonko/HashWrapper.h"
#include "Plonko/UserConfiguration.h"
#include "support/TempFolder.h"

namespace HashWrapperTests {

using Plonko::GameSettings;
using Plonko::HashWrapper;
namespace fs = std::filesystem;

namespace {

class Digests : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("PLONKO_API_SECRET");
        unsetenv("PLONKO_CONTENT_HASH_TEXT");
        GameSettings::ContentBasePath = folder.file("content");
        GameSettings::UserStoreBasePath = folder.file("user");
        fs::create_directories(GameSettings::ContentBasePath);
        fs::create_directories(GameSettings::UserStoreBasePath);
    }
    void TearDown() override
    {
        HashWrapper::clearKeys();
        unsetenv("PLONKO_API_SECRET");
        unsetenv("PLONKO_CONTENT_HASH_TEXT");
    }

    std::string put(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = fs::path(folder.path()) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    TestSupport::TempFolder folder;
};

TEST_F(Digests, HmacSha1KnownAnswers)
{
    struct Case {
        std::string key;
        std::string data;
        const char* base64; // of the RFC 2202 digest
    };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {"Jefe", "what do ya want for nothing?", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "El1zQrmsEc2Ro5r0iqF7T2PxddM="},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
         std::string(50, '\xcd'), "TJAH9AJiUMa8hBT5v1DIbC1yNdo="},
        {std::string(20, '\x0c'), "Test With Truncation", "TBoDQktV4H/n8nvh1Yu5MkqaWgQ="},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6OmdD0UjfXhta7qnllx4CLv/GpE="},
        {"", "", "+9sdGxiqbAgyS31ktx+3Y3BpDh0="},
    };
    for (const Case& c : cases) {
        HashWrapper::setKeys(c.key, "unused here");
        EXPECT_EQ(HashWrapper::hashFromString(c.data), c.base64);
    }
}

TEST_F(Digests, AFileDigestsItsTextAndTheFixedText)
{
    HashWrapper::setKeys("Jefe", " for nothing?");
    const std::string a = put("a.txt", "what do ya want");
    EXPECT_EQ(Plonko::hashFileSTDString(a), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    // The name and the folder do not matter, only the text.
    EXPECT_EQ(Plonko::hashFileSTDString(put("elsewhere/b.scene", "what do ya want")), Plonko::hashFileSTDString(a));
    EXPECT_NE(Plonko::hashFileSTDString(put("c.txt", "what do ya want!")), Plonko::hashFileSTDString(a));

    // A missing file and a file that is not UTF-8 both digest as the empty
    // input, without the fixed text.
    const std::string empty = HashWrapper::hashFromString("");
    EXPECT_EQ(Plonko::hashFileSTDString(folder.file("missing.txt")), empty);
    EXPECT_EQ(Plonko::hashFileSTDString(folder.file("missing2.txt")), empty);
    for (const char* bad : {"\xff", "ok \xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        EXPECT_EQ(Plonko::hashFileSTDString(put("bad.txt", bad)), empty) << bad;
    }
    EXPECT_NE(Plonko::hashFileSTDString(put("good.txt", "caf\xc3\xa9 \xf0\x9f\x9a\x97")), empty);
    // An empty file is still text: the fixed text is digested.
    EXPECT_EQ(Plonko::hashFileSTDString(put("zero.txt", "")), HashWrapper::hashFromString(" for nothing?"));
    EXPECT_EQ(empty.size(), 28u);
    EXPECT_EQ(empty.back(), '=');
}

TEST_F(Digests, CarsAndLevelsAreLookedForInTheContentFolderFirst)
{
    HashWrapper::setKeys("k", "");
    put("user/Cars/8.car", "user car");
    EXPECT_EQ(Plonko::hashCarSTDString("8.car"), HashWrapper::hashFromString("user car"));
    put("content/Cars/8.car", "content car");
    EXPECT_EQ(Plonko::hashCarSTDString("8.car"), HashWrapper::hashFromString("content car"));

    // A user level lies in "/Scenes/", never in a "/ScenesCompiled/" of the user store.
    put("user/ScenesCompiled/a.scene", "wrong folder");
    put("user/Scenes/a.scene", "user level");
    EXPECT_EQ(Plonko::hashLevelSTDString("a.scene"), HashWrapper::hashFromString("user level"));
    put("content/ScenesCompiled/a.scene", "content level");
    EXPECT_EQ(Plonko::hashLevelSTDString("a.scene"), HashWrapper::hashFromString("content level"));
}

TEST_F(Digests, TheKeyComesFromTheConfigurationOrTheEnvironment)
{
    HashWrapper::setKeys("Jefe", "");
    const std::string expected = HashWrapper::hashFromString("what do ya want for nothing?\n");
    HashWrapper::setKeys("other", "");
    const std::string otherKeyEmptyText = HashWrapper::hashFromString("");

    put("user/plonko.conf", "# backend\n  api_secret = Jefe  \ncontent_hash_text= \" for nothing?\\n\"\n");
    ASSERT_TRUE(HashWrapper::loadKeys(GameSettings::UserStoreBasePath));
    EXPECT_EQ(Plonko::hashFileSTDString(put("a.txt", "what do ya want")), expected);
    EXPECT_FALSE(fs::exists(GameSettings::UserStoreBasePath + "/digest.key"));

    // The environment comes first; an empty variable counts as not set.
    setenv("PLONKO_API_SECRET", "other", 1);
    setenv("PLONKO_CONTENT_HASH_TEXT", "", 1);
    std::string value;
    EXPECT_TRUE(Plonko::UserConfiguration::getValue(GameSettings::UserStoreBasePath, "content_hash_text", value));
    EXPECT_EQ(value, " for nothing?\n");
    ASSERT_TRUE(HashWrapper::loadKeys(GameSettings::UserStoreBasePath));
    EXPECT_EQ(Plonko::hashFileSTDString(folder.file("missing")), otherKeyEmptyText);
    HashWrapper::setKeys("other", " for nothing?\n");
    const std::string otherKeyWithText = HashWrapper::hashFileText(put("b.txt", "x"));
    ASSERT_TRUE(HashWrapper::loadKeys(GameSettings::UserStoreBasePath));
    EXPECT_EQ(HashWrapper::hashFileText(folder.file("b.txt")), otherKeyWithText);
}

TEST_F(Digests, WithoutASecretEachInstallationMakesAndKeepsItsOwnKey)
{
    // Loaded on first use from the user store.
    const std::string first = HashWrapper::hashFromString("text");
    const std::string keyFile = GameSettings::UserStoreBasePath + "/digest.key";
    ASSERT_TRUE(fs::exists(keyFile));
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(TestSupport::readFileBytes(keyFile).size(), 65u); // 64 hex digits and a line feed

    // The same key at the next start.
    HashWrapper::clearKeys();
    EXPECT_EQ(HashWrapper::hashFromString("text"), first);

    // Another installation digests differently.
    TestSupport::TempFolder other;
    ASSERT_TRUE(HashWrapper::loadKeys(other.path()));
    EXPECT_NE(HashWrapper::hashFromString("text"), first);
}

TEST_F(Digests, AKeyOthersCouldReadIsMadePrivateAndAStaleTemporaryIsNotReused)
{
    const std::string keyFile = GameSettings::UserStoreBasePath + "/digest.key";
    const std::string first = HashWrapper::hashFromString("text");
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };

    // Readable by others: repaired, and the same key is still used.
    ASSERT_EQ(::chmod(keyFile.c_str(), 0644), 0);
    HashWrapper::clearKeys();
    EXPECT_EQ(HashWrapper::hashFromString("text"), first);
    EXPECT_EQ(modeOf(keyFile), 0600u);

    // A stale temporary left open to everyone: the new key is private all the same.
    fs::remove(keyFile);
    put("user/digest.key.tmp", "stale");
    ASSERT_EQ(::chmod((keyFile + ".tmp").c_str(), 0666), 0);
    HashWrapper::clearKeys();
    EXPECT_NE(HashWrapper::hashFromString("text"), first);
    EXPECT_EQ(modeOf(keyFile), 0600u);
    EXPECT_FALSE(fs::exists(keyFile + ".tmp"));

    // A FIFO in the key's place is not waited on: a new private key takes its
    // place, and the FIFO is kept aside.
    fs::remove(keyFile);
    ASSERT_EQ(::mkfifo(keyFile.c_str(), 0600), 0);
    HashWrapper::clearKeys();
    auto hashing = std::async(std::launch::async, [] { return HashWrapper::hashFromString("text"); });
    if (hashing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let a reader stuck in open() go, so the fault fails the test instead of hanging it.
        const int writer = ::open(keyFile.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        ADD_FAILURE() << "the key's read waited for a writer";
    }
    hashing.get();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(keyFile)));
    EXPECT_EQ(modeOf(keyFile), 0600u);
}

// The entries of a folder (TestSupport::folderEntries) as "name: what"
// lines, a kept-aside copy's time stamp as "<time>".
std::string describe(const std::string& folder)
{
    std::string out;
    for (const auto& [name, what] : TestSupport::withoutTimeStamps(TestSupport::folderEntries(folder))) {
        out += name + ": " + what + "\n";
    }
    return out;
}

// The key followed through a link, as players keep their dotfiles: the key
// it leads to is used and the link and the key stay as they were; a link to
// no key yet, in a folder that is there, has the new private key made where
// it leads. Anything else at the key's name that cannot be used is kept
// aside under its own name (a link as the link, its target untouched) and a
// new private key takes its place: the new key is never written through a
// link to anything, nor over a file.
TEST_F(Digests, AKeyIsFollowedThroughALinkAndWhatCannotBeUsedIsKeptAside)
{
    const std::string keyFile = GameSettings::UserStoreBasePath + "/digest.key";
    const std::string dotfiles = folder.file("dotfiles");
    const std::string goodKey = std::string(64, 'a') + "\n";
    HashWrapper::setKeys(std::string(64, 'a'), "");
    const std::string withGoodKey = HashWrapper::hashFromString("text");

    struct Case {
        const char* what;
        std::function<void()> make; // in the dotfiles folder, and the key's name
        bool used;                  // the digest uses the good key
        std::string dotfilesAfter;
        std::string keptAside;      // what the user store keeps as digest.key.backup-<time>
        std::string madeAt = "";    // in the dotfiles folder, where the link leads; "" for in its place
    };
    auto link = [&](const std::string& target) { fs::create_symlink(target, keyFile); };
    auto file = [&](const std::string& name, const std::string& bytes, mode_t mode) {
        put("dotfiles/" + name, bytes);
        ASSERT_EQ(::chmod((dotfiles + "/" + name).c_str(), mode), 0);
    };
    const Case cases[] = {
        {"a link to a good key", [&] { file("key", goodKey, 0600); link(dotfiles + "/key"); }, true,
         "key: " + goodKey + "\n", ""},
        {"a relative link to a link to a good key",
         [&] {
             file("key", goodKey, 0600);
             fs::create_symlink("key", dotfiles + "/current");
             link("../dotfiles/current");
         },
         true, "current: <link> key\nkey: " + goodKey + "\n", ""},
        {"a link to a FIFO", [&] { ASSERT_EQ(::mkfifo((dotfiles + "/fifo").c_str(), 0600), 0); link(dotfiles + "/fifo"); },
         false, "fifo: <fifo>\n", "<link> " + dotfiles + "/fifo"},
        {"a link to a folder",
         [&] {
             file("folder/inside", "mine", 0600);
             link(dotfiles + "/folder");
         },
         false, "folder: <folder>\nfolder/inside: mine\n", "<link> " + dotfiles + "/folder"},
        {"a link to nothing yet", [&] { link(dotfiles + "/none"); }, false, "none: <key>\n", "", "none"},
        {"a link that loops", [&] { link("digest.key"); }, false, "", "<link> digest.key"},
        {"a link to a key too short", [&] { file("key", "abc\n", 0600); link(dotfiles + "/key"); }, false,
         "key: abc\n\n", "<link> " + dotfiles + "/key"},
        {"a key too short", [&] { put("user/digest.key", "abc\n"); }, false, "", "abc\n"},
        {"a folder", [&] { put("user/digest.key/inside", "mine"); }, false, "", "<folder>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(GameSettings::UserStoreBasePath);
        fs::remove_all(dotfiles);
        fs::create_directories(GameSettings::UserStoreBasePath);
        fs::create_directories(dotfiles);
        c.make();
        const std::string keyBefore = describe(GameSettings::UserStoreBasePath);
        HashWrapper::clearKeys();
        auto hashing = std::async(std::launch::async, [] { return HashWrapper::hashFromString("text"); });
        if (hashing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            const int writer = ::open((dotfiles + "/fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "the key's read waited for a writer";
        }
        const std::string digest = hashing.get();
        EXPECT_EQ(digest == withGoodKey, c.used);
        std::string dotfilesAfter = c.dotfilesAfter;
        if (!c.madeAt.empty()) {
            const std::string key = TestSupport::readFileBytes(dotfiles + "/" + c.madeAt);
            dotfilesAfter.replace(dotfilesAfter.find("<key>"), 5, key);
        }
        EXPECT_EQ(describe(dotfiles), dotfilesAfter);
        if (c.used) {
            EXPECT_EQ(describe(GameSettings::UserStoreBasePath), keyBefore);
            continue;
        }
        // The new key: 64 hexadecimal digits, owner-only, a file of its own.
        const std::string madeAt = c.madeAt.empty() ? keyFile : dotfiles + "/" + c.madeAt;
        struct stat st {};
        ASSERT_EQ(::lstat(madeAt.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string newKey = TestSupport::readFileBytes(madeAt);
        EXPECT_EQ(newKey.size(), 65u);
        if (!c.madeAt.empty()) {
            EXPECT_EQ(describe(GameSettings::UserStoreBasePath), keyBefore) << "the link stays";
        } else {
            EXPECT_EQ(describe(GameSettings::UserStoreBasePath),
                      "digest.key: " + newKey + "\ndigest.key.backup-<time>: " + c.keptAside +
                          (c.keptAside == "<folder>" ? "\ndigest.key.backup-<time>/inside: mine\n" : "\n"));
        }
        // The same new key at the next start.
        HashWrapper::clearKeys();
        EXPECT_EQ(HashWrapper::hashFromString("text"), digest);
    }
}

} // namespace

} // namespace HashWrapperTests
