#pragma once

#include "MoreGames/MoreGameInfo.h"
#include "MoreGames/MoreGameTransform.h"

// One retained layer of the carousel: where and how a picture is composited.
// The view changes the model values; an animated change is shown through a
// tween from the values on screen to the model (see MoreGameView).
struct MoreGameLayer {
    struct Values {
        double positionX = 0.0; // centre point, container coordinates
        double positionY = 0.0;
        double width = 0.0; // bounds size, centred on the position
        double height = 0.0;
        double zPosition = 0.0;
        double opacity = 1.0;
        MoreGameTransform transform = MoreGameTransform::identity();

        static Values lerp(const Values& a, const Values& b, double t);
    };

    Values model;
    Values from;                // where the running tween started
    MoreGameImage contents;

    // The frame of the model: the bounding box of the transformed bounds
    // (x and y of the top-left corner, then width and height).
    struct Rect {
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    };
    Rect frame() const;
    // Sets position and bounds so that the untransformed layer covers r.
    void setFrame(const Rect& r);
};
