/*
 * Lays out a row of cover layers and their reflections and draws them with fixed-function GL.
 * initFrame() sets the bounds the sizes depend on, initImgLayers() then makes the layers, and
 * layout() and flipCenter() rewrite their model values. An animated change saves what presented()
 * shows, writes the new model, stores the saved values as the starting point and starts the single
 * tween shared by the layers. update() advances that tween, and draw() reads it back through
 * presented(). A layout animation blocks further layouts and flips until it ends; a flip's tween
 * does not.
 */
#include "MoreGames/MoreGameView.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/IO/Log.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlipSeconds = 0.4; // the implicit animation of a flip

// Rounds up to a power of two, as GL ES 1.1 textures need: 180 gives 256, 256 stays 256, 0 gives
// 1. A side must not exceed 2^31, the largest power an unsigned holds.
unsigned paddedSide(unsigned side)
{
    unsigned p = 1;
    while (p < side) p <<= 1;
    return p;
}

} // namespace

MoreGameView::MoreGameView() = default;

MoreGameView::~MoreGameView()
{
    // Deleting the textures needs the GL context they were made in to be current still.
    removeAllAnimations();
    for (auto& entry : mTextures) {
        Orvane::GraphicsGL::deleteTexture(entry.second.second);
    }
}

void MoreGameView::initFrame(const Rect& frame)
{
    // The size class comes from the bounds' height being exactly 320, so 320 x 480 has to become
    // 480 x 320 here before any layer is sized.
    if (mFrameInitDone) return;
    // A portrait rectangle is turned on its side: the carousel is landscape only.
    if (frame.height < frame.width) mBounds = Rect{0.0, 0.0, frame.width, frame.height};
    else mBounds = Rect{0.0, 0.0, frame.height, frame.width};
    mFrameInitDone = true;
}

void MoreGameView::layoutSubviews()
{
    layout(false);
}

double MoreGameView::sidewaysStep() const
{
    // At 480 x 320 this gives 10 + (240 - 80) / 2 = 90 points between neighbouring covers.
    const double c = isPhone() ? 80.0 : 144.0;
    return static_cast<float>(10.0 + (mBounds.width / 2.0 - c) / 2.0);
}

void MoreGameView::restPosition(double& x, double& y) const
{
    x = mBounds.width / 2.0;
    y = mBounds.height / 2.0 - (isPhone() ? 40.0 : 72.0);
}

void MoreGameView::_backGeometry(const MoreGameImage& picture, double& w, double& h, double& x, double& y) const
{
    // A null picture counts as not wide and gets the upright size. On a 320-point height that is
    // 160 x 240 centred at y = 133.33, so it spans 13.33 to 253.33.
    const bool wide = picture && picture->Width > picture->Height;
    const bool phone = isPhone();
    x = mBounds.width / 2.0;
    if (wide) {
        w = phone ? 240.0 : 432.0;
        h = phone ? 160.0 : 288.0;
        y = mBounds.height / 2.0 - (phone ? 40.0 : 72.0);
    } else {
        w = phone ? 160.0 : 288.0;
        h = phone ? 240.0 : 432.0;
        y = mBounds.height / 2.0 - (phone ? 26.666667 : 48.0);
    }
}

void MoreGameView::initImgLayers()
{
    // Built once per screen: a second call (a late feed after the fallback,
    // say) must not stack a second set of layers over the first.
    if (mLayingOutLayers || mLayersBuilt || mInfo.empty()) return;
    mLayingOutLayers = true;
    const double side = coverSide();
    double x = 0.0;
    double y = 0.0;
    restPosition(x, y);
    for (const MoreGameInfo& game : mInfo) {
        MoreGameLayer layer;
        layer.model.width = side;
        layer.model.height = side;
        // Every cover rests at the same centre point; layout() spreads them sideways through their
        // transforms, not their positions.
        layer.model.positionX = x;
        layer.model.positionY = y;
        layer.model.opacity = 1.0;
        layer.contents = game.coverImage;
        layer.from = layer.model;
        mCenterRect = layer.frame();
        mSublayers.push_back(std::move(layer));
    }
    // A second loop, so that reflection i lands at index N + i, the pairing layout() and
    // flipCenter() rely on. Size and place are left to layout().
    for (std::size_t i = 0; i < mInfo.size(); ++i) {
        MoreGameLayer reflection;
        reflection.model.opacity = kReflectionOpacity;
        reflection.from = reflection.model;
        mSublayers.push_back(std::move(reflection));
    }
    mLayersBuilt = true;
    mLayingOutLayers = false;
}

MoreGameLayer::Values MoreGameView::presented(const MoreGameLayer& layer) const
{
    if (!tweening()) return layer.model;
    // The from values are only meaningful while a tween runs; without one they may be stale, which
    // is why the model is returned above.
    return MoreGameLayer::Values::lerp(layer.from, layer.model, easeInOut(mTweenElapsed / mTweenDuration));
}

void MoreGameView::_beginTween(double seconds, bool endsLayoutAnimation)
{
    // There is one clock for all layers, so starting a tween replaces a running one. Callers must
    // store each layer's from values themselves.
    mTweenElapsed = 0.0;
    mTweenDuration = seconds;
    mTweenEndsLayout = endsLayoutAnimation;
}

void MoreGameView::layout(bool animated)
{
    if (mLayingOutLayers || mAnimationRunning) return;
    const int n = static_cast<int>(mSublayers.size() / 2);
    if (n == 0 || static_cast<int>(mInfo.size()) < n) return;
    mLayingOutLayers = true;

    // Captured before any model value changes, since presented() reads the model too. Starting
    // from these values keeps a layer from jumping when a flip's tween is cut short.
    std::vector<MoreGameLayer::Values> shown;
    if (animated) {
        for (const MoreGameLayer& layer : mSublayers) shown.push_back(presented(layer));
    }
    const double step = sidewaysStep();
    for (int i = 0; i < n; ++i) {
        MoreGameLayer& l = mSublayers[static_cast<std::size_t>(i)];
        MoreGameLayer& r = mSublayers[static_cast<std::size_t>(n + i)];
        const MoreGameInfo& g = mInfo[static_cast<std::size_t>(i)];
        // The flipped cover keeps the position and half turn that flipCenter() gave it; resetting
        // its transform to identity here would turn it back.
        if (mCoverIsFlipped && i == mCenterLayerIdx) {
            double w = 0.0, h = 0.0, x = 0.0, y = 0.0;
            _backGeometry(g.flipImage, w, h, x, y);
            l.contents = g.flipImage;
            l.model.width = w;
            l.model.height = h;
            l.model.zPosition = g.flipImage && g.flipImage->Width > g.flipImage->Height ? 50.0 : 40.0;
            r.model.zPosition = l.model.zPosition;
            r.contents = l.contents;
            continue;
        }
        l.model.transform = MoreGameTransform::identity();
        r.model.transform = MoreGameTransform::identity();
        l.contents = g.coverImage;
        r.contents = l.contents;
        const int d = i - mCenterLayerIdx;
        if (d == 0) {
            l.model.zPosition = r.model.zPosition = 40.0;
        } else {
            // With the centre at 40, neighbours lie at -30 and the next pair at -100, so covers
            // further out look smaller and are drawn earlier.
            l.model.zPosition = r.model.zPosition = 40.0 - 70.0 * std::abs(d);
            // Squashed first, then moved sideways.
            l.model.transform = MoreGameTransform::scaling(1.0, kSideSquash, 1.0)
                                    .concat(MoreGameTransform::translation(d * step, 0.0, 0.0));
        }
        // The frame is read before the turn joins the cover's transform, and set while the
        // reflection's transform is still identity. The upside-down scaling comes only afterwards.
        MoreGameLayer::Rect below = l.frame();
        below.y += below.height + kReflectionGap;
        r.setFrame(below);
        r.model.transform = MoreGameTransform::scaling(1.0, -1.0, 1.0);
        if (d != 0) {
            // Turned about its own centre line before the rest.
            const MoreGameTransform turn = MoreGameTransform::rotationY(d < 0 ? kSideAngle : -kSideAngle);
            // Putting the turn first in the chain makes it act on the untransformed layer. Placed
            // last, it would also swing the sideways offset about the axis and pull the cover
            // towards the middle.
            r.model.transform = turn.concat(r.model.transform);
            l.model.transform = turn.concat(l.model.transform);
        }
    }
    if (animated) {
        for (std::size_t i = 0; i < mSublayers.size(); ++i) mSublayers[i].from = shown[i];
        _beginTween(kAnimationSeconds, true);
        mAnimationRunning = true;
    }
    mLayingOutLayers = false;
}

void MoreGameView::move(int steps)
{
    if (steps == 0 || mCoverIsFlipped) return;
    const int n = static_cast<int>(mSublayers.size() / 2);
    const int games = static_cast<int>(mInfo.size());
    // The max with 0 keeps the clamp's upper bound from falling below its lower one when there are
    // no layers. With 5 layers, index 3 and 4 steps, the result is 4.
    mCenterLayerIdx = std::clamp(mCenterLayerIdx + steps, 0, std::max(0, n - 1));
    mCenterLayerInfoIdx = std::clamp(mCenterLayerInfoIdx + steps, 0, std::max(0, games - 1));
    layout(true);
}

void MoreGameView::flipCenter()
{
    if (mAnimationRunning) return;
    const int n = static_cast<int>(mSublayers.size() / 2);
    if (mCenterLayerIdx < 0 || mCenterLayerIdx >= n || mCenterLayerInfoIdx < 0 ||
        mCenterLayerInfoIdx >= static_cast<int>(mInfo.size()))
        return;
    // Taken before the flag and the models change. A flip may begin while an earlier flip is still
    // easing, and then continues from what is on screen.
    std::vector<MoreGameLayer::Values> shown;
    for (const MoreGameLayer& layer : mSublayers) shown.push_back(presented(layer));

    mCoverIsFlipped = !mCoverIsFlipped;
    MoreGameLayer& l = mSublayers[static_cast<std::size_t>(mCenterLayerIdx)];
    MoreGameLayer& r = mSublayers[static_cast<std::size_t>(n + mCenterLayerIdx)];
    const MoreGameInfo& g = mInfo[static_cast<std::size_t>(mCenterLayerInfoIdx)];
    double w = 0.0, h = 0.0, x = 0.0, y = 0.0;
    if (mCoverIsFlipped) {
        // Only the model values ease; the picture itself is swapped at once, at the start of the
        // turn.
        l.contents = g.flipImage;
        _backGeometry(g.flipImage, w, h, x, y);
        const bool wide = g.flipImage && g.flipImage->Width > g.flipImage->Height;
        l.model.zPosition = r.model.zPosition = wide ? 50.0 : 40.0;
    } else {
        l.contents = g.coverImage;
        w = h = coverSide();
        restPosition(x, y);
    }
    for (int i = 0; i < n; ++i) {
        // Only the other covers are dimmed, not their reflections, and flipping back restores them
        // to 1.
        if (i != mCenterLayerIdx) mSublayers[static_cast<std::size_t>(i)].model.opacity = mCoverIsFlipped ? kDimmedOpacity : 1.0;
    }
    l.model.width = w;
    l.model.height = h;
    l.model.positionX = x;
    l.model.positionY = y;
    r.model.positionX = x;
    r.model.positionY = y;
    MoreGameLayer::Rect below = l.frame();
    below.y += below.height + kReflectionGap;
    r.setFrame(below);
    r.contents = l.contents;
    // Each flip adds a half turn to the existing transform, so two flips make a full turn and the
    // cover faces front again. After one flip its picture is seen mirrored left to right.
    l.model.transform = MoreGameTransform::rotationY(kPi).concat(l.model.transform);
    r.model.transform = MoreGameTransform::rotationY(-kPi).concat(r.model.transform);

    for (std::size_t i = 0; i < mSublayers.size(); ++i) mSublayers[i].from = shown[i];
    // Passing false leaves mAnimationRunning alone, so neither a layout nor another flip has to
    // wait for this tween.
    _beginTween(kFlipSeconds, false);
}

void MoreGameView::animationDidStop()
{
    mAnimationRunning = false;
}

void MoreGameView::removeAllAnimations()
{
    // A zero duration makes tweening() false, so presented() returns the model at once.
    // mAnimationRunning is not touched here; update() clears it through animationDidStop() when a
    // layout's tween runs out.
    mTweenDuration = 0.0;
    mTweenElapsed = 0.0;
}

void MoreGameView::update(float dt)
{
    if (!tweening()) return;
    mTweenElapsed += dt;
    // The small tolerance ends the tween when rounded frame times add up to just under its
    // duration, rather than one frame later.
    if (mTweenElapsed + 1e-9 < mTweenDuration) return;
    const bool endsLayout = mTweenEndsLayout;
    removeAllAnimations();
    if (endsLayout) animationDidStop();
}

MoreGameImage MoreGameView::rotate(const MoreGameImage& image, int orientation)
{
    if (!image) return image;
    // Rows are read from the source and written to this copy, so no pixel is overwritten before it
    // is read. In a row of 3, pixel 0 receives pixel 2. A null picture comes back as null.
    auto out = std::make_shared<Orvane::ImageFile::Image>(*image);
    if (orientation != 4) return out;
    const std::size_t w = image->Width;
    for (std::size_t y = 0; y < image->Height; ++y) {
        const std::uint8_t* src = image->Pixels.data() + y * w * 4;
        std::uint8_t* dst = out->Pixels.data() + y * w * 4;
        for (std::size_t x = 0; x < w; ++x) std::copy(src + (w - 1 - x) * 4, src + (w - x) * 4, dst + x * 4);
    }
    return out;
}

double MoreGameView::easeInOut(double t)
{
    // The cubic Bezier curve through (0,0), (0.42,0), (0.58,1), (1,1): find
    // the curve parameter whose x is t by bisection (x grows with it), then its y.
    t = std::clamp(t, 0.0, 1.0);
    // One coordinate of the curve at parameter s, with a and b as the inner control values and the
    // ends fixed at 0 and 1. At s = 0.25 x is about 0.274 and y about 0.156, so a t of 0.274 eases
    // to 0.156.
    auto bezier = [](double a, double b, double s) {
        const double u = 1.0 - s;
        return 3.0 * u * u * s * a + 3.0 * u * s * s * b + s * s * s;
    };
    double lo = 0.0;
    double hi = 1.0;
    // Sixty halvings narrow the interval to about the precision of a double.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) * 0.5;
        if (bezier(0.42, 0.58, mid) < t) lo = mid;
        else hi = mid;
    }
    return bezier(0.0, 1.0, (lo + hi) * 0.5);
}

unsigned MoreGameView::_texture(const MoreGameImage& image)
{
    // The key is the picture's address, so the cached record must keep the picture alive: a freed
    // address could be reused and find the wrong texture. Pixels changed after the first upload
    // are not uploaded again.
    auto found = mTextures.find(image.get());
    if (found != mTextures.end()) return found->second.second;
    const unsigned pw = paddedSide(image->Width);
    const unsigned ph = paddedSide(image->Height);
    const std::vector<std::uint8_t> pixels = Orvane::ImageFile::padPremultiplied(*image, pw, ph);
    GLuint name = 0;
    glGenTextures(1, &name);
    // Switches go through the state cache, so the drawing after the carousel
    // (the screen's widgets) does not find it stale.
    Orvane::GraphicsGL::bindTexture(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only level 0 is uploaded, so the filters must be ones that need no mipmaps.
    Orvane::GraphicsGL::setMipMapFilters(GL_LINEAR, GL_LINEAR, true);
    Orvane::GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, true);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(pw), static_cast<GLsizei>(ph), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    // The record holds the picture alive while its texture is cached.
    mTextures[image.get()] = {image, name};
    return name;
}

void MoreGameView::_drawLayer(const MoreGameLayer& layer, double opacityScale)
{
    if (!layer.contents || layer.contents->Width == 0 || layer.contents->Height == 0) return;
    const MoreGameLayer::Values v = presented(layer);
    const double opacity = v.opacity * opacityScale;
    if (opacity <= 0.0) return;
    const double cx = mBounds.width / 2.0;
    const double cy = mBounds.height / 2.0;
    // These sides must match the padding in _texture(). A picture 180 wide fills 180 / 256 = 0.703
    // of its texture, and u stops there so that the padding is not stretched into view.
    const unsigned pw = paddedSide(layer.contents->Width);
    const unsigned ph = paddedSide(layer.contents->Height);
    const float u = static_cast<float>(layer.contents->Width) / static_cast<float>(pw);
    const float t = static_cast<float>(layer.contents->Height) / static_cast<float>(ph);

    GLfloat vertices[16];
    const GLfloat uvs[8] = {0.0f, 0.0f, u, 0.0f, 0.0f, t, u, t};
    // Corners run top left, top right, bottom left, bottom right, the order a triangle strip
    // needs; y grows downwards as in draw()'s projection.
    const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}};
    for (int k = 0; k < 4; ++k) {
        const auto p = v.transform.apply(corners[k][0] * v.width, corners[k][1] * v.height, 0.0);
        // Relative to the container's centre, where its perspective acts.
        const double x = p[0] + v.positionX - cx;
        const double y = p[1] + v.positionY - cy;
        const double z = p[2] + v.zPosition;
        // At z = 40 w is 0.92, which magnifies; at z = -30 it is 1.06, which shrinks. It falls to
        // 0.01 at z = 495, and one corner that near drops the whole layer.
        const double w = 1.0 + z * kPerspective;
        if (w <= 0.01) return; // behind the eye
        // Clip coordinates keep w, so the picture is mapped with perspective.
        vertices[k * 4 + 0] = static_cast<GLfloat>(x + cx * w);
        vertices[k * 4 + 1] = static_cast<GLfloat>(y + cy * w);
        vertices[k * 4 + 2] = 0.0f;
        vertices[k * 4 + 3] = static_cast<GLfloat>(w);
    }
    Orvane::GraphicsGL::bindTexture(_texture(layer.contents));
    const auto a = static_cast<GLfloat>(opacity);
    glColor4f(a, a, a, a); // premultiplied pictures
    // GL reads these local arrays during the draw call below. The pointers stay set afterwards, so
    // later drawing must set its own.
    glVertexPointer(4, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void MoreGameView::draw()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, static_cast<GLfloat>(mBounds.width), static_cast<GLfloat>(mBounds.height), 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    // Upside-down reflections and half-turned covers have the opposite winding, and culling would
    // drop one kind or the other.
    glDisable(GL_CULL_FACE);
    Orvane::GraphicsGL::setTextureEnabled(true);
    Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // An enabled colour array would take the place of the glColor4f that carries each layer's
    // opacity.
    glDisableClientState(GL_COLOR_ARRAY);

    if (mBackground) {
        MoreGameLayer back;
        back.contents = mBackground;
        back.model.width = mBounds.width;
        back.model.height = mBounds.height;
        back.model.positionX = mBounds.width / 2.0;
        back.model.positionY = mBounds.height / 2.0;
        back.from = back.model;
        // Flat (no perspective at depth 0) and opaque: nothing of the screen below shows.
        Orvane::GraphicsGL::setAlphaBlending(false, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        _drawLayer(back, 1.0);
        Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // With no depth test, layers are painted from far to near by the depth shown now, not the
    // model's. Equal depths keep sublayer order: with 5 covers centred on 2, it is 0, 4, 5, 9,
    // then 1, 3, 6, 8, then 2, 7.
    std::vector<std::size_t> order(mSublayers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<double> depth(mSublayers.size());
    for (std::size_t i = 0; i < mSublayers.size(); ++i) depth[i] = presented(mSublayers[i]).zPosition;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
    for (const std::size_t i : order) _drawLayer(mSublayers[i], 1.0);

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The current colour outlives this call and would tint whatever is drawn next.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
