#pragma once

// Where GTK keeps its settings for this helper (the file chooser's sort
// order, hidden files, window size...). The usual store, dconf, writes
// through the session bus: without one every change is a warning on the
// console. Without a bus that answers, the settings live in memory for the
// run; a store the user chose (GSETTINGS_BACKEND) is kept.
class SettingsBackend {
public:
    // Before GTK starts: the choice is made at GSettings' first use.
    static void choose();

private:
    static bool _sessionBusAnswers();
};
