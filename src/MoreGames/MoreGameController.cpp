/*
 * Shows a carousel of promoted games, filled from a feed on a server or, when that fails, takes
 * too long or lists nothing, from a list in the bundle. The feed is fetched, parsed on a worker
 * thread and handed back through the main thread queue; _completeFeed then fills the view, and for
 * a server feed _loadImages replaces the placeholders as pictures arrive. mAborted is shared with
 * the workers and stops them, while mXmlIsLoaded keeps the cart and the carousel's touches locked
 * until there is a list. Results posted to the queue check mAlive first, because the screen may be
 * gone by then.
 */
#include "MoreGames/MoreGameController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_KeyTarget.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/Configuration.h"
#include "Platform/HttpClient.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/PropertyList.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/DrawOnTop.h"

using Orvane::Log;
using Orvane::Vector2;

namespace {

const char* const kPlaceholderName = "BlankCover_512x512.jpg";
const char* const kBackgroundName = "Background_1024x768.jpg";
// The pictures and the list of the bundle live in their own folder.
const char* const kPictureFolder = "/Textures/MoreGames/";
const char* const kFallbackFolder = "/MoreGames/";
// Text lines of the message label: wrapped at about this many characters.
constexpr std::size_t kMessageLineChars = 46;

// A dictionary's value under key_<language>, else key_en; empty when neither.
const Platform::PropertyList* localised(const Platform::PropertyList& game, const std::string& key,
                                        const std::string& language)
{
    if (const Platform::PropertyList* v = game.find(key + "_" + language)) return v;
    return game.find(key + "_en");
}

// Brings the scalar types to one text form, so that an integer 1 and a true both compare equal to
// "1". A missing value and the types not handled here give an empty string.
std::string textOf(const Platform::PropertyList* value)
{
    if (value == nullptr) return std::string();
    switch (value->type()) {
    case Platform::PropertyList::Type::Text:
        return value->asText();
    case Platform::PropertyList::Type::Integer:
        return std::to_string(value->asInteger());
    case Platform::PropertyList::Type::Boolean:
        return value->asBool() ? "1" : "0";
    default:
        return std::string();
    }
}

// Breaks at spaces and newlines only. With width 7, "one two three" gives "one two" (3 + 1 + 3 = 7
// still fits) and "three". A word longer than the width gets a line of its own and is not cut, and
// an empty line in the text stays one. Length is counted in bytes, so accented letters count more
// than once.
std::vector<std::string> wrapped(const std::string& text, std::size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    // The "<=" lets an empty last word through; start then becomes size + 1 and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        if (end < text.size() && text[end] == '\n') {
            lines.push_back(line);
            line.clear();
        }
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace

MoreGameController::MoreGameController(std::string fileName, std::string language, std::string baseURL)
    : PlonkoScreen(kScreenId), mXmlFileName(std::move(fileName)), mLanguage(std::move(language)),
      mBaseURL(std::move(baseURL))
{
    if (mLanguage.empty()) mLanguage = "en";
}

MoreGameController::~MoreGameController()
{
    Log::info("DEALLOC MoreGameController");
    // Set before anything is joined, because the workers watch this flag to stop early.
    mAborted = true;
    _cancelDownloads();
    mTimeoutLeft = -1.0f;
    // The workers stop at their next step: joined before the screen goes.
    if (mParser.joinable()) mParser.join();
    // The loaders were given a pointer to mAborted, so they are destroyed while that member still
    // exists.
    mImageLoader.reset();
    mEndedLoaders.clear();
    Log::info("MoreGameController released outlets");
}

// The first argument is the feed's file name, the second the language, "en" when absent. If the
// file name or the configured base address is empty, _viewDidLoad goes straight to the bundled
// list.
Plonko::PlonkoScreen* MoreGameController::make(const std::vector<std::string>& args)
{
    std::string baseURL;
    Platform::Configuration::getValue(Plonko::GameSettings::UserStoreBasePath, "more_games_url", baseURL);
    return new MoreGameController(args.size() > 0 ? args[0] : std::string(), args.size() > 1 ? args[1] : "en",
                                  baseURL);
}

bool MoreGameController::isOpenableURL(const std::string& url)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return (scheme == "http" || scheme == "https") && url.size() > colon + 3;
}

// Returns null for a refused name or an unreadable picture, and logs which of the two it was.
MoreGameImage MoreGameController::_bundleImage(const std::string& name) const
{
    // Only plain file names of the bundle's picture folder.
    if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos) {
        Log::warningf("no bundled picture named %s", name.c_str());
        return nullptr;
    }
    auto image = std::make_shared<Orvane::ImageFile::Image>();
    const std::string path = Plonko::GameSettings::ContentBasePath + kPictureFolder + name;
    if (Orvane::ImageFile::read(path, Orvane::ImageFile::kMaxTextureSide, *image) != Orvane::ImageFile::RESULT_OK) {
        Log::warningf("the bundled picture %s cannot be read", name.c_str());
        return nullptr;
    }
    return image;
}

void MoreGameController::enter()
{
    loadLayout("/Data/SN_MoreGames.xml", mWidgetMgr);
    // The star counter of the menu below would cover the cart.
    if (Plonko::DrawOnTop* onTop = Plonko::DrawOnTop::getInstancePtr()) onTop->showHideStarCount(false);
    // Loaded before _viewDidLoad starts the feed, since _parsed gives this one picture to every
    // game until its own arrives.
    mPlaceholder = _bundleImage(kPlaceholderName);
    mView.setBackground(_bundleImage(kBackgroundName));
    const Vector2 design = Orvane::ScreenCoord::sDesignRes;
    Log::infof("viewWillAppear: {{0, 0}, {%g, %g}}", static_cast<double>(design.X), static_cast<double>(design.Y));
    mView.initFrame(MoreGameView::Rect{0.0, 0.0, design.X, design.Y});
    _setLabel(W_ALERT, std::string());
    if (auto* alert = mWidgetMgr->getWidget(W_ALERT)) alert->setVisible(false);
    // An invisible target that lets the keyboard choose the carousel. It starts without a size;
    // update() lays it over the centre cover and shows it once there is a list.
    auto* covers = new Orvane::Widget_KeyTarget(W_COVERS, Vector2(), Vector2());
    covers->setFramed(true);
    covers->setVisible(false);
    mWidgetMgr->addWidget(covers, 2);
    _viewDidLoad();
}

void MoreGameController::exit()
{
    mAborted = true;
    _cancelDownloads();
}

// Puts the screen into its waiting state: cart disabled, no list, timer running. The timer is set
// before a source is chosen, because loading the bundled list switches it off again.
void MoreGameController::_viewDidLoad()
{
    mAborted = false;
    mXmlIsLoaded = false;
    if (auto* cart = mWidgetMgr->getWidget(W_CART)) cart->setEnabled(false);
    mTimeoutLeft = kFeedTimeoutSec;
    if (!mXmlFileName.empty() && !mBaseURL.empty()) {
        Log::infof("Default language: %s", mLanguage.c_str());
        std::string file = mXmlFileName;
        if (mLanguage == "ja") {
            // Japanese has a feed file of its own: "games.xml" becomes "games_JP.xml". The search
            // goes on 7 characters later, the length of "_JP.xml"; from any earlier point it would
            // find the ".xml" just written and never end.
            for (std::size_t at = file.find(".xml"); at != std::string::npos; at = file.find(".xml", at + 7))
                file.replace(at, 4, "_JP.xml");
        }
        _loadInfoFromURL(mBaseURL + file);
    } else {
        _loadInfoFromBundle(kFallbackName);
    }
}

// Starts the transfer and returns; the handlers carry on from there. They hold a bare pointer to
// the screen, so the transfer has to be cancelled before the screen is destroyed, as the
// destructor does through _cancelDownloads.
void MoreGameController::_loadInfoFromURL(const std::string& url)
{
    if (mAborted) return;
    Log::infof("Load info from URL: %s", url.c_str());
    mFeedURL = url;
    Platform::HttpClient::Request request;
    request.url = url;
    // Nothing served from a cache.
    request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
    request.timeoutSec = kFeedTimeoutSec;
    request.maxBodyBytes = kMaxFeedBytes;
    Platform::HttpClient::Handler handler;
    handler.onResponse = [this](long status, std::int64_t) {
        mFeedStatus = status;
        // The body is gathered anew after each response head, so nothing of an earlier answer is
        // mixed into the feed.
        mFeedData.clear();
    };
    handler.onData = [this](const std::string& bytes) { mFeedData += bytes; };
    handler.onFinish = [this] {
        mFeedConnection = 0;
        _connectionDidFinish();
    };
    handler.onFail = [this](const std::string& error) {
        mFeedConnection = 0;
        _setSpinner(false);
        _handleError(error);
    };
    mFeedConnection = Platform::HttpClient::getShared().start(request, std::move(handler));
    _setSpinner(true);
}

void MoreGameController::_connectionDidFinish()
{
    Log::info("loaded XML data");
    // The timer covers the transfer only. Left running, it could bring up the bundled list while
    // the feed is being parsed.
    mTimeoutLeft = -1.0f;
    std::string bytes;
    bytes.swap(mFeedData);
    if (mFeedStatus != 200) {
        // An error page is no feed.
        _setSpinner(false);
        _handleError("The server answered with status " + std::to_string(mFeedStatus) + ".");
        return;
    }
    // One parse at a time: assigning to a std::thread that is still joinable would terminate the
    // program.
    if (mAborted || mParser.joinable()) return;
    std::weak_ptr<int> alive = mAlive;
    // The worker gets copies of the bytes, base address and language, so it shares only mAborted
    // with the main thread. Posting the result is its last act, which keeps the join on the main
    // thread short.
    mParser = std::thread([this, alive, bytes = std::move(bytes), base = mBaseURL, language = mLanguage] {
        if (mAborted) return;
        Log::info("parsing XML Data");
        MoreGameFeedParser::Result result = MoreGameFeedParser::parse(bytes, base, language);
        Platform::MainThreadQueue::getShared().post([this, alive, result = std::move(result)]() mutable {
            // Tested before any member is touched, as this may run after the screen was destroyed.
            if (alive.expired()) return;
            if (mParser.joinable()) mParser.join();
            _parsed(std::move(result));
        });
    });
}

// Runs on the main thread and picks one of three ways: an incomplete parse raises the alert, an
// empty list quietly falls back to the bundle, and anything else is shown at once with
// placeholders while the pictures load.
void MoreGameController::_parsed(MoreGameFeedParser::Result result)
{
    if (mAborted) return;
    for (const std::string& line : result.log) Log::info(line);
    if (!result.complete) {
        _handleError(result.error);
        return;
    }
    if (result.games.empty()) {
        // A feed that lists no game shows the bundled list.
        _setSpinner(false);
        _loadInfoFromBundle(kFallbackName);
        return;
    }
    for (MoreGameInfo& game : result.games) {
        game.coverImage = mPlaceholder;
        game.flipImage = MoreGameView::rotate(mPlaceholder, 4);
    }
    _completeFeed(std::move(result.games), true);
}

// Called by update() when the feed took too long. The transfer is cancelled first so that a late
// answer cannot compete with the bundled list. Unlike a failed transfer, this shows no alert.
void MoreGameController::_connectionTimeout()
{
    if (mAborted) return;
    Log::info("timeoutTimer has fired!");
    mTimeoutLeft = -1.0f;
    _cancelDownloads();
    _setSpinner(false);
    _loadInfoFromBundle(kFallbackName);
}

void MoreGameController::_handleError(const std::string& description)
{
    if (mAborted) return;
    mTimeoutLeft = -1.0f;
    mAlertTitle = Orvane::TextManager::getString("Network Error");
    // The title must not be empty: a filled mAlertTitle is what marks the alert as up for draw()
    // and for the touch and key handlers.
    if (mAlertTitle.empty()) mAlertTitle = "Network Error";
    mAlertMessage = description;
    if (auto* alert = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_ALERT))) {
        alert->clearText();
        alert->addTextLine(mAlertTitle);
        for (const std::string& line : wrapped(mAlertMessage, 34)) alert->addTextLine(line);
        alert->addTextLine(Plonko::DesktopVariant::text("MOREGAMES_OK"));
        alert->setVisible(true);
    }
    // The bundled list is loaded behind the alert, so there is a working carousel once it is
    // closed.
    _loadInfoFromBundle(kFallbackName);
}

// The common fallback of the error, timeout and empty feed paths. It does nothing once a list is
// shown, so a late failure cannot replace what the player is looking at.
void MoreGameController::_loadInfoFromBundle(const std::string& name)
{
    if (mAborted || mXmlIsLoaded) return;
    Log::infof("Load info from Bundle: %s", name.c_str());
    _setSpinner(false);
    std::string bytes;
    Platform::PropertyList root;
    const std::string path = Plonko::GameSettings::ContentBasePath + kFallbackFolder + name + ".plist";
    if (!Orvane::FileHelper::readWholeFile(path, bytes) || !Platform::PropertyList::parse(bytes, root) ||
        root.type() != Platform::PropertyList::Type::Array) {
        Log::warningf("the list %s cannot be read", path.c_str());
        return;
    }
    mTimeoutLeft = -1.0f;
    std::vector<MoreGameInfo> games;
    for (const Platform::PropertyList& game : root.items()) {
        // Entries that are not dictionaries are skipped, and the list is capped at the same number
        // of games as a feed.
        if (!game.isDictionary() || games.size() >= MoreGameFeedParser::kMaxGames) continue;
        MoreGameInfo info;
        const Platform::PropertyList* tap = localised(game, "tapAllowed", mLanguage);
        // A cover can be turned only when the value reads as exactly "1"; a missing entry counts
        // as "0".
        info.flipAllowed = (tap != nullptr ? textOf(tap) : std::string("0")) == "1";
        const std::string front = textOf(localised(game, "introImage", mLanguage));
        const Platform::PropertyList* backKey = localised(game, "tapImage", mLanguage);
        // Without a picture for the back, the front one is used on both sides.
        const std::string back = backKey != nullptr ? textOf(backKey) : front;
        info.coverImage = _bundleImage(front);
        // Marked as loaded even if the picture could not be read, since nothing further is fetched
        // for a bundled game.
        info.coverLoaded = true;
        info.flipImage = MoreGameView::rotate(_bundleImage(back), 4);
        info.flipLoaded = true;
        info.coverTitle = textOf(localised(game, "introHeadMsg", mLanguage));
        info.coverMessage = textOf(localised(game, "introMsg", mLanguage));
        info.flipMessage = textOf(localised(game, "tapMsg", mLanguage));
        info.cartURL = textOf(localised(game, "url", mLanguage));
        games.push_back(std::move(info));
    }
    _completeFeed(std::move(games), false);
    Log::info("loading complete");
}

// Where both sources meet. The games have to be in the view before its layers are built and the
// centre is set, and the texts are read from that centre. startImages is false for the bundled
// list, whose pictures are already in memory.
void MoreGameController::_completeFeed(std::vector<MoreGameInfo> games, bool startImages)
{
    Log::info("done parsing");
    mXmlIsLoaded = true;
    if (auto* cart = mWidgetMgr->getWidget(W_CART)) cart->setEnabled(true);
    mView.infoArray() = std::move(games);
    mView.initImgLayers();
    mView.setCenterLayerIdx(0);
    mView.setCenterLayerInfoIdx(0);
    _showCentreTexts();
    mView.layoutSubviews();
    if (!startImages || mAborted) return;
    std::vector<MoreGameImageLoader::Job> jobs;
    const auto& info = mView.infoArray();
    // All fronts are listed before all backs, as the fronts are what the player sees first: three
    // games give the fronts 0, 1, 2 and then the backs 0, 1, 2. The index is the game's place in
    // infoArray, by which _imageArrived finds it again.
    for (std::size_t i = 0; i < info.size(); ++i) jobs.push_back({static_cast<int>(i), false, info[i].coverImagePath});
    for (std::size_t i = 0; i < info.size(); ++i) jobs.push_back({static_cast<int>(i), true, info[i].flipImagePath});
    _loadImages(std::move(jobs));
}

void MoreGameController::_loadImages(std::vector<MoreGameImageLoader::Job> jobs)
{
    if (mAborted || jobs.empty()) return;
    Log::info("loading images from URL");
    _setSpinner(true);
    for (const MoreGameImageLoader::Job& job : jobs) {
        if (!job.url.empty()) Log::infof(job.back ? " screen #%d: %s" : " cover #%d: %s", job.index, job.url.c_str());
    }
    // Both callbacks only post to the main thread queue, so the view and its games are changed on
    // that thread alone. The weak pointer turns a late delivery into a no-op after the screen is
    // gone.
    std::weak_ptr<int> alive = mAlive;
    auto& queue = Platform::MainThreadQueue::getShared();
    mImageLoader = std::make_unique<MoreGameImageLoader>(
        std::move(jobs), &mAborted,
        [this, alive, &queue](MoreGameImageLoader::Delivery delivery) {
            queue.post([this, alive, delivery = std::move(delivery)]() mutable {
                if (!alive.expired()) _imageArrived(std::move(delivery));
            });
        },
        [this, alive, &queue] {
            queue.post([this, alive] {
                if (!alive.expired()) _imagesFinished();
            });
        });
}

void MoreGameController::_imageArrived(MoreGameImageLoader::Delivery delivery)
{
    auto& info = mView.infoArray();
    // The index travelled through the loader and the queue, so it is checked against the list as
    // it is now.
    if (delivery.index < 0 || delivery.index >= static_cast<int>(info.size())) return;
    MoreGameInfo& game = info[static_cast<std::size_t>(delivery.index)];
    if (delivery.back) {
        game.flipImage = std::move(delivery.image);
        game.flipLoaded = true;
        // A back is visible only while the centre cover is turned, so the layout is redone just
        // for that game. A new front always redoes it.
        if (mView.coverIsFlipped() && delivery.index == mView.centerLayerInfoIdx()) mView.layoutSubviews();
    } else {
        game.coverImage = std::move(delivery.image);
        game.coverLoaded = true;
        mView.layoutSubviews();
    }
}

void MoreGameController::_imagesFinished()
{
    if (!mImageLoader) return;
    std::vector<MoreGameImageLoader::Job> skipped = mImageLoader->skippedJobs();
    // The ended loader is set aside rather than destroyed here, which frees mImageLoader for a
    // follow-up run. The destructor clears the kept ones.
    mEndedLoaders.push_back(std::move(mImageLoader));
    if (mAborted) return;
    if (!skipped.empty()) {
        // Jobs cancelled by the cart start again once the screen works on.
        _loadImages(std::move(skipped));
        return;
    }
    Log::info("image loading complete");
    _setSpinner(false);
}

// Stops the feed transfer, the timer and the pending pictures, and may be called repeatedly. The
// parser is not touched here; it ends by itself after seeing mAborted, which callers set
// beforehand when the screen is closing.
void MoreGameController::_cancelDownloads()
{
    if (mFeedConnection != 0) Platform::HttpClient::getShared().cancel(mFeedConnection);
    mFeedConnection = 0;
    mTimeoutLeft = -1.0f;
    if (mImageLoader) mImageLoader->cancelPending();
}

bool MoreGameController::cartEnabled() const
{
    const Orvane::Widget* cart = mWidgetMgr->getWidget(W_CART);
    return cart != nullptr && cart->isEnabled();
}

// Opens the centre game's address. An empty address, or one refused by isOpenableURL, leaves
// everything running.
void MoreGameController::buttonCart()
{
    if (mAborted || !mXmlIsLoaded) return;
    const auto& info = mView.infoArray();
    const int centre = mView.centerLayerInfoIdx();
    if (centre < 0 || centre >= static_cast<int>(info.size())) return;
    const std::string url = info[static_cast<std::size_t>(centre)].cartURL;
    if (url.empty()) return;
    if (!isOpenableURL(url)) {
        Log::warning("a purchase address that is not http or https is not opened");
        return;
    }
    // Raised only while the downloads are stopped and the address is handed over. It has to be
    // lowered again, or _imagesFinished would not restart the skipped pictures and the buttons
    // would stay dead.
    mAborted = true;
    _cancelDownloads();
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_SendURL(url, QuivoConstant::MID_OPEN_URL));
    mAborted = false;
}

void MoreGameController::buttonBack()
{
    // mLeaving stays set, so a second press during the way out cannot pop another screen.
    if (mAborted || mLeaving) return;
    mAborted = true;
    mLeaving = true;
    _cancelDownloads();
    if (Orvane::ScreenManager::peekTop() == this) {
        Orvane::ScreenManager::prepPopScreen(1);
        Orvane::ScreenManager::flushPrepScreens();
    }
}

void MoreGameController::_showCentreTexts()
{
    const auto& info = mView.infoArray();
    const int centre = mView.centerLayerInfoIdx();
    if (centre < 0 || centre >= static_cast<int>(info.size())) {
        // Nothing to promote: say so rather than show empty labels.
        _setLabel(W_HEADER, Orvane::TextManager::getString("MOREGAMES_EMPTY_TITLE"));
        _setLabel(W_MESSAGE, std::string());
        return;
    }
    _setLabel(W_HEADER, info[static_cast<std::size_t>(centre)].coverTitle);
    _setLabel(W_MESSAGE, info[static_cast<std::size_t>(centre)].coverMessage);
}

// Header and message are also kept as plain strings, even when the layout has no such label.
// Labels other than the message get a width of 1000, which in practice breaks only at newlines.
void MoreGameController::_setLabel(int id, const std::string& text)
{
    if (id == W_HEADER) mHeaderText = text;
    if (id == W_MESSAGE) mMessageText = text;
    auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(id));
    if (label == nullptr) return;
    label->clearText();
    for (const std::string& line : wrapped(text, id == W_MESSAGE ? kMessageLineChars : 1000)) label->addTextLine(line);
}

void MoreGameController::_setSpinner(bool on)
{
    mSpinning = on;
    if (auto* spinner = mWidgetMgr->getWidget(W_SPINNER)) spinner->setVisible(on);
}

// Turns screen pixels into the design units the view works in: with a scale of 2, pixel 300
// becomes 150. A scale of zero, before a resolution is known, leaves the value as it is instead of
// dividing by it.
Vector2 MoreGameController::_toPoints(Vector2 pixels) const
{
    const Vector2 scale = Orvane::ScreenCoord::sResConvert;
    return Vector2(scale.X != 0.0f ? pixels.X / scale.X : pixels.X, scale.Y != 0.0f ? pixels.Y / scale.Y : pixels.Y);
}

void MoreGameController::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    // A negative value means the timer is off. It is switched off before the call, so the timeout
    // fires once.
    if (mTimeoutLeft >= 0.0f) {
        mTimeoutLeft -= dt;
        if (mTimeoutLeft <= 0.0f) {
            mTimeoutLeft = -1.0f;
            _connectionTimeout();
        }
    }
    // Six radians a second, kept below a full turn so the angle does not grow and lose precision.
    if (mSpinning) mSpinAngle = std::fmod(mSpinAngle + dt * 6.0f, 6.2831853f);
    mView.update(dt);
    if (Orvane::Widget* covers = mWidgetMgr->getWidget(W_COVERS)) {
        // Over the centre cover, in pixels, once there are covers.
        const MoreGameView::Rect& centre = mView.centerRect();
        const Vector2 scale = Orvane::ScreenCoord::sResConvert;
        const Vector2 size(static_cast<float>(centre.width) * scale.X, static_cast<float>(centre.height) * scale.Y);
        covers->setSize(size);
        // The view gives the top left corner but a widget is placed by its centre, hence the half
        // size. With x = 400, width 200 and scale 2, the size is 400 and the position 800 + 200 =
        // 1000.
        covers->setPosition(Vector2(static_cast<float>(centre.x) * scale.X, static_cast<float>(centre.y) * scale.Y) +
                            size * 0.5f);
        covers->setVisible(mXmlIsLoaded && size.X > 0.0f && size.Y > 0.0f);
    }
    mWidgetMgr->update(dt);
}

// Paints from back to front: carousel, labels and buttons, spinner, alert. The widgets are drawn
// by id, so the spinner and the alert can be left out here and drawn in their own steps. The batch
// is flushed before quads are drawn so that these land on top.
void MoreGameController::draw(int layer)
{
    if (layer != 1) return;
    mView.draw();
    setScreenProjection();
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    for (int id : {W_HEADER, W_MESSAGE, W_CART, W_BACK}) {
        Orvane::Widget* widget = mWidgetMgr->getWidget(id);
        if (widget != nullptr && widget->isVisible()) widget->drawMe(mSpriteBatch, Vector2::Zero);
    }
    mWidgetMgr->drawKeyFocusFrame(mSpriteBatch);
    mSpriteBatch.flush();
    if (mSpinning) {
        if (Orvane::Widget* spinner = mWidgetMgr->getWidget(W_SPINNER)) {
            // Eight ink dots turning, the leading one darkest.
            const Vector2 c = spinner->getPosition();
            const float r = spinner->getSize().Y * 0.38f;
            for (int i = 0; i < 8; ++i) {
                // Steps of an eighth of a turn, 0.785398 being a quarter of pi. Alpha rises from
                // 60 to 60 + 24 * 7 = 228, within the range of a byte.
                const float a = mSpinAngle + static_cast<float>(i) * 0.785398f;
                const auto alpha = static_cast<unsigned char>(60 + 24 * i);
                Orvane::QuadHelper::drawQuadColored(Vector2(c.X + r * std::cos(a), c.Y + r * std::sin(a)), a,
                                                    Vector2(r * 0.3f, r * 0.3f), Orvane::Color(29, 35, 48, alpha));
            }
        }
    }
    if (!mAlertTitle.empty()) {
        const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
        // Dims the whole screen behind the alert, which takes all input until it is closed.
        Orvane::QuadHelper::drawQuadColored(screen * 0.5f, 0.0f, screen, Orvane::Color(0, 0, 0, 127));
        mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
        if (Orvane::Widget* alert = mWidgetMgr->getWidget(W_ALERT)) alert->drawMe(mSpriteBatch, Vector2::Zero);
        mSpriteBatch.flush();
    }
}

void MoreGameController::touchDown(int finger, Vector2 position)
{
    if (!mAlertTitle.empty()) return; // the alert takes the next tap
    PlonkoScreen::touchDown(finger, position);
    // One finger steers the carousel; others are ignored until it lifts. A touch that begins on
    // the cart or back button is left to that button and starts no drag.
    if (!mXmlIsLoaded || mFinger != -1) return;
    for (int id : {W_CART, W_BACK}) {
        const Orvane::Widget* button = mWidgetMgr->getWidget(id);
        if (button == nullptr) continue;
        const Vector2 half = button->getSize() * 0.5f;
        const Vector2 c = button->getPosition();
        if (std::abs(position.X - c.X) <= half.X && std::abs(position.Y - c.Y) <= half.Y) return;
    }
    mFinger = finger;
    // Two start points: mTouchStartPoint stays put and lets touchUp tell a tap from a drag, while
    // mMoveStartPoint moves along during the drag.
    mTouchStartPoint = mMoveStartPoint = _toPoints(position);
}

void MoreGameController::touchMoved(int finger, Vector2 position, Vector2 previousPosition)
{
    PlonkoScreen::touchMoved(finger, position, previousPosition);
    if (!mXmlIsLoaded || finger != mFinger || mView.coverIsFlipped()) return;
    const Vector2 p = _toPoints(position);
    if (mView.animationRunning()) {
        // Movement during an animation does not count; the distance is measured afresh from where
        // the finger is when it ends.
        mMoveStartPoint = p;
        return;
    }
    const float dx = p.X - mMoveStartPoint.X;
    if (std::abs(dx) <= kDragThreshold) return;
    if (!mDragging) {
        mMoveStartPoint = p;
        mDragging = true;
        // The first step of a drag may pass several covers. Dividing by the negative step makes a
        // pull to the left go forward: with a step of 40, a dx of -90 gives 2.25, cut to 2, before
        // the limit applies. Later steps move one cover at a time.
        const int steps = std::clamp(static_cast<int>(dx / -kFirstDragStep), -kMaxFirstDragSteps, kMaxFirstDragSteps);
        mView.move(steps);
    } else {
        mView.move(dx < 0.0f ? 1 : -1);
    }
    _showCentreTexts();
}

void MoreGameController::_closeAlert()
{
    mAlertTitle.clear();
    if (auto* alert = mWidgetMgr->getWidget(W_ALERT)) alert->setVisible(false);
}

int MoreGameController::commandButton(Orvane::GameCommand command) const
{
    return command == Orvane::GameCommand::Back ? W_BACK : kNoButton;
}

void MoreGameController::commandBegan(Orvane::GameCommand command)
{
    using Orvane::GameCommand;
    // An alert up takes the first key that answers, as it takes the first tap.
    if (!mAlertTitle.empty()) {
        if (command == GameCommand::Back || command == GameCommand::Confirm) _closeAlert();
        return;
    }
    // Keys move the covers only while no finger does, so the two inputs cannot steer at once.
    const bool onCovers = chosenButtonId() == W_COVERS && mXmlIsLoaded && mFinger == -1;
    if (onCovers && (command == GameCommand::Left || command == GameCommand::Right)) {
        // As a tap beside the centre cover: the one before or after comes to the centre.
        if (mView.coverIsFlipped()) mView.flipCenter();
        if (command == GameCommand::Right) mView.move(1);
        else if (mView.centerLayerInfoIdx() > 0) mView.move(-1);
        _showCentreTexts();
        return;
    }
    if (onCovers && command == GameCommand::Confirm) {
        _tapCentreCover();
        return;
    }
    PlonkoScreen::commandBegan(command);
}

void MoreGameController::touchUp(int finger, Vector2 position)
{
    if (!mAlertTitle.empty()) {
        // Closes the alert and uses up the touch, so the same tap does not also press a button or
        // turn a cover.
        _closeAlert();
        return;
    }
    PlonkoScreen::touchUp(finger, position);
    if (finger != mFinger) return;
    mFinger = -1;
    mDragging = false;
    if (!mXmlIsLoaded) return;
    const Vector2 p = _toPoints(position);
    // Only the horizontal distance counts, so a finger that slid up or down still makes a tap.
    if (std::abs(p.X - mTouchStartPoint.X) >= kDragThreshold) return;
    const int centre = mView.centerLayerInfoIdx();
    if (centre < 0 || centre >= static_cast<int>(mView.infoArray().size())) return;
    const MoreGameView::Rect& span = mView.centerRect();
    // While the centre cover is turned, a tap anywhere turns it back. Otherwise only a tap within
    // its width turns it, and one to the left or right brings the neighbour to the centre.
    if (mView.coverIsFlipped() || (p.X >= span.x && p.X <= span.x + span.width)) {
        _tapCentreCover();
    } else {
        if (p.X < span.x) {
            if (centre > 0) mView.move(-1);
        } else {
            mView.move(1);
        }
        _showCentreTexts();
    }
}

// Toggles the centre cover and swaps the texts with it: the back has its own message and no
// header, and turning back restores both. A game without flipAllowed ignores the tap.
void MoreGameController::_tapCentreCover()
{
    const auto& info = mView.infoArray();
    const int centre = mView.centerLayerInfoIdx();
    if (centre < 0 || centre >= static_cast<int>(info.size())) return;
    const MoreGameInfo& game = info[static_cast<std::size_t>(centre)];
    if (mView.coverIsFlipped()) {
        mView.flipCenter();
        _showCentreTexts();
    } else if (game.flipAllowed) {
        mView.flipCenter();
        _setLabel(W_HEADER, std::string());
        _setLabel(W_MESSAGE, game.flipMessage);
    }
}

Orvane::Widget* MoreGameController::_firstKeyFocus()
{
    return mWidgetMgr->getWidget(W_COVERS);
}

void MoreGameController::resetFingers()
{
    PlonkoScreen::resetFingers();
    // A cancelled touch: every animation of the carousel stops.
    mView.removeAllAnimations();
    mView.setAnimationRunning(false);
    mFinger = -1;
    mDragging = false;
}

void MoreGameController::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (widgetId == W_BACK) buttonBack();
    else if (widgetId == W_CART) buttonCart();
}

// Nothing is written, so restoreState has nothing to read; enter() builds the screen anew from the
// feed or the bundle.
void MoreGameController::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void MoreGameController::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}
