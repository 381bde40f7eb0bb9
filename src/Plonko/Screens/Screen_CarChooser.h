#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/MaterialInfo.h"
#include "Plonko/Screens/GarageStage.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/ScreenId.h"
#include "Plonko/Screens/SkinTextures.h"

namespace Orvane {
class Widget_Label;
class Widget_PushButton;
} // namespace Orvane

namespace Plonko {

// The garage's entry screen: the cars of CarInfo stepped through with
// previous and next, the skins of CarMaterialInfo in an icon list (the
// player's editable ones first, newest first), and the chosen car wearing
// the chosen skin on the garage stage, where a tap on it transforms it.
// Every choice goes to GameSettings::SelectedCar and SelectedMaterial at
// once. The player's skin pictures are decoded off the frame loop, each
// showing the paint editor's blank canvas until it has come. From here the
// player imports a photo as a skin, posts a picture of the car through the
// showroom, paints, or goes back to the main menu.
class Screen_CarChooser : public PlonkoScreen, public Orvane::MessageReceiver {
public:
    static constexpr ScreenId kScreenId = SID_CAR_CHOOSER;

    enum WidgetId : int {
        W_PREVIOUS = 0, W_NEXT = 1, W_SKINS = 2, W_EDIT = 3, W_NEW_PAINT = 4, W_TRANSFORM = 5, W_BACK = 6,
        W_CAR_COUNT = 7, W_IMPORT = 8, W_POST = 9,
    };

    static const std::string mLoadingStrings[4];
    static constexpr float kPulseGrowth = 1.16666f;

    Screen_CarChooser();
    ~Screen_CarChooser() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void prepPreload() override;
    void cleanupPreload() override;
    float preloadStep(int state) override;
    int getNumPreloadStates() const override { return 4; }
    std::string getPreloadStateString(int state) const override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back, [ and ] (the car before and after) and Transform press their buttons.
    int commandButton(Orvane::GameCommand command) const override;
    bool messageRx(const Orvane::Message& msg) override;

    GarageStage mStage;
    std::vector<std::string> mCarNames;
    int mCarIndex = 0;
    std::vector<MaterialInfo> mMaterials;
    int mMaterialIndex = 0;
    std::vector<std::shared_ptr<Orvane::Texture>> mSkinTextures;
    bool mHasOwnSkins = false;
    std::string mEntryCar;
    MaterialInfo mEntryMaterial;
    bool mLeaving = false;
    bool mGoShowroom = false;
    bool mShowNeedLogin = false;
    Orvane::Widget_Label* mCarCountLabel = nullptr;
    Orvane::Widget* mTransformButton = nullptr;
    Orvane::Widget_PushButton* mNewPaintButton = nullptr;
    Orvane::Vector2 mPulseSizeFrom;
    Orvane::Vector2 mPulseSizeTo;
    float mPulseTextScaleFrom = 1.0f;
    float mPulseTextScaleTo = 1.0f;
    float mPulseTime = 0.0f;
    std::vector<std::pair<std::shared_ptr<Orvane::Texture>*, std::string>> mPreloadTextures;
    int mPreloadTextureIndex = 0;
    int mPreloadTextureCount = 0;
    std::vector<std::string> mUITextureNames;
    int mUITextureIndex = 0;
    int mUITextureCount = 0;
    // The player's skin pictures, decoded off the frame loop; last, so that
    // its workers are stopped and joined before the rest goes.
    SkinTextures mSkins;

private:
    void _getTexturesToLoad();
    void _buildUI();
    void _setMaterial(int index);
    void _changeCar(int step);
    void _loadCar();
    void _textureCar();
    // A skin's own texture has come: its icon, and the car when it is the chosen one.
    void _skinArrived(int index, const std::shared_ptr<Orvane::Texture>& skin);
    void _writeCarCount();
    void _replaceStack(PlonkoScreen* screen);
    // The paint editor on a new skin or on the selected one, in place of the stack.
    void _goPaintEditor(bool newDrawing);
    void _showNotice(const std::string& line1Key, const std::string& line2Key);
    // The photo at path as a new skin; false (nothing stored) when it cannot be copied.
    bool _importPhoto(const std::string& path);
};

} // namespace Plonko
