/*
 * Builds a car from an XML file and runs it: chassis, tyres, balloon, the blend between two
 * shapes, and the scoring of flips, wheelies and long falls. A file is first read into plain
 * descriptions and checked, including whether the physics step can hold its springs, and only then
 * are bodies made. update advances the blend, the balloon and the trigger clock; updatePerFrame
 * turns contact marks into a history of settled states, from which _handleStateChange awards
 * stunts. Snapshots follow the same pattern as loading: read all, check, then apply. Replay
 * objects are owned here and only lent to the replay manager.
 */
#include "Plonko/World/Car.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "Plonko/Achievements/AchievementManager.h"
#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/Log.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/Replay/ReplayableObject.h"
#include "Orvane/Text/TextFormat.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarDrawer.h"
#include "Plonko/World/CarOwner.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/Level.h"
#include "Plonko/World/RestoreBodyHelper.h"
#include "QuivoPhysics/ClosedShape.h"

using Orvane::Vector2;
using Orvane::XML;
using Orvane::XMLDocument;
using QuivoPhysics::ClosedShape;

namespace Plonko {

namespace {

const float kPi = 3.14159265f;
const float kKeyframePositionTolerance = 0.005f;
const float kKeyframeAngleTolerance = 0.03f;

// The points of a tyre outline: one every 360 / segments whole degrees.
int tirePointCount(int segments)
{
    // Rounds up, to match the loops that step from 0 while below 360. 12 segments give a step of
    // 30 and 12 points; 7 give a step of 51 and 8 points, the last at 357 degrees. The count must
    // be 1 to 360, or one of the divisions is by zero.
    const int step = 360 / segments;
    return (360 + step - 1) / step;
}

// A file the car refuses; the message says what is wrong.
struct CarFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The elements come back in document order, and that order matters: tyres keep it in mTires, in
// snapshots and in replay files.
std::vector<xmlNode*> children(xmlNode* parent, const char* name)
{
    std::vector<xmlNode*> out;
    for (xmlNode* n = XMLDocument::firstChild(parent, name); n != nullptr; n = XMLDocument::nextSibling(n, name)) {
        out.push_back(n);
    }
    return out;
}

std::string elementName(xmlNode* node)
{
    return reinterpret_cast<const char*>(node->name);
}

void require(xmlNode* node, const char* name)
{
    if (!XML::attrExists(node, name)) throw CarFileError("element " + elementName(node) + " has no attribute " + name);
}

// No value of a car is infinite or not a number: the physics would carry it into every body it touches.
float finite(float value, xmlNode* node, const char* name)
{
    if (!std::isfinite(value)) {
        throw CarFileError("element " + elementName(node) + " attribute " + name + " is not a finite number");
    }
    return value;
}

float requiredFloat(xmlNode* node, const char* name)
{
    // The presence test runs before parsing, so a missing attribute is reported by name and never
    // reaches the parser.
    require(node, name);
    return finite(XML::parseFloat(node, name), node, name);
}

int requiredInt(xmlNode* node, const char* name)
{
    require(node, name);
    return XML::parseInt(node, name);
}

Vector2 requiredVector(xmlNode* node, const char* name)
{
    require(node, name);
    const Vector2 v = XML::parseVector2(node, name);
    finite(v.X, node, name);
    return Vector2(v.X, finite(v.Y, node, name));
}

float optionalFloat(xmlNode* node, const char* name, float fallback)
{
    // Only a value from the file is tested for being finite; the fallback is handed back as it is.
    return XML::attrExists(node, name) ? finite(XML::parseFloat(node, name), node, name) : fallback;
}

int optionalInt(xmlNode* node, const char* name, int fallback)
{
    return XML::attrExists(node, name) ? XML::parseInt(node, name) : fallback;
}

void checkIndex(int index, int count, const char* what)
{
    // With 8 points, 0 to 7 pass. With 0 points nothing passes, and since readCar checks the
    // balloon's spawn point for each car, a car whose shapes have no points is refused there.
    if (index < 0 || index >= count) {
        throw CarFileError(std::string(what) + " " + std::to_string(index) + " is not a chassis point (0 to " +
                           std::to_string(count - 1) + ")");
    }
}

// Everything a car file says, read and checked before any body is built.
struct ShockDesc {
    // An index into the chassis points. readTire does not know how many there are, so readCar
    // checks it once the tyre has been read.
    int pointMass = 0;
    float d1 = 0, d2 = 0, k1 = 0, k2 = 0, damp1 = 0, damp2 = 0;
};

// The initial values double as the file's defaults, because readTire passes each one as its own
// fallback. The position is an offset from the car's position, and inflate multiplies the radius
// for the second outline: radius 1 with inflate 4 gives outlines of radius 1 and 4.
struct TireDesc {
    float drive = 1.0f;
    float posX = 0.0f;
    float posY = 0.0f;
    int segments = 12;
    float radius = 1.0f;
    float inflate = 4.0f;
    float massPerPoint = 1.0f;
    float pressure1 = 50.0f, pressure2 = 200.0f;
    float shapeK = 100.0f, shapeDamp = 10.0f;
    float edgeK1 = 100.0f, edgeDamp1 = 10.0f, edgeK2 = 100.0f, edgeDamp2 = 10.0f;
    float torque1 = 10.0f, torque2 = 10.0f;
    float maxOmega1 = 10.0f, maxOmega2 = 10.0f;
    std::vector<ShockDesc> shocks;
    bool sticky = false;
    float stickyK = 0, stickyDamp = 0, distFactor = 0, distMinFactor = 0, distMaxFactor = 0;
    bool uvRegion = false;
    Vector2 uvCenter, uvSize;
};

struct CarDesc {
    ClosedShape shape1, shape2;
    float shape1Width = 0.0f;
    float massPerPoint = 1.0f, shapeK = 100.0f, shapeDamp = 10.0f, edgeK = 100.0f, edgeDamp = 10.0f;
    float torque1 = 60.0f, torque2 = 20.0f;
    Vector2 uvCenter = Vector2(0.0f, 0.0f), uvSize = Vector2(1.0f, 1.0f);
    struct Spring {
        int a, b;
        float k, damp;
    };
    std::vector<Spring> springs;
    // A flat list with three chassis point indices for each triangle.
    std::vector<int> polys;
    float buoyancy = 2.0f, movement = 0.75f;
    int spawnPoint = 4;
    std::vector<TireDesc> tires;
};

// Reads the points of a shape; returns max x - min x, where a point only
// raises the maximum when it does not lower the minimum (the wheelie
// measure depends on exactly this).
float readShape(xmlNode* element, ClosedShape& shape)
{
    // The points x = 2, -1, 1 show the rule: 2 and -1 each lower the minimum and leave the maximum
    // alone, then 1 raises the maximum, so the result is 1 - (-1) = 2.
    float lo = 1000.0f;
    float hi = -1000.0f;
    shape.begin();
    // A missing element still goes through begin and finish and gives an empty shape; readCar
    // refuses that later through its point checks.
    if (element != nullptr) {
        for (xmlNode* p : children(element, "Point")) {
            const Vector2 v(requiredFloat(p, "x"), requiredFloat(p, "y"));
            if (v.X < lo) lo = v.X;
            else if (v.X > hi) hi = v.X;
            shape.addVertex(v);
        }
    }
    shape.finish(true);
    return hi - lo;
}

TireDesc readTire(xmlNode* t)
{
    TireDesc d;
    d.drive = optionalFloat(t, "Drive", d.drive);
    d.posX = optionalFloat(t, "PosX", d.posX);
    d.posY = optionalFloat(t, "PosY", d.posY);
    d.segments = optionalInt(t, "Segments", d.segments);
    d.radius = optionalFloat(t, "Radius", d.radius);
    d.inflate = optionalFloat(t, "RadiusInflateMultiplier", d.inflate);
    d.massPerPoint = optionalFloat(t, "MassPerPoint", d.massPerPoint);
    d.pressure1 = optionalFloat(t, "Pressure1", d.pressure1);
    d.pressure2 = optionalFloat(t, "Pressure2", d.pressure2);
    d.shapeK = optionalFloat(t, "ShapeK", d.shapeK);
    d.shapeDamp = optionalFloat(t, "ShapeDamp", d.shapeDamp);
    d.edgeK1 = optionalFloat(t, "EdgeK1", d.edgeK1);
    d.edgeDamp1 = optionalFloat(t, "EdgeDamp1", d.edgeDamp1);
    d.edgeK2 = optionalFloat(t, "EdgeK2", d.edgeK2);
    d.edgeDamp2 = optionalFloat(t, "EdgeDamp2", d.edgeDamp2);
    d.torque1 = optionalFloat(t, "Torque1", d.torque1);
    d.torque2 = optionalFloat(t, "Torque2", d.torque2);
    d.maxOmega1 = optionalFloat(t, "MaxOmega1", d.maxOmega1);
    d.maxOmega2 = optionalFloat(t, "MaxOmega2", d.maxOmega2);
    // Has to come before tirePointCount, which would divide by zero for 0 segments or for more
    // than 360.
    if (d.segments < 1 || d.segments > 360) {
        throw CarFileError("tire Segments " + std::to_string(d.segments) + " is outside 1 to 360");
    }
    // The outline gets a point every 360 / Segments whole degrees, so 181 and
    // more give 360 points, more than a body's recording holds.
    const int tirePoints = tirePointCount(d.segments);
    if (tirePoints > static_cast<int>(GameSoftBodyDescription::MaxPoints)) {
        throw CarFileError("tire Segments " + std::to_string(d.segments) + " gives " + std::to_string(tirePoints) +
                           " points; a tyre has at most " + std::to_string(GameSoftBodyDescription::MaxPoints));
    }
    // The spin limit divides the drive push.
    if (d.maxOmega1 == 0.0f || d.maxOmega2 == 0.0f) throw CarFileError("tire MaxOmega1 and MaxOmega2 must not be 0");
    // Shocks add up in file order, while a second StickySettings or UVregion overwrites the first.
    // Elements of other names are passed over without an error.
    for (xmlNode* c = t->children; c != nullptr; c = c->next) {
        if (XMLDocument::isElement(c, "Shock")) {
            ShockDesc s;
            s.pointMass = requiredInt(c, "PointMassID");
            s.d1 = requiredFloat(c, "SpringD1");
            s.d2 = requiredFloat(c, "SpringD2");
            s.k1 = requiredFloat(c, "SpringK1");
            s.k2 = requiredFloat(c, "SpringK2");
            s.damp1 = requiredFloat(c, "SpringDamp1");
            s.damp2 = requiredFloat(c, "SpringDamp2");
            d.shocks.push_back(s);
        } else if (XMLDocument::isElement(c, "StickySettings")) {
            d.sticky = true;
            d.stickyK = requiredFloat(c, "SpringK");
            d.stickyDamp = requiredFloat(c, "SpringDamp");
            d.distFactor = requiredFloat(c, "DistFactor");
            d.distMinFactor = requiredFloat(c, "DistMinFactor");
            d.distMaxFactor = requiredFloat(c, "DistMaxFactor");
        } else if (XMLDocument::isElement(c, "UVregion")) {
            d.uvRegion = true;
            d.uvCenter = requiredVector(c, "center");
            d.uvSize = requiredVector(c, "size");
        }
    }
    return d;
}

// The physics moves each point by semi-implicit Euler at the fixed step h.
// Linearised, a body of points of mass m swings in modes; a mode of
// stiffness k and damping c per unit mass stays bounded while
// 2hc + h^2 k < 4, and beyond it every step amplifies it. The load below
// is that sum with the largest eigenvalues of the body's damping and
// stiffness (springs along their rest directions, shape springs and shocks
// to an anchor); measured on the default car over several levels driven
// both ways, every mass, stiffness or damping that made it blow up loads it
// above 4.3, what ran stays below 4.6 (the tyre's ring) or 3.9, and the
// stock cars stay below 2.6. Refused from 3.5: an eighth is left for what
// the linear sum leaves out (pressure, contacts, the pull of one body on another).
constexpr float kMaxStepLoad = 3.5f;

// One spring of a linearised body: between points a and b along dir, or,
// with b < 0, from point a to a fixed anchor in every direction.
struct LinearSpring {
    int a;
    int b;
    Vector2 dir;
    float k;
    float damp;
};

// The largest eigenvalue of the springs' stiffness (or damping) over the
// points, by power iteration: the matrix is symmetric and never negative.
double largestEigenvalue(int points, const std::vector<LinearSpring>& springs, bool damping)
{
    // Started from a fixed scatter, which no mode of a body's symmetry is blind to.
    std::vector<double> v(static_cast<std::size_t>(points) * 2);
    std::uint32_t seed = 12345u;
    for (double& x : v) {
        // The unsigned product wraps, which is well defined. The upper 24 bits divided by 2^24
        // give a value from -0.5 up to just under 0.5. With a fixed seed the same file gets the
        // same verdict on each load.
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    }
    std::vector<double> w(v.size());
    double largest = 0.0;
    for (int iteration = 0; iteration < 400; ++iteration) {
        std::fill(w.begin(), w.end(), 0.0);
        // Multiplies the matrix by v one spring at a time, without storing the matrix. For a
        // spring of 100 along x between two points with v = 1 and -1, along is 2, so w becomes 200
        // and -200: the eigenvalue is 200, twice the spring constant.
        for (const LinearSpring& s : springs) {
            const double value = damping ? s.damp : s.k;
            const std::size_t a = static_cast<std::size_t>(s.a) * 2;
            if (s.b < 0) {
                // An anchor resists movement in both directions alike, so it adds its value to x
                // and y separately and needs no dir.
                w[a] += value * v[a];
                w[a + 1] += value * v[a + 1];
                continue;
            }
            const std::size_t b = static_cast<std::size_t>(s.b) * 2;
            const double along = (v[a] - v[b]) * s.dir.X + (v[a + 1] - v[b + 1]) * s.dir.Y;
            w[a] += value * along * s.dir.X;
            w[a + 1] += value * along * s.dir.Y;
            w[b] -= value * along * s.dir.X;
            w[b + 1] -= value * along * s.dir.Y;
        }
        double vv = 0.0, vw = 0.0, ww = 0.0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            vv += v[i] * v[i];
            vw += v[i] * w[i];
            ww += w[i] * w[i];
        }
        // Zero when there are no springs or all their values are 0. Written as a negation so that
        // a result that is not a number ends here too.
        if (!(ww > 0.0)) return 0.0;
        // The Rayleigh quotient, which for such a matrix approaches the largest eigenvalue from
        // below and does not pass it.
        largest = vw / vv;
        const double norm = std::sqrt(ww);
        // Back to length 1 before the next round; without this, 400 multiplications by a stiff
        // matrix would overflow.
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = w[i] / norm;
    }
    return largest;
}

// The load of a body of points of equal mass held by these springs.
float stepLoad(int points, const std::vector<LinearSpring>& springs, float massPerPoint)
{
    // The two eigenvalues may belong to different modes, so their sum is at least the load of any
    // single mode. As an illustration, with h = 0.01, one anchored point of mass 1, stiffness 1000
    // and damping 10 loads the step by 0.2 + 0.1 = 0.3. The mass must be above 0; the callers skip
    // bodies without mass.
    const double h = Level::kStep;
    const double load = (2.0 * h * largestEigenvalue(points, springs, true) +
                         h * h * largestEigenvalue(points, springs, false)) / massPerPoint;
    return static_cast<float>(load);
}

void checkStepLoad(float load, const std::string& what, float massPerPoint)
{
    // Negated so that a load that is not a number is refused as well.
    if (!(load < kMaxStepLoad)) {
        char text[192];
        std::snprintf(text, sizeof(text),
                      " of MassPerPoint %g is too light for its springs and damping at the physics step of %g s "
                      "(load %.3g, at most %g)",
                      static_cast<double>(massPerPoint), static_cast<double>(Level::kStep),
                      static_cast<double>(load), static_cast<double>(kMaxStepLoad));
        throw CarFileError(what + text);
    }
}

void checkNotNegative(float value, const std::string& what)
{
    if (value < 0.0f) throw CarFileError(what + " " + std::to_string(value) + " is negative");
}

// The edges of an outline as springs along their rest directions.
void addEdges(const std::vector<Vector2>& outline, float k, float damp, std::vector<LinearSpring>& springs)
{
    const int n = static_cast<int>(outline.size());
    for (int i = 0; i < n; ++i) {
        // The modulo closes the outline: four points give the edges 0-1, 1-2, 2-3 and 3-0.
        const int j = (i + 1) % n;
        springs.push_back({i, j, (outline[static_cast<std::size_t>(i)] - outline[static_cast<std::size_t>(j)]).getNormalised(), k, damp});
    }
}

// Masses, spring constants and damping the physics holds at its step. A
// point of mass 0 never moves and carries no load.
void checkPhysicsHolds(const CarDesc& d)
{
    checkNotNegative(d.massPerPoint, "Chassis MassPerPoint");
    for (float v : {d.shapeK, d.edgeK, d.edgeDamp}) checkNotNegative(v, "a Chassis spring constant or damping");
    for (const CarDesc::Spring& s : d.springs) {
        checkNotNegative(s.k, "InternalSprings k");
        checkNotNegative(s.damp, "InternalSprings damp");
    }
    std::vector<float> tireInverseMass;
    for (std::size_t i = 0; i < d.tires.size(); ++i) {
        const TireDesc& t = d.tires[i];
        const std::string tire = "tire " + std::to_string(i + 1);
        checkNotNegative(t.massPerPoint, tire + " MassPerPoint");
        for (float v : {t.shapeK, t.edgeK1, t.edgeDamp1, t.edgeK2, t.edgeDamp2, t.stickyK, t.stickyDamp}) {
            checkNotNegative(v, tire + " spring constant or damping");
        }
        for (const ShockDesc& s : t.shocks) {
            for (float v : {s.k1, s.k2, s.damp1, s.damp2}) checkNotNegative(v, tire + " Shock spring constant or damping");
        }
        const int points = tirePointCount(t.segments);
        const float mass = static_cast<float>(points) * t.massPerPoint;
        // One entry for each tyre, pushed before the early continue below, because the chassis
        // part looks it up by tyre index. 0 stands for a tyre that does not move.
        tireInverseMass.push_back(mass > 0.0f ? 1.0f / mass : 0.0f);
        if (!(t.massPerPoint > 0.0f)) continue;
        // The ring's directions are those of Car::_build's outline at any radius.
        std::vector<Vector2> ring;
        const int step = 360 / t.segments;
        for (int a = 0; a < 360; a += step) {
            const double r = static_cast<double>(static_cast<float>(a) * 0.0174533f);
            ring.emplace_back(static_cast<float>(std::cos(-r)), static_cast<float>(std::sin(-r)));
        }
        std::vector<LinearSpring> springs;
        // The file gives two sets of edge values, one for each end of the transform. The load
        // grows with stiffness and damping, so checking the larger of each pair covers both ends
        // and what lies between.
        addEdges(ring, std::max(t.edgeK1, t.edgeK2), std::max(t.edgeDamp1, t.edgeDamp2), springs);
        // Each point gets an anchor of the same strength, which raises the stiffness of every mode
        // of the ring by shapeK.
        for (int p = 0; p < points; ++p) springs.push_back({p, -1, Vector2::Zero, t.shapeK, 0.0f});
        checkStepLoad(stepLoad(points, springs, t.massPerPoint), tire + " (each point)", t.massPerPoint);
        // The whole tyre against what holds it: its shocks and a sticky hold.
        std::vector<LinearSpring> holds = {{0, -1, Vector2::Zero, t.stickyK, t.stickyDamp}};
        for (const ShockDesc& s : t.shocks) holds.push_back({0, -1, Vector2::Zero, std::max(s.k1, s.k2), std::max(s.damp1, s.damp2)});
        checkStepLoad(stepLoad(1, holds, mass), tire + " (as a whole)", t.massPerPoint);
    }
    if (!(d.massPerPoint > 0.0f)) return;
    // Both outlines are tested, since the directions of edges and inner springs differ between the
    // two shapes and the load differs with them.
    for (const ClosedShape* shape : {&d.shape1, &d.shape2}) {
        const std::vector<Vector2>& outline = shape->getVertices();
        const int points = static_cast<int>(outline.size());
        std::vector<LinearSpring> springs;
        addEdges(outline, d.edgeK, d.edgeDamp, springs);
        for (const CarDesc::Spring& s : d.springs) {
            // The body leaves out a spring that does not join two of its points.
            if (s.a < 0 || s.b < 0 || s.a >= points || s.b >= points) continue;
            const Vector2 along = outline[static_cast<std::size_t>(s.a)] - outline[static_cast<std::size_t>(s.b)];
            springs.push_back({s.a, s.b, along.getNormalised(), s.k, s.damp});
        }
        for (int p = 0; p < points; ++p) springs.push_back({p, -1, Vector2::Zero, d.shapeK, 0.0f});
        // A shock joins a chassis point to a tyre: their reduced mass swings.
        for (std::size_t i = 0; i < d.tires.size(); ++i) {
            // stepLoad divides by the chassis point mass m, so multiplying by 1 + m/M gives k(1/m
            // + 1/M), the reduced mass of point and tyre. With m = 1 and a tyre of 12 the share is
            // about 1.083; with an immovable tyre it is 1.
            const float share = 1.0f + d.massPerPoint * tireInverseMass[i];
            for (const ShockDesc& s : d.tires[i].shocks) {
                springs.push_back({s.pointMass, -1, Vector2::Zero, std::max(s.k1, s.k2) * share,
                                   std::max(s.damp1, s.damp2) * share});
            }
        }
        checkStepLoad(stepLoad(points, springs, d.massPerPoint), "the chassis", d.massPerPoint);
    }
}

CarDesc readCar(xmlNode* root)
{
    CarDesc d;
    d.shape1Width = readShape(XMLDocument::firstChild(root, "Shape1"), d.shape1);
    readShape(XMLDocument::firstChild(root, "Shape2"), d.shape2);
    const int points = d.shape1.getVertexCount();
    // Spring, polygon, shock and spawn indices are used for both shapes, so a single point count
    // has to hold for the two.
    if (d.shape2.getVertexCount() != points) {
        throw CarFileError("Shape1 has " + std::to_string(points) + " points and Shape2 " +
                           std::to_string(d.shape2.getVertexCount()) + "; they must match");
    }
    // The element may be left out, which keeps the defaults of CarDesc, but once it is there each
    // of its seven numbers is required.
    if (xmlNode* c = XMLDocument::firstChild(root, "Chassis")) {
        d.massPerPoint = requiredFloat(c, "MassPerPoint");
        d.shapeK = requiredFloat(c, "ShapeK");
        d.shapeDamp = requiredFloat(c, "ShapeDamp");
        d.edgeK = requiredFloat(c, "EdgeK");
        d.edgeDamp = requiredFloat(c, "EdgeDamp");
        d.torque1 = requiredFloat(c, "Torque1");
        d.torque2 = requiredFloat(c, "Torque2");
        if (xmlNode* uv = XMLDocument::firstChild(c, "UVregion")) {
            d.uvCenter = requiredVector(uv, "center");
            d.uvSize = requiredVector(uv, "size");
        }
    }
    if (xmlNode* springs = XMLDocument::firstChild(root, "InternalSprings")) {
        for (xmlNode* s : children(springs, "Spring")) {
            // The two point numbers are deliberately not range checked here, unlike those of
            // polygons: a spring with an end outside the outline is skipped and does not refuse
            // the car.
            CarDesc::Spring sp{requiredInt(s, "pt1"), requiredInt(s, "pt2"), requiredFloat(s, "k"),
                               requiredFloat(s, "damp")};
            d.springs.push_back(sp);
        }
    }
    if (xmlNode* polys = XMLDocument::firstChild(root, "Polygons")) {
        for (xmlNode* p : children(polys, "Poly")) {
            for (const char* name : {"pt0", "pt1", "pt2"}) {
                const int index = requiredInt(p, name);
                checkIndex(index, points, "polygon point");
                d.polys.push_back(index);
            }
        }
    }
    if (xmlNode* b = XMLDocument::firstChild(root, "Balloon")) {
        d.buoyancy = optionalFloat(b, "Buoyancy", d.buoyancy);
        d.movement = optionalFloat(b, "Movement", d.movement);
        d.spawnPoint = optionalInt(b, "SpawnPoint", d.spawnPoint);
    }
    // Runs even when the file has no Balloon element. The default of 4 then applies, so such a car
    // needs at least 5 chassis points.
    checkIndex(d.spawnPoint, points, "balloon SpawnPoint");
    for (xmlNode* t : children(root, "Tire")) {
        d.tires.push_back(readTire(t));
        for (const ShockDesc& s : d.tires.back().shocks) checkIndex(s.pointMass, points, "shock PointMassID");
    }
    // Comes last because it uses the shock points as array indices, which are known to be in range
    // only after the loop above.
    checkPhysicsHolds(d);
    return d;
}

} // namespace

// A file that breaks the rules does not throw out of here: _build keeps the reason in mError and
// the car stays without bodies. Callers must ask isValid first, as createWithFallback does,
// because the other methods use mChassis and mBalloon without testing them. Replays are registered
// only for a valid car.
Car::Car(std::string carFile, QuivoPhysics::World* world, const Vector2& position, int chassisMaterial,
         int tireMaterial, Orvane::ReplayManager* replayManager, const CarReplayFactory& replays)
    : mWorld(world), mGravity(QuivoConstant::PhysicsGravityVector), mReplayManager(replayManager)
{
    _build(carFile, position, chassisMaterial, tireMaterial, replays);
    if (isValid()) _registerReplays(replayManager);
}

Car::~Car()
{
    // The replay manager is the game's and outlives the car: it must not keep records it would call later.
    if (mReplayManager != nullptr) {
        // getReplayObjects looks inside mBalloon, so this has to run before the balloon is deleted
        // below. A car that was refused or is not recorded has an empty list.
        for (Orvane::ReplayableObject* replay : getReplayObjects()) mReplayManager->removeReplayObject(replay);
    }
    for (auto it = mTires.rbegin(); it != mTires.rend(); ++it) delete *it;
    mTires.clear();
    mChassisReplay.reset();
    mTireReplays.clear();
    mBalloonReplay.reset();
    delete mBalloon;
    delete mChassis;
    mStickyReplay.reset();
    if (mStickySound != nullptr) mStickySound->stop();
    mStickySound.reset();
    mTexture.reset();
}

// Tries the wanted file, then the fallback, and returns null when both are refused, so the caller
// still has to test the result.
std::unique_ptr<Car> Car::createWithFallback(const std::string& carFile, const std::string& fallbackFile,
                                             QuivoPhysics::World* world, const Vector2& position,
                                             int chassisMaterial, int tireMaterial,
                                             Orvane::ReplayManager* replayManager, const CarReplayFactory& replays)
{
    auto car = std::make_unique<Car>(carFile, world, position, chassisMaterial, tireMaterial, replayManager, replays);
    if (car->isValid()) return car;
    // The refused car is destroyed before the second is built, so the two never exist side by side
    // with the same world and replay manager.
    car.reset();
    Orvane::Log::warningf("Car file %s was refused; using the default car %s", carFile.c_str(), fallbackFile.c_str());
    car = std::make_unique<Car>(fallbackFile, world, position, chassisMaterial, tireMaterial, replayManager, replays);
    if (car->isValid()) return car;
    return nullptr;
}

void Car::_build(const std::string& carFile, const Vector2& position, int chassisMaterial, int tireMaterial,
                 const CarReplayFactory& replays)
{
    const Orvane::XMLDocument doc(carFile);
    xmlNode* root = doc.root();
    if (root == nullptr) {
        Orvane::Log::errorf("no root element in XML file:%s", carFile.c_str());
        mError = "no root element";
        return;
    }
    if (!XMLDocument::isElement(root, "Car")) {
        Orvane::Log::errorf("Xml file is not a valid car file: %s", carFile.c_str());
        mError = "root element is not Car";
        return;
    }
    CarDesc d;
    // Only errors in the car's own data are turned into mError; any other exception passes on to
    // whoever is creating the car.
    try {
        d = readCar(root);
    } catch (const CarFileError& e) {
        mError = e.what();
        Orvane::Log::errorf("car file %s refused: %s", carFile.c_str(), e.what());
        return;
    }

    mShape1Width = d.shape1Width;
    mChassis = new CarChassis(this, mWorld, d.shape1, d.shape2, d.massPerPoint, d.shapeK, d.shapeDamp, d.edgeK,
                              d.edgeDamp, position, Vector2(1.0f, 1.0f));
    mChassis->setTorqueValues(d.torque1, d.torque2);
    mChassis->mMaterial = chassisMaterial;
    mChassis->buildUVs(d.uvCenter, d.uvSize);
    // The running total starts with the chassis, the tyre loop adds to it, and the balloon's
    // strength is derived from it at the end.
    mTotalMass += static_cast<float>(mChassis->mPointMassCount) * d.massPerPoint;
    for (const CarDesc::Spring& s : d.springs) mChassis->addInternalSpring(s.a, s.b, s.k, s.damp);
    mChassis->mPolyList.clear();
    for (std::size_t i = 0; i + 2 < d.polys.size(); i += 3) mChassis->addPoly(d.polys[i], d.polys[i + 1], d.polys[i + 2]);
    mChassis->endPolys();
    // Without a factory no replay object is made at all; the car then drives as usual and
    // getReplayObjects returns an empty list.
    const bool recording = !replays.empty();
    if (recording) {
        mChassisReplay = replays.makeBodyReplay(*mChassis, kKeyframePositionTolerance, kKeyframeAngleTolerance,
                                                Vector2(1.0f, 1.0f), nullptr);
    }

    for (const TireDesc& t : d.tires) {
        ClosedShape s1, s2;
        s1.begin();
        s2.begin();
        const int step = 360 / t.segments;
        // The angle is negated, so the points run clockwise when y points up. At 90 degrees and
        // radius 1 the point is (0, -1), and with an inflate of 4 its partner in the second
        // outline is (0, -4). Both outlines get the same number of points in the same order, which
        // lets them be blended point by point.
        for (int a = 0; a < 360; a += step) {
            const double r = static_cast<double>(static_cast<float>(a) * 0.0174533f);
            const Vector2 v(static_cast<float>(std::cos(-r) * t.radius), static_cast<float>(std::sin(-r) * t.radius));
            s1.addVertex(v);
            s2.addVertex(v * t.inflate);
        }
        s1.finish(true);
        s2.finish(true);
        CarTire* tire = new CarTire(this, mWorld, s1, s2, t.drive, t.massPerPoint, t.pressure1, t.pressure2, t.shapeK,
                                    t.shapeDamp, t.edgeK1, t.edgeDamp1, t.edgeK2, t.edgeDamp2, t.torque1, t.torque2,
                                    t.maxOmega1, t.maxOmega2, position + Vector2(t.posX, t.posY));
        tire->mMaterial = tireMaterial;
        mTires.push_back(tire);
        mTotalMass += static_cast<float>(t.segments) * t.massPerPoint;
        for (const ShockDesc& s : t.shocks) {
            // Shocks belong to the chassis but need the tyre they hold, so they can be added only
            // after the tyre exists.
            mChassis->addShock(s.pointMass, tire, s.d1, s.d2, s.k1, s.k2, s.damp1, s.damp2);
        }
        if (t.sticky) {
            tire->mStickySpringK = t.stickyK;
            tire->mStickySpringDamp = t.stickyDamp;
            tire->mStickyDistFactor = t.distFactor;
            tire->mStickyDistMinFactor = t.distMinFactor;
            tire->mStickyDistMaxFactor = t.distMaxFactor;
        }
        if (t.uvRegion) tire->buildUVs(t.uvCenter, t.uvSize);
        if (recording) {
            mTireReplays.push_back(replays.makeBodyReplay(*tire, kKeyframePositionTolerance, kKeyframeAngleTolerance,
                                                          Vector2(1.0f, 1.0f), nullptr));
        }
    }

    mBalloon = new Balloon(mWorld, mChassis, d.spawnPoint, 1000.0f, 1.0f, 10.0f, recording ? &replays : nullptr);
    mBalloon->mMaterial = 2;
    mBalloon->mBody->mMaterial = 2;
    mBalloon->mBody->mTag = 3;
    // Scaled by the car's mass so that the balloon suits light and heavy cars alike: a total of 40
    // with the default buoyancy of 2 gives 80. It has to stay below the tyre loop, where the total
    // becomes complete.
    mBalloon->mBuoyancy = mTotalMass * d.buoyancy;
    mBalloon->mMovement = mTotalMass * d.movement;
    if (recording) {
        // The lambda keeps this raw pointer and asks for the state each time it is called, so the
        // balloon has to outlive its replay. The destructor keeps to that by resetting
        // mBalloonReplay before it deletes mBalloon.
        Balloon* balloon = mBalloon;
        // The balloon body shows at full size in a replay (it starts at scale 0)
        // and is keyframed only while it is out.
        mBalloonReplay = replays.makeBodyReplay(*mBalloon->mBody, kKeyframePositionTolerance, kKeyframeAngleTolerance,
                                                Vector2(1.0f, 1.0f), [balloon] { return balloon->getInflated(); });
        mStickyReplay = replays.makeBooleanReplay(mStickyOn, 20);
        mForceFullKeyframe = replays.forceFullKeyframe;
    }
    mStickySound.reset(Orvane::SoundManager::getInstancePtr()->newSoundFromGroup(12));
    // Rest lengths, spring constants and pressure come from the same blend a
    // snapshot restore applies, so a restored car matches a fresh one bit for bit.
    mChassis->interpolateShape(mTransformAmount);
    for (CarTire* t : mTires) t->interpolatePressure(mTransformAmount);
}

void Car::_registerReplays(Orvane::ReplayManager* manager)
{
    if (manager == nullptr) return;
    // Replay files hold the car's records in exactly this order: chassis,
    // tires in file order, balloon body, balloon inflated, balloon tethered, sticky.
    for (Orvane::ReplayableObject* object : getReplayObjects()) manager->addReplayObject(object);
}

std::vector<Orvane::ReplayableObject*> Car::getReplayObjects() const
{
    std::vector<Orvane::ReplayableObject*> out;
    // The chassis replay stands for the whole set: _build makes all of them or none. This test
    // also guards the use of mBalloon below, which is null in a refused car.
    if (mChassisReplay == nullptr) return out;
    out.push_back(mChassisReplay.get());
    for (const auto& r : mTireReplays) out.push_back(r.get());
    out.push_back(mBalloonReplay.get());
    for (const auto& r : mBalloon->mReplays) out.push_back(r.get());
    out.push_back(mStickyReplay.get());
    return out;
}

void Car::CarStatus::save(Orvane::BinaryWriter& w) const
{
    w.Write(mInAir);
    // Written with a fixed width of 32 bits; restore reads the same fields in the same order and
    // widths, so the two must be changed together.
    w.Write(static_cast<std::int32_t>(mTiresTouching));
    w.Write(mPosition.X);
    w.Write(mPosition.Y);
    w.Write(mTime);
}

void Car::CarStatus::restore(Orvane::BinaryReader& r)
{
    // Fills the members one at a time, so a record that ends early leaves a half-read status.
    // Car::restoreState therefore calls it on local copies only.
    r.Read(mInAir);
    std::int32_t touching = 0;
    r.Read(touching);
    mTiresTouching = touching;
    r.Read(mPosition.X);
    r.Read(mPosition.Y);
    r.Read(mTime);
}

// The fields have no names or tags in the stream, so restoreState must read them in exactly this
// order and the car must have the same tyres.
void Car::saveState(Orvane::BinaryWriter& w)
{
    RestoreBodyHelper::saveBodyState(mChassis, w);
    for (CarTire* t : mTires) RestoreBodyHelper::saveBodyState(t, w);
    mBalloon->saveState(w);
    w.Write(mTransformAmount);
    w.Write(mTransformSpeed);
    w.Write(mStickyOn);
    w.Write(mTriggerTime);
    w.Write(mCarTime);
    const int n = mStatusHistory.getCount();
    w.Write(static_cast<std::int32_t>(n));
    // Oldest first, since goBack(0) is the newest: three entries are written as goBack(2),
    // goBack(1), goBack(0). restoreState pushes them in the order read and so ends up with the
    // same history.
    for (int i = n - 1; i >= 0; --i) mStatusHistory.goBack(i).save(w);
    mLastStatus.save(w);
    // restoreState picks these up by position as timers[0] to timers[4], so their order is part of
    // the format.
    for (float f : {mInAirChangeTimer, mContactChangeTimer, mAirRotation, mAirLastAngle, mFallTime}) w.Write(f);
    w.Write(static_cast<std::int32_t>(mTransformState));
}

bool Car::restoreState(Orvane::BinaryReader& r)
{
    // Everything is read first: a record that breaks off or does not fit this
    // car throws here, before the car has changed.
    const RestoreBodyHelper::BodyState chassis = RestoreBodyHelper::readBodyState(mChassis, r);
    std::vector<RestoreBodyHelper::BodyState> tires;
    for (const CarTire* t : mTires) tires.push_back(RestoreBodyHelper::readBodyState(t, r));
    const Balloon::Snapshot balloon = mBalloon->readState(r);
    float transformAmount = 0.0f, transformSpeed = 0.0f, triggerTime = 0.0f, carTime = 0.0f;
    bool stickyOn = false;
    r.Read(transformAmount);
    r.Read(transformSpeed);
    r.Read(stickyOn);
    r.Read(triggerTime);
    r.Read(carTime);
    std::int32_t n = 0;
    r.Read(n);
    // Checked before the vector is made, since a negative count would turn into a huge size. The
    // upper limit also ensures that pushing the entries later drops none of them.
    if (n < 0 || n > mStatusHistory.getCapacity()) {
        throw std::runtime_error("car record holds " + std::to_string(n) + " status entries, at most " +
                                 std::to_string(mStatusHistory.getCapacity()) + " fit");
    }
    std::vector<CarStatus> history(static_cast<std::size_t>(n));
    for (CarStatus& status : history) status.restore(r);
    CarStatus lastStatus;
    lastStatus.restore(r);
    float timers[5] = {};
    for (float& f : timers) r.Read(f);
    std::int32_t state = 0;
    r.Read(state);
    // Tested while it is still an integer, so that the cast below can only produce one of the two
    // named states.
    if (state != TransformState_Shape1 && state != TransformState_Shape2) {
        throw std::runtime_error("car record holds transform state " + std::to_string(state));
    }
    for (float f : {triggerTime, carTime, timers[0], timers[1], timers[2], timers[3], timers[4]}) {
        if (!std::isfinite(f)) throw std::runtime_error("car record holds the time " + std::to_string(f));
    }
    // The blend drives rest shapes and pressures; outside 0..1 it would make shapes no car file has.
    if (!(transformAmount >= 0.0f && transformAmount <= 1.0f) || !std::isfinite(transformSpeed)) {
        throw std::runtime_error("car record holds transform " + std::to_string(transformAmount) + " at speed " +
                                 std::to_string(transformSpeed));
    }

    RestoreBodyHelper::applyBodyState(mChassis, chassis);
    for (std::size_t i = 0; i < mTires.size(); ++i) RestoreBodyHelper::applyBodyState(mTires[i], tires[i]);
    mBalloon->applyState(balloon);
    mBalloon->mMaterial = 2;
    mBalloon->mBody->mMaterial = 2;
    mTransformAmount = transformAmount;
    mTransformSpeed = transformSpeed;
    mStickyOn = stickyOn;
    mTriggerTime = triggerTime;
    mCarTime = carTime;
    mStatusHistory.clear();
    for (const CarStatus& status : history) mStatusHistory.push(status);
    mLastStatus = lastStatus;
    mInAirChangeTimer = timers[0];
    mContactChangeTimer = timers[1];
    mAirRotation = timers[2];
    mAirLastAngle = timers[3];
    mFallTime = timers[4];
    mTransformState = static_cast<TransformState>(state);
    // Comes after the bodies and the amount have been applied, because both calls derive their
    // values from mTransformAmount. Bounds and edges are refreshed last, on the finished bodies.
    mChassis->interpolateShape(mTransformAmount);
    for (CarTire* t : mTires) t->interpolatePressure(mTransformAmount);
    mChassis->updateAABB(0.0f, true);
    mChassis->updateEdgeInfo(true);
    for (CarTire* t : mTires) {
        t->updateAABB(0.0f, true);
        t->updateEdgeInfo(true);
    }
    return true;
}

void Car::update(float dt)
{
    mCarTime += dt;
    if (mTransformSpeed != 0.0f) {
        mTransformAmount += dt * mTransformSpeed;
        // With an amount of 0.75, a speed of 2 and a dt of 0.25 the sum is 1.25, which is cut to
        // exactly 1 and ends the blend. mTransformState changes only here and in the branch below,
        // so during a blend it still names the shape the car came from. Transform depends on the
        // ends being exactly 0 and 1.
        if (mTransformAmount > 1.0f) {
            mTransformAmount = 1.0f;
            mTransformSpeed = 0.0f;
            mTransformState = TransformState_Shape2;
        } else if (mTransformAmount < 0.0f) {
            mTransformAmount = 0.0f;
            mTransformSpeed = 0.0f;
            mTransformState = TransformState_Shape1;
        }
        mChassis->interpolateShape(mTransformAmount);
        for (CarTire* t : mTires) t->interpolatePressure(mTransformAmount);
    }
    mBalloon->update(dt);
    if (mTouchedTrigger != nullptr) {
        // The sign tells which side is being timed: positive while a trigger is touched, negative
        // while none is. A change of side first goes to 0. With steps of 0.1, -0.3 becomes 0 on
        // touching, then 0.1; on leaving it becomes 0 again, then -0.1.
        if (mTriggerTime < 0.0f) mTriggerTime = 0.0f;
        else mTriggerTime += dt;
    } else {
        if (mTriggerTime > 0.0f) mTriggerTime = 0.0f;
        else mTriggerTime -= dt;
    }
}

// Reads the hit marks left on the bodies, so it must run before clearHitBodies wipes them. The car
// is in the air only when neither the chassis nor a tyre has a mark. Position and time are not
// filled in; updatePerFrame adds them when it stores an entry.
Car::CarStatus Car::_getCurrentStatus() const
{
    CarStatus s;
    for (const CarTire* t : mTires) {
        if (t->mLastHitBody != nullptr) ++s.mTiresTouching;
    }
    s.mInAir = mChassis->mLastHitBody == nullptr && s.mTiresTouching == 0;
    return s;
}

void Car::updatePerFrame(float dt)
{
    const CarStatus cur = _getCurrentStatus();
    // The first call only gives the history a starting entry, so the code below can rely on
    // goBack(0).
    if (mStatusHistory.getCount() == 0) {
        mStatusHistory.push(cur);
        return;
    }
    CarStatus newest = mStatusHistory.goBack(0);
    if (newest.mInAir) {
        const float angle = mChassis->mDerivedAngle;
        float d = angle - mAirLastAngle;
        // Takes the short way round when the angle jumps between -pi and pi. From 3.0 to -3.0 the
        // plain difference is -6.0, while the corrected one is (-3.0 + 6.283) - 3.0 = 0.283, the
        // small turn actually made.
        if (d < -kPi) d = (angle + 2.0f * kPi) - mAirLastAngle;
        else if (d > kPi) d = angle - (mAirLastAngle + 2.0f * kPi);
        mAirRotation += d;
        mAirLastAngle = angle;
    }

    bool pushedAir = false;
    CarStatus airEntry;
    // A new air state must hold before it is believed: this frame and the last agree with each
    // other but not with the newest entry. With a dt of 0.02 the first changed frame only resets
    // the timer to 0.05; the next three bring it to 0.03, 0.01 and -0.01, and the last of them
    // stores the entry. A flicker starts the wait again.
    if (mLastStatus.mInAir == cur.mInAir && newest.mInAir != cur.mInAir) {
        mInAirChangeTimer -= dt;
        if (mInAirChangeTimer <= 0.0f) {
            airEntry = {cur.mInAir, cur.mTiresTouching, mChassis->mDerivedPosition, mCarTime};
            mStatusHistory.push(airEntry);
            pushedAir = true;
        }
    } else {
        mInAirChangeTimer = 0.05f;
    }

    // Read again because an air change may just have been stored. That entry is either in the air
    // or holds the current tyre count, so the test below fails in both cases and at most one entry
    // is added in a frame.
    newest = mStatusHistory.goBack(0);
    bool contactChanged = false;
    if (!newest.mInAir && cur.mTiresTouching == mLastStatus.mTiresTouching &&
        cur.mTiresTouching != newest.mTiresTouching) {
        mContactChangeTimer -= dt;
        if (mContactChangeTimer <= 0.0f) {
            const CarStatus entry{cur.mInAir, cur.mTiresTouching, mChassis->mDerivedPosition, mCarTime};
            mStatusHistory.push(entry);
            // Taken over here, and contactChanged then keeps the block below from replacing it
            // with the plain status, which has no position or time.
            mLastStatus = entry;
            _handleStateChange();
            contactChanged = true;
        }
    } else {
        mContactChangeTimer = 0.05f;
    }

    if (!contactChanged) {
        mLastStatus = cur;
        if (pushedAir) {
            mLastStatus.mPosition = airEntry.mPosition;
            mLastStatus.mTime = airEntry.mTime;
            _handleStateChange();
        }
    }

    newest = mStatusHistory.goBack(0);
    const float vy = mChassis->mDerivedVelocity.Y;
    if (newest.mInAir && vy < 0.0f) {
        const float old = mFallTime;
        mFallTime += dt;
        // Comparing the time before and after the step makes this fire at most once in a fall, for
        // example on the way from 4.99 to 5.01. The speed is looked at only in that one frame.
        // Landing or moving upwards sets the time back to 0.
        if (old < 5.0f && mFallTime >= 5.0f && vy < -5.0f && (mOwner == nullptr || !mOwner->isLevelOver())) {
            Orvane::AchievementManager::getInstancePtr()->reportAchievement(QuivoConstant::AchievementIdentifiers[8],
                                                                            100.0f);
        }
    } else {
        mFallTime = 0.0f;
    }
}

int Car::countFlips(float& rotation)
{
    int flips = 0;
    float r = rotation;
    // The limit is one and a half pi. Together with the test after the loop this rounds to the
    // nearest whole turn, with the sign giving the direction: 10.5 radians (1.67 turns) loses one
    // turn, leaves 4.217, which is above pi, and counts 2; 9.0 (1.43 turns) leaves 2.717 and
    // counts 1. The caller's rotation keeps what is left after the loop.
    while (std::fabs(r) > 4.712389f) {
        const float s = r > 0.0f ? 1.0f : -1.0f;
        flips += static_cast<int>(s);
        r -= s * 2.0f * kPi;
    }
    rotation = r;
    if (std::fabs(r) > kPi) flips += r > 0.0f ? 1 : -1;
    return flips;
}

// Uses mOwner without a test, so callers must have checked that it is set. The flag chooses
// whether the number is formatted as a whole number or as a fraction.
void Car::_notify(const std::string& key, double value, bool integer)
{
    const std::string text = Orvane::TextManager::getString(key);
    const Orvane::TextFormat::Arg arg = integer ? Orvane::TextFormat::Arg(static_cast<int>(value))
                                                : Orvane::TextFormat::Arg(value);
    mOwner->goNotification(Orvane::TextFormat::format(text, {arg}), true);
}

void Car::_handleStateChange()
{
    // Compares the two newest entries, so it has to be called right after a push; a second call
    // for the same pair would award the stunt again.
    if (mStatusHistory.getCount() < 2) return;
    const CarStatus now = mStatusHistory.goBack(0);
    const CarStatus prev = mStatusHistory.goBack(1);
    if (now.mInAir && !prev.mInAir) {
        // Taking off starts the count from the present angle, so turns made on the ground do not
        // count as flips.
        mAirLastAngle = mChassis->mDerivedAngle;
        mAirRotation = 0.0f;
        return;
    }
    if (!now.mInAir && prev.mInAir) {
        const int flips = countFlips(mAirRotation);
        if (mOwner != nullptr) {
            // While the car is in the air no entry but the landing can be stored, so prev is the
            // take-off and the difference is the length of the jump. The message needs more than
            // half a second; the achievement below asks only for five flips in either direction.
            if (flips != 0 && now.mTime - prev.mTime > 0.5f) _notify("JUMP_NOTIFICATION", std::abs(flips), true);
            if (std::abs(flips) >= 5) {
                Orvane::AchievementManager::getInstancePtr()->reportAchievement(
                    QuivoConstant::AchievementIdentifiers[0], 100.0f);
            }
        }
        mAirRotation = 0.0f;
        return;
    }
    if (!now.mInAir && !prev.mInAir && prev.mTiresTouching == 1 && now.mTiresTouching > 1 && mOwner != nullptr) {
        // A wheelie runs from the entry with one tyre down to the next one with more, measured in
        // car widths. A car 2 wide that moves 8 gets 4, enough for the message but not for the
        // achievement, which needs more than 10.
        const float length = (now.mPosition - prev.mPosition).length() / mShape1Width;
        if (length > 3.0f) _notify("WHEELIE_NOTIFICATION", static_cast<double>(length), false);
        if (length > 10.0f) {
            Orvane::AchievementManager::getInstancePtr()->reportAchievement(QuivoConstant::AchievementIdentifiers[1],
                                                                            100.0f);
        }
    }
}

void Car::clearForces()
{
    for (CarTire* t : mTires) t->mExtraForce = Vector2::Zero;
}

void Car::clearHitBodies()
{
    mChassis->mLastHitBody = nullptr;
    for (CarTire* t : mTires) t->mLastHitBody = nullptr;
}

bool Car::Transform()
{
    // Exact comparison works because update cuts the amount to exactly 0 or 1. In the middle of a
    // blend neither test holds, so the request is turned down with false and no sound.
    if (mTransformAmount == 0.0f) {
        mTransformSpeed = mTransformRate;
        GameSettings::playCustomizableSound("INFLATE", 0.9f);
        return true;
    }
    if (mTransformAmount == 1.0f) {
        mTransformSpeed = -mTransformRate;
        GameSettings::playCustomizableSound("DEFLATE", 0.9f);
        return true;
    }
    return false;
}

// Unlike Transform this also works during a blend and can turn it round. When the car already has
// the wanted shape, the next update steps past the end and is cut back, and no sound is played.
void Car::forceTransform(TransformState state)
{
    if (state == TransformState_Shape1) {
        mTransformSpeed = -mTransformRate;
        if (mTransformAmount > 0.5f) GameSettings::playCustomizableSound("DEFLATE", 0.9f);
    } else {
        mTransformSpeed = mTransformRate;
        if (mTransformAmount < 0.5f) GameSettings::playCustomizableSound("INFLATE", 0.9f);
    }
}

bool Car::isMostlyTransformed(TransformState state) const
{
    // Both states can be true at once: while blending from Shape1 at an amount of 0.7, the state
    // is still Shape1 and the amount is already past half. Callers must not take one answer as the
    // opposite of the other.
    if (state == TransformState_Shape2) return mTransformState == TransformState_Shape2 || mTransformAmount > 0.5f;
    return mTransformState == TransformState_Shape1 || mTransformAmount < 0.5f;
}

void Car::setTorque(float input)
{
    // The drive input goes to one place at a time. With the balloon out it pushes the balloon, and
    // the tyres are set to 0 so that they do not keep their last spin.
    if (mBalloon->getInflated()) {
        mBalloon->mBody->mMoveInput = input;
        for (CarTire* t : mTires) t->mSpinInput = 0.0f;
    } else {
        for (CarTire* t : mTires) t->mSpinInput = t->mDrive * input;
    }
}

void Car::setStickyOn(bool on)
{
    const bool changed = on != mStickyOn;
    mStickyOn = on;
    // Each call releases what the tyres hold, even when the setting stays the same; only the
    // sounds depend on a real change.
    for (CarTire* t : mTires) t->stickTo(nullptr);
    if (!changed) return;
    Orvane::SoundManager::getInstancePtr()->playSoundFromGroup(11, 1.0f);
    if (mStickySound == nullptr) return;
    if (on) mStickySound->play(1.0f);
    else mStickySound->stop();
}

bool Car::inflateBalloon()
{
    if (mBalloon->getInflated()) return false;
    mBalloon->inflate();
    // Must follow inflate, since the balloon is keyframed only while it is inflated. The hook is
    // empty when the car is not recorded.
    if (mBalloonReplay != nullptr && mForceFullKeyframe) mForceFullKeyframe(*mBalloonReplay);
    GameSettings::playCustomizableSound("BALLOON_INFLATE", 1.0f);
    return true;
}

bool Car::deflateBalloon()
{
    if (!mBalloon->getInflated()) return false;
    mBalloon->deflate();
    GameSettings::playCustomizableSound("BALLOON_DEFLATE", 1.0f);
    return true;
}

void Car::setVelDamping(float d)
{
    mChassis->mVelDamping = d;
    for (CarTire* t : mTires) t->mVelDamping = d;
}

void Car::resetVelDamping()
{
    // Each body returns to its own default, so tyres and chassis may differ again after
    // setVelDamping gave them one value.
    mChassis->mVelDamping = mChassis->mDefaultVelDamping;
    for (CarTire* t : mTires) t->mVelDamping = t->mDefaultVelDamping;
}

int Car::getPenetrationCount() const
{
    int count = mChassis->mPenetrationCount;
    for (const CarTire* t : mTires) count += t->mPenetrationCount;
    return count;
}

void Car::pauseSounds()
{
    if (mStickySound != nullptr && mStickySound->getState() == Orvane::SoundEffectInstance::STATE_PLAYING) mStickySound->pause();
}

void Car::resumeSounds()
{
    // Tied to mStickyOn, so resuming the game does not bring back the sound of sticky tyres that
    // are off.
    if (mStickySound != nullptr && mStickyOn) mStickySound->resume();
}

void Car::batchDraw(Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                    int& indexCount, float lineWidth, float insideFraction, int alpha)
{
    // -1 stands for fully opaque. The two counts are passed on by reference, so the bodies share
    // one pair of buffers, which the caller must have made large enough.
    if (alpha == -1) alpha = 255;
    mChassis->batchDraw(verts, vertCount, indices, indexCount, lineWidth, insideFraction, alpha);
    for (CarTire* t : mTires) t->batchDraw(verts, vertCount, indices, indexCount, lineWidth, insideFraction, alpha);
}

void Car::batchBalloonAndStickyTires(Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                                     int& indexCount, float lineWidth, float insideFraction, int alpha)
{
    if (alpha == -1) alpha = 255;
    if (mBalloon->getInflated()) {
        mBalloon->batchMe(mDrawer, Orvane::Color::Yellow, QuivoConstant::LineColor, lineWidth, verts, vertCount,
                          indices, indexCount, insideFraction, alpha);
    }
    if (mStickyOn && mDrawer != nullptr) {
        // The flashing follows the replay clock, so a replay flashes the same way.
        const float t = mReplayManager != nullptr ? mReplayManager->getTime() : mCarTime;
        // The factor swings between 0 and 1 at 18 radians a second, a little under three flashes a
        // second.
        const Orvane::Color c = Orvane::Color::Yellow * (0.5f + 0.5f * std::sin(18.0f * t));
        for (CarTire* tire : mTires) {
            mDrawer->addBodyOutline(*tire, c, 2.0f * lineWidth, verts, vertCount, indices, indexCount, insideFraction,
                                    alpha);
        }
    }
}

} // namespace Plonko
