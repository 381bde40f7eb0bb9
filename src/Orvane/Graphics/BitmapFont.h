#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

// A bitmap font read from a font description file (BMFont XML with our own
// `drawScale` attribute): a glyph table by code point, line metrics and the
// page images. Measures, wraps and fits UTF-8 text and draws it at once with
// one draw call per page. The page textures are loaded by FontManager::addFont.
// Main (GL) thread only: all fonts share their scratch space.
class BitmapFont {
public:
    // Shared in value with SpriteBatch; values other than 0 and 1 align left.
    enum Justification : int { JUSTIFY_CENTER = 0, JUSTIFY_RIGHT = 1, JUSTIFY_LEFT = 2 };

    // One character. Sizes are in drawing units (file pixels x drawScale);
    // the offset runs from the pen to the glyph's top-left corner, y downward.
    struct GlyphInfo {
        std::uint32_t CodePoint = 0;
        Vector2 TexOrigin; // top-left in texture coordinates
        Vector2 TexSize;
        Vector2 Size;
        Vector2 Offset;
        float Advance = 0.0f;
        std::int32_t Page = 0;
    };

    // Characters that are not drawn: the end of the text and the line breaks.
    static constexpr std::uint32_t kEndOfText = 0;
    static constexpr std::uint32_t kLineFeed = 10;
    static constexpr std::uint32_t kCarriageReturn = 13;
    static constexpr std::uint32_t kLineSeparator = 0x2028;
    static bool isLineBreak(std::uint32_t codePoint)
    {
        return codePoint == kLineFeed || codePoint == kCarriageReturn || codePoint == kLineSeparator;
    }

    // A file that cannot be read, is not a font, or whose pages disagree with
    // its page list or its glyphs leaves an empty font after a console line.
    explicit BitmapFont(std::string path);

    // Width of the widest line and height (line height + base per further
    // line) at scale. Characters without a glyph add nothing.
    Vector2 measureString(const std::string& text, float scale) const;
    // Breaks lines at spaces so that they fit maxWidth; adds 1 to lineCount
    // per inserted break. A text that fits comes back unchanged; otherwise
    // every word is followed by one space.
    std::string wrapString(int& lineCount, const std::string& text, float scale, float maxWidth) const;
    // The text wrapped to fit boxSize and the scale to draw it at.
    std::string wrapStringInSize(float& outScale, const std::string& text, float scale, const Vector2& boxSize) const;
    // Decodes the UTF-8 character starting at byte index, leaves index on its
    // last byte and returns its glyph: the control entry for 0, 10, 13 and
    // 0x2028, else the glyph of '?' for a character the font lacks. At or past
    // the end of the text the answer is the end-of-text entry.
    const GlyphInfo& getGlyph(unsigned int& index, const std::string& text) const;

    // Draws at once; the font's own drawing offers centred and left-aligned
    // text only (other justifications draw nothing). Angle in degrees.
    void drawString(const char* text, const Vector2& pos, float angleDegrees, float scale, const Color& color,
                    Justification justification);
    // Draws the page vertex lists, one draw call per page.
    void flush();

    float getDrawScale() const { return mDrawScale; }
    float getLineHeight() const { return mLineHeight; }
    // Distance from one line to the next.
    float getBase() const { return mBase; }
    int getPageCount() const { return static_cast<int>(mPageFileNames.size()); }
    const std::vector<std::string>& getPageFileNames() const { return mPageFileNames; }
    const std::vector<std::shared_ptr<Texture>>& getPageTextures() const { return mPageTextures; }
    // One texture per page file, in page order (FontManager::addFont).
    void setPageTextures(std::vector<std::shared_ptr<Texture>> textures) { mPageTextures = std::move(textures); }
    // The GL name of a page's texture; Texture::kNoGLName when the page has
    // no loaded texture.
    unsigned getPageGLName(int page) const;
    // The glyph of a code point, or null; no fallback.
    const GlyphInfo* findGlyph(std::uint32_t codePoint) const;
    // False when the file was refused or held no characters.
    bool isLoaded() const { return mLoaded; }

private:
    bool _load(const std::string& path);
    std::uint32_t _getGlyphKey(unsigned int& index, const std::string& text) const;
    // Bisects the scale between hi and lo until the wrapped text's height is
    // within 5 units of the box's; a loop, so a range that never closes
    // (infinite or NaN bounds) stops instead of recursing without end.
    std::string _binaryMeasure(float& outScale, const std::string& text, float hi, float lo,
                               const Vector2& boxSize) const;
    void _clearVertBuffers();
    void _drawStringLeft(const std::string& text, const Vector2& pos, float angleDegrees, float scale,
                         const Color& color);
    void _drawStringCenter(const std::string& text, const Vector2& pos, float angleDegrees, float scale,
                           const Color& color);
    Vector2 _drawGlyph(const GlyphInfo& glyph, const Vector2& pen, float c, float s, float scale);
    void _insertQuadIntoBuffer(int page);

    std::vector<std::vector<PositionTextureColorVert>> mPageVerts;
    std::map<std::uint32_t, GlyphInfo> mGlyphs;
    std::vector<std::string> mPageFileNames;
    std::vector<std::shared_ptr<Texture>> mPageTextures;
    float mDrawScale = 1.0f;
    float mLineHeight = 0.0f;
    float mBase = 0.0f;
    bool mLoaded = false;

    // Scratch space of the operation running on the main thread.
    static PositionTextureColorVert mVerts[4];
    static unsigned char mUTF8Bytes[4];
    // Answered for unknown characters by a font that has no '?'.
    static const GlyphInfo sEmptyGlyph;
};

} // namespace Orvane
