#pragma once

#include <memory>
#include <string>

#include "Orvane/Math/Vector2.h"
#include "Plonko/Screens/GarageStage.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/ScreenId.h"
#include "Plonko/Screens/SkinTextures.h"

namespace Orvane {
class Texture;
}

namespace Plonko {

// The photo stage for a post of the player's car: the selected car in the
// selected skin dropped into the showroom scene with the game's logo, left
// to run for just over five seconds. Then it asks the platform to post a
// picture of the screen and hands over to a fresh car chooser through the
// loading screen. A skin of the player's is decoded off the frame loop (the
// blank canvas until it comes). No input, no widgets, no settings.
class Screen_Showroom : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_SHOWROOM;
    static constexpr float kPostAfterSeconds = 5.0f;

    Screen_Showroom();
    ~Screen_Showroom() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;

    // The scene entries the showroom reads for itself: the camera and the logo.
    bool takeMarker(const SceneDescription::ObjectInfo& entry);

    GarageStage mStage;
    float mTimer = 0.0f;
    std::shared_ptr<Orvane::Texture> mLogoTexture;
    Orvane::Vector2 mLogoPos;
    Orvane::Vector2 mLogoSize;
    // Last: its worker is stopped and joined before the stage goes.
    SkinTextures mSkins;
};

} // namespace Plonko
