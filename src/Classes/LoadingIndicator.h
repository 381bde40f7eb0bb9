#pragma once

// The busy indicator over the whole game while a backend page or a download
// loads: the picture dimmed, and a wheel of spokes in the middle that turns
// while frames run. Drawn by the frame loop after the screens; main thread.
class LoadingIndicator {
public:
    static constexpr int kSpokes = 12;
    // Turns of the wheel a second.
    static constexpr float kTurnsPerSecond = 1.0f;

    void show() { mShown = true; }
    void hide() { mShown = false; }
    bool isShown() const { return mShown; }

    // Turns the wheel on by a frame's time.
    void advance(float dt);
    // Draws over the picture in points (width x height) when shown.
    void draw(float width, float height) const;
    // The shade the indicator lays over the picture, alone: a game that
    // cannot be touched looks it, with or without the wheel.
    static void drawShade(float width, float height);
    // The spoke that is brightest now (0 at the top, clockwise).
    int getLeadSpoke() const;

private:
    bool mShown = false;
    float mTurn = 0.0f;  // 0 to 1
};
