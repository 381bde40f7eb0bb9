-- Version 1 to 2: finishes without braking are counted per level, and two
-- achievements come with them. Runs inside one transaction; it must not
-- begin or end transactions itself.

ALTER TABLE LevelInfo ADD COLUMN NoBrakesFinishes INTEGER NOT NULL DEFAULT 0;

INSERT OR IGNORE INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription, Image, Points, SortingGroup) VALUES
    ('ACH_NO_BRAKES_NAME', 0, 'ACH_NO_BRAKES_PRE', 'ACH_NO_BRAKES_DESC', 'ach_no_brakes.png', 30, 26),
    ('ACH_UPSIDE_DOWN_NAME', 0, 'ACH_UPSIDE_DOWN_PRE', 'ACH_UPSIDE_DOWN_DESC', 'ach_upside_down.png', 30, 27);

UPDATE DatabaseInfo SET Version = 2;
