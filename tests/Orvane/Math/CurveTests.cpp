/*
 * Checks curve evaluation, key order, name lookup and loading from XML. Evaluation is compared
 * with values worked by hand and with a second implementation in double precision. In that one,
 * referenceEvaluate maps a position into the key range, referenceInside picks the segment and
 * referenceSegment computes the cubic. The loading tests go through captureLoad, which returns the
 * log text together with the curve, so that messages and surviving keys can be checked side by
 * side.
 */
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "Orvane/Math/Curve.h"
#include "support/TempFolder.h"

namespace CurveTests {

using Orvane::Curve;
using Orvane::CurveKey;

namespace {

// Keys must come in rising position, because addCurveKey refuses any other order and the curve
// would silently have fewer keys than the caller listed. Loop type 0 is the constant one, which
// holds the end values.
Curve makeCurve(const std::vector<CurveKey>& keys, int preLoop = 0, int postLoop = 0)
{
    Curve c;
    for (const CurveKey& k : keys) c.addCurveKey(k);
    c.setPreLoop(preLoop);
    c.setPostLoop(postLoop);
    return c;
}

// The cubic through (0, v0) and (1, v1) with end slopes m0 and m1, solved for
// its power-basis coefficients, in double.
double referenceSegment(const CurveKey& a, const CurveKey& b, double t)
{
    // A step segment holds its first value until t reaches 1 and only then takes the second. The
    // continuity is read from the key that starts the segment.
    if (a.continuity == CurveKey::CONTINUITY_STEP) return t >= 1.0 ? b.value : a.value;
    const double v0 = a.value, v1 = b.value, m0 = a.tangentOut, m1 = b.tangentIn;
    // The coefficients make the cubic meet both values and both slopes. With values 0 and 1 and
    // flat ends, c3 is -2 and c2 is 3, so t = 0.25 gives 0.15625. The slopes are per unit of t, so
    // tangents are not scaled by the segment's length.
    const double c3 = 2 * v0 - 2 * v1 + m0 + m1;
    const double c2 = -3 * v0 + 3 * v1 - 2 * m0 - m1;
    return ((c3 * t + c2) * t + m0) * t + v0;
}

double referenceInside(const std::vector<CurveKey>& keys, double p)
{
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // A position exactly on a key belongs to the segment that ends there, with t = 1. This is
        // what lets a step segment reach its second value.
        if (p <= keys[i].position) {
            const double t = (p - keys[i - 1].position) / (double(keys[i].position) - keys[i - 1].position);
            return referenceSegment(keys[i - 1], keys[i], t);
        }
    }
    return keys.back().value;
}

// Loops worked out with floor and ceil: before the keys a position maps into
// (first, last], after them into [first, last).
double referenceEvaluate(const std::vector<CurveKey>& keys, int pre, int post, double p)
{
    const CurveKey& first = keys.front();
    const CurveKey& last = keys.back();
    const double range = double(last.position) - first.position;
    const bool before = p < first.position;
    if (!before && p <= last.position) return referenceInside(keys, p);
    const int loop = before ? pre : post;
    switch (loop) {
    case Orvane::CURVE_LOOP_LINEAR:
        // The line leaves the first key along its incoming tangent and the last key along its
        // outgoing one. These two tangents belong to no segment inside the curve.
        return before ? first.value + (p - first.position) * first.tangentIn
                      : last.value + (p - last.position) * last.tangentOut;
    case Orvane::CURVE_LOOP_CYCLE:
    case Orvane::CURVE_LOOP_CYCLE_OFFSET:
    case Orvane::CURVE_LOOP_OSCILLATE: {
        const double cycle =
            before ? -std::ceil((first.position - p) / range) : std::floor((p - first.position) / range);
        // Takes whole ranges away until the position lies among the keys. With keys from -1 to 3,
        // position 4 is in cycle 1 and maps to 0, and position -2 is in cycle -1 and maps to 2.
        double inside = p - cycle * range;
        // Odd cycles run backwards, so the position is mirrored between the ends: with keys from
        // -1 to 3, 0 becomes 2. fmod keeps the sign, giving -1 for odd negative cycles, so the
        // test is against 0 and not 1.
        if (loop == Orvane::CURVE_LOOP_OSCILLATE && std::fmod(cycle, 2.0) != 0.0) {
            inside = first.position + last.position - inside;
        }
        // Each cycle shifts the values by the rise from first to last key. With end values 1 and
        // -2, cycle 2 adds -6 and cycle -1 adds 3.
        const double offset = loop == Orvane::CURVE_LOOP_CYCLE_OFFSET ? cycle * (double(last.value) - first.value) : 0;
        return referenceInside(keys, inside) + offset;
    }
    default:
        return before ? first.value : last.value;
    }
}

std::string curveFile(const std::string& asset)
{
    return "<?xml version=\"1.0\"?>\n<XnaContent>" + asset + "</XnaContent>\n";
}

// Returns the lines logged during the load and hands the curve back through `out`. The capture has
// to start before the load, or its messages would be missed.
std::string captureLoad(const std::string& path, Curve& out)
{
    TestSupport::captureLog();
    out = Curve::loadFromXml(path);
    return TestSupport::capturedLog();
}

} // namespace

TEST(Curve, EvaluatesTheSimpleCases)
{
    Curve smooth = makeCurve({CurveKey(0, 0), CurveKey(1, 1)});
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 0.5f);
    // With flat tangents the segment is 3t² - 2t³, which at 0.25 is 0.1875 - 0.03125.
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f), 0.15625f);

    Curve step = makeCurve({CurveKey(0, 0, 0, 0, CurveKey::CONTINUITY_STEP), CurveKey(1, 1)});
    EXPECT_EQ(step.Evaluate(0.99f), 0.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 1.0f);

    // Position 0 is one unit before the first key, whose incoming tangent is 2, so the value is 5
    // - 2 = 3.
    Curve linear = makeCurve({CurveKey(1, 5, 2, 0), CurveKey(2, 6)}, Orvane::CURVE_LOOP_LINEAR);
    EXPECT_FLOAT_EQ(linear.Evaluate(0.0f), 3.0f);

    Curve cycle = makeCurve({CurveKey(0, 0), CurveKey(2, 1)}, 0, Orvane::CURVE_LOOP_CYCLE);
    EXPECT_FLOAT_EQ(cycle.Evaluate(2.5f), cycle.Evaluate(0.5f));
    cycle.setPostLoop(Orvane::CURVE_LOOP_CYCLE_OFFSET);
    // The range is 2 units long, so 4.5 is two whole cycles past 0.5, and each cycle adds the rise
    // of 1.
    EXPECT_FLOAT_EQ(cycle.Evaluate(4.5f), cycle.Evaluate(0.5f) + 2.0f);

    Curve oscillate = makeCurve({CurveKey(0, 0), CurveKey(1, 1)}, 0, Orvane::CURVE_LOOP_OSCILLATE);
    // 1.25 lies a quarter into the first backward cycle, which mirrors it to 0.75.
    EXPECT_FLOAT_EQ(oscillate.Evaluate(1.25f), oscillate.Evaluate(0.75f));

    EXPECT_EQ(Curve().Evaluate(3.0f), 0.0f);
    EXPECT_EQ(Curve().getLastTime(), 0.0f);
    // A single key leaves no range to repeat or interpolate over, so its value holds everywhere.
    EXPECT_EQ(makeCurve({CurveKey(2, 7)}).Evaluate(-100.0f), 7.0f);
}

TEST(Curve, EveryLoopTypeMatchesAnIndependentComputation)
{
    // The uneven spacing, non-zero tangents and the step segment make mistakes in segment choice
    // or tangent use show up as different values.
    const std::vector<CurveKey> keys = {CurveKey(-1.0f, 1.0f, 0.5f, -1.0f), CurveKey(0.5f, 3.0f, 2.0f, 0.0f),
                                        CurveKey(1.25f, 2.0f, 0.0f, 0.0f, CurveKey::CONTINUITY_STEP),
                                        CurveKey(3.0f, -2.0f, 1.0f, 1.5f)};
    const double range = 4.0;
    // Runs all 25 pairs of the five loop types, so a mix-up between the two sides cannot hide
    // behind equal settings.
    for (int pre = 0; pre <= 4; ++pre) {
        for (int post = 0; post <= 4; ++post) {
            const Curve curve = makeCurve(keys, pre, post);
            // The keys span -1 to 3, so the positions reach three ranges before them and more than
            // three after, passing through odd and even cycles on both sides. The uneven step
            // keeps samples from falling at the same place in each cycle.
            for (double p = -13.0; p <= 17.0; p += 0.0625 * 3.3) {
                // Right at a repetition's edge either end value is fair; skip it.
                const double phase = std::fmod(std::fabs(p + 1.0), range);
                if (phase < 1e-3 || range - phase < 1e-3) continue;
                const double expected = referenceEvaluate(keys, pre, post, p);
                // The tolerance grows with the expected value, because linear and offset loops
                // move far from zero and a float's rounding error grows with them.
                EXPECT_NEAR(curve.Evaluate(static_cast<float>(p)), expected, 1e-4 * (1 + std::fabs(expected)))
                    << "pre " << pre << " post " << post << " at " << p;
            }
        }
    }
}

TEST(Curve, WholeNegativeCyclesLandOnTheLastKey)
{
    // (position - first) / range = -1 exactly: the cycle count is -2 and the
    // position maps to the end of the range, not its start.
    Curve c = makeCurve({CurveKey(0, 1), CurveKey(2, 5)}, Orvane::CURVE_LOOP_CYCLE);
    EXPECT_EQ(c.CalcCycle(-2.0f), -2.0f);
    // -1 is half a range before the start, and -0.5 rounds down to -1. Position 3 is 1.5 ranges
    // in, which rounds down to 1.
    EXPECT_EQ(c.CalcCycle(-1.0f), -1.0f);
    EXPECT_EQ(c.CalcCycle(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(-2.0f), 5.0f);
    c.setPreLoop(Orvane::CURVE_LOOP_CYCLE_OFFSET);
    // The count of -2 shifts the value by two rises of 5 - 1 = 4, so the result is 5 - 8 = -3.
    EXPECT_FLOAT_EQ(c.Evaluate(-2.0f), 5.0f - 2 * 4.0f);
}

TEST(Curve, FarPositionsStayWithinTheCurve)
{
    // At these magnitudes neighbouring floats are much further apart than the range of 0.3, so the
    // position within a cycle is lost to rounding. The result is arbitrary but must still lie on
    // the curve.
    const Curve c = makeCurve({CurveKey(0, 1), CurveKey(0.1f, 3), CurveKey(0.3f, 2)}, Orvane::CURVE_LOOP_OSCILLATE,
                              Orvane::CURVE_LOOP_CYCLE);
    for (float p : {1e7f, -1e7f, 3.3e9f, -7.1e12f, 1e30f, -1e30f}) {
        const float v = c.Evaluate(p);
        // The key values run from 1 to 3 and flat tangents cannot overshoot them; the half unit on
        // each side is slack.
        EXPECT_GE(v, 0.5f) << p;
        EXPECT_LE(v, 3.5f) << p;
    }
    int k0 = -1, k1 = -1;
    // Past the last key both indices name that key and the fraction is 0. Starting them at -1
    // shows that the call sets them.
    EXPECT_EQ(c.FindSegment(0.5f, k0, k1), 0.0f);
    EXPECT_EQ(k0, 2);
    EXPECT_EQ(k1, 2);
}

TEST(Curve, KeysOutOfOrderAreRefused)
{
    Curve c = makeCurve({CurveKey(0, 0), CurveKey(1, 1)});
    TestSupport::captureLog();
    // An equal position is refused as well, since two keys at one position would make a segment of
    // zero length. Both messages name 1.0 as the last key because the refused ones were not
    // stored.
    c.addCurveKey(CurveKey(1, 9));
    c.addCurveKey(CurveKey(0.5f, 9));
    const std::string printed = TestSupport::capturedLog();
    EXPECT_EQ(printed, "ERROR keys must be added in order! last is [1.000000] and new is [1.000000]\n"
                       "ERROR keys must be added in order! last is [1.000000] and new is [0.500000]\n");
    EXPECT_EQ(c.getKeys().size(), 2u);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
}

TEST(Curve, NameTables)
{
    const char* loops[] = {"Constant", "Cycle", "CycleOffset", "Oscillate", "Linear"};
    // The array follows the numeric order of the loop types, so the index is the expected result.
    // Lookup is case-sensitive, and a name that is not found gives 0.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Curve::curveLoopTypeFromString(loops[i]), i);
    std::string odd = "cycle";
    EXPECT_EQ(Curve::curveLoopTypeFromString(odd), 0);
    EXPECT_EQ(CurveKey::curveContinuityFromString("Step"), 1);
    EXPECT_EQ(CurveKey::curveContinuityFromString("Smooth"), 0);
    EXPECT_EQ(CurveKey::curveContinuityFromString("step"), 0);
}

TEST(Curve, LoadsACurveFile)
{
    Curve c;
    EXPECT_EQ(captureLoad(PLONKO_TEST_FIXTURES_DIR "/curves/ramp.xml", c), "");
    ASSERT_EQ(c.getKeys().size(), 3u);
    EXPECT_EQ(c.getPreLoop(), Orvane::CURVE_LOOP_LINEAR);
    EXPECT_EQ(c.getPostLoop(), Orvane::CURVE_LOOP_CYCLE_OFFSET);
    EXPECT_EQ(c.getLastTime(), 3.0f);
    const CurveKey& k = c.getKeys()[1];
    EXPECT_EQ(k.position, 0.5f);
    EXPECT_EQ(k.value, 1.25f);
    EXPECT_EQ(k.tangentIn, 2.0f);
    EXPECT_EQ(k.tangentOut, -2.0f);
    EXPECT_EQ(c.getKeys()[2].continuity, CurveKey::CONTINUITY_STEP);
    EXPECT_FLOAT_EQ(c.Evaluate(-1.0f), 0.0f); // first tangent in is 0
    // 3.5 is one cycle of length 3 past 0.5, and the offset is the last key's value of -0.5 less
    // the first key's 0.
    EXPECT_FLOAT_EQ(c.Evaluate(3.5f), c.Evaluate(0.5f) - 0.5f);
}

TEST(Curve, NumbersReadTheSameInAnyLocale)
{
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    Curve c;
    captureLoad(PLONKO_TEST_FIXTURES_DIR "/curves/ramp.xml", c);
    // The locale belongs to the whole process and a failed ASSERT leaves the test at once, so it
    // is restored before the first one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(c.getKeys().size(), 3u);
    EXPECT_EQ(c.getKeys()[1].value, 1.25f);
    EXPECT_EQ(c.getKeys()[2].value, -0.5f);
}

TEST(Curve, FaultyFilesPrintOneLineAndKeepWhatWasRead)
{
    TestSupport::TempFolder folder;
    // `printed` is the exact log text, where %s stands for the file's path, and `keys` is the
    // number of keys that survive the load.
    struct Case { const char* name; std::string text; std::string printed; std::size_t keys; };
    const std::string keys = "<Keys>0 1 0 0 Smooth 1 2 0 0 Smooth</Keys>";
    // A key takes five values. In short.xml the second has only three, so one key remains; in
    // order.xml the key at 1 is refused but reading goes on, which leaves 0, 2 and 3.
    const Case cases[] = {
        {"empty.xml", "", "ERROR no root element in XML file:%s\n", 0},
        {"broken.xml", "<XnaContent><Asset", "ERROR no root element in XML file:%s\n", 0},
        {"other.xml", "<Other/>", "ERROR Xml file is not a valid Curve file: %s\n", 0},
        {"noasset.xml", curveFile("<Thing Type=\"Framework:Curve\">" + keys + "</Thing>"), "", 0},
        {"notype.xml", curveFile("<Asset>" + keys + "</Asset>"),
         "ERROR XML parsing error, node does not have 'Type' attribute!\n", 0},
        {"texture.xml", curveFile("<Asset Type=\"Framework:Texture\">" + keys + "</Asset>"),
         "ERROR XML is not Curve asset type!  It is Framework:Texture.\n", 0},
        {"order.xml", curveFile("<Asset Type=\"Framework:Curve\"><Keys>0 1 0 0 Smooth 2 2 0 0 Smooth "
                                "1 5 0 0 Smooth 3 3 0 0 Step</Keys></Asset>"),
         "ERROR keys must be added in order! last is [2.000000] and new is [1.000000]\n", 3},
        {"short.xml", curveFile("<Asset Type=\"Framework:Curve\"><Keys>0 1 0 0 Smooth 2 2 0</Keys></Asset>"),
         "ERROR curve file %s ends with an incomplete key of 3 values; it is ignored\n", 1},
        {"noloops.xml", curveFile("<Asset Type=\"Framework:Curve\">" + keys + "</Asset>"), "", 2},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(c.name, c.text);
        std::string expected = c.printed;
        // The path is only known once the file has been written, so it is filled in here. Cases
        // without the marker are compared as they stand.
        const std::string::size_type at = expected.find("%s");
        if (at != std::string::npos) expected.replace(at, 2, path);
        Curve curve;
        // libxml2 reports parse errors on standard error by default. Requiring that stream to stay
        // empty shows that a broken file yields only the loader's own line.
        testing::internal::CaptureStderr();
        EXPECT_EQ(captureLoad(path, curve), expected) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(curve.getKeys().size(), c.keys) << c.name;
        EXPECT_EQ(curve.getPreLoop(), 0) << c.name;
    }

    // A missing file is reported once, by us alone.
    Curve missing;
    testing::internal::CaptureStderr();
    const std::string printed = captureLoad(folder.file("absent.xml"), missing);
    EXPECT_EQ(printed, "ERROR no root element in XML file:" + folder.file("absent.xml") + "\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A failed load still returns a usable curve, which has no keys and evaluates to 0.
    EXPECT_EQ(missing.Evaluate(1.0f), 0.0f);
}

} // namespace CurveTests
