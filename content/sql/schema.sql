-- Tables of the progress database, version 1. The game creates no table:
-- every table comes from here and from the scripts in UpdateScripts/, which
-- bring a player's copy from one version to the next.

CREATE TABLE DatabaseInfo (
    Version INTEGER NOT NULL
);

-- One row per level; Filename is the key. Times in milliseconds; a BestTime
-- of 0 means no best time yet.
CREATE TABLE LevelInfo (
    Name TEXT NOT NULL,
    Filename TEXT PRIMARY KEY NOT NULL,
    Difficulty INTEGER NOT NULL DEFAULT 0,
    BestTime NUMERIC NOT NULL DEFAULT 0,
    TimesSecretFound INTEGER NOT NULL DEFAULT 0,
    TimesPlayed INTEGER NOT NULL DEFAULT 0,
    TimesFinished INTEGER NOT NULL DEFAULT 0,
    OneStarTime INTEGER NOT NULL,
    TwoStarTime INTEGER NOT NULL,
    ThreeStarTime INTEGER NOT NULL,
    PackName TEXT NOT NULL,
    InBundle INTEGER NOT NULL DEFAULT 1,
    Tags TEXT NOT NULL DEFAULT ''
);

-- Pack names sort in play order.
CREATE TABLE LevelPackInfo (
    PackName TEXT PRIMARY KEY NOT NULL,
    StarsRequired INTEGER NOT NULL,
    Unlocked INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE SavedReplaysInfo (
    Name TEXT NOT NULL,
    ID TEXT PRIMARY KEY NOT NULL,
    LevelName TEXT NOT NULL,
    CreationDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE CarInfo (
    Filename TEXT PRIMARY KEY NOT NULL
);

CREATE TABLE CarMaterialInfo (
    Filename TEXT PRIMARY KEY NOT NULL,
    BuiltIn INTEGER NOT NULL DEFAULT 0,
    Hidden INTEGER NOT NULL DEFAULT 0,
    CreationDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    Editable INTEGER NOT NULL DEFAULT 1
);

-- Steps: stamp spacing in canvas texels, at least 1.
CREATE TABLE BrushInfo (
    TextureFilename TEXT NOT NULL,
    IconFilename TEXT NOT NULL,
    Opacity REAL NOT NULL,
    Steps INTEGER NOT NULL
);

-- Columns 0, 1, 2, ... of hanging blocks; the highest Priority hangs at the
-- top. Data: a level file (ID 4), a pack name (ID 12) or a LevelInfo condition
-- (ID 2). Color: "r g b" or NULL.
CREATE TABLE MainMenuInfo (
    Column INTEGER NOT NULL,
    Priority INTEGER NOT NULL,
    ID INTEGER NOT NULL,
    Name TEXT NOT NULL,
    Data TEXT,
    Color TEXT
);

-- ID is also the text key of the achievement's name; the descriptions are
-- text keys. PercentComplete (0 to 100) is the only column the game writes.
CREATE TABLE Achievements (
    ID TEXT PRIMARY KEY NOT NULL,
    Hidden INTEGER NOT NULL DEFAULT 0,
    PreEarnedDescription TEXT,
    EarnedDescription TEXT,
    Image TEXT NOT NULL,
    Points INTEGER NOT NULL,
    PercentComplete REAL NOT NULL DEFAULT 0,
    SortingGroup INTEGER NOT NULL
);
