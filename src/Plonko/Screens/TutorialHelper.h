#pragma once

#include <memory>
#include <vector>

#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {
class BinaryReader;
class BinaryWriter;
class BitmapFont;
class Texture;
} // namespace Orvane

namespace Plonko {

class Car;
class Screen_Game;

// Teaches a new player the controls inside a level: two thumbs blink at the
// lower corners until the player has accelerated (right half of the screen,
// or the key and controller button named under the thumb) and braked (left
// half), and in the tutorial level a finger shows the player
// to tap the car to grow it inside one region and to shrink it inside
// another, with a help line on the on-top overlay. Durations are game time.
class TutorialHelper {
public:
    static constexpr float kLearnSpeed = 10.0f;
    static constexpr float kLearnHoldTime = 4.0f;
    static constexpr int kLearntSoundGroup = 1;
    static constexpr int kNotificationId = 1;

    TutorialHelper(Car* car, Screen_Game* screen);
    TutorialHelper(const TutorialHelper&) = delete;
    TutorialHelper& operator=(const TutorialHelper&) = delete;

    void setInflateRegion(Orvane::Vector2 min, Orvane::Vector2 max);
    void setDeflateRegion(Orvane::Vector2 min, Orvane::Vector2 max);
    void update(float dt);
    // The drive control's main finger of this frame, in screen pixels.
    void notifyDriveFinger(Orvane::Vector2 pos);
    void draw();
    void reset();
    void killNotifications();

    void saveState(Orvane::BinaryWriter& writer);
    void restoreState(Orvane::BinaryReader& reader);
    static void simulateRestoreState(Orvane::BinaryReader& reader);

    // Whether a screen x lies on the right (accelerating) half.
    static bool isRightHalf(float x);
    // Where the thumbs still to be learnt are drawn, each with the keys
    // named beside it (screen pixels); none once both are learnt.
    std::vector<Orvane::AABB> shownBoxes() const;

    Car* mCar;
    Screen_Game* mScreen;
    std::shared_ptr<Orvane::Texture> mThumbTexture;
    std::shared_ptr<Orvane::Texture> mThumbBlinkTexture;
    std::shared_ptr<Orvane::Texture> mThumbTouchTexture;
    std::shared_ptr<Orvane::Texture> mTouchCarTexture;
    std::shared_ptr<Orvane::Texture> mFingerTexture;
    Orvane::AABB mInflateRegion;
    Orvane::AABB mDeflateRegion;
    Orvane::Curve mTapCarFingerYCurve;
    Orvane::BitmapFont* mFont = nullptr;
    bool mAccelerateLearnt = false;
    bool mBrakeLearnt = false;
    bool mDriveFingerDown = false;
    Orvane::Vector2 mDriveFingerPos;
    float mDriveHoldTime = 0.0f;
    bool mInflateDone = false;
    bool mDeflateDone = false;
    Orvane::Vector2 mTouchCarPos;
    float mThumbTime = 0.0f;
    float mRegionTime = 0.0f;

private:
    // Where a thumb is drawn this frame: its picture (drawn at `at`, of
    // `size`, mirrored for the right hand) and box, and, while no finger
    // is on it, the controls its two keys are drawn for.
    struct ThumbPlace {
        bool touched = false;
        Orvane::Vector2 at;
        Orvane::Vector2 size;
        Orvane::AABB box;
        bool keys = false;
        Orvane::Vector2 keyControls[2];
        Orvane::Vector2 keyRoom;
    };
    ThumbPlace _thumbPlace(bool right) const;
    // Inside a region: the hint runs until the car has the region's shape.
    void _updateRegion(int wantedState, bool& done, float dt);
    void _drawThumb(bool right);
    void _drawTapCarHint();
    bool _hintShown() const;

    Orvane::SpriteBatch mSpriteBatch;
    // Beside the accelerating thumb its key and controller button, then beside the braking one.
    std::vector<Orvane::KeyCap> mThumbKeys;
};

} // namespace Plonko
