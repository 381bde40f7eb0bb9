#pragma once

#include <chrono>

#include "Platform/SystemServices.h"

namespace Platform {

// The services on a Linux desktop: xdg-open and xdg-email started directly
// (no shell), SDL message boxes, the XDG pictures folder as the photo album,
// and a network interface that is up as reachability.
class LinuxSystemServices : public SystemServices {
public:
    bool openURL(const std::string& url) override;
    bool isNetworkReachable() override;
    bool isMicrophoneAvailable() override;
    bool canSendMail() override;
    bool sendMail(const std::string& subject, const std::string& htmlBody,
                  const std::string& attachmentPath) override;
    int showAlert(const std::string& title, const std::string& message,
                  const std::vector<std::string>& buttons) override;
    bool saveToPhotoAlbum(const std::string& imagePath, std::string& error) override;
    std::string preferredLanguage() override;

    // Only these schemes leave the game.
    static bool isOpenableURL(const std::string& url);
    // The XDG pictures folder ($XDG_PICTURES_DIR, else ~/Pictures).
    static std::string picturesFolder();
    // Runs a program found on PATH with the arguments, no shell, and waits
    // up to kSpawnAnswerTime for its answer: false when it could not start or
    // ended with a failure; true when it succeeded or still runs by then.
    static bool spawn(const std::vector<std::string>& argv);
    static constexpr std::chrono::milliseconds kSpawnAnswerTime{3000};
    // The program's absolute path from the absolute folders of PATH (a
    // relative or empty entry is skipped); empty when not found.
    static std::string findProgram(const std::string& name);
};

} // namespace Platform
