/*
 * Shows one car at a time on a garage stage and lets the player change car and skin. The skin list
 * is read from the database while preloading, and enter uses it to find the stored choice, load
 * the car and build the widgets. Choices go straight into GameSettings, and exit compares them
 * with the values noted on entry to decide whether to report a change. Platform answers arrive
 * through messageRx: an imported picture is handled there, while login answers set flags for
 * update to act on. mLeaving marks that a replacement screen has been handed over, which keeps
 * update from starting another change.
 */
#include "Plonko/Screens/Screen_CarChooser.h"

#include <GLES/gl.h>

#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetHelper.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageCategory.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsCarChoiceEvent.h"
#include "Plonko/Message_AnalyticsCarSkinEvent.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/Message_NotifyFacebookLogin.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_Showroom.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/DrawBodyHelper.h"

namespace Plonko {

using Orvane::ScreenManager;
using Orvane::Vector2;

namespace {

const char* const kChooserScene = "choosecar.scene";
const char* const kChooserLayout = "/Data/SN_CarChooser.xml";

void chooserSend(const Orvane::Message& message) { Orvane::BroadcastManager::getInstancePtr()->messageTx(message); }

float chooserAspect()
{
    // A screen size not yet known, with height 0, gives 1.5 instead of a division by zero.
    const Vector2 size = Orvane::ScreenCoord::sScreenSize;
    return size.Y > 0.0f ? size.X / size.Y : 1.5f;
}

std::string chooserMaterialsFolder() { return GameSettings::UserStoreBasePath + "/Materials/"; }

} // namespace

const std::string Screen_CarChooser::mLoadingStrings[4] = {"Initializing physics...", "Dipping into the scene...",
                                                           "Loading textures...", "Loading textures..."};

Screen_CarChooser::Screen_CarChooser()
    : PlonkoScreen(kScreenId), Orvane::MessageReceiver(Orvane::MC_PLATFORM), mStage(chooserAspect()),
      mEntryCar(GameSettings::SelectedCar), mEntryMaterial(GameSettings::SelectedMaterial)
{
}

Screen_CarChooser::~Screen_CarChooser() = default;

// ---- preloading

void Screen_CarChooser::prepPreload()
{
    // Sized before the addresses below are taken: mPreloadTextures points into this vector, and
    // resizing it before preloadStep has filled the entries would leave those pointers dangling.
    mStage.mFillTextures.assign(3, nullptr);
    mPreloadTextures.clear();
    mPreloadTextures.emplace_back(&mStage.mFillTextures[0], "Content/Textures/Fill/fill2.pvr4");
    mPreloadTextures.emplace_back(&mStage.mFillTextures[1], "Content/Textures/Fill/fill3.pvr4");
    mPreloadTextures.emplace_back(&mStage.mFillTextures[2], "Content/Textures/Fill/fill4.pvr4");
    mPreloadTextures.emplace_back(&mBGTexture, "Content/Textures/BG/1paper.pvr4");
    mPreloadTextureCount = static_cast<int>(mPreloadTextures.size());
    _getTexturesToLoad();
    // Counted after _getTexturesToLoad has filled the names; state 3 of preloadStep measures its
    // progress against this number.
    mUITextureCount = static_cast<int>(mUITextureNames.size());
}

void Screen_CarChooser::_getTexturesToLoad()
{
    // Going by what _importPhoto writes, field 0 is the file name, 1 the built-in flag, 3 the
    // creation time and 4 the editable flag. Editable skins come first, newest first, so a fresh
    // import heads the list.
    const auto& f = QuivoConstant::CarMaterialInfoFieldNames;
    const std::string sql = "SELECT " + f[0] + ", " + f[1] + ", " + f[2] + ", " + f[3] + ", " + f[4] +
                            " FROM CarMaterialInfo ORDER BY Editable DESC, CreationDate DESC";
    mMaterials.clear();
    SQLStatement st(GameSettings::Database, sql);
    while (st.nextRow()) {
        // A row the game did not write (flags empty or not numbers) is no skin.
        if (st.columnIsNull(1) || st.columnIsNull(2) || st.columnIsNull(4)) continue;
        // Rows with this field set are left out of the chooser; _importPhoto stores 0 so that its
        // skins are listed.
        if (st.columnInt(2) != 0) continue;
        mMaterials.emplace_back(st.columnText(0), st.columnInt(1) == 1, st.columnInt(4) == 1);
    }
    // A failed query is only logged, and the screen goes on with the rows read so far, possibly
    // none; enter copes with an empty list.
    if (st.failed()) Orvane::Log::errorf("SQL error: %s", st.getErrorMessage().c_str());

    mUITextureNames.clear();
    for (const MaterialInfo& skin : mMaterials) {
        // The player's pictures come from outside too (links, packs): they are
        // decoded once the screen is up, off the frame loop (mSkins).
        if (skin.mBuiltIn) {
            mUITextureNames.push_back("Content/Textures/Cars/" + skin.mFilename);
        } else {
            // One skin of the player's own is enough to stop the new-paint button from pulsing in
            // update.
            mHasOwnSkins = true;
        }
    }
    Orvane::WidgetHelper::getTextureNames(GameSettings::ContentBasePath + kChooserLayout, mUITextureNames);
}

float Screen_CarChooser::preloadStep(int state)
{
    switch (state) {
    case 0:
        mStage.buildWorld();
        return 1.0f;
    case 1:
        mStage.loadScene(kChooserScene);
        return 1.0f;
    case 2: {
        // An empty list has nothing to wait for.
        if (mPreloadTextureIndex >= mPreloadTextureCount) return 1.0f;
        // The pointer leads into mStage.mFillTextures or to mBGTexture, so the texture lands where
        // it will be drawn from. One is loaded per call: with four entries the progress runs 0.25,
        // 0.5, 0.75, 1.
        auto& entry = mPreloadTextures[static_cast<std::size_t>(mPreloadTextureIndex)];
        *entry.first = loadTexture(entry.second);
        ++mPreloadTextureIndex;
        return static_cast<float>(mPreloadTextureIndex) / static_cast<float>(mPreloadTextureCount);
    }
    case 3: {
        if (mUITextureIndex >= mUITextureCount) return 1.0f;
        const std::string& name = mUITextureNames[static_cast<std::size_t>(mUITextureIndex)];
        Orvane::Log::infof("loading UI texture: %s...", name.c_str());
        // The cache keeps it for _buildUI.
        loadTexture(name);
        ++mUITextureIndex;
        return static_cast<float>(mUITextureIndex) / static_cast<float>(mUITextureCount);
    }
    default: return 0.0f;
    }
}

void Screen_CarChooser::cleanupPreload()
{
    // mMaterials is kept, because enter, _buildUI and _setMaterial still index into it.
    mPreloadTextures.clear();
    mUITextureNames.clear();
}

std::string Screen_CarChooser::getPreloadStateString(int state) const
{
    // A state outside the range gives an empty text instead of reading past the array.
    if (state < 0 || state >= getNumPreloadStates()) return std::string();
    return mLoadingStrings[state];
}

// ---- entering and leaving

void Screen_CarChooser::enter()
{
    PlonkoScreen::enter();

    // Skins are matched by file name alone. A stored skin that is no longer listed leaves index 0,
    // the first row of the query.
    mMaterialIndex = 0;
    for (std::size_t i = 0; i < mMaterials.size(); ++i) {
        if (mMaterials[i].mFilename == GameSettings::SelectedMaterial.mFilename) {
            mMaterialIndex = static_cast<int>(i);
            break;
        }
    }

    mCarNames.clear();
    SQLStatement st(GameSettings::Database, "SELECT " + QuivoConstant::CarInfoFieldNames[0] + " FROM CarInfo");
    while (st.nextRow()) mCarNames.push_back(st.columnText(0));
    if (st.failed()) Orvane::Log::errorf("SQL error: %s", st.getErrorMessage().c_str());
    // As with the skins, a stored car that is not listed falls back to the first one, and _loadCar
    // then writes that name into the settings.
    mCarIndex = 0;
    for (std::size_t i = 0; i < mCarNames.size(); ++i) {
        if (mCarNames[i] == GameSettings::SelectedCar) {
            mCarIndex = static_cast<int>(i);
            break;
        }
    }
    _loadCar();

    // The view is 24 units wide whatever the device; at an aspect of 1.5 it is 16 high.
    mStage.mCamSize = Vector2(24.0f, 24.0f / mStage.mAspect);
    mStage.mCamPos = Vector2(4.0f, -2.0f);
    DrawBodyHelper::setCameraSize(mStage.mCamSize);

    // Taken again after _loadCar, which may have replaced an unlisted car with the first one; exit
    // then does not take that replacement for the player's choice.
    mEntryCar = GameSettings::SelectedCar;
    mEntryMaterial = GameSettings::SelectedMaterial;
    // Has to come before _setMaterial, which needs the loaded widgets and the skin textures listed
    // here.
    _buildUI();
    // With no skin listed the stored one stays; the car still wears it.
    if (!mMaterials.empty()) {
        _setMaterial(mMaterialIndex);
    } else {
        // The car wears what texture() returns at once, and a picture that arrives later is put on
        // by the callback.
        mStage.setSkin(mSkins.texture(GameSettings::SelectedMaterial,
                                      [this](const std::shared_ptr<Orvane::Texture>& skin) { mStage.setSkin(skin); }));
        if (Orvane::Widget* edit = mWidgetMgr->getWidget(W_EDIT)) edit->setEnabled(false);
    }
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

void Screen_CarChooser::exit()
{
    // Only the end result counts: going from one car to another and back again reports nothing.
    if (GameSettings::SelectedCar != mEntryCar ||
        GameSettings::SelectedMaterial.mFilename != mEntryMaterial.mFilename) {
        chooserSend(Message_AnalyticsCarChoiceEvent(GameSettings::SelectedCar, GameSettings::SelectedMaterial));
    }
}

void Screen_CarChooser::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_CarChooser::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

void Screen_CarChooser::_buildUI()
{
    loadLayout(kChooserLayout, mWidgetMgr);
    mSkinTextures.clear();
    auto* icons = dynamic_cast<Orvane::Widget_IconList*>(mWidgetMgr->getWidget(W_SKINS));
    // One index serves for the skin in mMaterials, its texture in mSkinTextures and its icon id.
    // Code that adds, drops or reorders entries in one has to do so in all three, or a tap on an
    // icon picks the wrong skin.
    for (std::size_t i = 0; i < mMaterials.size(); ++i) {
        const int index = static_cast<int>(i);
        // The index is captured by value, so each callback keeps its own. If one ran during this
        // call, _skinArrived would ignore it, as the entry is pushed only afterwards.
        mSkinTextures.push_back(mSkins.texture(
            mMaterials[i], [this, index](const std::shared_ptr<Orvane::Texture>& skin) { _skinArrived(index, skin); }));
        if (icons != nullptr) icons->addIcon(mSkinTextures.back(), index);
    }
    mTransformButton = mWidgetMgr->getWidget(W_TRANSFORM);
    mNewPaintButton = dynamic_cast<Orvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_NEW_PAINT));
    if (mNewPaintButton != nullptr) {
        // The pulse runs from nine tenths of the layout's size to kPulseGrowth times that. It is
        // measured once, right after loading, because update overwrites the button's size and text
        // scale while it pulses.
        mPulseSizeFrom = mNewPaintButton->getSize() * 0.9f;
        mPulseSizeTo = mPulseSizeFrom * kPulseGrowth;
        mPulseTextScaleFrom = mNewPaintButton->getTextScale() * 0.9f;
        mPulseTextScaleTo = mPulseTextScaleFrom * kPulseGrowth;
    }
    mCarCountLabel = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_CAR_COUNT));
    _writeCarCount();
}

void Screen_CarChooser::_writeCarCount()
{
    if (mCarCountLabel == nullptr) return;
    mCarCountLabel->clearText();
    const int count = static_cast<int>(mCarNames.size());
    // Counts from 1 for the player: index 2 of 12 reads "3 / 12", and an empty list reads "0 / 0".
    const int shown = count == 0 ? 0 : mCarIndex + 1;
    mCarCountLabel->addTextLine(std::to_string(shown) + " / " + std::to_string(count));
}

// ---- choices

void Screen_CarChooser::_setMaterial(int index)
{
    // The index can come straight from the icon list's event, so one outside the list changes
    // nothing.
    if (index < 0 || index >= static_cast<int>(mMaterials.size())) return;
    mMaterialIndex = index;
    const MaterialInfo& skin = mMaterials[static_cast<std::size_t>(index)];
    // Stored at once rather than on leaving, so whichever screen comes next finds the new choice.
    GameSettings::SelectedMaterial = skin;
    _textureCar();
    if (auto* icons = dynamic_cast<Orvane::Widget_IconList*>(mWidgetMgr->getWidget(W_SKINS))) {
        icons->selectIconWithID(index);
    }
    // A built-in skin cannot be edited even if its row says editable; the player's own needs the
    // editable flag.
    if (Orvane::Widget* edit = mWidgetMgr->getWidget(W_EDIT)) edit->setEnabled(!skin.mBuiltIn && skin.mEditable);
}

void Screen_CarChooser::_textureCar()
{
    // Until the skin textures are listed the car keeps what it wears.
    if (mMaterialIndex < 0 || mMaterialIndex >= static_cast<int>(mSkinTextures.size())) return;
    mStage.setSkin(mSkinTextures[static_cast<std::size_t>(mMaterialIndex)]);
}

void Screen_CarChooser::_skinArrived(int index, const std::shared_ptr<Orvane::Texture>& skin)
{
    // Guards against a picture for an index that has no entry in mSkinTextures yet.
    if (index < 0 || index >= static_cast<int>(mSkinTextures.size())) return;
    mSkinTextures[static_cast<std::size_t>(index)] = skin;
    if (auto* icons = dynamic_cast<Orvane::Widget_IconList*>(mWidgetMgr->getWidget(W_SKINS))) {
        icons->setIconTexture(index, skin);
    }
    // A picture for another skin just waits in mSkinTextures; the car changes only if it is
    // wearing this one.
    if (index == mMaterialIndex) _textureCar();
}

void Screen_CarChooser::_loadCar()
{
    // The name goes into the settings first, as loadCar is not given one. mCarIndex must be in
    // range here, which enter and _changeCar see to; with no cars listed the stored name stays.
    if (!mCarNames.empty()) GameSettings::SelectedCar = mCarNames[static_cast<std::size_t>(mCarIndex)];
    mStage.loadCar(Vector2(0.0f, 0.0f), nullptr);
    // The new car has to be given the chosen skin again. On entry this does nothing until _buildUI
    // has listed the textures, and _setMaterial dresses the car then.
    _textureCar();
}

void Screen_CarChooser::_changeCar(int step)
{
    const int count = static_cast<int>(mCarNames.size());
    if (count == 0) return;
    mCarIndex += step;
    // Wraps round at both ends: with 12 cars, stepping back from 0 gives -1 and then 11, and
    // stepping on from 11 gives 12 and then 0. This suits steps of one; a longer step would land
    // on an end, not carry the remainder over.
    if (mCarIndex < 0) mCarIndex = count - 1;
    if (mCarIndex >= count) mCarIndex = 0;
    _writeCarCount();
    _loadCar();
}

void Screen_CarChooser::_replaceStack(PlonkoScreen* screen)
{
    ScreenManager::replaceAllScreens(screen);
}

void Screen_CarChooser::_showNotice(const std::string& line1Key, const std::string& line2Key)
{
    auto* dialogue = new Screen_DialogueBox();
    dialogue->mDialogueKind = Screen_DialogueBox::DK_ONE_BUTTON;
    dialogue->setText(Orvane::TextManager::getString(line1Key), Orvane::TextManager::getString(line2Key));
    ScreenManager::prepPushScreen(dialogue);
    // Flushed here so that the notice goes up now and does not wait for a later flush.
    ScreenManager::flushPrepScreens();
}

void Screen_CarChooser::_goPaintEditor(bool newDrawing)
{
    auto* editor = new Screen_CarCustomize();
    // Set before the editor is handed over, so it already knows its mode when it is entered.
    editor->mNewDrawing = newDrawing;
    _replaceStack(editor);
    mLeaving = true;
}

void Screen_CarChooser::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    switch (widgetId) {
    case W_PREVIOUS: _changeCar(-1); break;
    case W_NEXT: _changeCar(+1); break;
    case W_SKINS:
        if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) sounds->playSoundFromGroup(1, 1.0f);
        _setMaterial(ret.mInt);
        break;
    case W_EDIT: _goPaintEditor(false); break;
    case W_NEW_PAINT: _goPaintEditor(true); break;
    case W_TRANSFORM:
        // The widget's event has to carry its flag, and there has to be a car on the stage, for a
        // transformation to start.
        if (ret.mFlag && mStage.mCar != nullptr) mStage.mCar->Transform();
        break;
    case W_BACK:
        _replaceStack(new Screen_MainMenu());
        mLeaving = true;
        break;
    case W_IMPORT: {
        const Vector2 size = widget != nullptr ? widget->getSize() : Vector2();
        const Vector2 centre = widget != nullptr ? widget->getPosition() : Vector2();
        // The widget's position is its centre, but the message takes the top left corner: centre
        // (200, 100) and size (80, 40) give (160, 80, 80, 40).
        chooserSend(Message_ShowImportMaterialRequest(centre.X - size.X / 2.0f, centre.Y - size.Y / 2.0f, size.X,
                                                      size.Y));
        break;
    }
    // Only asks for the login. The answer comes back to messageRx as MID_SOCIAL_LOGIN_STATE, and
    // update then opens the showroom or a notice.
    case W_POST: chooserSend(Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SOCIAL_LOGIN)); break;
    default: break;
    }
}

// ---- messages

bool Screen_CarChooser::_importPhoto(const std::string& path)
{
    // An error here is not checked, because a folder that could not be made shows up as a failed
    // write below.
    std::error_code error;
    std::filesystem::create_directories(chooserMaterialsFolder(), error);
    // Takes the lowest free number: with 0.png and 1.png present the picture becomes 2.png, and a
    // gap left by a removed file is used again.
    int n = 0;
    while (Orvane::FileHelper::fileExists(chooserMaterialsFolder() + std::to_string(n) + ".png")) ++n;
    const std::string name = std::to_string(n) + ".png";

    std::string picture;
    if (!Orvane::FileHelper::readWholeFile(path, picture)) {
        Orvane::Log::error("Skin import: " + path + " cannot be read");
        return false;
    }
    // The picture is stored before its row is written, so the table does not list a skin whose
    // file could not be saved.
    if (!Orvane::FileHelper::replaceWholeFile(chooserMaterialsFolder() + name, picture)) {
        Orvane::Log::error("Skin import: the picture cannot be stored in " + chooserMaterialsFolder());
        return false;
    }

    const auto& f = QuivoConstant::CarMaterialInfoFieldNames;
    // The columns are named in another order than in the SELECT, so the values must follow this
    // list: field 2 gets 0, the file name is bound to the placeholder, built-in is 0 and editable
    // is 1.
    SQLStatement insert(GameSettings::Database, "INSERT INTO CarMaterialInfo ( " + f[2] + ", " + f[0] + ", " + f[1] +
                                                    ", " + f[4] + ", " + f[3] +
                                                    ") VALUES ( 0, ?, 0, 1,  CURRENT_TIMESTAMP)",
                        name);
    const bool listed = insert.run();
    Orvane::Log::infof("result [%d]", insert.getLastResult());
    if (!listed) {
        // A picture no row lists is no skin the player can pick.
        Orvane::Log::error("Skin import: the skin could not be listed; its picture is removed");
        Orvane::FileHelper::deleteFile(chooserMaterialsFolder() + name);
        return false;
    }
    chooserSend(Message_AnalyticsCarSkinEvent(Message_AnalyticsCarSkinEvent::ET_CREATED_NEW));
    // The chooser that messageRx makes next looks for this file name in enter, and so opens with
    // the imported skin on the car.
    GameSettings::SelectedMaterial = MaterialInfo(name, false, true);
    return true;
}

bool Screen_CarChooser::messageRx(const Orvane::Message& msg)
{
    if (msg.mCategory != Orvane::MC_PLATFORM) return false;
    if (msg.mID == QuivoConstant::MID_IMPORT_SKIN_DONE) {
        const auto* import = dynamic_cast<const Message_ImportMaterialWithImg*>(&msg);
        if (import == nullptr) return false;
        // On failure this chooser stays up with its old list and selection, and the notice is
        // shown over it.
        if (!_importPhoto(import->mFilename)) {
            _showNotice("SKIN_IMPORT_FAILED_LINE1", "SKIN_IMPORT_FAILED_LINE2");
            return true;
        }
        auto* loading = new Screen_Loading();
        // The skin list is read in prepPreload, so a new chooser behind a loading screen is what
        // picks up the new row.
        loading->setLoadScreens({new Screen_CarChooser()});
        _replaceStack(loading);
        return true;
    }
    if (msg.mID == QuivoConstant::MID_SOCIAL_LOGIN_STATE) {
        if (const auto* login = dynamic_cast<const Message_NotifyFacebookLogin*>(&msg)) {
            if (login->mLoggedIn) {
                // The answer is only noted here; update changes screens, so that does not happen
                // in the middle of message delivery.
                mGoShowroom = true;
            } else {
                mShowNeedLogin = true;
            }
        }
    }
    return false;
}

// ---- frames

void Screen_CarChooser::update(float dt, bool isTop)
{
    (void)isTop; // a dialogue above does not stop the stage
    mStage.step(dt);
    if (!mHasOwnSkins && mNewPaintButton != nullptr) {
        mPulseTime += dt;
        // Swings between 0 and 1: at 4 radians a second the button is largest after about 0.39
        // seconds and back at its start after about 0.79.
        const float f = std::fabs(std::sin(4.0f * mPulseTime));
        mNewPaintButton->setSize(mPulseSizeFrom + (mPulseSizeTo - mPulseSizeFrom) * f);
        mNewPaintButton->setTextScale(mPulseTextScaleFrom + (mPulseTextScaleTo - mPulseTextScaleFrom) * f);
    }
    if (mTransformButton != nullptr && mStage.mCar != nullptr) {
        // The button follows the car's chassis on screen, so it is placed after the stage has
        // moved and before the widgets are updated.
        mTransformButton->setPosition(
            mStage.worldToScreen(mStage.mCar->mChassis->mDerivedPosition, Orvane::ScreenCoord::sScreenSize));
    }
    mWidgetMgr->update(dt);
    mStage.pauseSounds();

    if (mGoShowroom && !mLeaving) {
        _replaceStack(new Screen_Showroom());
        mLeaving = true; // one hand-over, however many frames the flush waits
    }
    // Cleared once shown, so one refused login gives one notice; while the screen is being
    // replaced none is pushed.
    if (mShowNeedLogin && !mLeaving) {
        _showNotice("FACEBOOK_NEED_LOGIN", "FACEBOOK_NEED_LOGIN_2");
        mShowNeedLogin = false;
    }
}

void Screen_CarChooser::draw(int layer)
{
    if (layer == 0) {
        mStage.draw(mBGTexture);
    } else if (layer == 1) {
        GarageStage::drawWidgets(*this);
    }
}

int Screen_CarChooser::commandButton(Orvane::GameCommand command) const
{
    // Returning a widget id lets a key or controller command act through the same button, and so
    // the same handleEvent case, as a touch.
    switch (command) {
    case Orvane::GameCommand::Back: return W_BACK;
    case Orvane::GameCommand::PreviousItem: return W_PREVIOUS;
    case Orvane::GameCommand::NextItem: return W_NEXT;
    case Orvane::GameCommand::Transform: return W_TRANSFORM;
    default: return kNoButton;
    }
}

} // namespace Plonko
