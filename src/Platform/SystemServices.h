#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Platform {

// Why a desktop program did not do the work the game handed it.
struct ProgramFailure {
    enum class Kind {
        Refused,     // not handed on at all (a link of another kind)
        Missing,     // the program is not installed
        NotStarted,  // it is there but could not be started
        Failed,      // it ended with a failure: exit status `number`
        Killed,      // a signal ended it: signal `number`
    };
    Kind kind = Kind::Missing;
    std::string program;  // its name, as looked for on PATH
    int number = 0;
};
// Hears of a failure: at once when nothing was started, else on the main
// thread when the program ends with one.
using ProgramFailed = std::function<void(const ProgramFailure&)>;

// The operating-system services the game asks for through the shell's
// dispatcher. One Linux implementation (LinuxSystemServices) and a recording
// fake in the tests.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    // The desktop's programs are never waited for. Each of these returns
    // true once the program runs; false, with `failed` told why before the
    // return, when nothing was started. A program that ends with a failure
    // later tells `failed` on the main thread.
    //
    // Opens a link outside the game; only http, https and mailto links are
    // handed on.
    virtual bool openURL(const std::string& url, const ProgramFailed& failed) = 0;
    // Opens a file of the game's (a local page) in the desktop's program for it.
    virtual bool openFile(const std::string& path, const ProgramFailed& failed) = 0;
    // Whether the internet can be reached (reachability).
    virtual bool isNetworkReachable() = 0;
    // The reachability as a status: 0 none, 1 mobile network, 2 WiFi (a
    // computer's own network counts as WiFi).
    virtual int networkStatus() { return isNetworkReachable() ? 2 : 0; }
    // Whether a sound input device exists.
    virtual bool isMicrophoneAvailable() = 0;
    // Mail: whether a mail program is there, and handing it a message (as
    // the programs above).
    virtual bool canSendMail() = 0;
    virtual bool sendMail(const std::string& subject, const std::string& htmlBody,
                          const std::string& attachmentPath, const ProgramFailed& failed) = 0;
    // A modal alert; the index of the button pressed, -1 when none was. A
    // path the message names (path) is shortened in its middle where the
    // whole does not fit the screen; the rest of the message never is.
    virtual int showAlert(const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons, const std::string& path) = 0;
    // One that names no path.
    int showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons)
    {
        return showAlert(title, message, buttons, std::string());
    }
    // Copies a picture into the photo album (the pictures folder); false with
    // a reason in error.
    virtual bool saveToPhotoAlbum(const std::string& imagePath, std::string& error) = 0;
    // The first of the player's preferred languages, as a two-letter code.
    virtual std::string preferredLanguage() = 0;
};

} // namespace Platform
