#pragma once

#include <memory>

#include "Platform/MainThreadQueue.h"
#include "Platform/SystemServices.h"

namespace Platform {

// The services on a Linux desktop: xdg-open and xdg-email started directly
// (no shell) and never waited for on the main thread, SDL message boxes, the
// desktop's pictures folder as the photo album, and a network interface that
// is up as reachability.
class LinuxSystemServices : public SystemServices {
public:
    // queue: where the ends of the programs started reach the main thread.
    explicit LinuxSystemServices(MainThreadQueue& queue = MainThreadQueue::getShared());
    ~LinuxSystemServices() override;

    LinuxSystemServices(const LinuxSystemServices&) = delete;
    LinuxSystemServices& operator=(const LinuxSystemServices&) = delete;

    bool openURL(const std::string& url, const ProgramFailed& failed) override;
    bool openFile(const std::string& path, const ProgramFailed& failed) override;
    bool isNetworkReachable() override;
    bool isMicrophoneAvailable() override;
    bool canSendMail() override;
    bool sendMail(const std::string& subject, const std::string& htmlBody, const std::string& attachmentPath,
                  const ProgramFailed& failed) override;
    using SystemServices::showAlert;
    int showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                  const std::string& path) override;
    bool saveToPhotoAlbum(const std::string& imagePath, std::string& error) override;
    std::string preferredLanguage() override;

    // Only these schemes leave the game.
    static bool isOpenableURL(const std::string& url);
    // Starts a program found on PATH with the arguments, no shell, its output
    // into the log (ChildProcess), and does not wait for it: true once it
    // runs; false, with `failed` told why, when it is missing or could not
    // be started. When it ends with a failure, `failed` hears so through the
    // queue, and not once these services are gone.
    bool spawn(const std::vector<std::string>& argv, const ProgramFailed& failed);
    // The program's absolute path from the absolute folders of PATH (a
    // relative or empty entry is skipped); empty when not found.
    static std::string findProgram(const std::string& name);

private:
    struct Delivery;
    std::shared_ptr<Delivery> mDelivery;
};

} // namespace Platform
