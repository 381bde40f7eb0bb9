#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "Desktop/CertificateTrust.h"
#include "Platform/BoundedLineReader.h"

class CookieLoader;
class ImageChooser;
class PageWindow;

// The helper's side of the game's line protocol (Platform::DesktopHelper
// describes it): it reads the game's commands from its channel, runs the
// windows and the chooser they ask for and writes their reports back. The
// game's lines are outside input: a line that does not parse or names an
// unknown command is logged and dropped.
class DesktopApp {
public:
    // inFd, outFd: the channel to the game (not the standard streams, which
    // the web engine's own processes inherit).
    // caFile: the authorities the game trusts for its backend besides the
    // system's (those its own connections are told to trust); backendHosts:
    // the host names that trust is for.
    DesktopApp(int inFd, int outFd, std::string cookieFile, const std::string& caFile,
               std::vector<std::string> backendHosts);
    ~DesktopApp();

    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Runs until the game closes the channel.
    void run();
    void send(const std::vector<std::string>& fields);

    // Where the page windows lie: the game's window (0 when unknown) and its place.
    struct Placement {
        unsigned long xid = 0;
        int x = 0;
        int y = 0;
        int width = 960;
        int height = 640;
    };
    const Placement& placement() const { return mPlacement; }

    // A page whose certificate failed the system's checks: when the backend's
    // authority vouches for it (CertificateTrust), it is allowed for that
    // host and true is returned (the page is then loaded again); a refusal
    // is logged unless sayRefusal is false.
    bool allowTrusted(const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors,
                      bool sayRefusal = true);
    const CertificateTrust& trust() const { return mTrust; }

    // Called by a page window that closed by itself (Done, or the window closed).
    void pageClosed(const std::string& view);
    // Called by the chooser and the cookie loader when they are done.
    void chooserDone();
    void cookieLoaderDone(CookieLoader* loader);

private:
    static gboolean _onInput(GIOChannel* channel, GIOCondition condition, gpointer self);
    void _handle(const std::vector<std::string>& fields);

    int mInFd;
    int mOutFd;
    std::string mCookieFile;
    CertificateTrust mTrust;
    GIOChannel* mChannel = nullptr;
    Platform::BoundedLineReader mReader;
    Placement mPlacement;
    std::map<std::string, std::unique_ptr<PageWindow>> mPages;
    std::vector<std::unique_ptr<CookieLoader>> mCookieLoaders;
    std::unique_ptr<ImageChooser> mChooser;
    // Answered choosers, freed on the next idle.
    std::vector<std::unique_ptr<ImageChooser>> mFinishedChoosers;
    std::vector<std::unique_ptr<PageWindow>> mClosedPages;
};
