/*
 * Builds a hanging-block display of achievements during preloading and then moves the camera over
 * it. prepPreload lays the first title block and asks the platform for the player's alias;
 * preloadStep turns achievement records into blocks and fills maps, keyed by block id, that
 * _drawFG reads back. The zoom started by enter heads for a position set in prepPreload, so
 * preloading has to come first. Taps, touches and the back button record a start view, a target
 * view and a zoom direction; update does the moving and, after a back zoom, hands over to the main
 * menu.
 */
#include "Plonko/Screens/Screen_Achievements.h"

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageCategory.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Achievements/Achievement.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_MainMenu.h"

namespace Plonko {

using Orvane::ScreenManager;
using Orvane::Vector2;

namespace {

const Orvane::Color kEarnedColor(113, 244, 33, 255);
const Orvane::Color kNotEarnedColor(160, 160, 160, 255);
const char* const kHiddenIcon = "Content/Textures/Achievements/AC_HIDDEN.png";

} // namespace

const std::string Screen_Achievements::mLoadingStrings[1] = {"Loading Achievements..."};

// begin() is taken from a finished list because the class declares mAchievementList before
// mAchievementIter, and members are initialised in declaration order. Swapping the two
// declarations would break this.
Screen_Achievements::Screen_Achievements()
    : Screen_MenuBase(kScreenId), Orvane::MessageReceiver(Orvane::MC_PLATFORM),
      mAchievementList(Orvane::AchievementManager::getInstancePtr()->getAchievementsSortedByCompletion()),
      mAchievementIter(mAchievementList.begin())
{
}

Screen_Achievements::~Screen_Achievements()
{
    mAchievementList.clear();
    mUnlockedByBlock.clear();
    mIconByBlock.clear();
    mPointsByBlock.clear();
}

Vector2 Screen_Achievements::viewSize(float width) const
{
    // A list width of 38.4 becomes 67.2 on a tablet. With an aspect of 1.5 the heights are 25.6
    // and 44.8, so the view keeps the screen's proportions.
    if (Orvane::PlatformManager::getInstancePtr()->getCurrentPlatform() == Orvane::PlatformManager::PT_TABLET)
        width *= 1.75f;
    return Vector2(width, width / mScreenAspect);
}

Vector2 Screen_Achievements::_firstBlockPosition() const
{
    // Before any block exists the position where the next one will go stands in for the first
    // block's.
    return mColumns.empty() || mColumns.front().empty() ? mNextBlockPos : mColumns.front().front()->mDerivedPosition;
}

void Screen_Achievements::prepPreload()
{
    mAchievementCount = static_cast<int>(mAchievementList.size());
    // Set before the request goes out, so an answer that arrives while messageTx is still running
    // is accepted by messageRx.
    mWaitingForAlias = true;
    mAchievementIter = mAchievementList.begin();
    // The platform answers with the game-service alias (an empty one when not signed in).
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_PLAYER_ALIAS_REQUEST));
    mNextBlockPos = GameSettings::BlockMenuRootPosition;
    _addTitleBlock();
    // Read after the title block is added: mNextBlockPos has by then moved one row down, while the
    // block itself gives the top of the column.
    mZoomTargetPos = _firstBlockPosition();
    // Achievement blocks are numbered from 1, in step with mAchievementIter; _addBlock relies on
    // ids below 1 being titles when it picks colours.
    mNextAchievement = 1;
}

float Screen_Achievements::preloadStep(int state)
{
    if (state != 0) return 1.0f;
    // Each call continues where the last one stopped, because the id and the iterator are members
    // that advance together.
    for (int i = 0; i < kBlocksPerStep && mNextAchievement <= mAchievementCount; ++i) {
        const Orvane::Achievement* record = *mAchievementIter;
        const bool unlocked = record->PercentComplete >= 100.0f;
        std::string description;
        std::string icon = record->ImagePath;
        if (unlocked) {
            description = record->EarnedDescription.empty() ? std::string()
                                                             : Orvane::TextManager::getString(record->EarnedDescription);
        } else if (record->Hidden) {
            // An unearned hidden achievement gives up its description and icon here, but its
            // display name is still shown.
            description = Orvane::TextManager::getString("HIDDEN_ACHIEVEMENT_DESC");
            icon = kHiddenIcon;
        } else {
            description = record->PreEarnedDescription.empty()
                              ? std::string()
                              : Orvane::TextManager::getString(record->PreEarnedDescription);
        }
        // The maps are filled under the same id the block gets. Title blocks have no entries, so
        // _drawFG handles them by their id instead.
        mIconByBlock[mNextAchievement] = loadTexture(icon);
        mUnlockedByBlock[mNextAchievement] = unlocked;
        mPointsByBlock[mNextAchievement] = record->Points;
        _addBlock(mNextAchievement, record->DisplayName, description, unlocked);
        ++mNextAchievement;
        ++mAchievementIter;
    }
    // With no achievements at all there is nothing to build: done, not 0 / 0.
    if (mAchievementCount == 0) return 1.0f;
    // mNextAchievement is the id still to build, so one less is the number built. Twelve
    // achievements report 5/12, 10/12 and then 12/12.
    return static_cast<float>(mNextAchievement - 1) / static_cast<float>(mAchievementCount);
}

std::string Screen_Achievements::getPreloadStateString(int state) const
{
    (void)state;
    return mLoadingStrings[0];
}

void Screen_Achievements::_addTitleBlock()
{
    _addBlock(MenuBlock::HeaderID, Orvane::TextManager::getString("ACHIEVEMENTS"), std::string(), true);
}

void Screen_Achievements::_addBlock(int id, const std::string& title, const std::string& description, bool unlocked)
{
    // A full column is closed when the next achievement comes, so a list that
    // fills its last column exactly leaves no column with a title alone.
    if (id != MenuBlock::HeaderID && mBlocksInColumn > kBlocksPerColumn) {
        // The count includes the title, so a title and fifteen achievements make 16, and the
        // sixteenth achievement finds 16 > 15 and starts a new column. Clearing mLastBlock makes
        // the new title a root, and its header id skips this branch, so the nested call goes no
        // deeper.
        ++mColumn;
        mBlocksInColumn = 0;
        mNextBlockPos.X += kColumnSpacing;
        mNextBlockPos.Y = _firstBlockPosition().Y;
        mLastBlock = nullptr;
        _addTitleBlock();
    }
    // The first block of a column has nothing to hang from and gets the fixed mass; each later one
    // is tied to the block before it.
    const bool root = mLastBlock == nullptr;
    auto* block = new MenuBlock(title, description, id, mNextBlockPos, mBlockShape, mWorld,
                                root ? kFixedMass : kHangingMass, kEdgeSpringK, kEdgeSpringDamp, mLastBlock);
    addBlock(mColumn, block, mLastBlock);
    if (id < 1) block->mColor = GameSettings::BlockMenuRootColor;
    else block->mColor = unlocked ? kEarnedColor : kNotEarnedColor;
    ++mBlocksInColumn;
    mLastBlock = block;
    mNextBlockPos.Y -= kRowSpacing;
}

void Screen_Achievements::enter()
{
    // Calls the engine's base screen directly, so an enter overridden by a class in between does
    // not run.
    Orvane::GameScreen::enter();
    mBGTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    loadLayout("/Data/SN_Achievements.xml", mWidgetMgr);

    // The camera starts at the wide overview and closes in on the list. Since mZoomInRequested is
    // not set, the end of this zoom leaves mZoomedIn false and blocks can be tapped.
    mCamSize = viewSize(kOverviewWidth);
    mZoomTargetSize = viewSize(kListWidth);
    mZoomStartSize = mCamSize;
    mZoomStartPos = mCamPos;
    mZoomState = ZS_IN;
    mZoomT = 0.0f;
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

void Screen_Achievements::update(float dt, bool isTop)
{
    Screen_MenuBase::update(dt, isTop);
    // A screen on top freezes the zoom and the widgets, while the base update above still runs.
    if (!isTop) return;
    if (mZoomState == ZS_IN) {
        mCamSize = mZoomStartSize.lerp(mZoomTargetSize, mZoomT);
        mCamPos = mZoomStartPos.lerp(mZoomTargetPos, mZoomT);
        if (mZoomT >= 1.0f) {
            mZoomState = ZS_STILL;
            // Tells a tap's zoom from the entry zoom: after a tap, the next touch has to zoom out
            // instead of picking a block.
            if (mZoomInRequested) {
                mZoomedIn = true;
                mZoomInRequested = false;
            }
        }
    } else if (mZoomState == ZS_OUT) {
        // Zooming out changes the size alone; the camera stays over the block it was looking at.
        mCamSize = mZoomStartSize.lerp(mZoomTargetSize, mZoomT);
        if (mZoomT >= 1.0f) {
            // Goes still before the menu is made, so a further frame before the flush does not
            // enter this branch again by itself.
            mZoomState = ZS_STILL;
            if (mBackRequested) {
                ScreenManager::replaceAllScreens(new Screen_MainMenu());
                // The stack is replaced at the next flush; nothing more to do here.
                return;
            }
            mZoomedIn = false;
        }
    }
    // Time is added after the camera is placed, so a zoom's first frame shows its start view. At
    // 60 frames a second each frame adds 0.05, about twenty frames in all.
    if (mZoomState == ZS_IN || mZoomState == ZS_OUT) mZoomT += kZoomSpeed * dt;
    mWidgetMgr->update(dt);
}

void Screen_Achievements::_buttonTouched(MenuBlock* block)
{
    // Once back is pressed the screen only zooms out and leaves.
    if (block == nullptr || mBackRequested) return;
    // Starting from the camera as it is now lets a tap interrupt a running zoom without a jump.
    mZoomStartPos = mCamPos;
    mZoomStartSize = mCamSize;
    mZoomTargetSize = viewSize(kCloseUpWidth);
    mZoomTargetPos = block->mDerivedPosition;
    mZoomState = ZS_IN;
    mZoomT = 0.0f;
    mZoomInRequested = true;
}

void Screen_Achievements::touchDown(int finger, Vector2 position)
{
    if (!mZoomedIn) {
        Screen_MenuBase::touchDown(finger, position);
        return;
    }
    mZoomStartSize = mCamSize;
    // A touch after back has been pressed restarts the zoom from the current size but keeps the
    // overview as its target, so the way out to the main menu is not lost.
    if (!mBackRequested) mZoomTargetSize = viewSize(kListWidth);
    mZoomT = 0.0f;
    mZoomState = ZS_OUT;
    // Skips the menu base's own touch handling, so the touch that zooms out does not also pick a
    // block.
    PlonkoScreen::touchDown(finger, position);
}

void Screen_Achievements::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                      Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (widgetId != kBackButtonId) return;
    // Works from any zoom state, as it starts from the current size. The main menu is not made
    // here but in update, when the zoom has run its course.
    mZoomTargetSize = viewSize(kOverviewWidth);
    mZoomStartSize = mCamSize;
    mZoomT = 0.0f;
    mZoomState = ZS_OUT;
    mBackRequested = true;
}

bool Screen_Achievements::messageRx(const Orvane::Message& msg)
{
    if (msg.getID() != QuivoConstant::MID_TEXT_RESULT) return false;
    const auto* alias = dynamic_cast<const Message_TextResult*>(&msg);
    // The first text result after the request counts as the alias; later ones change nothing. It
    // may come after the blocks are built, since _drawFG checks mSignedIn every time it draws.
    if (mWaitingForAlias && alias != nullptr) {
        mWaitingForAlias = false;
        if (!alias->mText.empty()) mSignedIn = true;
    }
    return true;
}

void Screen_Achievements::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_Achievements::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

void Screen_Achievements::draw(int layer)
{
    Screen_MenuBase::draw(layer);
    if (layer != 1 || !mActive) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    _drawFG();
    mSpriteBatch.flush();
}

void Screen_Achievements::_drawFG()
{
    setScreenProjection();
    Orvane::BitmapFont* font = Orvane::FontManager::getInstancePtr()->getFont("normal");
    const Orvane::Color black(0, 0, 0, 255);
    const Orvane::Color pointsNotEarned(128, 128, 0, 255);
    // Without the font the blocks stay bare, but the widgets below are still drawn, so the back
    // button remains visible.
    if (font != nullptr) {
        for (auto& column : mColumns) {
            for (MenuBlock* block : column) {
                // Blocks outside the view are left out before any text is measured or wrapped.
                if (!block->mAABB.intersects(mViewAABB)) continue;
                const Vector2 p = block->mDerivedPosition;
                const float turn = block->mDerivedAngle;
                const float angle = screenAngleDegrees(block);
                // Offsets are given in the block's own unturned frame, then rotated with it, so
                // text and icon follow a swinging block.
                const auto at = [&](Vector2 offset) {
                    return _worldToScreen(p + Orvane::VectorTools::rotateVector(offset, turn));
                };
                const bool title = block->mID == MenuBlock::HeaderID;
                const auto unlocked = mUnlockedByBlock.find(block->mID);
                const bool earned = title || (unlocked != mUnlockedByBlock.end() && unlocked->second);

                Vector2 size;
                std::string text = block->mText;
                const float scale = _calcTextScaleForWorldSize(0.07f, 16.8f, font, text, size);
                // The title hangs from just inside the block's top edge (y 2.1), not across it.
                const Vector2 titleAt = title ? at(Vector2::Zero) - size * 0.5f : at(Vector2(-11.52f, 1.9f));
                mSpriteBatch.drawString(2, font, text, titleAt, angle, scale, black,
                                        Orvane::SpriteBatch::JUSTIFY_LEFT);
                if (title) continue;

                const auto points = mPointsByBlock.find(block->mID);
                if (mSignedIn && points != mPointsByBlock.end()) {
                    const std::string pointsText = "(" + std::to_string(points->second) + ")";
                    mSpriteBatch.drawString(2, font, pointsText, titleAt + Vector2(size.X + 5.0f, 0.0f), angle,
                                            scale, earned ? Orvane::Color::Red : pointsNotEarned,
                                            Orvane::SpriteBatch::JUSTIFY_LEFT);
                }

                std::string description = block->mData;
                Vector2 descriptionSize;
                float descriptionScale = _calcTextScaleForWorldSizeNoMax(0.04f, font, description, descriptionSize);
                // The description starts at x -11.52 and is 15.6 wide, so it ends at 4.08. The
                // icon, 3.4 wide around 9.6, starts at 7.9, which keeps the two apart.
                const Vector2 box = _worldSizeToScreenSize(Vector2(15.6f, 2.52f));
                const std::string wrapped =
                    font->wrapStringInSize(descriptionScale, description, descriptionScale, box);
                mSpriteBatch.drawString(2, font, wrapped, at(Vector2(-11.52f, 0.252f)), angle, descriptionScale,
                                        black, Orvane::SpriteBatch::JUSTIFY_LEFT);

                const auto icon = mIconByBlock.find(block->mID);
                if (icon != mIconByBlock.end() && icon->second) {
                    mSpriteBatch.drawQuad(3, icon->second, at(Vector2(9.6f, 0.0f)), angle,
                                          _worldSizeToScreenSize(Vector2(3.4f, 3.4f)),
                                          earned ? Orvane::Color::White : Orvane::Color::Grey);
                }
            }
        }
    }
    mWidgetMgr->drawAll(mSpriteBatch);
}

int Screen_Achievements::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return kBackButtonId;
    default: return kNoButton;
    }
}

} // namespace Plonko
