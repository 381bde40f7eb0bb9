/*
 * Callers get canned answers straight from public fields, while the requests they make collect as
 * readable strings in one list, calls. A test sets the fields first, runs the code under test,
 * then compares calls, whose order is the order the requests arrived in. Reading the preferred
 * language leaves no entry there.
 */
#pragma once

// A recording stand-in for the operating-system services: every call is
// noted, and the answers are set by the test.
#include <string>
#include <vector>

#include "Platform/SystemServices.h"

namespace shell {

class RecordingServices : public Platform::SystemServices {
public:
    std::vector<std::string> calls;
    bool reachable = false;
    bool microphone = false;
    bool mail = true;
    int alertAnswer = -1;
    bool albumOk = true;
    std::string albumError;
    std::string language = "en";

    // The failure callback is unnamed and never run here, so openURL, openFile and sendMail can
    // only report success.
    bool openURL(const std::string& url, const Platform::ProgramFailed&) override
    {
        calls.push_back("openURL " + url);
        return true;
    }
    bool openFile(const std::string& path, const Platform::ProgramFailed&) override
    {
        calls.push_back("openFile " + path);
        return true;
    }
    bool isNetworkReachable() override
    {
        calls.push_back("reachable?");
        return reachable;
    }
    bool isMicrophoneAvailable() override
    {
        calls.push_back("microphone?");
        return microphone;
    }
    bool canSendMail() override
    {
        calls.push_back("canSendMail?");
        return mail;
    }
    bool sendMail(const std::string& subject, const std::string& body, const std::string& attachment,
                  const Platform::ProgramFailed&) override
    {
        calls.push_back("mail " + subject + " | " + body + " | " + attachment);
        return true;
    }
    using Platform::SystemServices::showAlert;
    // Title "T", message "M", buttons "OK" and "No" and path "/p" are noted as "alert T: M
    // [OK][No] (path /p)"; an empty path drops the last part.
    int showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                  const std::string& path) override
    {
        std::string all;
        for (const std::string& b : buttons) all += "[" + b + "]";
        calls.push_back("alert " + title + ": " + message + " " + all);
        if (!path.empty()) calls.back() += " (path " + path + ")";
        return alertAnswer;
    }
    // The caller's error text is overwritten even when the save succeeds, by default with an empty
    // string.
    bool saveToPhotoAlbum(const std::string& path, std::string& error) override
    {
        calls.push_back("album " + path);
        error = albumError;
        return albumOk;
    }
    std::string preferredLanguage() override { return language; }
};

} // namespace shell
