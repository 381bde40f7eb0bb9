#pragma once

#include <string>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/PlonkoMessageID.h"

// The game's fixed tables: file names and headers, database column names,
// achievement ids, the customizable sounds, start-up load lists, colours,
// gravity and the story pages of the main menu. Built before main runs and
// never changed; read by name and index (an index outside a table is a bug).
namespace QuivoConstant {

// Files in the user store and their headers.
extern const std::string GameSettingsFile;       // "settings.bin"
extern const std::string GameSettingsFileHeader; // "ZQSETTEI"
extern const std::string GameSettingsHashFile;   // "ango.bin"
extern const std::string RestoreFile;            // "restore.bin"
extern const std::string RestoreFileHeader;      // "ZQFUKUSEI"
extern const std::string RestoreReplayFile;      // "restore_replay.bin"
extern const std::string ReplayFileHeader;
extern const std::string SavedLeaderboardQueue;
extern const std::string GhostReplayFile;           // "ghost.bin"
extern const std::string GhostMetaDataFile;         // "ghost.metadata"
extern const std::string GhostMetaDataHeader;       // "OBAKEDEETA"
extern const std::string GhostDownloadFile;         // "ghostDL.bin"
extern const std::string GhostDownloadMetaDataFile; // "ghostDL.metadata"
extern const std::string RemoteGhostTextureFile;    // "car_downloadedghost.jpg"

// The level How to Play plays: it teaches the controls and has no row of its own.
constexpr const char HowToPlayLevel[] = "tut.scene";

// Control layout files, indexed by GameSettings::CurrentGameMode.
extern const std::string UILayoutFiles[3];
extern const std::string GameWidgetLayoutFiles[3];
// Loaded one per step by the splash screen, under the content base path.
extern const std::string AtlasesToLoadDuringSplash[3];
extern const std::string FontsToLoadDuringSplash[2];
extern const std::string FontsToLoadDuringSplashJapanese[2];
// Font i of either list is registered under entry i.
extern const std::string FontNamesToLoad[2];
// Paper backgrounds of the levels (there is no paper number 2).
extern const std::string BGTextures[3];

// Columns of LevelInfo, indexed by LevelInfoField.
enum LevelInfoField : int {
    Name = 0,
    Filename = 1,
    Difficulty = 2,
    BestTime = 3,
    TimesSecretFound = 4,
    TimesPlayed = 5,
    TimesFinished = 6,
    OneStarTime = 7,
    TwoStarTime = 8,
    ThreeStarTime = 9,
    PackName = 10,
    InBundle = 11,
    Tags = 12,
    NoBrakesFinishes = 13,
};

// Column names of the progress database's tables, in table order.
extern const std::string LevelInfoFieldNames[14];
extern const std::string CarInfoFieldNames[1];
extern const std::string CarMaterialInfoFieldNames[5];
extern const std::string BrushInfoFieldNames[4];
extern const std::string SavedReplaysInfoFieldNames[4];
extern const std::string DatabaseInfoFieldNames[1];
extern const std::string LevelPackInfoFieldNames[3];
extern const std::string MainMenuInfoFieldNames[6];

// The ID values of the Achievements table; also the text keys of their names.
extern const std::string AchievementIdentifiers[27];

// The customizable sounds, parallel tables indexed by the custom-sound index.
extern const std::string CustomizableSounds[9];    // "HIT", "WIN", ...
extern const std::string CustomSoundNames[9];      // text keys of the display names
extern const std::string CustomSoundFilenames[9];  // file stems of the recordings
extern const int CustomSoundGroupNames[9];         // sound groups of the recordings (900 + index)
extern const int CustomSoundOriginalGroupNames[9]; // the game's own sound groups
extern const int CustomSoundVariationCount[9];     // recordings per sound

extern const Orvane::Color MenuBlockStandardLevelColor;
extern const Orvane::Color MenuBlockCompletedLevelColor;
extern const Orvane::Color MenuBlockReplayColor;
extern const Orvane::Color MenuBlockLevelPackComplete;
extern const Orvane::Color MenuBlockLevelPack3Star;
extern const Orvane::Color DefaultCelebrationCloudLineColor;
extern const Orvane::Color DefaultHappyStarLineColor;
extern const Orvane::Color LineColor; // (38, 38, 38, 255): 0.15 x 255 truncated
extern const Orvane::Color PathColor; // (127, 127, 127, 255)

// World units per second squared; the car copies it when it is built.
extern const Orvane::Vector2 PhysicsGravityVector;

// The seven story and intro pages of the main menu, indexed by page. Positions
// and sizes in world units; an empty string means none.
extern const std::string MenuHelpGraphicNames[7];
extern const Orvane::Vector2 MenuHelpGraphicPositions[7];
extern const Orvane::Vector2 MenuHelpGraphicSizes[7];
extern const std::string MenuHelpText[7];
extern const Orvane::Vector2 MenuHelpTextPositions[7];
extern const bool MenuHelpGraphicHasFGElement[7];
extern const std::string MenuHelpGraphicFGNames[7];
extern const Orvane::Vector2 MenuHelpGraphicFGBaseOffsets[7];
extern const Orvane::Vector2 MenuHelpGraphicFGSizes[7];
extern const std::string MenuHelpGraphicFGCurveX[7];
extern const std::string MenuHelpGraphicFGCurveY[7];
extern const std::string MenuHelpGraphicFGCurveAngle[7];
extern const bool MenuHelpGraphicHasBGElement[7];
extern const std::string MenuHelpGraphicBGNames[7];
extern const Orvane::Vector2 MenuHelpGraphicBGBaseOffsets[7];
extern const Orvane::Vector2 MenuHelpGraphicBGSizes[7];
extern const Orvane::Vector2 MenuHelpGraphicBGScrollSpeeds[7];

} // namespace QuivoConstant
