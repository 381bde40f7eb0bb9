// Draws every level's start and finish to PNG for review: the level as it
// stands when loaded, and the moment its recorded drive reaches the goal.
// Paper, ink outlines and the palette of the game's look; the fall line as
// red dashes.
//   level_contact_sheet <levels source folder> <output folder>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelTrackRun.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/FakeRope.h"
#include "Plonko/World/GamePath.h"
#include "Plonko/World/GameSoftBody.h"

namespace fs = std::filesystem;
using Orvane::Vector2;

namespace {

// Turns each level's own recorded drive into two PNG pictures. main gathers the tracks and builds
// one LevelTrackRun for each; draw paints that run's level before play has moved it, and again
// where play stopped. Both pictures share the one run, so the start has to be drawn first. A level
// that fails is counted and the others still run, and the count decides the exit status.
const int kWidth = 960;
const int kHeight = 640;
// At 960 pixels across this gives 24 pixels per world unit, so the 640 pixels of height show about
// 26.7 units.
const float kViewWidth = 40.0f;   // world units across a picture

// Leaves a closed path on the context and paints nothing; the caller fills or strokes it. World Y
// grows upward and cairo's downward, hence the minus. With centre (0, 0) and scale 24, the point
// (2, 1) lands at (528, 296).
void outline(cairo_t* cr, const QuivoPhysics::Body& body, Vector2 centre, float scale)
{
    const auto& pms = body.mPointMasses;
    for (std::size_t i = 0; i < pms.size(); ++i) {
        const double x = kWidth / 2.0 + (pms[i].Position.X - centre.X) * scale;
        const double y = kHeight / 2.0 - (pms[i].Position.Y - centre.Y) * scale;
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void fillAndInk(cairo_t* cr, double r, double g, double b, double alpha)
{
    cairo_set_source_rgba(cr, r, g, b, alpha);
    // The fill has to preserve the path for the ink to follow it; the stroke then clears it, so
    // the next outline starts empty.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.114, 0.137, 0.188);
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
}

void draw(Plonko::Level& level, Vector2 centre, const std::string& file)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const float scale = kWidth / kViewWidth;
    // Paper with faint squares, fixed to the world.
    cairo_set_source_rgb(cr, 0.957, 0.937, 0.886);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0.243, 0.498, 0.82, 0.15);
    cairo_set_line_width(cr, 1.0);
    // Rounding down puts the lines on whole world coordinates, so the squares shift with the view:
    // for centre.X 12.3 the first is at -28. The loop spans twice the picture's width, and cairo
    // clips what falls outside.
    for (float wx = std::floor(centre.X - kViewWidth); wx < centre.X + kViewWidth; wx += 1.0f) {
        const double x = kWidth / 2.0 + (wx - centre.X) * scale;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, kHeight);
    }
    for (float wy = std::floor(centre.Y - kViewWidth); wy < centre.Y + kViewWidth; wy += 1.0f) {
        const double y = kHeight / 2.0 - (wy - centre.Y) * scale;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, kWidth, y);
    }
    // One stroke for the whole grid keeps the crossings as faint as the lines, where separate
    // translucent strokes would darken them.
    cairo_stroke(cr);
    // Paths as grey bands under the bodies that follow them.
    auto toPicture = [&](Vector2 p) {
        return std::make_pair(kWidth / 2.0 + (p.X - centre.X) * scale, kHeight / 2.0 - (p.Y - centre.Y) * scale);
    };
    // Join and cap stay set on the context for every later stroke, the fall line's dashes
    // included.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const auto& path : level.paths()) {
        for (std::size_t i = 0; i < path->mPoints.size(); ++i) {
            const auto [x, y] = toPicture(path->mPoints[i]);
            if (i == 0) cairo_move_to(cr, x, y);
            else cairo_line_to(cr, x, y);
        }
        if (path->mClosed) cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.604, 0.588, 0.549, 0.6);
        cairo_set_line_width(cr, 0.3 * scale);
        cairo_stroke(cr);
    }
    for (const auto& object : level.objects()) {
        // Membership is read at the moment of drawing, so the start and goal pictures can show
        // different objects.
        if (!object->mInWorld) continue;
        outline(cr, *object->mBody, centre, scale);
        const Orvane::Color c = object->mColor;
        fillAndInk(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, 0.8);
    }
    // Trigger ropes in ink over the bodies.
    cairo_set_source_rgb(cr, 0.114, 0.137, 0.188);
    cairo_set_line_width(cr, 2.0);
    // A second pass over the objects, so that no body drawn later covers a rope.
    for (const auto& object : level.objects()) {
        for (const Plonko::FakeRope* rope : object->mTriggerRopes) {
            for (int i = 0; i < rope->getPointCount(); ++i) {
                const auto [x, y] = toPicture(rope->mPoints[static_cast<std::size_t>(i)].Position);
                if (i == 0) cairo_move_to(cr, x, y);
                else cairo_line_to(cr, x, y);
            }
            cairo_stroke(cr);
        }
    }
    // Needs a level with a car, which LevelTrackRun's constructor ensures by throwing when there
    // is none.
    Plonko::Car& car = *level.car();
    outline(cr, *car.mChassis, centre, scale);
    fillAndInk(cr, 0.878, 0.294, 0.235, 0.95);
    for (const Plonko::CarTire* tire : car.mTires) {
        outline(cr, *tire, centre, scale);
        fillAndInk(cr, 0.2, 0.2, 0.22, 0.95);
    }
    // Fall line.
    const double fy = kHeight / 2.0 - (level.fallLine() - centre.Y) * scale;
    cairo_set_source_rgb(cr, 0.878, 0.294, 0.235);
    cairo_set_line_width(cr, 4.0);
    // 60 pixels on and 60 off at scale 24; the round caps lengthen each dash by 2 pixels at both
    // ends. A fall line at -30 with centre.Y at 0 gives y = 1040, below the picture, and doesn't
    // show.
    const double dash[] = {2.5 * scale, 2.5 * scale};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, 0, fy);
    cairo_line_to(cr, kWidth, fy);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: level_contact_sheet <levels source folder> <output folder>\n");
        return 2;
    }
    const fs::path sources(argv[1]);
    const fs::path out(argv[2]);
    fs::create_directories(out);
    int failures = 0;
    std::vector<fs::path> tracks;
    for (const auto& e : fs::directory_iterator(sources)) {
        // The first and last dot coincide only in a name with a single dot: "hill.drive" gives 4
        // and 4, "hill.hand.drive" gives 4 and 9 and is left out.
        const std::string name = e.path().filename().string();
        // A level's own drive: LEVEL.drive, not its secret or hand drives (LEVEL.KIND.drive).
        if (e.path().extension() == ".drive" && name.find('.') == name.rfind('.')) tracks.push_back(e.path());
    }
    // directory_iterator promises no order; sorting keeps the report the same from run to run.
    std::sort(tracks.begin(), tracks.end());
    for (const fs::path& track : tracks) {
        const std::string stem = track.stem().string();
        try {
            LevelTrackRun run(PLONKO_CONTENT_DIR, stem + ".scene");
            // Start: frame the car and the level's start.
            draw(run.level(), run.carPosition() + Vector2(8.0f, 2.0f), (out / (stem + "_start.png")).string());
            // Play stops by 60 s on the level clock. The second picture is drawn whatever the
            // outcome, so a "_goal" file can show where a drive failed.
            const auto outcome = run.play(DriveTrack::load(track.string()), 60.0f);
            draw(run.level(), run.carPosition(), (out / (stem + "_goal.png")).string());
            std::printf("%-32s %-12s %6d ms\n", stem.c_str(), LevelTrackRun::outcomeName(outcome), run.levelTimeMs());
            // Only Finished passes here; a secret exit counts as a failure.
            if (outcome != LevelTrackRun::Outcome::Finished) ++failures;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", stem.c_str(), e.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
