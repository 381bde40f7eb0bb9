#pragma once

#include <string>
#include <vector>

namespace Platform {

// The operating-system services the game asks for through the shell's
// dispatcher. One Linux implementation (LinuxSystemServices) and a recording
// fake in the tests.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    // Opens a link outside the game; only http, https and mailto links are
    // handed on. False when refused or when nothing could be started.
    virtual bool openURL(const std::string& url) = 0;
    // Whether the internet can be reached (reachability).
    virtual bool isNetworkReachable() = 0;
    // The reachability as a status: 0 none, 1 mobile network, 2 WiFi (a
    // computer's own network counts as WiFi).
    virtual int networkStatus() { return isNetworkReachable() ? 2 : 0; }
    // Whether a sound input device exists.
    virtual bool isMicrophoneAvailable() = 0;
    // Mail: whether a mail program is there, and handing it a message.
    virtual bool canSendMail() = 0;
    virtual bool sendMail(const std::string& subject, const std::string& htmlBody,
                          const std::string& attachmentPath) = 0;
    // A modal alert; the index of the button pressed, -1 when none was.
    virtual int showAlert(const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons) = 0;
    // Copies a picture into the photo album (the pictures folder); false with
    // a reason in error.
    virtual bool saveToPhotoAlbum(const std::string& imagePath, std::string& error) = 0;
    // The first of the player's preferred languages, as a two-letter code.
    virtual std::string preferredLanguage() = 0;
};

} // namespace Platform
