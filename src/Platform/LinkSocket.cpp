#include "Platform/LinkSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Orvane/IO/Log.h"

namespace Platform {

namespace {

// A socket's address. It holds a path of 107 bytes at most: a longer one
// (a user folder deep in the file system) is named through a descriptor of
// its folder, held while the address is in use.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path)
    {
        mAddress.sun_family = AF_UNIX;
        std::string name = path;
        const std::size_t slash = path.rfind('/');
        if (path.size() >= sizeof(mAddress.sun_path) && slash != std::string::npos && slash > 0) {
            mFolder = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (mFolder >= 0) name = "/proc/self/fd/" + std::to_string(mFolder) + path.substr(slash);
        }
        mValid = !name.empty() && name.size() < sizeof(mAddress.sun_path);
        if (mValid) std::memcpy(mAddress.sun_path, name.c_str(), name.size());
    }
    ~SocketAddress()
    {
        if (mFolder >= 0) ::close(mFolder);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool isValid() const { return mValid; }
    // The socket's file by a path the system takes, while this lives.
    const char* file() const { return mAddress.sun_path; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&mAddress); }
    socklen_t size() const { return sizeof(mAddress); }

private:
    sockaddr_un mAddress{};
    int mFolder = -1;
    bool mValid = false;
};

int connectTo(const std::string& path)
{
    const SocketAddress address(path);
    if (!address.isValid()) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, address.get(), address.size()) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

LinkSocket::~LinkSocket()
{
    if (mFd >= 0) {
        close(mFd);
        unlink(mPath.c_str());
    }
}

std::string LinkSocket::defaultPath(const std::string& userFolder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/plonko3-links.sock";
    return userFolder + "/" + kFileName;
}

bool LinkSocket::send(const std::string& path, const std::string& url)
{
    if (url.empty() || url.size() > kMaxLinkLength) return false;
    const int fd = connectTo(path);
    if (fd < 0) return false;
    const std::string message = url + "\n";
    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t n = write(fd, message.data() + sent, message.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    close(fd);
    return sent == message.size();
}

bool LinkSocket::listen(const std::string& path, std::string& error)
{
    const SocketAddress address(path);
    if (!address.isValid()) {
        error = "the socket path is too long";
        return false;
    }
    const int existing = connectTo(path);
    if (existing >= 0) {
        close(existing);
        error = "another game is running";
        return false;
    }
    // A socket left by a game that ended without cleaning up (one killed)
    // goes; anything else at the name is the player's, and stays.
    struct stat st {};
    if (lstat(address.file(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(address.file());
    mFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (mFd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const mode_t old = umask(0077);
    const bool bound = bind(mFd, address.get(), address.size()) == 0;
    umask(old);
    if (!bound || chmod(address.file(), 0600) != 0 || ::listen(mFd, 4) != 0) {
        error = std::strerror(errno);
        close(mFd);
        mFd = -1;
        // Nobody listens at a socket made here: it would only stand in the next start's way.
        if (bound) unlink(address.file());
        return false;
    }
    mPath = path;
    return true;
}

std::vector<std::string> LinkSocket::poll()
{
    std::vector<std::string> links;
    if (mFd < 0) return links;
    for (;;) {
        const int client = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) break;
        ucred peer{};
        socklen_t size = sizeof(peer);
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
            Orvane::Log::warning("a link from another user is refused");
            close(client);
            continue;
        }
        // The sender writes one short line and closes; wait a little for it.
        std::string text;
        char buffer[512];
        pollfd p{client, POLLIN, 0};
        while (text.size() <= kMaxLinkLength && ::poll(&p, 1, 200) > 0) {
            const ssize_t n = read(client, buffer, sizeof(buffer));
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        close(client);
        const std::size_t end = text.find('\n');
        if (end == std::string::npos || end == 0 || end > kMaxLinkLength) continue;
        text.resize(end);
        bool plain = true;
        for (unsigned char c : text) plain = plain && c >= 0x20 && c != 0x7f;
        if (plain) links.push_back(text);
    }
    return links;
}

} // namespace Platform
