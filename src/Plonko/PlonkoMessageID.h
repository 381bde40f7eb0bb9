#pragma once

namespace QuivoConstant {

// Ids of the messages on the bus, shared by both categories (16 requests and
// notifications between the game and the platform layer, 32 analytics).
// "plain" ids travel as a bare Orvane::Message with no payload.
enum PlonkoMessageID : int {
    MID_ACHIEVEMENT_UNLOCKED = 0,        // Orvane::Message_AchievementUnlocked
    MID_SHOW_ACHIEVEMENTS = 1,           // plain
    MID_TEXT_REQUEST = 2,                // Message_TextRequest
    MID_TEXT_RESULT = 3,                 // Message_TextResult
    MID_PLAYER_ALIAS_REQUEST = 4,        // plain
    MID_NOT_SIGNED_IN = 5,               // plain
    MID_PDF_BEGIN = 6,                   // Message_StartExportPDF
    MID_PDF_ADD_PAGE = 7,                // plain
    MID_PDF_END = 8,                     // plain
    MID_SPLASH_DONE = 9,                 // plain
    MID_PROGRESS_INDICATOR = 10,         // Message_ProgressIndicator
    MID_ANALYTICS_LEVEL = 11,            // Message_AnalyticsLevelEvent
    MID_ANALYTICS_REPLAY = 12,           // Message_AnalyticsReplayEvent
    MID_ANALYTICS_CAR_CHOICE = 13,       // Message_AnalyticsCarChoiceEvent
    MID_ANALYTICS_CAR_SKIN = 14,         // Message_AnalyticsCarSkinEvent
    // 15 is not used.
    MID_ANALYTICS_MAIN_MENU = 16,        // Message_AnalyticsMainMenuEvent
    MID_ANALYTICS_MY_SOUNDS = 17,        // Message_AnalyticsMySoundsEvent
    MID_ANALYTICS_REWIND = 18,           // Message_AnalyticsRewindEvent
    MID_ANALYTICS_RATE_APP = 19,         // Message_AnalyticsRateAppEvent
    MID_ANALYTICS_RACE_GHOST = 20,       // Message_AnalyticsRaceGhostEvent (one int)
    MID_FRAMERATE_CRITICAL = 21,         // Message_FramerateCritical
    MID_SHOW_SIMPLE_WEB_VIEW = 22,       // Message_ShowSimpleWebView
    MID_SHOW_MORE_GAMES = 29,            // plain
    MID_OPEN_URL = 30,                   // Message_SendURL
    MID_NETWORK_STATUS_REQUEST = 31,     // plain
    MID_NETWORK_STATUS = 32,             // Message_NotifyNetworkConnection
    MID_MICROPHONE_STATUS_REQUEST = 33,  // plain
    MID_MICROPHONE_STATUS = 34,          // Message_NotifyMicrophoneConnection
    MID_SEND_RECOMMEND_EMAIL = 35,       // Message_SendRecommendEmail
    MID_LEADERBOARD_REQUEST = 36,        // Message_RequestLeaderboardForLevel
    MID_LEADERBOARD_RESULT = 37,         // Message_NotifyLeaderboardForLevel
    MID_LEADERBOARD_FAILED = 38,         // Message_NotifyLeaderboardFailed
    MID_SHOW_USER_PROFILE = 39,          // plain
    MID_SHOW_NEWS = 40,                  // plain
    MID_POST_LEVEL_TIME = 41,            // Message_PostLevelTime
    MID_UPLOAD_GHOST = 42,               // Message_UploadGhostRequest
    MID_SHOW_REGISTRATION = 43,          // plain
    MID_NEWS_TICKER_REQUEST = 44,        // plain
    MID_NEWS_TICKER_STRINGS = 45,        // Message_NotifyNewsTickerStrings
    MID_DOWNLOAD_GHOST = 46,             // Message_SendURL
    MID_GHOST_DOWNLOADED = 47,           // plain
    MID_GHOST_DOWNLOAD_FAILED = 48,      // plain
    MID_GHOST_UPLOAD_BUSY = 49,          // plain
    MID_EXPORT_SKIN_TO_PHOTOS = 50,      // Message_ExportMaterialToPhotos
    MID_EXPORT_SKIN_DONE = 51,           // Message_ExportMaterialToPhotosCompleted
    MID_IMPORT_SKIN_REQUEST = 52,        // Message_ShowImportMaterialRequest
    MID_IMPORT_SKIN_DONE = 53,           // Message_ImportMaterialWithImg
    MID_SOCIAL_LOGIN = 54,               // plain
    MID_SOCIAL_LOGOUT = 55,              // plain
    MID_SOCIAL_POST_CAR = 56,            // plain
    MID_SOCIAL_LOGIN_STATE = 57,         // Message_NotifyFacebookLogin
    MID_SOCIAL_LOGIN_STATE_REQUEST = 58, // plain
    MID_VERSION_REQUEST = 59,            // plain
    MID_VERSION_RESULT = 60,             // Message_VersionStringResult
};

} // namespace QuivoConstant
