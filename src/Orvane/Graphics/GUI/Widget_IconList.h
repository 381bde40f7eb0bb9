#pragma once

#include <memory>
#include <vector>

#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// A grid of icons, a fixed number per row, that scrolls vertically under a
// finger, coasts after a fling, springs back when pulled past either end,
// shows a scroll bar on its right and marks the selected icon. A tap (down
// and up without any movement) selects an icon and reports it: flag true,
// int = the icon's id. selectIconWithID scrolls the icon into view. The
// width follows from the grid; screen units, y down.
class Widget_IconList : public Widget {
public:
    struct Icon {
        std::shared_ptr<Texture> mTexture;
        Rect mTexRect; // the texture's rectangle; zero without a texture
        int mId = 0;

        Icon(std::shared_ptr<Texture> texture, int id);
    };

    // iconsPerRow below 1 is read as 1 (a grid needs a column), with a
    // console line.
    Widget_IconList(int id, Vector2 centre, Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding,
                    int iconPadding, std::shared_ptr<Texture> background, std::shared_ptr<Texture> scrollBar,
                    std::shared_ptr<Texture> highlight);

    // Appends an icon and recomputes how far the list can scroll.
    void addIcon(std::shared_ptr<Texture> texture, int id);
    // Gives every icon with the id another picture (one that came later).
    void setIconTexture(int id, const std::shared_ptr<Texture>& texture);
    // Selects the first icon with the id and scrolls until it is in view;
    // without such an icon nothing changes.
    void selectIconWithID(int id);

    // Lets the finger go; scrolling, selection and reports stay.
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;
    // Keys stand on one icon (the selected one when the focus comes, else
    // the first), scrolled into view: the arrows move over the grid and pass
    // the focus on past its edges; Return selects it and reports it as a tap.
    bool keyMove(KeyMove move) override;
    void keyFocusEntered() override;
    bool keyPress() override;
    // The icon keys stand on, within the list's visible part.
    AABB getKeyFocusBox() const override;
    // Index of the icon keys stand on, -1 for none.
    int getKeyIcon() const { return mKeyIcon; }

    const std::vector<Icon>& getIcons() const { return mIcons; }
    int getIconsPerRow() const { return mIconsPerRow; }
    int getEdgePadding() const { return mEdgePadding; }
    int getIconPadding() const { return mIconPadding; }
    const Vector2& getIconSize() const { return mIconSize; }
    // How far the grid is moved down from its resting top; negative toward
    // the last row.
    float getScrollOffset() const { return mScrollOffset; }
    void setScrollOffset(float offset) { mScrollOffset = offset; }
    // Screen units per second along the scroll axis.
    float getScrollVelocity() const { return mScrollVelocity; }
    void setScrollVelocity(float velocity) { mScrollVelocity = velocity; }
    // The offset that shows the last row at the bottom; 0 while all rows fit.
    float getMinScroll() const { return mMinScroll; }
    // Index of the selected icon, -1 for none.
    int getSelectedIcon() const { return mSelectedIcon; }
    int getPressedIcon() const { return mPressedIcon; }
    bool isRevealingSelection() const { return mRevealSelection; }
    bool isHeld() const { return mFinger != nullptr; }

    // Rows the icons take.
    int getRowCount() const;

protected:
    bool takesKeyFocus() const override { return !mIcons.empty(); }

private:
    // Scrolls until the icon of that index is in view.
    void _reveal(int index);
    // The icon cell under p (relative to the centre, in the unrotated frame), or -1.
    int _iconFromPos(const Vector2& p) const;
    static Vector2 _listSize(Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding, int iconPadding);
    // Centre of icon index's cell relative to the widget's centre, scrolled.
    Vector2 _iconCentre(int index) const;
    // Scrolls by the held finger's movement.
    void _updateFinger();

    std::vector<Icon> mIcons;
    int mIconsPerRow;
    int mEdgePadding; // between the border and the grid, all four sides
    int mIconPadding; // between neighbouring icons
    Vector2 mIconSize;
    float mScrollVelocity = 0.0f;
    float mDamping = 0.9f; // per update without a finger
    float mScrollOffset = 0.0f;
    float mLastDrag = 0.0f;
    float mMinScroll = 0.0f;
    int mPressedIcon = -1;  // under the finger that came down, until it moves
    int mSelectedIcon = -1;
    // The icon a lifted finger tapped, waiting to be reported; kept apart from
    // the pressed icon so that a finger landing before the report cannot
    // change what is reported.
    int mTappedIcon = -1;
    bool mRevealSelection = false;
    int mRevealIcon = -1; // the icon being scrolled into view
    int mKeyIcon = -1;
    std::shared_ptr<Texture> mBGTexture;
    std::shared_ptr<Texture> mScrollBarTexture;
    std::shared_ptr<Texture> mHighlightTexture;
    Rect mBGRect;
    Rect mScrollBarRect;
    Rect mHighlightRect;
    FingerInfo* mFinger = nullptr; // not owned
};

} // namespace Orvane
