#pragma once

#include <string>
#include <vector>

namespace Platform {

// Hands links to a running game: a Unix socket that only its user can reach
// (mode 0600, and the peer's user id is checked). "plonko3 --open-url U"
// sends U here; when no game listens, it starts the game with U queued.
class LinkSocket {
public:
    static constexpr std::size_t kMaxLinkLength = 4096;
    // The socket's name in its folder.
    static constexpr const char* kFileName = "links.sock";

    LinkSocket() = default;
    ~LinkSocket();
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;

    // $XDG_RUNTIME_DIR/plonko3-links.sock, else the user folder's kFileName.
    static std::string defaultPath(const std::string& userFolder);
    // False when no game listens at path (or the link could not be sent).
    static bool send(const std::string& path, const std::string& url);

    // Starts listening; false with a reason when another game already does
    // or the socket cannot be made. A socket a game left at the path without
    // removing it (one killed) is replaced; anything else there stays, and
    // the socket is not made.
    bool listen(const std::string& path, std::string& error);
    // The links that arrived since the last call, without waiting.
    std::vector<std::string> poll();
    bool isListening() const { return mFd >= 0; }

private:
    int mFd = -1;
    std::string mPath;
};

} // namespace Platform
