/*
 * Runs a short unattended scene around the player's car and then leaves by itself. Entering loads
 * the textures, builds the stage's world and reads the scene, with takeMarker picking out the
 * camera and logo entries, and only then adds the car. Each update advances mTimer and the stage;
 * once the mark is passed it broadcasts the post request and replaces all screens. Drawing layers
 * the paper background, the stage and the logo, using the values the markers left behind.
 */
#include "Plonko/Screens/Screen_Showroom.h"

#include <GLES/gl.h>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageCategory.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/StringHelper.h"
#include "Plonko/GameSettings.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/World/DrawBodyHelper.h"

namespace Plonko {

using Orvane::Vector2;

namespace {


// Falls back to 1.5 while the screen height is not positive, which avoids a division by zero; a
// 960 by 640 screen also gives 1.5.
float showroomAspect()
{
    const Vector2 size = Orvane::ScreenCoord::sScreenSize;
    return size.Y > 0.0f ? size.X / size.Y : 1.5f;
}

} // namespace

Screen_Showroom::Screen_Showroom() : PlonkoScreen(kScreenId), mStage(showroomAspect()) {}

Screen_Showroom::~Screen_Showroom() = default;

void Screen_Showroom::enter()
{
    PlonkoScreen::enter();
    mBGTexture = loadTexture("Content/Textures/BG/0paper.pvr4");
    mStage.mFillTextures = {loadTexture("Content/Textures/Fill/fill2.pvr4"),
                            loadTexture("Content/Textures/Fill/fill3.pvr4"),
                            loadTexture("Content/Textures/Fill/fill4.pvr4")};
    mLogoTexture = loadTexture("Content/Textures/LOGO_horiz.png");
    mStage.buildWorld();
    mStage.loadScene("show_room.scene", [this](const SceneDescription::ObjectInfo& entry) { return takeMarker(entry); });
    // The scene is loaded before the car is placed at the stage's start position. The callback
    // gives a skin that arrives later to the stage.
    mStage.loadCar(mStage.mCarStartPosition,
                   mSkins.texture(GameSettings::SelectedMaterial,
                                  [this](const std::shared_ptr<Orvane::Texture>& skin) { mStage.setSkin(skin); }));
    // Has to follow loadScene, because takeMarker sets mCamSize while the scene is being read.
    DrawBodyHelper::setCameraSize(mStage.mCamSize);
}

// Returns true for an entry used up here and false for the rest. Names are matched by substring,
// so a name with extra characters around the marker word still counts.
bool Screen_Showroom::takeMarker(const SceneDescription::ObjectInfo& entry)
{
    if (Orvane::StringHelper::stringContains(entry.mName, "cameraSize")) {
        mStage.mCamPos = entry.mPosition;
        // Only the marker's width is used; the height follows from the stage's aspect, so the view
        // is not stretched. A width of 30 at aspect 1.5 gives a height of 20.
        mStage.mCamSize = Vector2(entry.mScale.X, entry.mScale.X / mStage.mAspect);
        return true;
    }
    if (Orvane::StringHelper::stringContains(entry.mName, "logoSize")) {
        mLogoPos = entry.mPosition;
        mLogoSize = entry.mScale;
        return true;
    }
    return false;
}

void Screen_Showroom::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_Showroom::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

void Screen_Showroom::handleEvent(int, const Orvane::Widget::WidgetActionRet&, Orvane::Widget*) {}

void Screen_Showroom::update(float dt, bool isTop)
{
    (void)isTop;
    const bool wasDue = mTimer > kPostAfterSeconds;
    mTimer += dt;
    // Once: the frame whose time first passes the mark (the showroom goes at the next flush).
    if (!wasDue && mTimer > kPostAfterSeconds) {
        // Sent before the screens are replaced, while the showroom is still the current screen.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SOCIAL_POST_CAR));
        auto* loading = new Screen_Loading();
        loading->setLoadScreens({new Screen_CarChooser()});
        Orvane::ScreenManager::replaceAllScreens(loading);
    }
    mStage.step(dt);
    mWidgetMgr->update(dt);
    // Comes after the step, so it also acts on sounds that the step may have started this frame.
    mStage.pauseSounds();
}

void Screen_Showroom::draw(int layer)
{
    if (layer == 0) {
        setScreenProjection();
        const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
        if (mBGTexture != nullptr) {
            // Blending is off because the background covers the whole screen. The negative height
            // in the next call flips the picture vertically.
            Orvane::GraphicsGL::setAlphaBlending(false, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            Orvane::QuadHelper::drawQuad(mBGTexture->getGLName(), screen * 0.5f, 0.0f, Vector2(screen.X, -screen.Y),
                                         Orvane::Rect(0.0f, 0.0f, 1.0f, 1.0f), Orvane::Color::White,
                                         GL_CLAMP_TO_EDGE);
        }
        mStage.draw(nullptr);
        // The logo's place and size come from the scene, so it is drawn after the stage, under the
        // projection then in force. Without a logo marker the size stays zero and nothing is
        // drawn.
        if (mLogoTexture != nullptr && mLogoSize.X != 0.0f && mLogoSize.Y != 0.0f) {
            Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            Orvane::QuadHelper::drawQuad(mLogoTexture->getGLName(), mLogoPos, 0.0f, mLogoSize, Orvane::Color::White);
        }
    } else if (layer == 1) {
        GarageStage::drawWidgets(*this);
    }
}

} // namespace Plonko
