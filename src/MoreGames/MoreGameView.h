#pragma once

#include <map>
#include <vector>

#include "MoreGames/MoreGameInfo.h"
#include "MoreGames/MoreGameLayer.h"

// The carousel of game covers of the more-games screen: one cover faces the
// viewer, the others are turned 70 degrees away, squashed and spread out with
// perspective, each with a faint reflection. A small retained model of
// layers (container sublayers 0..N-1 the covers, N..2N-1 their reflections)
// is laid out by the rules below and drawn with GL ES 1.1; a move eases every
// layer from where it is shown to its new place over half a second. Main
// thread only; sizes in points.
class MoreGameView {
public:
    using Rect = MoreGameLayer::Rect;

    static constexpr double kPerspective = -0.002;
    static constexpr double kSideAngle = 1.2217305; // 70 degrees
    static constexpr double kSideSquash = 0.6;
    static constexpr double kReflectionOpacity = 0.2;
    static constexpr double kReflectionGap = 0.5;
    static constexpr double kDimmedOpacity = 0.5;
    static constexpr double kAnimationSeconds = 0.5;

    MoreGameView();
    ~MoreGameView();
    MoreGameView(const MoreGameView&) = delete;
    MoreGameView& operator=(const MoreGameView&) = delete;

    // Fits the view to the screen once (a landscape rectangle as it is, a
    // portrait one turned); later calls do nothing.
    void initFrame(const Rect& frame);
    // The platform's layout pass: lays the covers out without animation.
    void layoutSubviews();
    // One cover and one reflection layer per game; built once per screen.
    void initImgLayers();
    void layout(bool animated);
    void move(int steps);
    void flipCenter();
    void animationDidStop();
    // Stops every animation at once, leaving the layers at their model values.
    void removeAllAnimations();

    // Advances the tweens; the end of a layout's animation calls animationDidStop.
    void update(float dt);
    // Draws the background, the covers and reflections over the whole
    // viewport (which shows the bounds).
    void draw();
    // The background picture, stretched to the container (may be null).
    void setBackground(MoreGameImage image) { mBackground = std::move(image); }

    // The mirror routine: orientation 4 gives a picture mirrored left to right;
    // other codes give a copy.
    static MoreGameImage rotate(const MoreGameImage& image, int orientation);
    // The ease-in-ease-out timing of the animations (0 and 1 at the ends).
    static double easeInOut(double t);

    // Geometry of the size class of the current bounds.
    bool isPhone() const { return mBounds.height == 320.0; }
    double coverSide() const { return isPhone() ? 180.0 : 324.0; }
    double sidewaysStep() const;
    void restPosition(double& x, double& y) const;

    std::vector<MoreGameInfo>& infoArray() { return mInfo; }
    const std::vector<MoreGameLayer>& sublayers() const { return mSublayers; }
    const Rect& bounds() const { return mBounds; }
    const Rect& centerRect() const { return mCenterRect; }
    int centerLayerIdx() const { return mCenterLayerIdx; }
    void setCenterLayerIdx(int index) { mCenterLayerIdx = index; }
    int centerLayerInfoIdx() const { return mCenterLayerInfoIdx; }
    void setCenterLayerInfoIdx(int index) { mCenterLayerInfoIdx = index; }
    bool coverIsFlipped() const { return mCoverIsFlipped; }
    bool animationRunning() const { return mAnimationRunning; }
    void setAnimationRunning(bool running) { mAnimationRunning = running; }
    bool frameInitDone() const { return mFrameInitDone; }
    bool tweening() const { return mTweenDuration > 0.0; }
    // The values a layer shows now (the tween's, else the model's).
    MoreGameLayer::Values presented(const MoreGameLayer& layer) const;

private:
    void _backGeometry(const MoreGameImage& picture, double& w, double& h, double& x, double& y) const;
    void _beginTween(double seconds, bool endsLayoutAnimation);
    void _drawLayer(const MoreGameLayer& layer, double opacityScale);
    unsigned _texture(const MoreGameImage& image);

    Rect mBounds{0.0, 0.0, 480.0, 320.0};
    std::vector<MoreGameInfo> mInfo;
    std::vector<MoreGameLayer> mSublayers;
    MoreGameImage mBackground;
    Rect mCenterRect;
    int mCenterLayerIdx = 0;
    int mCenterLayerInfoIdx = 0;
    bool mCoverIsFlipped = false;
    bool mAnimationRunning = false;
    bool mLayingOutLayers = false;
    bool mFrameInitDone = false;
    bool mLayersBuilt = false;

    double mTweenElapsed = 0.0;
    double mTweenDuration = 0.0; // 0: no tween
    bool mTweenEndsLayout = false;

    // GL textures of the pictures shown, by picture.
    std::map<const Orvane::ImageFile::Image*, std::pair<MoreGameImage, unsigned>> mTextures;
};
