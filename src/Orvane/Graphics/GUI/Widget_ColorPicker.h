#pragma once

#include <memory>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// A palette: a grid of swatches, one column per hue and a last column of
// greys, rows running from pale through pure to dark. A finger picks the
// swatch under it. Event: int = the selected swatch's index (row x columns +
// column, -1 for none); flag = a final report: set for every pick, or, in
// fire-on-up mode, only for the report of the lift.
class Widget_ColorPicker : public Widget {
public:
    // Fewer than one column or row is read as one (with a console line); a
    // single column holds the greys, a single row the pure hues. The edge
    // amount says how far the first and last rows go toward white and black
    // (1 reaches them); the padding is the margin around the grid. The
    // top-left swatch starts selected, unreported.
    Widget_ColorPicker(int id, Vector2 centre, Vector2 size, int columns, int rows, float edgeAmount,
                       int edgePadding, std::shared_ptr<Texture> background, std::shared_ptr<Texture> swatch,
                       std::shared_ptr<Texture> highlight);

    // Selects the swatch nearest to the colour (alpha ignored), or none when
    // none comes within a squared distance of 1000; of equally near ones the
    // lowest column, then the lowest row. With report, the next update
    // reports the selection.
    void setSelection(const Color& color, bool report);

    bool update(float dt, WidgetActionRet& ret) override;
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;
    // It takes every finger that lands on it, even off the swatches, and
    // follows it while it moves inside.
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    // Lets go; in fire-on-up mode no final report follows.
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;
    // Keys pick a swatch as a finger does: the arrows move the selection over
    // the grid (from the top-left swatch when none is selected), reported as
    // a finger's move reports it, and pass the focus on past its edges;
    // Return reports the selection as final, as a finger's lift does.
    bool keyMove(KeyMove move) override;
    bool keyPress() override;
    // The selected swatch; the whole picker without one.
    AABB getKeyFocusBox() const override;

    int getColumns() const { return mColumns; }
    int getRows() const { return mRows; }
    // Row by row: entry row x columns + column. Never read at index -1.
    const std::vector<Color>& getSwatchColors() const { return mSwatchColors; }
    const Color& getSwatchColor(int index) const { return mSwatchColors[static_cast<std::size_t>(index)]; }
    // -1 for both while nothing is selected.
    int getSelectedColumn() const { return mSelectedColumn; }
    int getSelectedRow() const { return mSelectedRow; }
    // The index an event reports: row x columns + column, or -1.
    int getSelectedIndex() const;
    bool isFireOnUp() const { return mFireOnUp; }
    void setFireOnUp(bool fireOnUp) { mFireOnUp = fireOnUp; }
    int getEdgePadding() const { return mEdgePadding; }
    float getEdgeAmount() const { return mEdgeAmount; }
    // Each swatch's size, fixed at construction.
    const Vector2& getCellSize() const { return mCellSize; }

protected:
    bool takesKeyFocus() const override { return true; }

private:
    // The centre of a swatch, on the screen.
    Vector2 _swatchCentre(int row, int column) const;
    void _setupColorSwatches();
    // Selects the swatch under the finger, if any.
    void _updateFinger(const FingerInfo* finger);

    int mRows;
    int mColumns;
    std::vector<Color> mSwatchColors;
    int mEdgePadding;
    float mEdgeAmount;
    Vector2 mCellSize;
    bool mChanged = false; // a selection waits to be reported
    int mSelectedColumn = 0;
    int mSelectedRow = 0;
    bool mFireOnUp = false;
    bool mFire = false; // the next report is a final one
    std::shared_ptr<Texture> mBGTexture;
    std::shared_ptr<Texture> mSwatchTexture;
    std::shared_ptr<Texture> mHighlightTexture;
    Rect mBGRect;
    Rect mSwatchRect;
    Rect mHighlightRect;
};

} // namespace Orvane
