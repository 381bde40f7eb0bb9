// The link socket in the user folder: a socket a killed game left at its name
// does not stand in the next game's way, while anything else the player
// keeps at that name is left as it is (links then cannot reach the game,
// which plays on).
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/LinkSocket.h"
#include "support/PlayersEntries.h"
#include "support/TempFolder.h"

namespace LinkSocketTests {
namespace {

namespace fs = std::filesystem;
using Platform::LinkSocket;

// A socket bound at the path and closed without removing it, as a game that
// was killed leaves its own.
void leaveStaleSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
}

TEST(LinkSocket, ASocketAKilledGameLeftIsReplacedAndAnythingElseAtItsNameStays)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.path() + "/" + LinkSocket::kFileName;

    ASSERT_NO_FATAL_FAILURE(leaveStaleSocket(path));
    {
        LinkSocket links;
        std::string error;
        ASSERT_TRUE(links.listen(path, error)) << error;
        EXPECT_TRUE(LinkSocket::send(path, "plonko3://achievements"));
        EXPECT_EQ(links.poll(), std::vector<std::string>{"plonko3://achievements"});
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "the socket goes with its game";

    for (const TestSupport::PlayersEntry& c : TestSupport::playersEntries()) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        c.make(path, folder.path() + "/elsewhere");
        const std::map<std::string, std::string> before = TestSupport::folderEntries(folder.path());
        LinkSocket links;
        std::string error;
        EXPECT_FALSE(links.listen(path, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(TestSupport::folderEntries(folder.path()), before);
    }
}

} // namespace
} // namespace LinkSocketTests
