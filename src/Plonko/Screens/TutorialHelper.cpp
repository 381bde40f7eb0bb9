/*
 * Teaches the driving controls and the car's change of shape during play. Each frame runs in the
 * order notifyDriveFinger() while a finger is down, update(), then draw(), which clears the finger
 * flag again. update() decides what has been learnt from the finger, the car's speed and its shape
 * inside two regions; draw() shows a thumb for each control not yet learnt and a hint in a region
 * whose shape is still wanted. _thumbPlace() does the layout for both the drawing and
 * shownBoxes().
 */
#include "Plonko/Screens/TutorialHelper.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"

namespace Plonko {

using Orvane::Color;
using Orvane::ScreenCoord;
using Orvane::Vector2;

namespace {

// A place given as a fraction of the screen plus an offset: at(0.5, 1, 0, 0) is half the width and
// the full height.
Vector2 at(float rx, float ry, float px, float py)
{
    return ScreenCoord(Vector2(rx, ry), Vector2(px, py)).toScreen();
}

bool largeScreen()
{
    return Orvane::PlatformManager::getInstancePtr()->getCurrentPlatform() == 1;
}

} // namespace

TutorialHelper::TutorialHelper(Car* car, Screen_Game* screen) : mCar(car), mScreen(screen)
{
    Orvane::TextureManager::getManager()->loadTextureAtlas(GameSettings::ContentBasePath +
                                                           "/Textures/Atlases/atlasTutorial.xml");
    mThumbTexture = PlonkoScreen::loadTexture("Content/Textures/Tutorial/thumb.png");
    mThumbBlinkTexture = PlonkoScreen::loadTexture("Content/Textures/Tutorial/thumb-blink.png");
    mThumbTouchTexture = PlonkoScreen::loadTexture("Content/Textures/Tutorial/thumb-touch.png");
    mTouchCarTexture = PlonkoScreen::loadTexture("Content/Textures/Tutorial/touch-car.png");
    mFingerTexture = PlonkoScreen::loadTexture("Content/Textures/Tutorial/finger.png");
    mTapCarFingerYCurve = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/TapCarFingerY.xml");
    mFont = Orvane::FontManager::getInstancePtr()->getFont("normal");
    const std::shared_ptr<Orvane::Texture> key = PlonkoScreen::loadTexture("Content/Textures/InGame/keycap.png");
    // The order matters: entries 0 and 1 belong to the right thumb, 2 and 3 to the left, and they
    // are picked by (right ? 0 : 2) + i.
    for (const char* name : {"TUTORIAL_KEY_ACCEL", "TUTORIAL_PAD_ACCEL", "TUTORIAL_KEY_BRAKE", "TUTORIAL_PAD_BRAKE"}) {
        mThumbKeys.emplace_back(Orvane::TextManager::getString(name), mFont, key);
    }
}

void TutorialHelper::setInflateRegion(Vector2 min, Vector2 max)
{
    mInflateRegion = Orvane::AABB(min, max);
}

void TutorialHelper::setDeflateRegion(Vector2 min, Vector2 max)
{
    mDeflateRegion = Orvane::AABB(min, max);
}

// The exact middle is in neither half, as the left side is tested with a strict less-than
// elsewhere.
bool TutorialHelper::isRightHalf(float x)
{
    return x > ScreenCoord::sScreenSize.X * 0.5f;
}

// Has to be called on every frame the finger is down, since draw() clears the flag and update()
// then sets the hold back to zero. On a screen 800 wide the line is at 200: going from 150 to 250
// restarts the hold, from 250 to 500 does not.
void TutorialHelper::notifyDriveFinger(Vector2 pos)
{
    // A finger that crosses the line a quarter of the width from the left
    // edge starts the hold over; moving between the halves elsewhere keeps it.
    const float quarter = ScreenCoord::sScreenSize.X * 0.25f;
    if ((mDriveFingerPos.X < quarter) != (pos.X < quarter)) mDriveHoldTime = 0.0f;
    mDriveFingerPos = pos;
    mDriveFingerDown = true;
}

void TutorialHelper::update(float dt)
{
    if (mCar == nullptr || mCar->mChassis == nullptr) return;
    const CarChassis& chassis = *mCar->mChassis;
    Orvane::SoundManager* sounds = GameSettings::getSoundManager();
    if (!mAccelerateLearnt || !mBrakeLearnt) {
        mThumbTime += dt;
        const float x = mDriveFingerPos.X;
        const float half = ScreenCoord::sScreenSize.X * 0.5f;
        // Learnt either by result, the car going fast enough forwards, or by holding long enough,
        // so a car that is stuck does not block the lesson. The brake test below mirrors this with
        // the speed negated. A finger is in one half at a time, so the shared hold time grows once
        // a frame.
        if (!mAccelerateLearnt && mDriveFingerDown && x > half) {
            mDriveHoldTime += dt;
            if (chassis.mDerivedVelocity.X > kLearnSpeed || mDriveHoldTime > kLearnHoldTime) {
                mAccelerateLearnt = true;
                if (sounds != nullptr) sounds->playSoundFromGroup(kLearntSoundGroup, 1.0f);
            }
        }
        if (!mBrakeLearnt && mDriveFingerDown && x < half) {
            mDriveHoldTime += dt;
            if (chassis.mDerivedVelocity.X < -kLearnSpeed || mDriveHoldTime > kLearnHoldTime) {
                mBrakeLearnt = true;
                if (sounds != nullptr) sounds->playSoundFromGroup(kLearntSoundGroup, 1.0f);
            }
        }
    }
    if (!mDriveFingerDown) mDriveHoldTime = 0.0f;

    const Vector2 pos = chassis.mDerivedPosition;
    const bool inInflate = mInflateRegion.contains(pos);
    const bool inDeflate = mDeflateRegion.contains(pos);
    // The first region wants Shape2 and the second Shape1. Outside both, the notification is taken
    // down on every update.
    if (inInflate) _updateRegion(Car::TransformState_Shape2, mInflateDone, dt);
    if (inDeflate) _updateRegion(Car::TransformState_Shape1, mDeflateDone, dt);
    if (!inInflate && !inDeflate) DrawOnTop::getInstancePtr()->killNotification(kNotificationId);
}

// done follows the shape the car has now, not whether it was ever reached: changing back inside
// the region brings the hint up again.
void TutorialHelper::_updateRegion(int wantedState, bool& done, float dt)
{
    if (mCar->mTransformState == static_cast<Car::TransformState>(wantedState)) {
        done = true;
        DrawOnTop::getInstancePtr()->killNotification(kNotificationId);
        mRegionTime = 0.0f;
        return;
    }
    done = false;
    mRegionTime += dt;
    const char* key = largeScreen() ? "TUTORIAL_GROWSHRINK_IPAD" : "TUTORIAL_GROWSHRINK";
    DrawOnTop::getInstancePtr()->goNotification(kNotificationId, 99.0f, DesktopVariant::text(key), 0.5f);
}

// Checks the position afresh, so the hint goes as soon as the car leaves the region.
// _drawTapCarHint() relies on the null checks here, as it uses the chassis without its own.
bool TutorialHelper::_hintShown() const
{
    if (mCar == nullptr || mCar->mChassis == nullptr) return false;
    const Vector2 pos = mCar->mChassis->mDerivedPosition;
    return (mInflateRegion.contains(pos) && !mInflateDone) || (mDeflateRegion.contains(pos) && !mDeflateDone);
}

TutorialHelper::ThumbPlace TutorialHelper::_thumbPlace(bool right) const
{
    // Sizes in pixels of the design resolution: a thumb of 30 real
    // millimetres would cover most of a phone's screen.
    const Vector2 scale = ScreenCoord::sResConvert;
    // Cut to whole pixels: at a scale of 2 the smaller thumb is 60 wide and 68 high.
    const float s = largeScreen() ? 38.0f : 30.0f;
    const float w = std::trunc(s * scale.X);
    const float h = std::trunc(s * 1.13372f * scale.Y);
    ThumbPlace place;
    place.touched = mDriveFingerDown && (right ? isRightHalf(mDriveFingerPos.X)
                                               : mDriveFingerPos.X < ScreenCoord::sScreenSize.X * 0.5f);
    // A touched thumb follows the finger up and down, 20 lower; otherwise it rests just below the
    // middle.
    const float y = std::trunc(place.touched ? mDriveFingerPos.Y + 20.0f : at(0.0f, 0.5f, 0.0f, 30.0f).Y);
    // The centre is 0.45 of the width from the edge, so a twentieth of the thumb hangs off the
    // screen.
    const Vector2 pos = right ? at(1.0f, 0.0f, -0.45f * w, 0.0f) : at(0.0f, 0.0f, 0.45f * w, 0.0f);
    place.at = Vector2(std::trunc(pos.X), y);
    // The negative width mirrors the one picture for the right hand. The box below takes the plain
    // sizes, so its corners stay in order.
    place.size = right ? Vector2(-w, -h) : Vector2(w, -h);
    place.box = Orvane::AABB::around(place.at, Vector2(w, h));
    if (place.touched || mThumbKeys.size() != 4) return place;
    // The key and the controller's button that do what the thumb shows, one
    // over the other beside it, towards the middle of the screen: under it
    // they would reach down to the level's buttons of that corner.
    const float room = std::trunc(w * 1.3f);
    const float gap = 0.1f * room;
    // The finger fills the middle of its picture only.
    const float finger = 0.3f * w;
    std::vector<Orvane::AABB> boxes;
    float height = 0.0f;
    float width = 0.0f;
    for (int i = 0; i < 2; ++i) {
        const Orvane::KeyCap& key = mThumbKeys[static_cast<std::size_t>((right ? 0 : 2) + i)];
        // Measured with the control at the origin, so the box holds the key's offset from its
        // control; the second loop uses that to place it.
        boxes.push_back(key.boxFor(Vector2(), Vector2(room, room)));
        height += boxes.back().Max.Y - boxes.back().Min.Y;
        width = std::max(width, boxes.back().Max.X - boxes.back().Min.X);
    }
    height += gap;
    // Half the wider key is added so that both keys clear the finger by the gap, on the side
    // towards the middle of the screen.
    const float middleX =
        right ? place.at.X - finger - gap - width * 0.5f : place.at.X + finger + gap + width * 0.5f;
    // Centres the pair on the thumb: for a box from 100 to 168, two keys of 20 and a gap of 8, the
    // first starts at 110 and the second at 138, leaving 10 above and below.
    float top = (place.box.Min.Y + place.box.Max.Y - height) * 0.5f;
    for (int i = 0; i < 2; ++i) {
        // boxFor hangs the key from its control's lower edge: the control's
        // centre that puts the key's box where it goes.
        const Orvane::AABB& box = boxes[static_cast<std::size_t>(i)];
        const Vector2 control(middleX - (box.Min.X + box.Max.X) * 0.5f, top - box.Min.Y);
        place.keyControls[i] = control;
        place.keyRoom = Vector2(room, room);
        top += box.Max.Y - box.Min.Y + gap;
    }
    place.keys = true;
    return place;
}

// One box for each control still to be learnt, the right one first, grown to take in its keys. The
// hint at the car is not included.
std::vector<Orvane::AABB> TutorialHelper::shownBoxes() const
{
    std::vector<Orvane::AABB> boxes;
    if (mAccelerateLearnt && mBrakeLearnt) return boxes;
    for (const bool right : {true, false}) {
        if (right ? mAccelerateLearnt : mBrakeLearnt) continue;
        const ThumbPlace place = _thumbPlace(right);
        Orvane::AABB box = place.box;
        for (int i = 0; place.keys && i < 2; ++i) {
            const Orvane::KeyCap& key = mThumbKeys[static_cast<std::size_t>((right ? 0 : 2) + i)];
            box.expandToInclude(key.boxFor(place.keyControls[i], place.keyRoom));
        }
        boxes.push_back(box);
    }
    return boxes;
}

void TutorialHelper::_drawThumb(bool right)
{
    const ThumbPlace place = _thumbPlace(right);
    // True for half of each cycle of about 0.8 seconds.
    const bool blinkOff = std::sin(8.0f * mThumbTime) <= 0.0f;
    std::shared_ptr<Orvane::Texture> picture;
    if (place.touched) {
        // Shades the half of the screen the finger is on: centre at three quarters or one quarter
        // of the width, half the width across.
        Orvane::QuadHelper::drawQuadColored(at(right ? 0.75f : 0.25f, 0.5f, 0.0f, 0.0f), 0.0f,
                                            at(0.5f, 1.0f, 0.0f, 0.0f), Color(64, 64, 0, 64));
        picture = mThumbTouchTexture;
    } else if (right) {
        // The brake thumb starts blinking once accelerating has been learnt.
        picture = blinkOff ? mThumbBlinkTexture : mThumbTexture;
    } else {
        picture = blinkOff || !mAccelerateLearnt ? mThumbTexture : mThumbBlinkTexture;
    }
    if (picture) mSpriteBatch.drawQuad(1, picture, place.at, 0.0f, place.size, Color::White);
    for (int i = 0; place.keys && i < 2; ++i) {
        const Orvane::KeyCap& key = mThumbKeys[static_cast<std::size_t>((right ? 0 : 2) + i)];
        key.draw(mSpriteBatch, 6, place.keyControls[i], place.keyRoom);
    }
    if (place.touched && mFont != nullptr) {
        const std::string text = Orvane::TextManager::getString(right ? "TUTORIAL_ACCEL" : "TUTORIAL_BRAKE");
        const float cx = right ? 0.75f : 0.25f;
        const float y = place.at.Y;
        // A pale copy one pixel off on the layer below, so the black text stands out.
        mSpriteBatch.drawString(2, mFont, text, at(cx, 0.0f, 1.0f, y - 151.0f), 0.0f, 1.0f,
                                Color(128, 128, 128, 128), Orvane::BitmapFont::JUSTIFY_CENTER);
        mSpriteBatch.drawString(3, mFont, text, at(cx, 0.0f, 0.0f, y - 150.0f), 0.0f, 1.0f, Color::Black,
                                Orvane::BitmapFont::JUSTIFY_CENTER);
    }
}

void TutorialHelper::_drawTapCarHint()
{
    const float b = std::sin(8.0f * mRegionTime);
    if (largeScreen()) {
        const Vector2 scale = ScreenCoord::sResConvert;
        if (b > 0.0f && mTouchCarTexture) {
            mSpriteBatch.drawQuad(4, mTouchCarTexture, mTouchCarPos, 0.0f, Vector2(35.0f * scale.X, 35.0f * scale.Y),
                                  Color::White);
        }
        return;
    }
    // The curve says how near the finger is: at 1 it touches the car, at 0 it is three quarters of
    // the screen height lower.
    const float f = mTapCarFingerYCurve.Evaluate(mRegionTime);
    const bool grown = mCar->isMostlyTransformed(Car::TransformState_Shape2);
    // Draws nothing while the car is between the two shapes.
    if (!grown && !mCar->isMostlyTransformed(Car::TransformState_Shape1)) return;
    if (mScreen == nullptr) return;
    const Vector2 c = mScreen->worldToScreen(mCar->mChassis->mDerivedPosition);
    if (f > 0.9f && mTouchCarTexture) {
        // The touch mark is a quarter larger for the grown car, 160 instead of 128 at a scale of
        // 1.
        const float k = 128.0f * ScreenCoord::sResConvert.X * (grown ? 1.25f : 1.0f);
        mSpriteBatch.drawQuad(4, mTouchCarTexture, c, 0.0f, Vector2(k, k), Color::White);
    }
    const Vector2 screen = ScreenCoord::sScreenSize;
    const float fw = at(0.25f, 0.0f, 0.0f, 0.0f).X;
    // Works out to three quarters of the screen height: on 800 by 480 the finger is 200 wide and
    // 360 high.
    const float fh = fw / (screen.X / screen.Y) * 3.0f;
    if (mFingerTexture) {
        mSpriteBatch.drawQuad(5, mFingerTexture, Vector2(c.X, c.Y + 0.45f * fh + (1.0f - f) * 0.75f * screen.Y),
                              0.0f, Vector2(fw, -fh), Color::White);
    }
}

void TutorialHelper::draw()
{
    const bool thumbs = !mAccelerateLearnt || !mBrakeLearnt;
    const bool hint = _hintShown();
    if (thumbs || hint) {
        PlonkoScreen::setScreenProjection();
        mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
        if (!mAccelerateLearnt) _drawThumb(true);
        if (!mBrakeLearnt) _drawThumb(false);
        if (hint) _drawTapCarHint();
        mSpriteBatch.flush();
    }
    // Cleared even when nothing was drawn, so a lifted finger is noticed by the next update()
    // simply because nobody reported it.
    mDriveFingerDown = false;
}

// Starts the lessons over but keeps the two regions. A notification on show is left to
// killNotifications().
void TutorialHelper::reset()
{
    mAccelerateLearnt = false;
    mBrakeLearnt = false;
    mDriveFingerDown = false;
    mInflateDone = false;
    mDeflateDone = false;
    mRegionTime = 0.0f;
    mThumbTime = 0.0f;
}

void TutorialHelper::killNotifications()
{
    DrawOnTop::getInstancePtr()->killNotification(kNotificationId);
}

// The region flags are not stored, since update() works them out again from the car's shape.
void TutorialHelper::saveState(Orvane::BinaryWriter& writer)
{
    writer.Write(mAccelerateLearnt);
    writer.Write(mBrakeLearnt);
}

void TutorialHelper::restoreState(Orvane::BinaryReader& reader)
{
    reader.Read(mAccelerateLearnt);
    reader.Read(mBrakeLearnt);
}

// Reads the same two values as restoreState() but leaves the helper unchanged, so the reader moves
// on past them. It has to follow any change to saveState().
void TutorialHelper::simulateRestoreState(Orvane::BinaryReader& reader)
{
    bool accelerate = false;
    bool brake = false;
    reader.Read(accelerate);
    reader.Read(brake);
    Orvane::Log::infof("simulateRestoreState: %d, %d", accelerate ? 1 : 0, brake ? 1 : 0);
}

} // namespace Plonko
