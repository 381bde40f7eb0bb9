/*
 * Shows a grid of colours and turns fingers, arrow keys and setSelection calls into a selected row
 * and column. Fingers and keys set mChanged, and mFire when the choice counts as made; update then
 * folds both into one report and clears them. The colours are computed once, in the constructor,
 * and stored row by row, so row * mColumns + column is the index used for lookup, drawing and
 * reports alike. The swatch positions are worked out from the cell size and padding in both drawMe
 * and _swatchCentre, which have to agree.
 */
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"

#include <cstdio>

#include "Orvane/Graphics/GUI/FingerInfo.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

// Squared RGB distance beyond which setSelection finds no swatch.
const float kFarthestMatch = 1000.0f;

// Keeps the grid from being empty: the cell size is divided by both counts, and a negative one
// would turn into a huge array size.
int atLeastOne(int count, const char* what)
{
    if (count >= 1) return count;
    Log::warningf("a colour picker with %d %s gets one", count, what);
    return 1;
}

} // namespace

// Members are initialised in the order the class declares them, not the order listed here. The
// counts must therefore be declared before mSwatchColors, and each texture before its rectangle,
// which reads the member because the parameter has been moved from.
Widget_ColorPicker::Widget_ColorPicker(int id, Vector2 centre, Vector2 size, int columns, int rows, float edgeAmount,
                                       int edgePadding, std::shared_ptr<Texture> background,
                                       std::shared_ptr<Texture> swatch, std::shared_ptr<Texture> highlight)
    : Widget(id, WT_COLOR_PICKER, centre, size, WO_PORTRAIT_UP, 1),
      mRows(atLeastOne(rows, "rows")),
      mColumns(atLeastOne(columns, "columns")),
      mSwatchColors(static_cast<std::size_t>(mRows) * static_cast<std::size_t>(mColumns), Color(0, 0, 0, 255)),
      mEdgePadding(edgePadding),
      mEdgeAmount(edgeAmount),
      mBGTexture(std::move(background)),
      mSwatchTexture(std::move(swatch)),
      mHighlightTexture(std::move(highlight)),
      mBGRect(_uvRectOf(mBGTexture)),
      mSwatchRect(_uvRectOf(mSwatchTexture)),
      mHighlightRect(_uvRectOf(mHighlightTexture))
{
    _setupColorSwatches();
}

void Widget_ColorPicker::_setupColorSwatches()
{
    const float e = static_cast<float>(mEdgePadding);
    // The padding is taken off both sides first: width 200, padding 10 and 9 columns give cells 20
    // wide.
    mCellSize = Vector2((mSize.X - 2.0f * e) / static_cast<float>(mColumns),
                        (mSize.Y - 2.0f * e) / static_cast<float>(mRows));
    for (int k = 0; k < mColumns; ++k) {
        // A single column is the grey one.
        const float hue = mColumns > 1 ? static_cast<float>(k) / static_cast<float>(mColumns - 1) * 360.0f : 0.0f;
        // The last column is reserved for greys, so its hue of 360 never shows. With 7 columns the
        // hue steps by 60, and the six coloured ones run from 0 to 300.
        for (int r = 0; r < mRows; ++r) {
            // -1 in the first row, 1 in the last; a single row is the middle one.
            const float t = mRows > 1 ? static_cast<float>(r) / static_cast<float>(mRows - 1) : 0.5f;
            // With 5 rows s is -1, -0.5, 0, 0.5, 1. For an mEdgeAmount of 0.5 the saturations are
            // then 0.5, 0.75, 1, 1, 1 and the values 1, 1, 1, 0.75, 0.5, so the middle row holds
            // the pure hue.
            const float s = 2.0f * t - 1.0f;
            Color color;
            if (k == mColumns - 1) {
                color = Color::fromHSV(hue, 0.0f, 0.5f - 0.5f * s); // white to black
            } else if (s > 0.0f) {
                color = Color::fromHSV(hue, 1.0f, 1.0f - s * mEdgeAmount); // darker toward the bottom
            } else {
                color = Color::fromHSV(hue, 1.0f + s * mEdgeAmount, 1.0f); // paler toward the top
            }
            mSwatchColors[static_cast<std::size_t>(r * mColumns + k)] = color;
        }
    }
}

int Widget_ColorPicker::getSelectedIndex() const
{
    // Row and column are set together, and -1 in them means no selection. Row 2, column 3 of 9
    // columns gives 21.
    if (mSelectedRow < 0 || mSelectedColumn < 0) return -1;
    return mSelectedRow * mColumns + mSelectedColumn;
}

void Widget_ColorPicker::_updateFinger(const FingerInfo* finger)
{
    // Turning the offset back by the orientation lets the grid be treated as upright, with p
    // measured from the widget's centre. With width 200, padding 10 and cells 20 wide, p.X = -45
    // gives 45 / 20 = 2.25, hence column 2.
    const Vector2 p = VectorTools::rotateVector(finger->mPosition - mPosition,
                                                -_getOrientationAngle() * kDegreesToRadians);
    const float e = static_cast<float>(mEdgePadding);
    // Toward zero: up to a cell into the left or top padding counts as the
    // first column or row.
    const int column = _toInt((p.X + mSize.X * 0.5f - e) / mCellSize.X);
    const int row = _toInt((p.Y + mSize.Y * 0.5f - e) / mCellSize.Y);
    // A finger beyond the grid changes nothing: the last swatch stays selected and no report is
    // raised.
    if (row < 0 || column < 0 || row >= mRows || column >= mColumns) return;
    mSelectedColumn = column;
    mSelectedRow = row;
    // Set even when the swatch is the same as before, so a finger moving within one swatch still
    // causes reports.
    mChanged = true;
    // With mFireOnUp the choice waits for releaseFingerUp; until then the reports carry a false
    // flag.
    if (!mFireOnUp) mFire = true;
}

bool Widget_ColorPicker::keyMove(KeyMove move)
{
    int row = mSelectedRow, column = mSelectedColumn;
    if (row < 0 || column < 0) {
        // Without a selection the first arrow, whichever it is, selects the top left swatch
        // instead of moving.
        row = 0;
        column = 0;
    } else {
        switch (move) {
        case KeyMove::Left: --column; break;
        case KeyMove::Right: ++column; break;
        case KeyMove::Up: --row; break;
        case KeyMove::Down: ++row; break;
        }
        // The move is tried on copies, so a step over the edge leaves the selection alone. False
        // then lets the manager take the arrow to another control; nothing wraps round.
        if (row < 0 || column < 0 || row >= mRows || column >= mColumns) return false;
    }
    mSelectedRow = row;
    mSelectedColumn = column;
    mChanged = true;
    if (!mFireOnUp) mFire = true;
    return true;
}

bool Widget_ColorPicker::keyPress()
{
    if (getSelectedIndex() < 0) return false;
    mChanged = true;
    // Return fires whatever mFireOnUp says, since a key press has no later lift to wait for.
    mFire = true;
    return true;
}

Vector2 Widget_ColorPicker::_swatchCentre(int row, int column) const
{
    const float e = static_cast<float>(mEdgePadding);
    // With width 200, padding 10 and cells 20 wide, column 2 has its centre at -100 + 10 + 10 + 40
    // = -40 from the widget's centre, before turning.
    const Vector2 local(-mSize.X * 0.5f + e + mCellSize.X * 0.5f + static_cast<float>(column) * mCellSize.X,
                        -mSize.Y * 0.5f + e + mCellSize.Y * 0.5f + static_cast<float>(row) * mCellSize.Y);
    return mPosition + VectorTools::rotateVector(local, _getAngle() * kDegreesToRadians);
}

AABB Widget_ColorPicker::getKeyFocusBox() const
{
    // Without a selection the focus frame goes round the whole picker; otherwise it follows the
    // selected swatch.
    if (getSelectedIndex() < 0) return mAABB;
    const Vector2 centre = _swatchCentre(mSelectedRow, mSelectedColumn);
    return AABB(centre - mCellSize * 0.5f, centre + mCellSize * 0.5f);
}

void Widget_ColorPicker::setSelection(const Color& color, bool report)
{
    // Starting from the limit makes it part of the comparison. Channel differences of 10, 20, 20
    // give 900 and can match; 20, 20, 20 give 1200 and cannot.
    float best = kFarthestMatch;
    int bestColumn = -1;
    int bestRow = -1;
    for (int k = 0; k < mColumns; ++k) {
        for (int r = 0; r < mRows; ++r) {
            const Color& s = mSwatchColors[static_cast<std::size_t>(r * mColumns + k)];
            const float dr = static_cast<float>(s.R) - static_cast<float>(color.R);
            const float dg = static_cast<float>(s.G) - static_cast<float>(color.G);
            const float db = static_cast<float>(s.B) - static_cast<float>(color.B);
            const float d = dr * dr + dg * dg + db * db;
            // Strictly less, so of equally near swatches the first one scanned wins: the leftmost
            // column, then the topmost row.
            if (d < best) {
                best = d;
                bestColumn = k;
                bestRow = r;
            }
        }
    }
    // When nothing was near enough these become -1, which clears the earlier selection.
    mSelectedColumn = bestColumn;
    mSelectedRow = bestRow;
    // Only mChanged is set, so a selection made by code is never reported as a fired choice.
    if (report) mChanged = true;
}

bool Widget_ColorPicker::update(float /*dt*/, WidgetActionRet& ret)
{
    if (!mChanged && !mFire) return false;
    // Several changes between two updates arrive as one report with the latest selection. The
    // index can be -1, for instance when a finger lands in the padding and is lifted with
    // mFireOnUp set and nothing selected.
    ret.mFlag = mFire;
    ret.mInt = getSelectedIndex();
    mChanged = false;
    mFire = false;
    return true;
}

bool Widget_ColorPicker::acceptNewFingerDown(int /*fingerId*/, FingerInfo* finger)
{
    _updateFinger(finger);
    // The finger is taken even if it missed every swatch, so it can still slide onto one.
    return true;
}

bool Widget_ColorPicker::acceptNewFingerEntered(int /*fingerId*/, FingerInfo* /*finger*/)
{
    // A finger that began elsewhere is refused, so sliding across the picker does not change the
    // colour.
    return false;
}

bool Widget_ColorPicker::releaseFingerMoved(int /*fingerId*/, FingerInfo* finger)
{
    // The selection follows the drag, and false keeps hold of the finger.
    _updateFinger(finger);
    return false;
}

bool Widget_ColorPicker::releaseFingerStayed(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

void Widget_ColorPicker::releaseFingerUp(int /*fingerId*/, FingerInfo* /*finger*/)
{
    // The lift is reported with the swatch selected then.
    if (mFireOnUp) mFire = true;
}

bool Widget_ColorPicker::releaseFingerLeft(int /*fingerId*/, FingerInfo* /*finger*/)
{
    // Lets the finger go without firing: with mFireOnUp, sliding off the picker keeps the
    // selection but does not confirm it.
    return true;
}

// No finger record is stored here, so there is nothing to let go of.
void Widget_ColorPicker::notifyFingerLost(int /*fingerId*/, FingerInfo* /*finger*/) {}

void Widget_ColorPicker::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const Vector2 c = mPosition + offset;
    const float w = mSize.X;
    const float h = mSize.Y;
    const float e = static_cast<float>(mEdgePadding);
    const float angle = _getAngle();
    const float radians = angle * kDegreesToRadians;
    const auto layer = static_cast<unsigned char>(mLayer);

    // Untextured quads are drawn at once: what the batch draws later covers them.
    if (mBGTexture) {
        batch.drawQuad(layer, mBGTexture, c, angle, mSize, mBGRect, Color::White);
    } else {
        QuadHelper::drawQuadColored(c, angle, mSize, Color(0.0f, 0.0f, 0.0f, 0.6f));
    }

    Vector2 selectedCentre;
    for (int row = 0; row < mRows; ++row) {
        for (int column = 0; column < mColumns; ++column) {
            const Vector2 local(-w * 0.5f + e + mCellSize.X * 0.5f + static_cast<float>(column) * mCellSize.X,
                                -h * 0.5f + e + mCellSize.Y * 0.5f + static_cast<float>(row) * mCellSize.Y);
            const Vector2 centre = c + VectorTools::rotateVector(local, radians);
            const Color& color = mSwatchColors[static_cast<std::size_t>(row * mColumns + column)];
            if (mSwatchTexture) {
                batch.drawQuad(layer, mSwatchTexture, centre, angle, mCellSize, mSwatchRect, color);
            } else {
                QuadHelper::drawQuadColored(centre, angle, mCellSize, color);
            }
            // Remembered rather than marked at once: the mark is larger than a cell when drawn as
            // a frame, and swatches drawn later would cover its edge.
            if (row == mSelectedRow && column == mSelectedColumn) selectedCentre = centre;
        }
    }

    // No selection, no mark.
    const int selected = getSelectedIndex();
    // A selection always lies within the grid, so the loop above has set selectedCentre whenever
    // this holds.
    if (selected >= 0) {
        const Color& color = mSwatchColors[static_cast<std::size_t>(selected)];
        if (mHighlightTexture) {
            batch.drawQuad(layer, mHighlightTexture, selectedCentre, angle, mCellSize, mHighlightRect, color);
        } else {
            // A white frame 2 units wide around the swatch.
            QuadHelper::drawQuadColored(selectedCentre, angle, mCellSize + Vector2(4.0f, 4.0f), Color::White);
            // The swatch is painted again because the larger white quad has just covered it; what
            // stays visible of the white is the frame.
            QuadHelper::drawQuadColored(selectedCentre, angle, mCellSize, color);
        }
    }
    Widget::drawMe(batch, offset);
}

} // namespace Orvane
