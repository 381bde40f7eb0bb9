#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/World/GeometryBatch.h"
#include "QuivoPhysics/ClosedShape.h"
#include "QuivoPhysics/SpringBody.h"

namespace Orvane {
class BitmapFont;
class Texture;
class Widget_KeyTarget;
} // namespace Orvane

namespace QuivoPhysics {
class ExternalSpring;
class World;
} // namespace QuivoPhysics

namespace Plonko {

class FakeRope;

// The base of the menus whose choices are soft-body blocks hanging on ropes
// in a physics world of their own. It owns the world, the blocks, the springs
// that hang them, the camera the player drags and flicks over the columns
// (shared by every block menu, so one menu starts where the last one left
// the view), the tap test, the tilt that swings the blocks and the drawing of
// background, blocks and ropes. Subclasses fill the columns, draw captions
// and decide what a tapped block does.
//
// Block pictures and captions are drawn turned as the blocks hang: the body
// angle (radians) is turned into the sprite batch's degrees.
class Screen_MenuBase : public PlonkoScreen {
public:
    // A spring body with a caption, data, an action id, a tint and two ropes
    // to the block it hangs from.
    class MenuBlock : public QuivoPhysics::SpringBody {
    public:
        // Id of a header block: not a button, drawn with the header pictures.
        static constexpr int HeaderID = 0;
        // Id of a block that is not drawn (its ropes are).
        static constexpr int HiddenID = 99;

        MenuBlock(std::string text, std::string data, int id, Orvane::Vector2& position,
                  QuivoPhysics::ClosedShape shape, QuivoPhysics::World* world, float massPerPoint, float edgeSpringK,
                  float edgeSpringDamp, MenuBlock* parent);
        ~MenuBlock() override;

        void accumulateExternalForces() override;

        // Steps the ropes and pins their ends to the parent and this block.
        void update(float dt);
        // Appends the ropes; the batch draws what it holds when it is full.
        void batchRopes(GeometryBatch& batch) const;

        std::string mText;
        std::string mData;
        int mID;
        Orvane::Color mColor = Orvane::Color(255, 255, 255, 255);
        Orvane::Vector2 mExternalForce;
        bool mPressed = false;
        MenuBlock* mParent;
        std::vector<FakeRope*> mRopes;
        int mTextureIndex;
    };

    // The camera, shared by every block menu.
    static Orvane::Vector2 mCamPos;
    static Orvane::Vector2 mCamSize;

    // Block physics.
    // What every block menu shares: the camera's width (wider on a tablet),
    // the masses of fixed and hanging blocks, and the springs of a block's edges.
    static constexpr float kCameraWidth = 44.4f;
    static constexpr float kTabletCameraFactor = 1.75f;
    static constexpr float kFixedMass = 0.0f;
    static constexpr float kHangingMass = 3.0f;
    static constexpr float kEdgeSpringK = 300.0f;
    static constexpr float kEdgeSpringDamp = 1.0f;
    static constexpr float kBlockHeight = 4.2f;
    static constexpr float kRopeLength = 4.5f;
    static constexpr float kSubStep = 0.0125f;
    static constexpr int kSubSteps = 4;
    // A press held this long is no tap.
    static constexpr float kTapTime = 0.5f;
    // Coasting keeps at most this share of the flick speed per frame.
    static constexpr float kMaxCoastFactor = 0.95f;
    // Capacity of the rope arrays.
    static constexpr int kRopeVertices = 3000;
    static constexpr int kRopeIndices = 9000;

    explicit Screen_MenuBase(int screenId);
    ~Screen_MenuBase() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    void resetFingers() override;
    void accelerometerChanged(float x, float y, float z) override;
    void handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event) override;
    // Keys: every block keys may choose is a control of the widget toolkit
    // (a key target on the block), so the arrows and Tab move over blocks
    // and buttons alike; the camera glides to what they choose. A command
    // the screen has a button for presses it (Back); Confirm taps the
    // chosen block, or the menu's main block while nothing is chosen.
    void commandBegan(Orvane::GameCommand command) override;
    void handleKeyFocus(Orvane::Widget* widget) override;
    // The first key shows the main block chosen, else the first choice of
    // the column in view.
    Orvane::Widget* _firstKeyFocus() override;
    // Ids of the blocks' key targets: from here on, one per block.
    static constexpr int kBlockTargetIds = 1 << 24;

    virtual void _buttonTouched(MenuBlock* block);
    // Whether keys may choose the block: every block but headers and hidden ones here.
    virtual bool _isChoice(const MenuBlock* block) const;
    // What Confirm taps while no block is chosen; none here.
    virtual MenuBlock* _mainBlock();
    virtual float _getTopPaddingFactor();
    virtual bool _followsRootPositioning();

    void addBlock(int column, MenuBlock* block, MenuBlock* parent);

    Orvane::Vector2 _worldToScreen(Orvane::Vector2 p) const;
    Orvane::Vector2 _screenToWorld(Orvane::Vector2 q) const;
    Orvane::Vector2 _worldSizeToScreenSize(Orvane::Vector2 s) const;
    Orvane::Vector2 _screenToWorldSize(Orvane::Vector2 s) const;
    float _calcTextScaleForWorldSize(float baseScale, float maxWorldWidth, Orvane::BitmapFont* font,
                                     std::string& text, Orvane::Vector2& outSize) const;
    float _calcTextScaleForWorldSizeNoMax(float baseScale, Orvane::BitmapFont* font, std::string& text,
                                          Orvane::Vector2& outSize) const;
    void _setupMatrices() const;
    // A point given relative to a block, turned with the block as it hangs, in screen pixels.
    Orvane::Vector2 _blockPointToScreen(const MenuBlock* block, Orvane::Vector2 offset) const;

    // The share of the flick speed kept over a frame of dt seconds (1 for no time).
    static float coastFactor(float dt);
    // A block angle in the sprite batch's degrees, for the world (y up) and
    // for the screen (y down).
    static float worldAngleDegrees(const MenuBlock* block);
    static float screenAngleDegrees(const MenuBlock* block);

    bool mActive = true;
    QuivoPhysics::World* mWorld;
    QuivoPhysics::ClosedShape mBlockShape;
    std::vector<std::vector<MenuBlock*>> mColumns;
    std::vector<QuivoPhysics::ExternalSpring*> mSprings;
    float mTime = 0.0f;
    float mScreenAspect;
    Orvane::Vector2 mCamVelocity;
    Orvane::AABB mViewAABB;
    Orvane::Vector2 mDragAxis = Orvane::Vector2(1.0f, 1.0f);
    int mMoveCount = 0;
    Orvane::Vector2 mTouchDownCamPos;
    int mNearestColumn = -1;
    MenuBlock* mTouchedBlock = nullptr;
    float mTouchDownTime = 0.0f;
    std::vector<std::shared_ptr<Orvane::Texture>> mFillTextures;
    std::vector<std::shared_ptr<Orvane::Texture>> mHeaderTextures;
    std::vector<std::shared_ptr<Orvane::Texture>> mBlockTextures;
    std::shared_ptr<Orvane::Texture> mRopeTexture;
    int mFillIndex = 0;
    int mTextureTimer = 4;
    GeometryBatch mRopeBatch;
    int mFingerID = -1;
    bool mInputEnabled = true;
    float mTiltY = 0.0f;
    // The block keys have chosen (drawn framed), or none.
    MenuBlock* mKeyBlock = nullptr;
    // The column keys glide the camera to; -1 when they are not gliding.
    int mKeyColumn = -1;

protected:
    // A tap's action on a block: where the next menu grows from, then _buttonTouched.
    void _tapBlock(MenuBlock* block);
    void _playSound(int group, float volume) const;
    void _releasePressedBlock();
    // Deletes every block and spring, for a menu that builds its blocks again.
    void _clearBlocks();

private:
    void _updateCamera(float dt);
    // The column's first choice; null when it has none.
    MenuBlock* _firstChoice(int column) const;
    int _columnOf(const MenuBlock* block) const;
    // Gives every block keys may choose its key target, over it on the screen.
    void _placeBlockTargets();
    // The block whose key target the widget is; null for any other widget.
    MenuBlock* _blockOfTarget(const Orvane::Widget* widget) const;
    MenuBlock* _blockOfIndex(int index) const;
    void _drawBlocks();
};

} // namespace Plonko
