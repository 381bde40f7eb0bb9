/*
 * Turns command lines from the game into page windows, cookie loads and image choosers, and writes
 * their reports back, all on the GTK main loop. Bytes go from _onInput through mReader and the
 * parser to _handle, which picks the action by verb; reports leave through send. Pages, choosers
 * and cookie loaders that finish call back into the app, often from inside their own signals, so
 * they are set aside or looked up later and freed from an idle. Cookies and allowed certificates
 * belong to the default web context, not to a single view.
 */
#include "Desktop/DesktopApp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

#include <webkit2/webkit2.h>

#include "Desktop/CookieLoader.h"
#include "Desktop/EngineCookies.h"
#include "Desktop/ImageChooser.h"
#include "Desktop/PageWindow.h"
#include "Orvane/IO/FileHelper.h"
#include "Platform/HelperLine.h"

namespace {

// Takes the whole text or nothing: "12x" fails because parsing stops at the x, though value then
// already holds 12. Eighteen characters at most always fit a long long. A sign is accepted, so
// callers check the range themselves.
bool parseNumber(const std::string& text, long long& value)
{
    if (text.empty() || text.size() > 18) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

bool isWebOrFileLink(const std::string& url)
{
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("file:///", 0) == 0;
}

// {"fds", "N TARGET"...}: this process's open descriptors and what each refers to.
std::vector<std::string> openDescriptors()
{
    std::vector<std::string> fields = {"fds"};
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return fields;
    while (const dirent* entry = readdir(dir)) {
        // Leaves out "." and ".." and the descriptor opendir itself holds, which exists only while
        // the list is made.
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir)) continue;
        char target[512];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink adds no terminator, so the text is built from n. A target longer than 511 bytes
        // is cut, and one that cannot be read shows as "?".
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        fields.push_back(std::string(entry->d_name) + " " + (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?"));
    }
    closedir(dir);
    return fields;
}

// Empties the whole list, so when two pages close before the idle runs, the first call frees both
// and the second finds nothing to do.
gboolean dropFinished(gpointer data)
{
    auto* list = static_cast<std::vector<std::unique_ptr<PageWindow>>*>(data);
    list->clear();
    return G_SOURCE_REMOVE;
}

} // namespace

DesktopApp::DesktopApp(int inFd, int outFd, std::string cookieFile, const std::string& caFile,
                       std::vector<std::string> backendHosts)
    : mInFd(inFd), mOutFd(outFd), mCookieFile(std::move(cookieFile)), mTrust(caFile, std::move(backendHosts)),
      mReader(Platform::HelperLine::kMaxLineBytes)
{
    WebKitWebContext* context = webkit_web_context_get_default();
    WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context);
    // A text file the game can read without this helper. The engine opens it
    // with blocking calls, so anything but a regular file in its place (a
    // FIFO would hold it in open()) leaves the cookies in memory only.
    if (!mCookieFile.empty()) {
        // A missing file passes this test, so the engine can create it on the first run.
        if (Orvane::FileHelper::fileExists(mCookieFile) && !Orvane::FileHelper::isRegularFile(mCookieFile))
            std::fprintf(stderr, "plonko3-desktop: the cookie file is not a regular file; cookies are not kept\n");
        else
            webkit_cookie_manager_set_persistent_storage(cookies, mCookieFile.c_str(),
                                                         WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    }
}

DesktopApp::~DesktopApp()
{
    // These objects were given a reference to the app, so they go first, while its members still
    // exist.
    mPages.clear();
    mClosedPages.clear();
    mCookieLoaders.clear();
    mChooser.reset();
    mFinishedChoosers.clear();
    if (mChannel != nullptr) g_io_channel_unref(mChannel);
}

// CertificateProbe passes false for sayRefusal because the engine then meets the same certificate
// itself, and the refusal is logged at that point. The host comes from the page's address, not
// from the certificate, and is set only when the check passes.
bool DesktopApp::allowTrusted(const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors,
                              bool sayRefusal)
{
    std::string host;
    std::string why;
    if (!mTrust.accepts(uri, certificate, errors, host, why)) {
        if (sayRefusal)
            std::fprintf(stderr, "plonko3-desktop: a page's certificate is refused (errors 0x%x): %s\n",
                         static_cast<unsigned>(errors), why.c_str());
        return false;
    }
    // This certificate, for this host only, for the rest of the helper's life.
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_context_get_default(), certificate, host.c_str());
    return true;
}

void DesktopApp::run()
{
    mChannel = g_io_channel_unix_new(mInFd);
    // Hang-up and error are watched too, so that the end of the channel reaches _onInput and ends
    // the main loop.
    g_io_add_watch(mChannel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), _onInput, this);
    send({"ready"});
    gtk_main();
}

void DesktopApp::send(const std::vector<std::string>& fields)
{
    const std::string line = Platform::HelperLine::format(fields);
    if (line.size() > Platform::HelperLine::kMaxLineBytes + 1) {
        std::fprintf(stderr, "plonko3-desktop: a report too long for the game is dropped\n");
        return;
    }
    std::size_t done = 0;
    while (done < line.size()) {
        // One write may take only part of the line: of 100 bytes with 60 written, the next turn
        // sends the last 40. An error other than EINTR ends the process, EAGAIN included, so the
        // descriptor has to be a blocking one.
        const ssize_t n = write(mOutFd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The game is gone: so is this helper.
            std::_Exit(0);
        }
        done += static_cast<std::size_t>(n);
    }
}

gboolean DesktopApp::_onInput(GIOChannel*, GIOCondition, gpointer self)
{
    auto* app = static_cast<DesktopApp*>(self);
    char buffer[4096];
    // One read for each wake-up: the watch has just said there is something to read, so the loop
    // is not held up, and it fires again while more is waiting.
    const ssize_t n = read(app->mInFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return G_SOURCE_CONTINUE;
    // Zero means the game closed its end; a read error is treated the same way.
    if (n <= 0) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    std::vector<std::string> lines;
    app->mReader.feed(buffer, static_cast<std::size_t>(n), lines);
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        if (!Platform::HelperLine::parse(line, fields) || fields.empty()) {
            std::fprintf(stderr, "plonko3-desktop: a line from the game that does not parse is dropped\n");
            continue;
        }
        app->_handle(fields);
    }
    return G_SOURCE_CONTINUE;
}

// Each condition checks the field count before it touches a field, and the values before anything
// is changed. A command that fails any part falls through to the last branch and is dropped whole:
// "window" with only four numbers leaves mPlacement as it was. An empty f must not come here;
// _onInput filters those out.
void DesktopApp::_handle(const std::vector<std::string>& f)
{
    const std::string& verb = f[0];
    long long a = 0;
    long long b = 0;
    long long c = 0;
    long long d = 0;
    long long e = 0;
    if (verb == "window" && f.size() == 6 && parseNumber(f[1], a) && parseNumber(f[2], b) && parseNumber(f[3], c) &&
        parseNumber(f[4], d) && parseNumber(f[5], e) && a >= 0 && d > 0 && e > 0 && d < 65536 && e < 65536 &&
        b > -65536 && b < 65536 && c > -65536 && c < 65536) {
        // The bounds tested above make the casts to int lossless. A position may be negative, for
        // a window partly off the screen, but a size is at least 1.
        mPlacement = {static_cast<unsigned long>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d),
                      static_cast<int>(e)};
        for (auto& [view, page] : mPages) page->place();
    } else if (verb == "open" && (f.size() == 4 || (f.size() == 5 && f[2] == "simple")) &&
               (f[2] == "full" || f[2] == "simple") && (isWebOrFileLink(f[3]) || (f[2] == "simple" && f[3].empty()))) {
        // Indexing adds an empty entry for a new view, which the next statement fills at once. A
        // view already open keeps its window and only loads the new link; f[2] sets the window's
        // kind only when one is made.
        auto& page = mPages[f[1]];
        // An empty page replaces whatever the view showed before.
        if (!page || f[3].empty()) page = std::make_unique<PageWindow>(*this, f[1], f[2] == "simple");
        if (f[2] == "simple") page->setDoneLabel(f.size() == 5 ? f[4] : std::string());
        page->load(f[3]);
    } else if (verb == "decision" && f.size() == 4 && parseNumber(f[2], a) && a > 0 && (f[3] == "yes" || f[3] == "no")) {
        // The page may have closed while the game was deciding; the answer is then ignored.
        auto it = mPages.find(f[1]);
        if (it != mPages.end()) it->second->decide(static_cast<std::uint64_t>(a), f[3] == "yes");
    } else if (verb == "close" && f.size() == 2) {
        // Freed at once, as this runs from the input watch and not from the page's own signal. No
        // report is sent from here, since the game asked for it.
        mPages.erase(f[1]);
    } else if (verb == "cookie" && f.size() == 2 && isWebOrFileLink(f[1]) && f[1].rfind("file:", 0) != 0) {
        mCookieLoaders.push_back(std::make_unique<CookieLoader>(*this, f[1]));
    } else if (verb == "delete-cookie" && f.size() == 3 && isWebOrFileLink(f[1])) {
        EngineCookies::remove(f[1], f[2]);
    } else if (verb == "find-cookie" && f.size() == 4 && parseNumber(f[1], a) && isWebOrFileLink(f[2]) &&
               f[2].rfind("file:", 0) != 0) {
        // The number is only checked; the text itself is passed on.
        EngineCookies::find(*this, f[1], f[2], f[3]);
    } else if (verb == "fds" && f.size() == 1) {
        send(openDescriptors());
    } else if (verb == "pick" && f.size() == 2 && parseNumber(f[1], a)) {
        // One chooser at a time, under the window last named by a "window" command, or 0 before
        // the first.
        if (mChooser) send({"pick-failed", f[1], "a chooser is open already"});
        else mChooser = std::make_unique<ImageChooser>(*this, f[1], mPlacement.xid);
    } else {
        std::fprintf(stderr, "plonko3-desktop: an unknown or malformed command is dropped\n");
    }
}

void DesktopApp::pageClosed(const std::string& view)
{
    auto it = mPages.find(view);
    // A second call for the same view ends here, so "closed" is sent once.
    if (it == mPages.end()) return;
    // Freed outside the page's own signal.
    mClosedPages.push_back(std::move(it->second));
    // The entry goes now rather than in the idle, so that an "open" for the same view arriving in
    // between makes a fresh window. The page itself lives until the idle, which keeps view valid
    // for the report even if the string belongs to it.
    mPages.erase(it);
    g_idle_add(dropFinished, &mClosedPages);
    send({"closed", view});
}

void DesktopApp::chooserDone()
{
    // Done at once, so that the game's next pick (it may come before the
    // idle below) opens a chooser; freed outside the chooser's own signal.
    if (!mChooser) return;
    // The move leaves mChooser null, which is what "pick" tests.
    mFinishedChoosers.push_back(std::move(mChooser));
    g_idle_add(
        [](gpointer data) {
            static_cast<DesktopApp*>(data)->mFinishedChoosers.clear();
            return G_SOURCE_REMOVE;
        },
        this);
}

// The loader calls this while still inside its view's signal, so it is erased on a later turn. It
// reports only once, so each loader gets one job and the pointer is not compared after that loader
// is freed.
void DesktopApp::cookieLoaderDone(CookieLoader* loader)
{
    struct Job {
        DesktopApp* app;
        CookieLoader* loader;
    };
    g_idle_add(
        [](gpointer data) {
            auto* job = static_cast<Job*>(data);
            auto& list = job->app->mCookieLoaders;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->get() == job->loader) {
                    // Erasing invalidates the iterator, so the loop has to stop here.
                    list.erase(it);
                    break;
                }
            }
            delete job;
            return G_SOURCE_REMOVE;
        },
        new Job{this, loader});
}
