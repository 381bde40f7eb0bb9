// The car post preview in the screen harness: its events as a table (the
// placeholder, Return, pastes, Post and Cancel), what the player sees, and
// what the shell's host posts to the social network.
#include <string>
#include <vector>

#include <SDL.h>

#include "Classes/FacebookCarPostPreviewController.h"
#include "Classes/FacebookManager.h"
#include "Classes/PostPreviewHost.h"
#include "Classes/RecordingSocialClient.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/TextInput.h"
#include "ScreenHarness.h"

namespace PostPreviewTests {
namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Calls = std::vector<std::string>;
using Preview = FacebookCarPostPreviewController;

// Notes each report of the preview as post or cancel with the text in quotes, so a cancel that
// passes an empty text reads "cancel ''".
class Reports : public Preview::Delegate {
public:
    void facebookPostFinished(Preview*, bool posted, const std::string& text) override
    {
        got.push_back(std::string(posted ? "post" : "cancel") + " '" + text + "'");
    }
    Calls got;
};

// A picture of the car: red on the left half, blue on the right.
Platform::SocialNetworkClient::Picture carPicture()
{
    // Filled row by row with four bytes a pixel, red, green, blue and alpha: 96 x 64 x 4 = 24576
    // bytes. Columns 0 to 47 get 220, 30, 20 and the others 20, 30, 220. The result is the same on
    // each call, so a test can build it again to compare.
    Platform::SocialNetworkClient::Picture picture;
    picture.width = 96;
    picture.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const bool left = x < 48;
            picture.rgba.insert(picture.rgba.end(), {static_cast<std::uint8_t>(left ? 220 : 20), 30,
                                                     static_cast<std::uint8_t>(left ? 20 : 220), 255});
        }
    return picture;
}

SDL_Event typed(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array; SDL_strlcpy cuts a longer text to fit and keeps
    // the closing null.
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    return e;
}

class PostPreview : public PlonkoTest::ScreenHarness {
protected:
    // The picture, keyboard and delegate are set before the push, so the preview has them when its
    // first frame is drawn. The screen is handed to the ScreenManager, and the tests do not delete
    // it themselves.
    Preview* open()
    {
        auto* preview = new Preview();
        preview->setPicture(carPicture());
        preview->setTextInput(&input);
        preview->setDelegate(&reports);
        ScreenManager::prepPushScreen(preview);
        ScreenManager::flushPrepScreens();
        frame();
        return preview;
    }

    Platform::TextInput input;
    Reports reports;
};

TEST_F(PostPreview, EventsAsATable)
{
    const std::string placeholder = Orvane::TextManager::getString(Preview::kPlaceholderKey);
    ASSERT_EQ(placeholder, "Look at my car in Plonko 3!");
    // One row: the events to play on a freshly opened preview, then the box's text, whether it is
    // being edited and the reports expected. The editing value also decides whether the preview
    // must hold the keyboard.
    struct Case {
        const char* what;
        std::function<void(Preview&)> events;
        std::string text;  // the box afterwards
        bool editing;
        Calls reports;
    };
    // Taps through the screen harness and not by a call on the preview, so its argument is unused;
    // it is there to fit the events' signature.
    auto tapBox = [this](Preview&) { tapWidget(Preview::W_TEXT); };
    const std::vector<Case> cases = {
        {"nothing done", nullptr, placeholder, false, {}},
        {"the untouched placeholder is posted as the text", [](Preview& p) { p.postPressed(); }, placeholder, false,
         {"post '" + placeholder + "'"}},
        {"a tap on the box empties the placeholder", tapBox, "", true, {}},
        {"typing empties it too", [](Preview& p) { p.insertText("Hi"); }, "Hi", true, {}},
        {"typed text is posted",
         [](Preview& p) {
             p.insertText("Vroom");
             p.postPressed();
         },
         "Vroom", false, {"post 'Vroom'"}},
        {"Return closes the keyboard and adds no line break",
         [&](Preview& p) {
             tapBox(p);
             p.insertText("Hi");
             // The key goes in as an SDL event through the text input, which passes it to the
             // preview that holds the keyboard. The tap and the typing before it are needed for
             // that.
             input.handleEvent([] {
                 SDL_Event e{};
                 e.type = SDL_KEYDOWN;
                 e.key.keysym.sym = SDLK_RETURN;
                 return e;
             }());
         },
         "Hi", false, {}},
        {"editing again keeps the player's text",
         [&](Preview& p) {
             // Only the untouched placeholder is emptied by a tap. Here the text is already the
             // player's, so "Hi" survives the second tap and the "!" is added to it.
             p.insertText("Hi");
             p.returnPressed();
             tapBox(p);
             p.insertText("!");
         },
         "Hi!", true, {}},
        {"a paste keeps its line breaks", [](Preview& p) { p.insertText("one\ntwo"); }, "one\ntwo", true, {}},
        {"backspace on the placeholder empties it first", [](Preview& p) { p.deleteBackward(); }, "", true, {}},
        {"cancel reports an empty text",
         [](Preview& p) {
             // The box still shows the words afterwards, but the report must not carry them.
             p.insertText("secret words");
             p.cancelPressed();
         },
         "secret words", false, {"cancel ''"}},
        {"the buttons answer once",
         [this](Preview&) {
             // The Cancel tap has already answered, so the Post tap that follows in the same frame
             // must add no second report.
             tapWidget(Preview::W_CANCEL);
             tapWidget(Preview::W_POST);
         },
         placeholder, false, {"cancel ''"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.got.clear();
        Preview* preview = open();
        // The first row has no events, and calling an empty std::function would throw.
        if (c.events) c.events(*preview);
        EXPECT_EQ(preview->getText(), c.text);
        EXPECT_EQ(preview->isEditing(), c.editing);
        EXPECT_EQ(input.getSink() == preview, c.editing) << "the keyboard follows editing";
        EXPECT_EQ(reports.got, c.reports);
        // Rows that end while still editing, such as the typing one, leave the preview holding the
        // keyboard; removing the screen has to free it before the next row opens another.
        emptyStack();
        EXPECT_EQ(input.getSink(), nullptr);
    }
}

TEST_F(PostPreview, ThePlayerSeesTheCarPictureThePlaceholderAndBothButtons)
{
    open();
    snapshot("post_preview");
    // The message is built only when the check fails, and then the list has at least one entry, so
    // front() is valid.
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front() << ": every picture, font and layout is there";
    const Vector2 picture = topWidgetCentre(Preview::W_PICTURE);
    const int px = static_cast<int>(picture.X);
    const int py = static_cast<int>(picture.Y);
    // The distance from the picture's centre to a sample point in each half. With a kWidth of 480
    // it is 0.36 x 480 / 4 = 43.2, cut to 43 pixels.
    const int quarter = static_cast<int>(0.36f * kWidth / 4.0f);
    const Orvane::Color left = pixel(px - quarter, py);
    const Orvane::Color right = pixel(px + quarter, py);
    // The source colours are 220 and 20, so limits of 180 and 60 leave 40 either way for scaling
    // and blending. Red on the left and blue on the right also shows the picture is not mirrored.
    EXPECT_GT(left.R, 180);
    EXPECT_LT(left.B, 60);
    EXPECT_GT(right.B, 180);
    EXPECT_LT(right.R, 60);
    // Text in the box: ink on paper.
    const Vector2 box = topWidgetCentre(Preview::W_TEXT);
    int ink = 0;
    // Looks at 160 x 50 pixels in the upper half of the box, directly above its centre, and counts
    // those with little red as ink. The paper is light, so an empty box would stay near zero.
    for (int y = static_cast<int>(box.Y) - 50; y < static_cast<int>(box.Y); ++y)
        for (int x = static_cast<int>(box.X) - 80; x < static_cast<int>(box.X) + 80; ++x)
            ink += pixel(x, y).R < 90 ? 1 : 0;
    EXPECT_GT(ink, 30) << "the placeholder is written in the box";
    for (int id : {Preview::W_POST, Preview::W_CANCEL}) {
        const Vector2 b = topWidgetCentre(id);
        // Sampled 8 pixels above the centre. A pixel bright in all three channels counts as bare
        // background, so the button must be darker in at least one.
        const Orvane::Color c = pixel(static_cast<int>(b.X), static_cast<int>(b.Y) - 8);
        EXPECT_FALSE(c.R > 200 && c.G > 200 && c.B > 200) << "button " << id << " is drawn";
    }
}

// The preview as the shell hosts it, with a social network client that notes
// what is posted.
class HostedPostPreview : public PlonkoTest::ScreenHarness {
protected:
    Platform::TextInput input;
    shell::RecordingSocialClient social;
    // Members are built in the order they are declared: facebook needs social, and host needs
    // input, so host comes last. It gets the picture and the manager through functions it can call
    // when it needs them.
    FacebookManager facebook{social, "123456789012345", "key", ""};
    PostPreviewHost host{input, [] { return carPicture(); }, [this] { return &facebook; }};
};

TEST_F(HostedPostPreview, PostTappedSendsThePictureWithThePlaceholderOrThePlayersText)
{
    const std::string placeholder = Orvane::TextManager::getString(Preview::kPlaceholderKey);
    ASSERT_EQ(placeholder, "Look at my car in Plonko 3!");
    struct Case {
        const char* what;
        std::vector<const char*> typing;  // after a tap on the box; none: the box is left alone
        std::string posted;
    };
    const Case cases[] = {
        {"not edited", {}, placeholder},
        {"edited", {"Vroom", " vroom"}, "Vroom vroom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The client and the host serve both cases, so the first case's request has to go before
        // the second is counted.
        social.requests.clear();
        host.present();
        frame();
        ASSERT_NE(dynamic_cast<Preview*>(ScreenManager::peekTop()), nullptr);
        // A tap alone would empty the placeholder, so the unedited case leaves the box alone. The
        // other types two events that must join up as "Vroom vroom".
        if (!c.typing.empty()) {
            tapWidget(Preview::W_TEXT);
            for (const char* text : c.typing) input.handleEvent(typed(text));
            frame();
        }
        tapWidget(Preview::W_POST);
        frame();
        ASSERT_EQ(social.requests.size(), 1u);
        const auto& request = social.requests[0];
        EXPECT_EQ(request.path, "me/photos");
        EXPECT_EQ(request.parameters.at("message"), c.posted);
        EXPECT_EQ(request.source.width, 96);
        // The pixels are compared byte for byte with a newly made picture, so a change of size,
        // order or colour on the way to the client would show.
        EXPECT_EQ(request.source.rgba, carPicture().rgba) << "the picture the preview showed";
        EXPECT_EQ(ScreenManager::getScreenCount(), 0) << "the preview is gone";
        EXPECT_EQ(input.getSink(), nullptr);
    }
}

} // namespace
TEST_F(PostPreview, TheKeysChoosePostOrCancelAndReturnPressesTheChosenOneTypingNoLine)
{
    // A full key press: the command begins and ends at once. The last Confirm below is written out
    // instead, because something has to happen between the two.
    const auto key = [](Orvane::GameCommand command) {
        ScreenManager::commandBegan(command);
        ScreenManager::commandEnded(command);
    };
    Preview* preview = open();
    tapWidget(Preview::W_TEXT);
    preview->insertText("Hi");
    // Nothing chosen: Return is the box's.
    key(Orvane::GameCommand::Confirm);
    frame();
    EXPECT_TRUE(reports.got.empty());
    // The first arrow shows Post chosen, Right goes to Cancel; Return
    // presses it, and the box takes no line from it.
    key(Orvane::GameCommand::Down);
    EXPECT_EQ(preview->chosenButtonId(), Preview::W_POST);
    key(Orvane::GameCommand::Right);
    EXPECT_EQ(preview->chosenButtonId(), Preview::W_CANCEL);
    // Back from Cancel to Post, so the Confirm that follows must post and not cancel.
    key(Orvane::GameCommand::Left);
    ScreenManager::commandBegan(Orvane::GameCommand::Confirm);
    // One Return key reaches the preview twice, as the Confirm command and as the box's own
    // return, here while the command is still held. The result must be a single post of "Hi",
    // without a line break and without a second report.
    preview->returnPressed();
    ScreenManager::commandEnded(Orvane::GameCommand::Confirm);
    frame();
    EXPECT_EQ(reports.got, (Calls{"post 'Hi'"}));
}
} // namespace PostPreviewTests
