#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MoreGames/MoreGameFeedParser.h"
#include "MoreGames/MoreGameImageLoader.h"
#include "MoreGames/MoreGameView.h"
#include "Plonko/Screens/PlonkoScreen.h"

// The more-games screen: the publisher's other games as a carousel of
// covers with a title and a short text, and a cart button that opens the
// centre game's purchase link outside the game. The feed comes from the
// configured base address (the Japanese file on a "ja" device), is parsed on
// a worker thread and falls back to the bundled list when it fails, takes
// longer than 20 s or lists no game; pictures follow on a job queue. Every
// result of a worker reaches the screen through the main-thread queue.
class MoreGameController : public Plonko::PlonkoScreen {
public:
    static constexpr Plonko::ScreenId kScreenId = Plonko::SID_MORE_GAMES;
    static constexpr float kFeedTimeoutSec = 20.0f;
    static constexpr std::size_t kMaxFeedBytes = 1024u * 1024u;
    static constexpr float kDragThreshold = 90.0f;
    static constexpr float kFirstDragStep = 66.0f;
    static constexpr int kMaxFirstDragSteps = 3;
    static constexpr const char* kFallbackName = "DefaultInfo";

    // The covers (7) are a control of the keys only, over the centre cover.
    enum WidgetId { W_HEADER = 1, W_MESSAGE = 2, W_CART = 3, W_BACK = 4, W_SPINNER = 5, W_ALERT = 6, W_COVERS = 7 };

    // fileName: the feed's file ("MoreGames_Plonko3.xml"); language: the
    // device's first preferred language; baseURL: the feed folder, ending in
    // "MoreGames/" (empty: the bundled list at once).
    MoreGameController(std::string fileName, std::string language, std::string baseURL);
    ~MoreGameController() override;

    // The screens' factory maker: args are the file name and the language; the
    // feed folder comes from the configuration ("more_games_url").
    static Plonko::PlonkoScreen* make(const std::vector<std::string>& args);

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    void resetFingers() override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back closes an alert up, else presses the back button. While the keys
    // have chosen the covers, Left and Right bring the cover before or after
    // to the centre and Return turns the centre cover as a tap on it does.
    int commandButton(Orvane::GameCommand command) const override;
    void commandBegan(Orvane::GameCommand command) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;

    void buttonBack();
    void buttonCart();

    MoreGameView& gameView() { return mView; }
    bool xmlIsLoaded() const { return mXmlIsLoaded; }
    bool aborted() const { return mAborted; }
    bool loadingImages() const { return mImageLoader != nullptr; }
    const std::string& feedURL() const { return mFeedURL; }
    const std::string& headerText() const { return mHeaderText; }
    const std::string& messageText() const { return mMessageText; }
    // The alert's title ("Network Error" translated) while one is shown.
    const std::string& alertTitle() const { return mAlertTitle; }
    bool cartEnabled() const;

    // Whether the cart may hand an address to the system: http and https only.
    static bool isOpenableURL(const std::string& url);

private:
    // The first key chooses the covers.
    Orvane::Widget* _firstKeyFocus() override;
    // A tap on the centre cover: turned over to its message, or back.
    void _tapCentreCover();
    void _closeAlert();
    void _viewDidLoad();
    void _loadInfoFromURL(const std::string& url);
    void _connectionDidFinish();
    void _connectionTimeout();
    void _handleError(const std::string& description);
    void _parsed(MoreGameFeedParser::Result result);
    void _loadInfoFromBundle(const std::string& name);
    void _completeFeed(std::vector<MoreGameInfo> games, bool startImages);
    void _loadImages(std::vector<MoreGameImageLoader::Job> jobs);
    void _imageArrived(MoreGameImageLoader::Delivery delivery);
    void _imagesFinished();
    void _cancelDownloads();
    void _showCentreTexts();
    void _setLabel(int id, const std::string& text);
    void _setSpinner(bool on);
    MoreGameImage _bundleImage(const std::string& name) const;
    Orvane::Vector2 _toPoints(Orvane::Vector2 pixels) const;

    std::string mXmlFileName;
    std::string mLanguage;
    std::string mBaseURL;
    std::string mFeedURL;
    std::uint64_t mFeedConnection = 0;
    std::string mFeedData;
    long mFeedStatus = 0;
    float mTimeoutLeft = -1.0f; // < 0: the feed timer is not running
    bool mXmlIsLoaded = false;
    std::atomic<bool> mAborted{false};
    bool mLeaving = false;

    MoreGameView mView;
    MoreGameImage mPlaceholder;
    std::thread mParser;
    std::unique_ptr<MoreGameImageLoader> mImageLoader;
    std::vector<std::unique_ptr<MoreGameImageLoader>> mEndedLoaders;
    // Lets posted results find out that this screen has gone.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);

    bool mSpinning = false;
    float mSpinAngle = 0.0f;
    std::string mHeaderText;
    std::string mMessageText;
    std::string mAlertTitle;
    std::string mAlertMessage;

    int mFinger = -1;
    Orvane::Vector2 mTouchStartPoint;
    Orvane::Vector2 mMoveStartPoint;
    bool mDragging = false;
};
