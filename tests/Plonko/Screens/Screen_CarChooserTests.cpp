// The car and skin chooser over fixture databases: skin order and visibility,
// selection fallbacks, wrap-around, empty lists, the preload progress, the
// photo import (and its failure), the social login answers, the paint
// buttons and the pulse, the car's transform, the analytics on leaving, and
// a drawn frame with pixel probes on the car and the skin icons.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/Message_NotifyFacebookLogin.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_Showroom.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "QuivoPhysics/Body.h"
#include "GarageScreenFixture.h"
#include "support/WaitFor.h"

namespace Screen_CarChooserTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::MaterialInfo;
using Plonko::Screen_CarChooser;

// Drives the car and skin chooser over rows that each test writes itself, and checks the lists,
// the selection in GameSettings, the stage's car and the messages sent to the platform. A test
// fills the car and skin tables first, then opens a chooser, pushed directly or through the
// loading screen, because a row added later shows up in the next chooser. The selection lives in
// static settings shared by the chooser, the import and the tests. Answers from outside, such as a
// picked photo or a login result, arrive as broadcast messages.
struct Skin {
    std::string file;
    int builtIn, hidden, editable;
    std::string created;
};

class ChooserTest : public PlonkoTest::GarageScreenFixture {
protected:
    void cars(const std::vector<std::string>& files)
    {
        // The old rows go first so that the chooser sees exactly these cars. It counts them in the
        // order given: with zippy.car written first, zippy.car is "1 / 2".
        mDatabase->exec("DELETE FROM CarInfo");
        for (const std::string& f : files) mDatabase->row("CarInfo", {{"Filename", f}});
    }
    void skins(const std::vector<Skin>& list)
    {
        // Flags are written as 0 or 1. The date text decides the place in the list, newer before
        // older, so tests choose their dates to fix which skin gets which icon index.
        mDatabase->exec("DELETE FROM CarMaterialInfo");
        for (const Skin& s : list) {
            mDatabase->row("CarMaterialInfo", {{"Filename", s.file},
                                               {"BuiltIn", std::to_string(s.builtIn)},
                                               {"Hidden", std::to_string(s.hidden)},
                                               {"Editable", std::to_string(s.editable)},
                                               {"CreationDate", s.created}});
        }
    }
    // A player's skin picture in the user store.
    void ownSkinFile(const std::string& name)
    {
        // The copied picture is the lime one, which is why a car wearing a player's skin is
        // expected to look green. Overwriting is needed because a test may ask for the same name
        // twice, and copy_file fails on an existing target by default.
        std::filesystem::copy_file(contentPath("Textures/Cars/car_lime.jpg"), userPath("Materials/" + name),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Pushed directly: loaded at once by the default enter, as the paint editor does.
    Screen_CarChooser* open()
    {
        auto* chooser = new Screen_CarChooser();
        ScreenManager::prepPushScreen(chooser);
        ScreenManager::flushPrepScreens();
        frame();
        return chooser;
    }
    // Null while another kind of screen is on top, or none; the waits below use that to tell when
    // a chooser has arrived.
    Screen_CarChooser* top() const { return dynamic_cast<Screen_CarChooser*>(ScreenManager::peekTop()); }
    // Through the loading screen, as the main menu opens it; the chooser once on top.
    Screen_CarChooser* openThroughLoading()
    {
        auto* loading = new Plonko::Screen_Loading();
        // The loading screen is handed the chooser and brings it to the top when its preload is
        // done, so the test waits for it instead of pushing it.
        loading->setLoadScreens({new Screen_CarChooser()});
        ScreenManager::prepPushScreen(loading);
        ScreenManager::flushPrepScreens();
        // A failed wait is recorded but does not stop the test, so the result may be null and
        // callers assert on it before use.
        EXPECT_TRUE(framesUntil([&] { return top() != nullptr; }, 60));
        return top();
    }

    static std::vector<std::string> files(const Screen_CarChooser& chooser)
    {
        std::vector<std::string> out;
        for (const MaterialInfo& m : chooser.mMaterials) out.push_back(m.mFilename);
        return out;
    }
    static std::string countLabel(Screen_CarChooser& chooser)
    {
        auto* label = dynamic_cast<Orvane::Widget_Label*>(chooser.mWidgetMgr->getWidget(Screen_CarChooser::W_CAR_COUNT));
        // A missing label or one without lines reads as an empty string, so the caller's
        // comparison fails with a message instead of reading past the end.
        if (label == nullptr || label->getTextLines().empty()) return "";
        return label->getTextLines()[0].mText;
    }
    void tapIcon(int index)
    {
        auto* list = dynamic_cast<Orvane::Widget_IconList*>(top()->mWidgetMgr->getWidget(Screen_CarChooser::W_SKINS));
        // A fatal assert in a helper leaves only the helper. The calling test runs on and then
        // fails at its own check of what the tap should have changed.
        ASSERT_NE(list, nullptr);
        tap(iconCentre(*list, index));
    }
    // Where the list draws icon index (its grid read from its getters).
    static Vector2 iconCentre(const Orvane::Widget_IconList& list, int index)
    {
        const int perRow = list.getIconsPerRow();
        const Vector2 icon = list.getIconSize();
        const float e = static_cast<float>(list.getEdgePadding()), g = static_cast<float>(list.getIconPadding());
        const Vector2 c = list.getPosition();
        // The list's position is its centre, so half its size is taken off to reach the corner.
        // With three icons a row, index 4 is column 1, row 1. For a list 320 wide, padding 10,
        // icons 100 wide and gaps of 5, X is the centre - 160 + 10 + 50 + 105, which is 5 right of
        // the centre. Scrolling shifts Y alone.
        return Vector2(c.X - list.getSize().X * 0.5f + e + icon.X * 0.5f + static_cast<float>(index % perRow) * (icon.X + g),
                       c.Y + list.getScrollOffset() - list.getSize().Y * 0.5f + e + icon.Y * 0.5f +
                           static_cast<float>(index / perRow) * (icon.Y + g));
    }
    // The choice is reported when a chooser is left, so tests empty the stack before they read
    // this.
    int analyticsChoices() const { return mPlatform.count(QuivoConstant::MID_ANALYTICS_CAR_CHOICE); }
};

TEST_F(ChooserTest, SkinsListOwnEditableFirstNewestFirstAndNeverHidden)
{
    cars({"8.car"});
    // Both hidden rows carry the newest dates, so they would head the list if they were not
    // filtered out.
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"},
           {"car_sky.jpg", 1, 0, 0, "2024-03-01 00:00:00"},
           {"old.png", 0, 0, 1, "2024-02-01 00:00:00"},
           {"new.png", 0, 0, 1, "2024-05-01 00:00:00"},
           {"gone.png", 0, 1, 1, "2024-06-01 00:00:00"},
           {"car_tiger.jpg", 1, 1, 0, "2024-07-01 00:00:00"},
           {"locked.png", 0, 0, 0, "2024-04-01 00:00:00"},
           {"builtin_editable.jpg", 1, 0, 1, "2024-01-15 00:00:00"}});
    for (const char* f : {"old.png", "new.png", "locked.png"}) ownSkinFile(f);
    Screen_CarChooser* chooser = open();
    // The three editable skins come first, newest to oldest (May, February, January), then the
    // others in the same way (April, March, January).
    EXPECT_EQ(files(*chooser), (std::vector<std::string>{"new.png", "old.png", "builtin_editable.jpg", "locked.png",
                                                         "car_sky.jpg", "car_classic.jpg"}));
    EXPECT_TRUE(chooser->mHasOwnSkins);
    // Textures and materials are parallel: the same index means the same skin in both, and in the
    // icon list.
    ASSERT_EQ(chooser->mSkinTextures.size(), chooser->mMaterials.size());
    // The stored skin is found whatever its place.
    EXPECT_EQ(chooser->mMaterialIndex, 5);
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_classic.jpg");
}

TEST_F(ChooserTest, UnknownSelectionsFallBackToTheFirstEntries)
{
    cars({"zippy.car", "8.car"});
    skins({{"car_sky.jpg", 1, 0, 0, "2024-03-01 00:00:00"}, {"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
    GameSettings::SelectedCar = "sold.car";
    // Neither this skin nor the car above is in the tables. The flags differ from those of the
    // skin that is fallen back to, so the checks can tell whether the whole entry was replaced or
    // just its name.
    GameSettings::SelectedMaterial = MaterialInfo("deleted.png", false, true);
    Screen_CarChooser* chooser = open();
    // The fallback is written back to the settings, not just shown, so later screens find a car
    // that exists.
    EXPECT_EQ(GameSettings::SelectedCar, "zippy.car");
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_sky.jpg");
    EXPECT_TRUE(GameSettings::SelectedMaterial.mBuiltIn);
    EXPECT_EQ(countLabel(*chooser), "1 / 2");
    // Nothing chosen, yet what was stored changed: leaving reports the choice.
    emptyStack();
    EXPECT_EQ(analyticsChoices(), 1);
}

TEST_F(ChooserTest, PreviousAndNextWrapAroundAndKeepTheSkin)
{
    cars({"8.car", "zippy.car", "bulldog.car"});
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}, {"car_sky.jpg", 1, 0, 0, "2024-03-01 00:00:00"}});
    Screen_CarChooser* chooser = open();
    // Icon 0 is car_sky.jpg, the newer of the two. A skin other than the stored one is chosen so
    // that the loop can tell a kept skin from a reset one.
    tapIcon(0);
    ASSERT_EQ(GameSettings::SelectedMaterial.mFilename, "car_sky.jpg");
    struct Step {
        int widget;
        const char* car;
        const char* label;
    };
    // From 1 of 3, previous wraps round to 3, next wraps back to 1, and another next goes on to 2.
    const Step steps[] = {{Screen_CarChooser::W_PREVIOUS, "bulldog.car", "3 / 3"},
                          {Screen_CarChooser::W_NEXT, "8.car", "1 / 3"},
                          {Screen_CarChooser::W_NEXT, "zippy.car", "2 / 3"}};
    for (const Step& s : steps) {
        tapWidget(s.widget);
        EXPECT_EQ(GameSettings::SelectedCar, s.car);
        EXPECT_EQ(countLabel(*chooser), s.label);
        // The car is read from the stage again at each step, since changing the car puts a new one
        // there; a pointer kept from before the tap must not be used.
        ASSERT_NE(chooser->mStage.mCar, nullptr);
        EXPECT_EQ(chooser->mStage.mCar->mTexture, chooser->mSkinTextures[0]) << "the skin goes onto the new car";
    }
}

TEST_F(ChooserTest, EmptyListsShowTheStoredCarAndSkin)
{
    cars({});
    skins({});
    GameSettings::SelectedCar = "bulldog.car";
    Screen_CarChooser* chooser = open();
    // An empty table counts as "0 / 0" and leaves the stored car alone, unlike a filled table that
    // lacks it, where the first entry takes over.
    EXPECT_EQ(countLabel(*chooser), "0 / 0");
    EXPECT_EQ(GameSettings::SelectedCar, "bulldog.car");
    ASSERT_NE(chooser->mStage.mCar, nullptr);
    EXPECT_NE(chooser->mStage.mCar->mTexture, nullptr) << "the stored skin, or the classic";
    EXPECT_FALSE(chooser->mWidgetMgr->getWidget(Screen_CarChooser::W_EDIT)->isEnabled());
    // With no cars there is no index to wrap round to, so both buttons have to leave the selection
    // as it is.
    tapWidget(Screen_CarChooser::W_NEXT);
    tapWidget(Screen_CarChooser::W_PREVIOUS);
    EXPECT_EQ(GameSettings::SelectedCar, "bulldog.car");
    frames(10);
}

TEST_F(ChooserTest, PreloadReportsItsShareStateByState)
{
    cars({"8.car"});
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}, {"car_sky.jpg", 1, 0, 0, "2024-03-01 00:00:00"}});
    // This chooser is never pushed, so the test itself makes the calls a loading screen would:
    // prepPreload first, the states in order, cleanupPreload at the end.
    Screen_CarChooser chooser;
    chooser.prepPreload();
    EXPECT_EQ(chooser.getNumPreloadStates(), 4);
    EXPECT_EQ(chooser.getPreloadStateString(1), "Dipping into the scene...");
    // States 0 and 1 each finish in a single call, and after them the stage has its objects.
    EXPECT_FLOAT_EQ(chooser.preloadStep(0), 1.0f);
    EXPECT_FLOAT_EQ(chooser.preloadStep(1), 1.0f);
    EXPECT_FALSE(chooser.mStage.mObjects.empty());
    std::vector<float> textures;
    // State 2 needs four calls, each adding a quarter.
    for (int i = 0; i < 4; ++i) textures.push_back(chooser.preloadStep(2));
    EXPECT_EQ(textures, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // The skins first, then the layout's pictures.
    ASSERT_GE(chooser.mUITextureCount, 3);
    EXPECT_EQ(chooser.mUITextureNames[0], "Content/Textures/Cars/car_sky.jpg");
    float last = 0.0f;
    // One call for each texture: every call must raise the share, and the last must land on
    // exactly 1, or a progress bar would stall or finish early.
    for (int i = 0; i < chooser.mUITextureCount; ++i) {
        const float p = chooser.preloadStep(3);
        EXPECT_GT(p, last);
        last = p;
    }
    EXPECT_FLOAT_EQ(last, 1.0f);
    EXPECT_FLOAT_EQ(chooser.preloadStep(3), 1.0f) << "nothing left completes at once";
    // The states run from 0 to 3, so 4 is out of range and reports 0, not completion.
    EXPECT_FLOAT_EQ(chooser.preloadStep(4), 0.0f);
    chooser.cleanupPreload();
}

TEST_F(ChooserTest, ImportWritesTheFirstFreeNumberAndTheNextChooserListsItFirst)
{
    cars({"8.car"});
    // Numbers 0 and 2 are taken, which leaves 1 as the first free one; counting the rows or going
    // on from the highest number would give another name.
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}, {"0.png", 0, 0, 1, "2024-02-01 00:00:00"},
           {"2.png", 0, 0, 1, "2024-03-01 00:00:00"}});
    ownSkinFile("0.png");
    ownSkinFile("2.png");
    open();
    const std::string picked = mFolder.file("picked.jpg");
    std::filesystem::copy_file(contentPath("Textures/Cars/car_sunny.jpg"), picked);

    // The import is finished when this call returns: the file, the row and the selection are
    // checked below without a frame in between.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ImportMaterialWithImg(picked));
    std::ifstream a(picked, std::ios::binary), b(userPath("Materials/1.png"), std::ios::binary);
    ASSERT_TRUE(b.good()) << "1.png written";
    // The picture is copied byte for byte. The stored name ends in .png although the picked file
    // is a JPEG, so nothing may be concluded from the ending.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
    // In SQL the bars join text, so "001" reads as not built in, not hidden, editable.
    EXPECT_EQ(mDatabase->query("SELECT BuiltIn || Hidden || Editable FROM CarMaterialInfo WHERE Filename = '1.png'"),
              "001");
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_CAR_SKIN), 1);
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "1.png");

    // Kept just for comparison. The import replaces this chooser with a fresh one, and the old
    // pointer must not be followed after that.
    Screen_CarChooser* old = top();
    ASSERT_TRUE(framesUntil([&] { return top() != nullptr && top() != old; }, 30));
    // The new row has the latest date and is editable, which puts it at index 0, selected and open
    // to editing.
    EXPECT_EQ(files(*top()).front(), "1.png");
    EXPECT_EQ(top()->mMaterialIndex, 0);
    EXPECT_TRUE(top()->mWidgetMgr->getWidget(Screen_CarChooser::W_EDIT)->isEnabled());
}

// A picture that cannot be copied, or one whose row the database refuses:
// nothing of the import stays, and the player is told.
TEST_F(ChooserTest, ImportThatCannotBeStoredWholeStoresNothingAndSaysSo)
{
    struct Case {
        const char* what;
        bool pictureReads;
        bool rowRefused;
    };
    const Case cases[] = {
        {"a picture that cannot be read", false, false},
        {"a row the database refuses", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptyStack();
        cars({"8.car"});
        skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
        mDatabase->exec("DROP TRIGGER IF EXISTS refuse_skin");
        if (c.rowRefused) {
            // The trigger refuses every insert into the table, so it is created after skins() has
            // written the classic row.
            mDatabase->exec("CREATE TRIGGER refuse_skin BEFORE INSERT ON CarMaterialInfo "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        }
        GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_classic.jpg", true, false);
        open();
        const std::string picked = mFolder.file("picked.jpg");
        if (c.pictureReads) std::filesystem::copy_file(contentPath("Textures/Cars/car_sunny.jpg"), picked);
        // In the first case the path names a file that does not exist, so the copy fails before
        // there is anything to store.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Plonko::Message_ImportMaterialWithImg(c.pictureReads ? picked : mFolder.file("no_such_picture.jpg")));
        frame();
        EXPECT_EQ(mDatabase->query("SELECT count(*) FROM CarMaterialInfo"), "1");
        // With no numbered skins present the import would take 0. In the refused case the picture
        // can be read, so this also checks that no copy is left without its row.
        EXPECT_FALSE(std::filesystem::exists(userPath("Materials/0.png")));
        EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_classic.jpg");
        auto* dialogue = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
        ASSERT_NE(dialogue, nullptr);
        EXPECT_EQ(dialogue->mLine1, Orvane::TextManager::getString("SKIN_IMPORT_FAILED_LINE1"));
    }
}

TEST_F(ChooserTest, ImportAndPostButtonsAskThePlatform)
{
    cars({"8.car"});
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
    open();
    // The button just sends a request; a picked picture comes back later as the import message
    // that the tests above send themselves.
    tapWidget(Screen_CarChooser::W_IMPORT);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_IMPORT_SKIN_REQUEST), 1);
    // Posting asks for a login first. The showroom waits for the answer, which the next test
    // supplies.
    tapWidget(Screen_CarChooser::W_POST);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_SOCIAL_LOGIN), 1);
}

TEST_F(ChooserTest, LoginAnswersOpenTheShowroomOrSayWhy)
{
    cars({"8.car"});
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
    open();
    auto* bus = Orvane::BroadcastManager::getInstancePtr();
    bus->messageTx(Plonko::Message_NotifyFacebookLogin(false));
    frames(2); // seen, then shown
    auto* dialogue = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->mLine1, Orvane::TextManager::getString("FACEBOOK_NEED_LOGIN"));
    EXPECT_EQ(dialogue->mLine2, Orvane::TextManager::getString("FACEBOOK_NEED_LOGIN_2"));
    frame();
    // The two are the chooser and its dialogue. The refusal has to be used up once shown, or each
    // further frame would push another dialogue.
    EXPECT_EQ(ScreenManager::getScreenCount(), 2) << "one dialogue, not one a frame";

    // The dialogue is still on top when this answer comes, so the chooser has to hear it from
    // underneath; the showroom then replaces both.
    bus->messageTx(Plonko::Message_NotifyFacebookLogin(true));
    frames(2);
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop()->getName(), Plonko::Screen_Showroom::kScreenId);
}

TEST_F(ChooserTest, LoginAnswerInTheFrameOfLeavingDoesNotOpenTheShowroom)
{
    cars({"8.car"});
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
    open();
    touchDown(topWidgetCentre(Screen_CarChooser::W_BACK));
    frame();
    // Press and release are split by hand because tapWidget would leave no place for the message.
    // Now the release and the login answer both wait for the same frame, and leaving must win.
    touchUp(topWidgetCentre(Screen_CarChooser::W_BACK));
    // The answer arrives before the frame in which back is handled.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_NotifyFacebookLogin(true));
    frames(3);
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop()->getName(), 0u) << "the main menu, not the showroom";
}

TEST_F(ChooserTest, SkinIconsPaintTheCarAndClick)
{
    cars({"8.car"});
    // mine.png is the player's own but not editable, so selecting it must leave the edit button
    // off: being the player's is not enough.
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}, {"mine.png", 0, 0, 0, "2024-03-01 00:00:00"},
           {"car_sky.jpg", 1, 0, 0, "2024-02-01 00:00:00"}});
    ownSkinFile("mine.png");
    Screen_CarChooser* chooser = open();
    EXPECT_FALSE(chooser->mWidgetMgr->getWidget(Screen_CarChooser::W_EDIT)->isEnabled()) << "built in";
    // Empties the record of sounds played while opening, so that the loop below sees those of the
    // tap.
    mSounds->take();
    tapIcon(0);
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "mine.png");
    EXPECT_FALSE(GameSettings::SelectedMaterial.mBuiltIn);
    EXPECT_FALSE(chooser->mWidgetMgr->getWidget(Screen_CarChooser::W_EDIT)->isEnabled()) << "not editable";
    bool clicked = false;
    // Other sounds may be in the list too; one in group 1 at nearly full volume is enough.
    for (const auto& played : mSounds->take()) clicked |= played.group == 1 && played.volume > 0.95f;
    EXPECT_TRUE(clicked);
    EXPECT_EQ(chooser->mStage.mCar->mTexture, chooser->mSkinTextures[0]);
    emptyStack();
    EXPECT_EQ(analyticsChoices(), 1);
}

TEST_F(ChooserTest, NewPaintPulsesUntilTheFirstOwnSkinAndNoChangeSendsNoChoice)
{
    cars({"8.car"});
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
    Screen_CarChooser* chooser = open();
    const Vector2 before = chooser->mNewPaintButton->getSize();
    frames(6);
    EXPECT_NE(chooser->mNewPaintButton->getSize(), before) << "pulses while the player has no skin";
    emptyStack();
    // Opening and leaving without a change reports nothing. Compare the unknown selection above,
    // which is reported because the fallback changed it.
    EXPECT_EQ(analyticsChoices(), 0);

    // The second half differs by one skin of the player's, which has to stop the pulse although
    // the classic is still the selected one.
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}, {"mine.png", 0, 0, 1, "2024-03-01 00:00:00"}});
    ownSkinFile("mine.png");
    chooser = open();
    const Vector2 still = chooser->mNewPaintButton->getSize();
    frames(6);
    EXPECT_EQ(chooser->mNewPaintButton->getSize(), still);
}

// Edit (on the player's editable skin) and new paint replace the stack by
// the paint editor, opened for a repaint or a new skin.
TEST_F(ChooserTest, PaintButtonsOpenTheEditorForARepaintOrANewSkin)
{
    struct Case {
        int widget;
        bool newDrawing;
    };
    for (const Case& c : {Case{Screen_CarChooser::W_EDIT, false}, Case{Screen_CarChooser::W_NEW_PAINT, true}}) {
        cars({"8.car"});
        skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}, {"mine.png", 0, 0, 1, "2024-03-01 00:00:00"}});
        ownSkinFile("mine.png");
        // Set before open(), because the edit button is enabled for a selection that is both the
        // player's and editable.
        GameSettings::SelectedMaterial = MaterialInfo("mine.png", false, true);
        Screen_CarChooser* chooser = open();
        ASSERT_TRUE(chooser->mWidgetMgr->getWidget(Screen_CarChooser::W_EDIT)->isEnabled()) << "own and editable";
        tapWidget(c.widget);
        frame();
        // One screen means that the editor replaced the chooser, so the chooser pointer is dead
        // from here on.
        ASSERT_EQ(ScreenManager::getScreenCount(), 1);
        auto* editor = dynamic_cast<Plonko::Screen_CarCustomize*>(ScreenManager::peekTop());
        ASSERT_NE(editor, nullptr);
        // Both buttons lead to the same editor class; this flag alone tells a repaint of the
        // selected skin from a new one.
        EXPECT_EQ(editor->mNewDrawing, c.newDrawing);
        emptyStack();
    }
}

TEST_F(ChooserTest, TapOnTheCarTransformsIt)
{
    cars({"8.car"});
    skins({{"car_classic.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
    Screen_CarChooser* chooser = open();
    // The car has to come to rest first, as the point worked out next would be off if it were
    // still moving when tapped.
    frames(60);
    const Vector2 car = chooser->mStage.worldToScreen(chooser->mStage.mCar->mChassis->mDerivedPosition,
                                                      Vector2(kWidth, kHeight));
    EXPECT_NEAR(topWidgetCentre(Screen_CarChooser::W_TRANSFORM).X, car.X, 2.0f) << "the button sits on the car";
    // The tap goes to the car's place on the screen, not to the widget's centre, so it also proves
    // that the button covers the car.
    tap(car);
    // A speed other than zero means that the change has begun; the frames after it give it time to
    // reach the second shape.
    EXPECT_NE(chooser->mStage.mCar->mTransformSpeed, 0.0f);
    frames(120);
    EXPECT_TRUE(chooser->mStage.mCar->isMostlyTransformed(Plonko::Car::TransformState_Shape2));
}

// Drawn through the loading screen as the main menu opens it: the car wears
// the selected skin where the stage puts it, and each icon shows its skin.
TEST_F(ChooserTest, DrawnChooserShowsTheSkinOnTheCarAndInTheIcons)
{
    cars({"8.car"});
    // The dates are the reverse of those in most tests here: the classic is the newer one and
    // takes icon 0, the sky skin icon 1.
    skins({{"car_classic.jpg", 1, 0, 0, "2024-02-01 00:00:00"}, {"car_sky.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
    ASSERT_NE(openThroughLoading(), nullptr);
    frames(90);
    snapshot("car_chooser");
    for (const std::string& line : loggedProblems()) ADD_FAILURE() << "logged: " << line;
    Screen_CarChooser* chooser = top();
    // The upper rear of the body (clear of the window, the patterns and the tyres).
    const Vector2 body = chooser->mStage.worldToScreen(
        chooser->mStage.mCar->mChassis->mDerivedPosition + Vector2(-0.9f, 0.2f), Vector2(kWidth, kHeight));
    Orvane::Color c = area(body);
    // Channels are compared by a margin, not with exact values, so shading and scaling of the
    // picture do not matter as long as red clearly leads blue.
    EXPECT_GT(c.R, c.B + 60) << "red classic: " << int(c.R) << "," << int(c.G) << "," << int(c.B);

    auto* list = dynamic_cast<Orvane::Widget_IconList*>(chooser->mWidgetMgr->getWidget(Screen_CarChooser::W_SKINS));
    ASSERT_NE(list, nullptr);
    // Each icon holds its whole skin: the body's rear (upper left) in its colour.
    const Vector2 icon = list->getIconSize();
    for (int i = 0; i < 2; ++i) {
        const Vector2 centre = iconCentre(*list, i);
        // Counted from the icon's centre, 0.3 of its width to the left and 0.2 of its height up:
        // for an icon of 100 by 50 that is 30 and 10 pixels.
        const Orvane::Color p = pixel(static_cast<int>(centre.X - icon.X * 0.3f), static_cast<int>(centre.Y - icon.Y * 0.2f));
        if (i == 0) {
            EXPECT_GT(p.R, p.B + 60) << "classic icon " << int(p.R) << "," << int(p.G) << "," << int(p.B);
        }
        else EXPECT_GT(p.B, p.R + 60) << "sky icon " << int(p.R) << "," << int(p.G) << "," << int(p.B);
    }

    tapIcon(1);
    frame();
    // The same screen point is read again, since changing the skin leaves the car where it stands.
    c = area(body);
    EXPECT_GT(c.B, c.R + 40) << "blue sky: " << int(c.R) << "," << int(c.G) << "," << int(c.B);
}

// The player's skin pictures (the paint editor's, the photo import's, a
// link's, a pack's) are decoded on a worker, never in a frame: until the
// worker's answer has come through the main thread's queue, each shows the
// paint editor's blank canvas; then its own picture, or the classic paint for
// one the decoder refuses (here a kilobyte of arithmetic-coded JPEG that took
// seconds to decode, stored before the checks refused such pictures).
TEST_F(ChooserTest, APlayersSkinsAreDecodedOffTheFrameLoopShowingTheBlankCanvasUntilTheyCome)
{
    cars({"8.car"});
    // Icons 0 and 1 are the player's and have to wait for the worker. The built-in sky skin is
    // third and is left out of the loops below.
    skins({{"mine.png", 0, 0, 1, "2024-03-01 00:00:00"}, {"refined.png", 0, 0, 0, "2024-02-01 00:00:00"},
           {"car_sky.jpg", 1, 0, 0, "2024-01-01 00:00:00"}});
    ownSkinFile("mine.png");
    ASSERT_TRUE(TestFiles::writeBytes(userPath("Materials/refined.png"),
                                      TestFiles::arithmeticRefinementBomb(2048, 2048, 72)));
    // Selecting a skin that is still to be decoded makes the car wear it, so the car's texture can
    // be followed as well as the icons.
    GameSettings::SelectedMaterial = MaterialInfo("mine.png", false, true);
    Screen_CarChooser* chooser = openThroughLoading();
    ASSERT_NE(chooser, nullptr);
    // Nothing drains the main thread's queue yet, so however fast the worker is, its answer cannot
    // arrive during these frames and the blank canvas is certain to be seen.
    frames(3);
    auto* list = dynamic_cast<Orvane::Widget_IconList*>(chooser->mWidgetMgr->getWidget(Screen_CarChooser::W_SKINS));
    ASSERT_NE(list, nullptr);
    // The paint editor's blank canvas.
    const auto blank = Plonko::PlonkoScreen::loadTexture("Content/Textures/Cars/test.jpg");
    ASSERT_NE(blank, nullptr);
    const std::string mine = userPath("Materials/mine.png");
    // This lookup does not load a missing picture, so null shows that opening the chooser has not
    // put it in the cache.
    EXPECT_EQ(Orvane::TextureManager::getManager()->findTexture(mine), nullptr) << "decoded in a frame";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(chooser->mSkinTextures[i], blank) << i;
        EXPECT_EQ(list->getIcons()[i].mTexture, blank) << i;
    }
    EXPECT_EQ(chooser->mStage.mCar->mTexture, blank);

    // From here the queue is drained between frames, as the main loop does.
    mPerFrame.push_back([](float) { Platform::MainThreadQueue::getShared().drain(); });
    // The worker runs in real time, so a fixed number of frames could be too few on a slow
    // machine. Each try runs a frame, which drains the queue. Both skins must leave the blank
    // canvas, the refused one too, as it gets the classic paint.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            frame();
            return chooser->mSkinTextures[0] != blank && chooser->mSkinTextures[1] != blank;
        },
        "the pictures of the player's skins"));
    // However few frames the worker took, the car has settled on the stage
    // before its body's colour is read.
    frames(90);
    const auto lime = Orvane::TextureManager::getManager()->findTexture(mine);
    ASSERT_NE(lime, nullptr) << "cached for every screen";
    const auto classic = Plonko::GarageStage::skinTexture(MaterialInfo("car_classic.jpg", true, false));
    // An arriving picture has to reach three places that hold their own handle: the chooser's
    // texture list, the icon and, for the selected skin, the car.
    EXPECT_EQ(chooser->mSkinTextures[0], lime);
    EXPECT_EQ(list->getIcons()[0].mTexture, lime);
    EXPECT_EQ(chooser->mSkinTextures[1], classic) << "refused by the decoder";
    EXPECT_EQ(list->getIcons()[1].mTexture, classic);
    EXPECT_EQ(chooser->mStage.mCar->mTexture, lime);
    const Vector2 body = chooser->mStage.worldToScreen(
        chooser->mStage.mCar->mChassis->mDerivedPosition + Vector2(-0.9f, 0.2f), Vector2(kWidth, kHeight));
    const Orvane::Color c = area(body, 3);
    // The player's file is a copy of the lime picture, so green leading red shows that the car is
    // drawn with it and not with the red classic.
    EXPECT_GT(c.G, c.R + 30) << "green car " << int(c.R) << "," << int(c.G) << "," << int(c.B);
}

} // namespace

} // namespace Screen_CarChooserTests
