/*
 * Defines the values behind the extern tables of the header. A const at namespace scope is private
 * to its source file by default, so the extern declarations seen through this include are what let
 * other files link to them. The strings are built at start-up, so a static initializer in another
 * source file can't count on them being ready. Related tables share an index instead of a struct:
 * an entry added, removed or moved in one needs the same change in its partners and in the
 * declared sizes.
 */
#include "Plonko/QuivoConstant.h"

namespace QuivoConstant {

using Orvane::Color;
using Orvane::Vector2;

// Names and headers must stay as they are for files already in a player's store: under a new name
// the old file isn't found, and a new header no longer matches the stored one.
const std::string GameSettingsFile = "settings.bin";
const std::string GameSettingsFileHeader = "ZQSETTEI";
const std::string GameSettingsHashFile = "ango.bin";
const std::string RestoreFile = "restore.bin";
const std::string RestoreFileHeader = "ZQFUKUSEI";
const std::string RestoreReplayFile = "restore_replay.bin";
const std::string ReplayFileHeader = "ZQFUKUSEIREPUREI";
const std::string SavedLeaderboardQueue = "ghosts_upload_queue.bin";
const std::string GhostReplayFile = "ghost.bin";
const std::string GhostMetaDataFile = "ghost.metadata";
const std::string GhostMetaDataHeader = "OBAKEDEETA";
// Downloads have names of their own, so a fetched ghost doesn't overwrite ghost.bin or
// ghost.metadata.
const std::string GhostDownloadFile = "ghostDL.bin";
const std::string GhostDownloadMetaDataFile = "ghostDL.metadata";
const std::string RemoteGhostTextureFile = "car_downloadedghost.jpg";

const std::string UILayoutFiles[3] = {"layoutSinglePlayer.bin", "layoutTether.bin", "layoutRace.bin"};
// The modes share one file, but the table is indexed by game mode, so the path is repeated;
// entries left out would be empty strings.
const std::string GameWidgetLayoutFiles[3] = {"/Data/SN_Game.xml", "/Data/SN_Game.xml", "/Data/SN_Game.xml"};
const std::string AtlasesToLoadDuringSplash[3] = {
    "/Textures/Atlases/atlasUI.xml",
    "/Textures/Atlases/atlasInGame.xml",
    "/Textures/Atlases/atlasAchievements.xml",
};
const std::string FontsToLoadDuringSplash[2] = {"/Fonts/FeltTipRoman-small.fnt", "/Fonts/FeltTipRoman-big.fnt"};
const std::string FontsToLoadDuringSplashJapanese[2] = {"/Fonts/DFPBrushRD-W7-small.fnt",
                                                        "/Fonts/DFPBrushRD-W7-big.fnt"};
// Pairs with both font lists by position, small before big: index 0 makes the small font "normal",
// index 1 the big one "title".
const std::string FontNamesToLoad[2] = {"normal", "title"};
// The index is not the paper number: entry 2 is 3paper.pvr4.
const std::string BGTextures[3] = {
    "Content/Textures/BG/0paper.pvr4",
    "Content/Textures/BG/1paper.pvr4",
    "Content/Textures/BG/3paper.pvr4",
};

// Entry n must name the column of LevelInfoField n, as OneStarTime is 7 in both. The compiler
// doesn't check the order, so two swapped names would silently read or write the wrong column.
const std::string LevelInfoFieldNames[14] = {
    "Name",          "Filename",     "Difficulty",    "BestTime", "TimesSecretFound",
    "TimesPlayed",   "TimesFinished", "OneStarTime",  "TwoStarTime", "ThreeStarTime",
    "PackName",      "InBundle",     "Tags",          "NoBrakesFinishes",
};
const std::string CarInfoFieldNames[1] = {"Filename"};
const std::string CarMaterialInfoFieldNames[5] = {"Filename", "BuiltIn", "Hidden", "CreationDate", "Editable"};
const std::string BrushInfoFieldNames[4] = {"TextureFilename", "IconFilename", "Opacity", "Steps"};
const std::string SavedReplaysInfoFieldNames[4] = {"Name", "ID", "LevelName", "CreationDate"};
const std::string DatabaseInfoFieldNames[1] = {"Version"};
const std::string LevelPackInfoFieldNames[3] = {"PackName", "StarsRequired", "Unlocked"};
const std::string MainMenuInfoFieldNames[6] = {"Column", "Priority", "ID", "Name", "Data", "Color"};

// Respelling an entry would cut it off from both its Achievements row and its translated name.
const std::string AchievementIdentifiers[27] = {
    "ACH_FLIPPER_NAME",
    "ACH_WHEELIE_NAME",
    "ACH_SAVE_REPLAY_NAME",
    "ACH_CUSTOM_PAINT_NAME",
    "ACH_BEAT_PERSONAL_BEST_NAME",
    "ACH_ROLLING_ALONG_NAME",
    "ACH_HIGH_SPEED_NAME",
    "ACH_NO_STICKY_NAME",
    "ACH_SKYDIVER_NAME",
    "ACH_BEAT_FRIEND_TIME_NAME",
    "ACH_BIG_FINISH_NAME",
    "ACH_COMPLETE_3_LEVELS_NAME",
    "ACH_UNLOCK_ADVENTURE_NAME",
    "ACH_UNLOCK_FACTORY_NAME",
    "ACH_UNLOCK_CLASSIC_NAME",
    "ACH_COMPLETE_ALL_NAME",
    "ACH_THREESTAR_INTRO_NAME",
    "ACH_THREESTAR_ADVENTURE_NAME",
    "ACH_THREESTAR_MACHINE_NAME",
    "ACH_THREESTAR_CLASSIC_NAME",
    "ACH_FIND_A_SECRET_NAME",
    "ACH_FIND_SECRETS_LEV1_NAME",
    "ACH_FIND_ALL_SECRETS_NAME",
    "ACH_FIRST_REWIND_NAME",
    "ACH_DROPBOX_SHORTCUT_NAME",
    "ACH_NO_BRAKES_NAME",
    "ACH_UPSIDE_DOWN_NAME",
};

const std::string CustomizableSounds[9] = {
    "HIT", "WIN", "LOSE", "INFLATE", "DEFLATE", "BALLOON_INFLATE", "BALLOON_DEFLATE", "PICKUP_GET", "SPROING",
};
// Each key is MYSOUND_NAME_ plus the CustomizableSounds entry of the same index: 7 gives
// MYSOUND_NAME_PICKUP_GET.
const std::string CustomSoundNames[9] = {
    "MYSOUND_NAME_HIT",
    "MYSOUND_NAME_WIN",
    "MYSOUND_NAME_LOSE",
    "MYSOUND_NAME_INFLATE",
    "MYSOUND_NAME_DEFLATE",
    "MYSOUND_NAME_BALLOON_INFLATE",
    "MYSOUND_NAME_BALLOON_DEFLATE",
    "MYSOUND_NAME_PICKUP_GET",
    "MYSOUND_NAME_SPROING",
};
// Index 7's words run the other way round than its key; recordings already
// stored under this stem rely on it.
const std::string CustomSoundFilenames[9] = {
    "custom_hit",
    "custom_win",
    "custom_lose",
    "custom_inflate",
    "custom_deflate",
    "custom_balloon_inflate",
    "custom_balloon_deflate",
    "custom_get_pickup",
    "custom_sproing",
};
const int CustomSoundGroupNames[9] = {900, 901, 902, 903, 904, 905, 906, 907, 908};
// No formula leads from the index to these groups: PICKUP_GET, index 7, is 20 here but 907 among
// the recordings.
const int CustomSoundOriginalGroupNames[9] = {6, 4, 5, 7, 8, 9, 10, 20, 17};
// Only HIT has more than one recording, so loops over variations need the count of the sound at
// hand.
const int CustomSoundVariationCount[9] = {5, 1, 1, 1, 1, 1, 1, 1, 1};

const Color MenuBlockStandardLevelColor(253, 255, 204, 255);
const Color MenuBlockCompletedLevelColor(237, 255, 34, 255);
const Color MenuBlockReplayColor(123, 198, 255, 255);
// Equal to MenuBlockCompletedLevelColor but a separate constant; changing one leaves the other
// alone.
const Color MenuBlockLevelPackComplete(237, 255, 34, 255);
const Color MenuBlockLevelPack3Star(123, 250, 31, 255);
const Color DefaultCelebrationCloudLineColor(100, 100, 255, 255);
const Color DefaultHappyStarLineColor(27, 248, 32, 255);
// Float channels run from 0 to 1, unlike the 0 to 255 integers above, so keep the decimal points
// and suffixes.
const Color LineColor(0.15f, 0.15f, 0.15f, 1.0f);
const Color PathColor(0.5f, 0.5f, 0.5f, 1.0f);

// A body falling freely from rest reaches 12 units per second after one second, having dropped 6
// units.
const Vector2 PhysicsGravityVector(0.0f, -12.0f);

const std::string MenuHelpGraphicNames[7] = {
    "Content/Textures/story-01.png", "Content/Textures/story-02.png", "Content/Textures/story-03.png",
    "Content/Textures/LOGO.png",     "Content/Textures/intro-01.png", "Content/Textures/intro-02.png",
    "Content/Textures/cars.png",
};
// Page i stands at x = 30 * i, so page 4 is at 120. MenuHelpTextPositions repeats these x values
// and must move with them.
const Vector2 MenuHelpGraphicPositions[7] = {
    {0.0f, -6.0f}, {30.0f, -4.0f}, {60.0f, -4.0f}, {90.0f, -6.0f}, {120.0f, -4.0f}, {150.0f, -4.0f}, {180.0f, -6.5f},
};
// Heights are negative here and in MenuHelpGraphicFGSizes, while page 2's background height is
// positive; take the absolute value where an extent is needed.
const Vector2 MenuHelpGraphicSizes[7] = {
    {24.0f, -24.0f}, {24.0f, -24.0f}, {24.0f, -24.0f}, {24.0f, -24.0f}, {26.0f, -13.0f}, {26.0f, -13.0f}, {18.0f, -18.0f},
};
// Page 3, the logo, has no text but keeps its slot, so INTRO_01 belongs to page 4.
const std::string MenuHelpText[7] = {"STORY_01", "STORY_02", "STORY_03", "", "INTRO_01", "INTRO_02", "INTRO_03"};
const Vector2 MenuHelpTextPositions[7] = {
    {0.0f, -17.0f}, {30.0f, -17.5f}, {60.0f, -17.5f}, {90.0f, -15.0f}, {120.0f, -13.0f}, {150.0f, -13.0f}, {180.0f, -17.0f},
};

// Only page 2 has a foreground and a background element. Page 3 keeps an
// offset and size for its foreground, which is never drawn (its flag is false).
const bool MenuHelpGraphicHasFGElement[7] = {false, false, true, false, false, false, false};
const std::string MenuHelpGraphicFGNames[7] = {"", "", "Content/Textures/story-03-car.png", "", "", "", ""};
const Vector2 MenuHelpGraphicFGBaseOffsets[7] = {
    {0.0f, 0.0f}, {0.0f, 0.0f}, {4.0f, -1.3f}, {-2.0f, -4.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f},
};
const Vector2 MenuHelpGraphicFGSizes[7] = {
    {0.0f, 0.0f}, {0.0f, 0.0f}, {5.0f, -2.0f}, {5.0f, -2.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f},
};
// Paths are empty wherever MenuHelpGraphicHasFGElement is false, so check that flag before loading
// a curve.
const std::string MenuHelpGraphicFGCurveX[7] = {"", "", "/Curves/Story-03-carX.xml", "", "", "", ""};
const std::string MenuHelpGraphicFGCurveY[7] = {"", "", "/Curves/Story-03-carY.xml", "", "", "", ""};
const std::string MenuHelpGraphicFGCurveAngle[7] = {"", "", "/Curves/Story-03-carAngle.xml", "", "", "", ""};
const bool MenuHelpGraphicHasBGElement[7] = {false, false, true, false, false, false, false};
const std::string MenuHelpGraphicBGNames[7] = {"", "", "Content/Textures/story-03-paper.png", "", "", "", ""};
const Vector2 MenuHelpGraphicBGBaseOffsets[7] = {
    {0.0f, 0.0f}, {0.0f, 0.0f}, {4.5f, 0.1f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f},
};
const Vector2 MenuHelpGraphicBGSizes[7] = {
    {0.0f, 0.0f}, {0.0f, 0.0f}, {7.0f, 13.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f},
};
// Page 2's background scrolls along x only; its y speed is zero.
const Vector2 MenuHelpGraphicBGScrollSpeeds[7] = {
    {0.0f, 0.0f}, {0.0f, 0.0f}, {0.8f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f},
};

} // namespace QuivoConstant
