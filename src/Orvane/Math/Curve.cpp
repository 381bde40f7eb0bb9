/*
 * Loads a key-framed curve from XML and evaluates it. readKeys() turns the text of a Keys element
 * into keys and passes them to addCurveKey(), which keeps positions strictly increasing and the
 * cached time range current. Evaluate() folds a position outside the keys back into their range
 * when the loop type repeats, then FindSegment() picks the two surrounding keys and Hermite()
 * blends them. The segment search and the cycle arithmetic both rely on the order addCurveKey()
 * enforces.
 */
#include "Orvane/Math/Curve.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/Text/NumberScanner.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

std::string trimmed(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const std::string::size_type from = s.find_first_not_of(blanks);
    if (from == std::string::npos) return std::string();
    // A non-blank character exists here, so the backward search cannot fail. For " Cycle " the
    // first is at 1 and the last at 5, which gives a length of 5.
    return s.substr(from, s.find_last_not_of(blanks) - from + 1);
}

// Whitespace-separated tokens.
std::vector<std::string> tokens(const std::string& s)
{
    std::vector<std::string> out;
    std::string::size_type at = 0;
    const char* blanks = " \t\r\n";
    while ((at = s.find_first_not_of(blanks, at)) != std::string::npos) {
        const std::string::size_type end = s.find_first_of(blanks, at);
        out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last token this may be npos; searching from there finds nothing and ends the
        // loop.
        at = end;
    }
    return out;
}

// Like "%f": the number at the start of the token, 0 when none.
float tokenFloat(const std::string& token)
{
    const char* cursor = token.c_str();
    float value = 0.0f;
    NumberScanner::scanFloat(cursor, cursor + token.size(), value);
    return value;
}

void readKeys(Curve& curve, const std::string& text, const std::string& path)
{
    const std::vector<std::string> t = tokens(text);
    // A key is five tokens: position, value, tangentIn, tangentOut, continuity. With 12 tokens
    // whole is 10, so two keys are read and the 2 left over are reported.
    const std::size_t whole = t.size() - t.size() % 5;
    for (std::size_t i = 0; i < whole; i += 5) {
        curve.addCurveKey(CurveKey(tokenFloat(t[i]), tokenFloat(t[i + 1]), tokenFloat(t[i + 2]),
                                   tokenFloat(t[i + 3]), CurveKey::curveContinuityFromString(t[i + 4])));
    }
    if (whole != t.size()) {
        Log::errorf("curve file %s ends with an incomplete key of %d values; it is ignored", path.c_str(),
                    static_cast<int>(t.size() - whole));
    }
}

} // namespace

Curve Curve::loadFromXml(std::string path)
{
    Curve curve;
    const XMLDocument doc(path);
    xmlNode* root = doc.root();
    if (root == nullptr) {
        Log::errorf("no root element in XML file:%s", path.c_str());
        return curve;
    }
    if (!XMLDocument::isElement(root, "XnaContent")) {
        Log::errorf("Xml file is not a valid Curve file: %s", path.c_str());
        return curve;
    }
    xmlNode* asset = nullptr;
    for (xmlNode* child = root->children; child != nullptr && asset == nullptr; child = child->next) {
        if (XMLDocument::isElement(child, "Asset")) asset = child;
    }
    if (asset == nullptr) return curve;
    if (!XML::attrExists(asset, "Type")) {
        Log::error("XML parsing error, node does not have 'Type' attribute!");
        return curve;
    }
    const std::string type = XML::parseString(asset, "Type");
    if (type != "Framework:Curve") {
        Log::errorf("XML is not Curve asset type!  It is %s.", type.c_str());
        return curve;
    }
    // The three elements may come in any order. A repeated loop element replaces the earlier one,
    // while a second Keys element appends to the same curve.
    for (xmlNode* child = asset->children; child != nullptr; child = child->next) {
        if (XMLDocument::isElement(child, "PreLoop")) {
            curve.mPreLoop = curveLoopTypeFromString(trimmed(XMLDocument::content(child)));
        } else if (XMLDocument::isElement(child, "PostLoop")) {
            curve.mPostLoop = curveLoopTypeFromString(trimmed(XMLDocument::content(child)));
        } else if (XMLDocument::isElement(child, "Keys")) {
            readKeys(curve, XMLDocument::content(child), path);
        }
    }
    return curve;
}

void Curve::addCurveKey(CurveKey key)
{
    // Written as a negated > so that a NaN position is refused too once there is a key to compare
    // with.
    if (!mKeys.empty() && !(key.position > mKeys.back().position)) {
        Log::errorf("keys must be added in order! last is [%f] and new is [%f]", mKeys.back().position,
                    key.position);
        return;
    }
    mKeys.push_back(key);
    mTimeRange = mKeys.size() < 2 ? 0.0f : mKeys.back().position - mKeys.front().position;
    // Keys at 2 and 6 give a range of 4 and an inverse of 0.25. With one key the inverse is
    // infinite, but Evaluate() returns before using it.
    mInvTimeRange = mTimeRange != 0.0f ? 1.0f / mTimeRange : std::numeric_limits<float>::infinity();
}

float Curve::getLastTime() const
{
    return mKeys.empty() ? 0.0f : mKeys.back().position;
}

int Curve::curveLoopTypeFromString(const std::string& name)
{
    if (name == "Cycle") return CURVE_LOOP_CYCLE;
    if (name == "CycleOffset") return CURVE_LOOP_CYCLE_OFFSET;
    if (name == "Oscillate") return CURVE_LOOP_OSCILLATE;
    if (name == "Linear") return CURVE_LOOP_LINEAR;
    return CURVE_LOOP_CONSTANT;
}

float Curve::Evaluate(float position) const
{
    if (mKeys.empty()) return 0.0f;
    // One key spans no range to repeat, so its value holds everywhere whatever the loop types are.
    if (mKeys.size() == 1) return mKeys[0].value;
    const CurveKey& first = mKeys.front();
    const CurveKey& last = mKeys.back();

    float offset = 0.0f;
    const bool before = position < first.position;
    // A NaN position fails both tests; FindSegment() then ends on the last key, whose value is
    // returned.
    if (before || position > last.position) {
        switch (before ? mPreLoop : mPostLoop) {
        case CURVE_LOOP_LINEAR:
            if (before) return first.value - first.tangentIn * (first.position - position);
            return last.value - (last.position - position) * last.tangentOut;
        case CURVE_LOOP_CYCLE:
        case CURVE_LOOP_CYCLE_OFFSET:
        case CURVE_LOOP_OSCILLATE: {
            const int loop = before ? mPreLoop : mPostLoop;
            // With keys at 2 and 6, position 11 is in cycle 2 and local is 11 - (2 + 8) = 1, so a
            // Cycle curve is read at 3. Position 1 is in cycle -1 with local 3, so it is read at
            // 5.
            const float cycle = CalcCycle(position);
            float local = position - (first.position + cycle * mTimeRange);
            // Rounding far from the keys can put the shifted position outside
            // them (or make it NaN); keep it on the curve.
            if (!(local >= 0.0f)) local = 0.0f;
            if (local > mTimeRange) local = mTimeRange;
            // Odd repetitions run backwards. fmod keeps the sign, giving -1 for cycle -1, so the
            // test is against 0 and not 1. In the example above position 1 is then read at 6 - 3 =
            // 3, its mirror image about the first key.
            if (loop == CURVE_LOOP_OSCILLATE && std::fmod(cycle, 2.0f) != 0.0f) {
                position = last.position - local;
            } else {
                position = first.position + local;
            }
            // If the values run from 10 to 15, cycle 2 adds 10 and cycle -1 subtracts 5, so each
            // repetition starts where its neighbour ended.
            if (loop == CURVE_LOOP_CYCLE_OFFSET) offset = cycle * (last.value - first.value);
            break;
        }
        default:
            return before ? first.value : last.value;
        }
    }
    int k0 = 0;
    int k1 = 0;
    const float t = FindSegment(position, k0, k1);
    return Hermite(mKeys[k0], mKeys[k1], t) + offset;
}

float Curve::CalcCycle(float position) const
{
    if (mKeys.empty()) return 0.0f;
    float cycle = (position - mKeys.front().position) * mInvTimeRange;
    // trunc rounds towards zero, so positions before the first key are moved down by one first:
    // -0.25 becomes -1.25 and then -1. An exact -1 becomes -2, where the local position is the
    // full range and lands on the last key.
    if (cycle < 0.0f) cycle -= 1.0f;
    // trunc, not a cast to int: a position far away must not overflow an int.
    return std::trunc(cycle);
}

float Curve::FindSegment(float position, int& k0, int& k1) const
{
    k0 = 0;
    k1 = 0;
    const int count = static_cast<int>(mKeys.size());
    for (int i = 1; i < count; ++i) {
        k1 = i;
        // Stops at the first key at or after the position. With keys at 0, 1 and 2, position 1.5
        // gives k0 = 1, k1 = 2 and a fraction of 0.5; position 1 gives k0 = 0, k1 = 1 and a
        // fraction of 1.
        if (mKeys[i].position >= position) break;
        k0 = i;
    }
    if (count < 2) return 0.0f;
    // Past the last key (rounding in a loop) k0 and k1 are both the last key
    // and the fraction 0 gives its value.
    const double width = double(mKeys[k1].position) - double(mKeys[k0].position);
    if (width > 1e-10) return static_cast<float>((double(position) - double(mKeys[k0].position)) / width);
    return 0.0f;
}

float Curve::Hermite(const CurveKey& k1, const CurveKey& k2, float t)
{
    // A position exactly on the next key arrives as t = 1 in the segment before it, so the step
    // has to give the new value there.
    if (k1.continuity == CurveKey::CONTINUITY_STEP) return t >= 1.0f ? k2.value : k1.value;
    // The weights make the curve pass through both keys: at t = 0 only k1.value counts, at t = 1
    // only k2.value. At t = 0.5 the values weigh 0.5 each and the tangents 0.125 and -0.125.
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * k1.value + (-2.0f * t3 + 3.0f * t2) * k2.value +
           (t3 - 2.0f * t2 + t) * k1.tangentOut + (t3 - t2) * k2.tangentIn;
}

} // namespace Orvane
