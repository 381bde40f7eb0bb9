/*
 * Loads a bitmap font description from XML and uses it to measure, wrap and draw UTF-8 text. _load
 * turns each character into a GlyphInfo with texture coordinates and scaled metrics, keyed by code
 * point. Measuring and drawing both walk the text through _getGlyphKey, which moves the index
 * across a whole character. drawString clears the vertex lists, queues one quad per glyph in the
 * list of its page, and flush then draws the pages. The scratch buffers are static and shared by
 * all fonts, so two threads must not measure or draw at once.
 */
#include "Orvane/Graphics/BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <GLES/gl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/UTF8Helper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Math/VectorTools.h"

namespace Orvane {

namespace {

// The code point of '?', which measureString and getGlyph fall back on when the font lacks a
// character.
const std::uint32_t kQuestionMark = 63;
// How close the fitted text's height must come to the box's, in drawing units.
const float kFitTolerance = 5.0f;
// Step by which the scale search narrows its range past the tried scale.
const float kFitStep = 0.01f;

} // namespace

// The quad being built, in the order bottom left, bottom right, top left, top right.
// _drawStringLeft sets its colour, _drawGlyph fills in the corners and _insertQuadIntoBuffer
// copies it, so the steps must run in that order.
PositionTextureColorVert BitmapFont::mVerts[4];
unsigned char BitmapFont::mUTF8Bytes[4];
// getGlyph returns a reference, so its last fallback needs an object that outlives the call. Its
// size and advance are zero.
const BitmapFont::GlyphInfo BitmapFont::sEmptyGlyph = {kQuestionMark, Vector2(), Vector2(), Vector2(), Vector2(),
                                                       0.0f, 0};

BitmapFont::BitmapFont(std::string path)
{
    mLoaded = _load(path);
    if (!mLoaded) {
        // _load can fail after it has stored glyphs or page names. Clearing them makes a half-read
        // font behave like an empty one, with no width, no height and nothing to draw.
        mGlyphs.clear();
        mPageFileNames.clear();
        mPageVerts.clear();
        mDrawScale = 1.0f;
        mLineHeight = 0.0f;
        mBase = 0.0f;
    }
    // Even an empty font answers the end of the text and the line breaks.
    for (std::uint32_t code : {kEndOfText, kLineFeed, kCarriageReturn, kLineSeparator}) {
        // Entered after the load, so these entries replace any glyph the file defines for the same
        // codes.
        GlyphInfo control;
        control.CodePoint = code;
        mGlyphs[code] = control;
    }
}

// Returns false at the first inconsistency and leaves what it has read so far in the members; the
// constructor does the cleaning up.
bool BitmapFont::_load(const std::string& path)
{
    const std::string fileName = PlatformManager::getInstancePtr()->getPlatformSpecificFilename(path);
    const XMLDocument doc(fileName);
    if (!doc.isLoaded()) {
        Log::errorf("cannot load XML file: %s", path.c_str());
        return false;
    }
    xmlNode* root = doc.rootNamed("font");
    if (root == nullptr) {
        Log::errorf("XML file is not a BitmapFont: %s", path.c_str());
        return false;
    }

    // Without a common element these stay zero and so does pageCount. Any char element then fails
    // the page check below, so such a file loads only if it has no characters.
    float scaleW = 0.0f;
    float scaleH = 0.0f;
    int pageCount = 0;
    xmlNode* common = XMLDocument::firstChild(root, "common");
    if (common != nullptr) {
        scaleW = XML::parseFloat(common, "scaleW");
        scaleH = XML::parseFloat(common, "scaleH");
        // A missing drawScale means 1. It is multiplied into the metrics once, here and for each
        // glyph, so later code applies only the caller's scale: a lineHeight of 40 with a
        // drawScale of 0.5 is stored as 20.
        mDrawScale = XML::attrExists(common, "drawScale") ? XML::parseFloat(common, "drawScale") : 1.0f;
        pageCount = XML::parseInt(common, "pages");
        mLineHeight = XML::parseFloat(common, "lineHeight") * mDrawScale;
        mBase = XML::parseFloat(common, "base") * mDrawScale;
        // The glyph coordinates are divided by these sizes. Written as a negated comparison, the
        // test also rejects NaN.
        if (!(scaleW > 0.0f) || !(scaleH > 0.0f)) {
            Log::errorf("BitmapFont has no page size: %s", path.c_str());
            return false;
        }
        // The search starts at common and moves forward, so a page list is found only after it.
        // The order of the page elements becomes the page index.
        for (xmlNode* n = common; n != nullptr; n = n->next) {
            if (!XMLDocument::isElement(n, "pages")) continue;
            for (xmlNode* page = n->children; page != nullptr; page = page->next) {
                if (XMLDocument::isElement(page, "page")) mPageFileNames.push_back(XML::parseString(page, "file"));
            }
        }
    }
    // Drawing reads page texture i for vertex list i, and a glyph's page picks
    // the list: the count, the page list and the glyphs must agree.
    if (pageCount != static_cast<int>(mPageFileNames.size())) {
        Log::errorf("BitmapFont declares %d pages but lists %zu: %s", pageCount, mPageFileNames.size(),
                    path.c_str());
        return false;
    }

    xmlNode* chars = XMLDocument::firstChild(root, "chars");
    if (chars != nullptr) {
        for (xmlNode* n = chars->children; n != nullptr; n = n->next) {
            if (!XMLDocument::isElement(n, "char")) continue;
            GlyphInfo glyph;
            glyph.CodePoint = static_cast<std::uint32_t>(XML::parseInt(n, "id"));
            const float x = XML::parseFloat(n, "x");
            const float y = XML::parseFloat(n, "y");
            const float w = XML::parseFloat(n, "width");
            const float h = XML::parseFloat(n, "height");
            // Texture coordinates are fractions of the page and ignore drawScale: x 128 on a page
            // 512 wide gives 0.25. The size on screen does use it, so a width of 32 at 0.5 becomes
            // 16.
            glyph.TexOrigin = Vector2(x / scaleW, y / scaleH);
            glyph.TexSize = Vector2(w / scaleW, h / scaleH);
            glyph.Size = Vector2(w, h) * mDrawScale;
            glyph.Offset = Vector2(XML::parseFloat(n, "xoffset"), XML::parseFloat(n, "yoffset")) * mDrawScale;
            glyph.Advance = XML::parseFloat(n, "xadvance") * mDrawScale;
            glyph.Page = XML::parseInt(n, "page");
            if (glyph.Page < 0 || glyph.Page >= pageCount) {
                Log::errorf("BitmapFont character %u is on page %d, which does not exist: %s",
                            glyph.CodePoint, glyph.Page, path.c_str());
                return false;
            }
            // If the file repeats an id, the last entry wins.
            mGlyphs[glyph.CodePoint] = glyph;
        }
    }
    mPageVerts.resize(static_cast<std::size_t>(pageCount));
    return true;
}

// Leaves the index on the last byte of the character, so the caller's own ++ reaches the next one.
// For a two-byte character at index 0 it returns with index 1, and the loop continues at 2. An
// index at or past the end gives kEndOfText, which is how the loops stop.
std::uint32_t BitmapFont::_getGlyphKey(unsigned int& index, const std::string& text) const
{
    if (index >= text.size()) return kEndOfText;
    mUTF8Bytes[0] = static_cast<unsigned char>(text[index]);
    const int n = UTF8Helper::getNumCodeBytes(mUTF8Bytes[0]);
    // A sequence cut short by the end of the text is one unknown character
    // that ends there; nothing past the text is read.
    if (n > 1 && index + static_cast<unsigned>(n) > text.size()) {
        index = static_cast<unsigned int>(text.size() - 1);
        return UTF8Helper::kInvalidCodePoint;
    }
    for (int k = 1; k < n; ++k) {
        ++index;
        mUTF8Bytes[k] = static_cast<unsigned char>(text[index]);
    }
    // A byte that starts no sequence stands for itself.
    return UTF8Helper::decimalForUTF8Bytes(mUTF8Bytes, std::max(n, 1), sizeof(mUTF8Bytes));
}

const BitmapFont::GlyphInfo* BitmapFont::findGlyph(std::uint32_t codePoint) const
{
    const auto it = mGlyphs.find(codePoint);
    return it == mGlyphs.end() ? nullptr : &it->second;
}

// Tries the character, then '?', then the empty glyph, so callers need no null check. The index
// moves on as in _getGlyphKey.
const BitmapFont::GlyphInfo& BitmapFont::getGlyph(unsigned int& index, const std::string& text) const
{
    const std::uint32_t code = _getGlyphKey(index, text);
    if (const GlyphInfo* glyph = findGlyph(code)) return *glyph;
    if (const GlyphInfo* question = findGlyph(kQuestionMark)) return *question;
    return sEmptyGlyph;
}

// The texture list is separate from the page names and can be shorter or hold null entries. Each
// such case gives kNoGLName, which flush takes as a page to skip.
unsigned BitmapFont::getPageGLName(int page) const
{
    if (page < 0 || static_cast<std::size_t>(page) >= mPageTextures.size()) return Texture::kNoGLName;
    const std::shared_ptr<Texture>& texture = mPageTextures[static_cast<std::size_t>(page)];
    return texture ? texture->getGLName() : Texture::kNoGLName;
}

// Advances are summed unscaled for each line and the widest line counts. The first line is
// mLineHeight tall and each further one adds mBase, the same step that drawing uses: with 20 and
// 16, three lines measure 52, or 26 at scale 0.5. Empty text is still one line high.
Vector2 BitmapFont::measureString(const std::string& text, float scale) const
{
    float widest = 0.0f;
    float width = 0.0f;
    int lines = 1;
    for (unsigned int i = 0;; ++i) {
        const std::uint32_t code = _getGlyphKey(i, text);
        if (code == kEndOfText) break;
        if (isLineBreak(code)) {
            ++lines;
            widest = std::max(widest, width);
            width = 0.0f;
        } else if (const GlyphInfo* glyph = findGlyph(code)) {
            width += glyph->Advance;
        } else if (const GlyphInfo* question = findGlyph(kQuestionMark)) {
            // Drawn as '?' (getGlyph), so it takes that room: a centred name in
            // letters the font lacks stays inside its box.
            width += question->Advance;
        }
    }
    widest = std::max(widest, width);
    return Vector2(widest * scale, (mLineHeight + static_cast<float>(lines - 1) * mBase) * scale);
}

// Adds one to lineCount for each break, so the caller sets it to 1 beforehand; text that already
// fits leaves it unchanged. With maxWidth 100, a space of 10 and words of 40, 30 and 50, the room
// left goes from 100 to 50 to 10, and the third word starts a new line with 40 left. A word wider
// than maxWidth is not split.
std::string BitmapFont::wrapString(int& lineCount, const std::string& text, float scale, float maxWidth) const
{
    if (measureString(text, scale).X <= maxWidth) return text;
    const float spaceWidth = measureString(" ", scale).X;
    float remaining = maxWidth;
    std::string result;
    for (const std::string& word : StringHelper::split(text, ' ')) {
        const float w = measureString(word, scale).X;
        if (w > remaining) {
            ++lineCount;
            result += "\n";
            remaining = maxWidth - (w + spaceWidth);
        } else {
            remaining -= w + spaceWidth;
        }
        result += word;
        result += " ";
    }
    return result;
}

// outScale is written on every path: the two early returns keep the scale asked for, and the
// search replaces it.
std::string BitmapFont::wrapStringInSize(float& outScale, const std::string& text, float scale,
                                         const Vector2& boxSize) const
{
    outScale = scale;
    if (measureString(text, scale).X <= boxSize.X) return text;
    int lines = 1;
    std::string wrapped = wrapString(lines, text, scale, boxSize.X);
    const float height = static_cast<float>(lines) * mLineHeight * scale;
    if (height <= boxSize.Y) return wrapped;
    // Two lines filling the box is the largest scale worth trying when the
    // text needed breaks; it can exceed the scale asked for.
    const float hi = lines > 1 ? (boxSize.Y * 0.5f) / mLineHeight : scale;
    // Shrinks the upper bound by the ratio of overflow. For a box 60 high, mLineHeight 20 and 5
    // lines at scale 1, the height is 100, hi is 1.5 and lo is 0.9.
    const float lo = (boxSize.Y / height) * hi;
    return _binaryMeasure(outScale, text, hi, lo, boxSize);
}

std::string BitmapFont::_binaryMeasure(float& outScale, const std::string& text, float hi, float lo,
                                       const Vector2& boxSize) const
{
    for (;;) {
        const float mid = (hi + lo) * 0.5f;
        outScale = mid;
        int lines = 1;
        std::string wrapped = wrapString(lines, text, mid, boxSize.X);
        const float height = static_cast<float>(lines) * mid * mLineHeight;
        // The last try is returned even when it overflows the box.
        if (std::fabs(height - boxSize.Y) < kFitTolerance || !(hi > lo) || !std::isfinite(mid)) return wrapped;
        if (height > boxSize.Y) {
            hi = mid - kFitStep;
        } else {
            lo = mid + kFitStep;
        }
    }
}

// The lists keep their capacity when cleared, so repeated drawing seldom has to allocate.
void BitmapFont::_clearVertBuffers()
{
    for (std::vector<PositionTextureColorVert>& list : mPageVerts) list.clear();
}

// Null text is treated as empty. A justification other than the two handled queues nothing, and
// flush then runs on empty lists.
void BitmapFont::drawString(const char* text, const Vector2& pos, float angleDegrees, float scale,
                            const Color& color, Justification justification)
{
    _clearVertBuffers();
    const std::string str = text != nullptr ? std::string(text) : std::string();
    if (justification == JUSTIFY_CENTER) {
        _drawStringCenter(str, pos, angleDegrees, scale, color);
    } else if (justification == JUSTIFY_LEFT) {
        _drawStringLeft(str, pos, angleDegrees, scale, color);
    }
    flush();
}

void BitmapFont::_drawStringCenter(const std::string& text, const Vector2& pos, float angleDegrees, float scale,
                                   const Color& color)
{
    // This is the width of the widest line, and the whole block moves by half of it, so all lines
    // share one left edge. With pos.X 200 and a width of 80, they start at 160.
    const float w = measureString(text, scale).X;
    _drawStringLeft(text, Vector2(pos.X - w * 0.5f, pos.Y), angleDegrees, scale, color);
}

void BitmapFont::_drawStringLeft(const std::string& text, const Vector2& pos, float angleDegrees, float scale,
                                 const Color& color)
{
    const float r = angleDegrees * kDegreesToRadians;
    const float c = std::cos(r);
    const float s = std::sin(r);
    // Set once for the whole string, because _drawGlyph changes only positions and texture
    // coordinates.
    for (PositionTextureColorVert& v : mVerts) v.setColor(color);
    Vector2 pen = pos;
    for (unsigned int i = 0;; ++i) {
        const std::uint32_t code = _getGlyphKey(i, text);
        if (code == kEndOfText) break;
        if (isLineBreak(code)) {
            // The line step is not turned with the text.
            pen.X = pos.X;
            pen.Y += scale * mBase;
        } else if (const GlyphInfo* glyph = findGlyph(code)) {
            pen = _drawGlyph(*glyph, pen, c, s, scale);
        }
    }
}

// Turns the four corners around the pen, with y growing downwards, and returns the pen moved along
// the turned baseline. At 90 degrees, an advance of 10 at scale 2 moves it by 20 in y and nothing
// in x.
Vector2 BitmapFont::_drawGlyph(const GlyphInfo& glyph, const Vector2& pen, float c, float s, float scale)
{
    const float left = glyph.Offset.X * scale;
    const float right = (glyph.Offset.X + glyph.Size.X) * scale;
    const float top = glyph.Offset.Y * scale;
    const float bottom = (glyph.Offset.Y + glyph.Size.Y) * scale;
    const float tu = glyph.TexOrigin.X;
    const float tv = glyph.TexOrigin.Y;
    const float tw = glyph.TexSize.X;
    const float th = glyph.TexSize.Y;
    const auto place = [&](PositionTextureColorVert& v, float x, float y, float u, float t) {
        v.setPosition(pen.X + x * c - y * s, pen.Y + x * s + y * c);
        v.setTexCoord(u, t);
    };
    place(mVerts[0], left, bottom, tu, tv + th);
    place(mVerts[1], right, bottom, tu + tw, tv + th);
    place(mVerts[2], left, top, tu, tv);
    place(mVerts[3], right, top, tu + tw, tv);
    _insertQuadIntoBuffer(glyph.Page);
    return pen + Vector2(glyph.Advance * scale * c, glyph.Advance * scale * s);
}

void BitmapFont::_insertQuadIntoBuffer(int page)
{
    if (page < 0 || static_cast<std::size_t>(page) >= mPageVerts.size()) return;
    std::vector<PositionTextureColorVert>& list = mPageVerts[static_cast<std::size_t>(page)];
    // The repeated first and last corners join the page's quads into one strip.
    list.push_back(mVerts[0]);
    // Each glyph adds six vertices. Triangles that span two glyphs have two equal corners and
    // cover no area, so separate letters are not joined by visible shapes.
    list.push_back(mVerts[0]);
    list.push_back(mVerts[1]);
    list.push_back(mVerts[2]);
    list.push_back(mVerts[3]);
    list.push_back(mVerts[3]);
}

// Draws each page with one bind and one strip. The lists are not emptied here; the next drawString
// does that.
void BitmapFont::flush()
{
    // This blend mode adds the source colour without multiplying it by alpha, so it suits colours
    // that are already premultiplied.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::setTextureEnabled(true);
    for (std::size_t i = 0; i < mPageVerts.size(); ++i) {
        // A page without a loaded texture (a font never given to the font
        // manager) has nothing to draw with.
        const unsigned name = getPageGLName(static_cast<int>(i));
        if (name == Texture::kNoGLName) continue;
        const std::vector<PositionTextureColorVert>& list = mPageVerts[i];
        // In OpenGL ES filter settings belong to the bound texture, so the bind has to come first.
        GraphicsGL::bindTexture(name);
        GraphicsGL::setLinearFilters();
        GraphicsGL::drawVertexStrip(list.data(), static_cast<int>(list.size()));
    }
}

} // namespace Orvane
