-- The rows a new player starts with (version 1).

INSERT INTO DatabaseInfo (Version) VALUES (1);

INSERT INTO LevelPackInfo (PackName, StarsRequired, Unlocked) VALUES
    ('a_introduction', 0, 1),
    ('b_adventure', 6, 0),
    ('c_machines', 14, 0),
    ('d_classic', 22, 0);

-- Star times in ms (three-star < two-star < one-star); each level's recorded
-- drive (content/scenes/levels/NAME.drive) finishes within its three-star time.
INSERT INTO LevelInfo (Name, Filename, Difficulty, OneStarTime, TwoStarTime, ThreeStarTime, PackName, Tags) VALUES
    ('LEVEL_FIRST_ROLL', 'intro_first_roll.scene', 1, 18000, 12000, 9000, 'a_introduction', 'tutorial'),
    ('LEVEL_LITTLE_HILL', 'intro_little_hill.scene', 2, 16000, 11000, 8000, 'a_introduction', ''),
    ('LEVEL_GROW_TALL', 'intro_grow_tall.scene', 3, 26000, 18000, 13000, 'a_introduction', ''),
    ('LEVEL_BALLOON_HOP', 'intro_balloon_hop.scene', 4, 18000, 12000, 8000, 'a_introduction', 'balloon'),
    ('LEVEL_STICKY_CLIMB', 'intro_sticky_climb.scene', 5, 15000, 10000, 7000, 'a_introduction', 'sticky'),
    ('LEVEL_HIDDEN_DOOR', 'intro_hidden_door.scene', 6, 15000, 10000, 7000, 'a_introduction', 'secret'),
    ('LEVEL_ROPE_BRIDGE', 'adventure_rope_bridge.scene', 1, 14000, 9000, 6000, 'b_adventure', ''),
    ('LEVEL_BALLOON_CANYON', 'adventure_balloon_canyon.scene', 2, 14000, 9500, 6500, 'b_adventure', 'balloon'),
    ('LEVEL_DROP_BOX', 'adventure_DropBox.scene', 3, 19000, 13000, 9000, 'b_adventure', 'secret'),
    ('LEVEL_SPIRAL', 'spiral.scene', 4, 20000, 14000, 10000, 'b_adventure', 'sticky'),
    ('LEVEL_SIGNAL_HILL', 'adventure_signal_hill.scene', 5, 16000, 11000, 7500, 'b_adventure', 'sticky'),
    ('LEVEL_CABLE_CAR', 'adventure_cable_car.scene', 6, 24000, 17000, 12500, 'b_adventure', ''),
    ('LEVEL_GEAR_TOWER', 'machines_gear_tower.scene', 1, 14000, 9500, 6500, 'c_machines', ''),
    ('LEVEL_CRUSHER', 'machines_crusher.scene', 2, 14000, 9500, 6500, 'c_machines', ''),
    ('LEVEL_LIFT_SHAFT', 'machines_lift_shaft.scene', 3, 20000, 14000, 10000, 'c_machines', ''),
    ('LEVEL_PISTON_WALK', 'machines_piston_walk.scene', 4, 19000, 13000, 9000, 'c_machines', 'secret'),
    ('LEVEL_TREAD_BRIDGE', 'machines_tread_bridge.scene', 5, 11000, 7500, 5000, 'c_machines', ''),
    ('LEVEL_SEESAW', 'machines_seesaw.scene', 6, 19000, 13000, 9000, 'c_machines', ''),
    ('LEVEL_QUIET_VALLEY', 'classic_quiet_valley.scene', 1, 20000, 14000, 10000, 'd_classic', ''),
    ('LEVEL_STAIRS', 'classic_stairs.scene', 2, 14000, 9500, 6500, 'd_classic', ''),
    ('LEVEL_CAMEL_HUMPS', 'classic_camel_humps.scene', 3, 24000, 16000, 11500, 'd_classic', ''),
    ('LEVEL_LONG_JUMP', 'classic_long_jump.scene', 4, 19000, 13000, 9000, 'd_classic', 'secret'),
    ('LEVEL_SKI_JUMP', 'classic_ski_jump.scene', 5, 18000, 12500, 9000, 'd_classic', ''),
    ('LEVEL_BIG_DIPPER', 'classic_big_dipper.scene', 6, 32000, 23000, 16500, 'd_classic', 'sticky');

-- The default car first, then the garage's three: light and quick, heavy
-- and grippy, long and climbing.
INSERT INTO CarInfo (Filename) VALUES ('8.car'), ('zippy.car'), ('bulldog.car'), ('stretch.car');

-- The chooser lists the newest first: the classic red leads.
INSERT INTO CarMaterialInfo (Filename, BuiltIn, Hidden, CreationDate, Editable) VALUES
    ('car_classic.jpg', 1, 0, '2024-01-06 00:00:00', 0),
    ('car_sky.jpg', 1, 0, '2024-01-05 00:00:00', 0),
    ('car_lime.jpg', 1, 0, '2024-01-04 00:00:00', 0),
    ('car_sunny.jpg', 1, 0, '2024-01-03 00:00:00', 0),
    ('car_grape.jpg', 1, 0, '2024-01-02 00:00:00', 0),
    ('car_tiger.jpg', 1, 0, '2024-01-01 00:00:00', 0);

-- The paint editor's brushes, in the order its brush button steps through them.
INSERT INTO BrushInfo (TextureFilename, IconFilename, Opacity, Steps) VALUES
    ('brush_round.png', 'brush_round_icon.png', 1.0, 2),
    ('brush_soft.png', 'brush_soft_icon.png', 0.35, 3),
    ('brush_marker.png', 'brush_marker_icon.png', 0.8, 2),
    ('brush_spray.png', 'brush_spray_icon.png', 0.6, 6),
    ('brush_star.png', 'brush_star_icon.png', 1.0, 30),
    ('brush_hatch.png', 'brush_hatch_icon.png', 0.5, 5);

-- Columns 0 to 6 stand under the story and intro pictures (fixed caption
-- blocks, ID 99); the player's menu starts at column 7.
INSERT INTO MainMenuInfo (Column, Priority, ID, Name, Data, Color) VALUES
    (0, 10, 99, 'MENU_CAPTION', NULL, NULL),
    (1, 10, 99, 'MENU_CAPTION', NULL, NULL),
    (2, 10, 99, 'MENU_CAPTION', NULL, NULL),
    (3, 10, 99, 'MENU_CAPTION', NULL, NULL),
    (4, 10, 99, 'MENU_CAPTION', NULL, NULL),
    (5, 10, 99, 'MENU_CAPTION', NULL, NULL),
    (6, 10, 99, 'MENU_CAPTION', NULL, NULL),
    (7, 10, -1, 'MENU_TITLE_PLAY', NULL, NULL),
    (7, 9, 3, 'MENU_PLAY', NULL, NULL),
    (7, 8, 2, 'MENU_PROGRESS', 'InBundle=1', NULL),
    (8, 10, -1, 'MENU_TITLE_PACKS', NULL, NULL),
    (8, 9, 12, 'PACK_INTRODUCTION', 'a_introduction', NULL),
    (8, 8, 12, 'PACK_ADVENTURE', 'b_adventure', NULL),
    (8, 7, 12, 'PACK_MACHINES', 'c_machines', NULL),
    (8, 6, 12, 'PACK_CLASSIC', 'd_classic', NULL),
    (9, 10, -1, 'MENU_TITLE_GARAGE', NULL, NULL),
    (9, 9, 5, 'MENU_GARAGE', NULL, NULL),
    (9, 8, 11, 'MENU_MY_SOUNDS', NULL, NULL),
    (9, 7, 6, 'MENU_ACHIEVEMENTS', NULL, NULL),
    (9, 6, 1, 'MENU_OPTIONS', NULL, NULL),
    (10, 10, -1, 'MENU_TITLE_COMMUNITY', NULL, NULL),
    (10, 9, 8, 'MENU_NEWS', NULL, '123 198 255'),
    (10, 8, 7, 'MENU_PROFILE', NULL, '123 198 255'),
    (10, 7, 9, 'MENU_RECOMMEND', NULL, NULL),
    (10, 6, 13, 'MENU_MORE_GAMES', NULL, NULL),
    (10, 5, 14, 'MENU_SOCIAL_PAGE', NULL, NULL),
    (10, 4, 15, 'MENU_SOCIAL_LOGOUT', NULL, NULL);

-- Descriptions are text keys; a hidden achievement shows no description
-- before it is earned.
INSERT INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription, Image, Points, SortingGroup) VALUES
    ('ACH_COMPLETE_3_LEVELS_NAME', 0, 'ACH_COMPLETE_3_LEVELS_PRE', 'ACH_COMPLETE_3_LEVELS_DESC', 'ach_complete_3.png', 10, 1),
    ('ACH_UNLOCK_ADVENTURE_NAME', 0, 'ACH_UNLOCK_ADVENTURE_PRE', 'ACH_UNLOCK_ADVENTURE_DESC', 'ach_unlock_adventure.png', 10, 2),
    ('ACH_UNLOCK_FACTORY_NAME', 0, 'ACH_UNLOCK_FACTORY_PRE', 'ACH_UNLOCK_FACTORY_DESC', 'ach_unlock_factory.png', 20, 3),
    ('ACH_UNLOCK_CLASSIC_NAME', 0, 'ACH_UNLOCK_CLASSIC_PRE', 'ACH_UNLOCK_CLASSIC_DESC', 'ach_unlock_classic.png', 30, 4),
    ('ACH_COMPLETE_ALL_NAME', 0, 'ACH_COMPLETE_ALL_PRE', 'ACH_COMPLETE_ALL_DESC', 'ach_complete_all.png', 50, 5),
    ('ACH_THREESTAR_INTRO_NAME', 0, 'ACH_THREESTAR_INTRO_PRE', 'ACH_THREESTAR_INTRO_DESC', 'ach_threestar_intro.png', 20, 6),
    ('ACH_THREESTAR_ADVENTURE_NAME', 0, 'ACH_THREESTAR_ADVENTURE_PRE', 'ACH_THREESTAR_ADVENTURE_DESC', 'ach_threestar_adventure.png', 30, 7),
    ('ACH_THREESTAR_MACHINE_NAME', 0, 'ACH_THREESTAR_MACHINE_PRE', 'ACH_THREESTAR_MACHINE_DESC', 'ach_threestar_machine.png', 30, 8),
    ('ACH_THREESTAR_CLASSIC_NAME', 0, 'ACH_THREESTAR_CLASSIC_PRE', 'ACH_THREESTAR_CLASSIC_DESC', 'ach_threestar_classic.png', 40, 9),
    ('ACH_FIND_A_SECRET_NAME', 0, 'ACH_FIND_A_SECRET_PRE', 'ACH_FIND_A_SECRET_DESC', 'ach_find_a_secret.png', 10, 10),
    ('ACH_FIND_SECRETS_LEV1_NAME', 0, 'ACH_FIND_SECRETS_LEV1_PRE', 'ACH_FIND_SECRETS_LEV1_DESC', 'ach_find_secrets.png', 30, 11),
    ('ACH_FIND_ALL_SECRETS_NAME', 0, 'ACH_FIND_ALL_SECRETS_PRE', 'ACH_FIND_ALL_SECRETS_DESC', 'ach_find_all_secrets.png', 50, 12),
    ('ACH_BEAT_PERSONAL_BEST_NAME', 0, 'ACH_BEAT_PERSONAL_BEST_PRE', 'ACH_BEAT_PERSONAL_BEST_DESC', 'ach_personal_best.png', 10, 13),
    ('ACH_BEAT_FRIEND_TIME_NAME', 0, 'ACH_BEAT_FRIEND_TIME_PRE', 'ACH_BEAT_FRIEND_TIME_DESC', 'ach_beat_friend.png', 20, 14),
    ('ACH_SAVE_REPLAY_NAME', 0, 'ACH_SAVE_REPLAY_PRE', 'ACH_SAVE_REPLAY_DESC', 'ach_save_replay.png', 10, 15),
    ('ACH_CUSTOM_PAINT_NAME', 0, 'ACH_CUSTOM_PAINT_PRE', 'ACH_CUSTOM_PAINT_DESC', 'ach_custom_paint.png', 10, 16),
    ('ACH_FIRST_REWIND_NAME', 0, 'ACH_FIRST_REWIND_PRE', 'ACH_FIRST_REWIND_DESC', 'ach_first_rewind.png', 10, 17),
    ('ACH_FLIPPER_NAME', 0, 'ACH_FLIPPER_PRE', 'ACH_FLIPPER_DESC', 'ach_flipper.png', 20, 18),
    ('ACH_WHEELIE_NAME', 0, 'ACH_WHEELIE_PRE', 'ACH_WHEELIE_DESC', 'ach_wheelie.png', 20, 19),
    ('ACH_SKYDIVER_NAME', 0, 'ACH_SKYDIVER_PRE', 'ACH_SKYDIVER_DESC', 'ach_skydiver.png', 20, 20),
    ('ACH_ROLLING_ALONG_NAME', 0, 'ACH_ROLLING_ALONG_PRE', 'ACH_ROLLING_ALONG_DESC', 'ach_rolling_along.png', 20, 21),
    ('ACH_HIGH_SPEED_NAME', 0, 'ACH_HIGH_SPEED_PRE', 'ACH_HIGH_SPEED_DESC', 'ach_high_speed.png', 20, 22),
    ('ACH_BIG_FINISH_NAME', 0, 'ACH_BIG_FINISH_PRE', 'ACH_BIG_FINISH_DESC', 'ach_big_finish.png', 30, 23),
    ('ACH_NO_STICKY_NAME', 1, NULL, 'ACH_NO_STICKY_DESC', 'ach_no_sticky.png', 30, 24),
    ('ACH_DROPBOX_SHORTCUT_NAME', 1, NULL, 'ACH_DROPBOX_SHORTCUT_DESC', 'ach_dropbox_shortcut.png', 30, 25);
