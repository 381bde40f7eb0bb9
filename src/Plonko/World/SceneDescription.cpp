/*
 * Reads an XML scene into memory: soft body descriptions by name, the car's start, the fall line
 * and one ordered list of objects and paths. The constructor drives it, loading the whole tree
 * first and then checking the cross references, because entries refer to each other by their
 * position in that list. A wrong root is logged and leaves the lists empty, while a bad reference
 * or loop time throws out of the constructor.
 */
#include "Plonko/World/SceneDescription.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/IO/Log.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/Text/NumberScanner.h"
#include "Orvane/Text/StringHelper.h"

namespace Plonko {

using Orvane::XML;
using Orvane::XMLDocument;

namespace {

// A piece that does not start with an integer reads as 0, like "%d".
std::int32_t readIntPiece(const std::string& piece)
{
    // The resulting 0 is an index like any other: a trigger target written "x" means entry 0 and
    // is checked as such.
    int value = 0;
    const char* cursor = piece.c_str();
    if (!Orvane::NumberScanner::scanInt(cursor, cursor + piece.size(), value)) value = 0;
    return value;
}

void readPlatform(_xmlNode* node, const Orvane::Vector2& position, SceneDescription::PlatformInfo& platform)
{
    // Start and end are set anew on each call, while the fields below change just when their
    // attribute is present. The offset is relative: position (10, 5) with offsetX 4 and offsetY 0
    // ends at (14, 5). Without offsetX, offsetY is not read.
    platform.mStart = position;
    Orvane::Vector2 offset;
    if (XML::attrExists(node, "offsetX")) offset = XML::parseVector2(node, "offsetX", "offsetY");
    platform.mEnd = position + offset;
    if (XML::attrExists(node, "path")) {
        platform.mUsesPath = true;
        platform.mPathIndex = XML::parseInt(node, "path");
    }
    if (XML::attrExists(node, "secondsPerLoop")) platform.mSecondsPerLoop = XML::parseFloat(node, "secondsPerLoop");
    if (XML::attrExists(node, "startOffset")) platform.mStartOffset = XML::parseFloat(node, "startOffset");
    if (XML::attrExists(node, "pauseAtEnds")) platform.mPauseAtEnds = XML::parseFloat(node, "pauseAtEnds");
    if (XML::attrExists(node, "triggerBehavior")) platform.mTriggerBehavior = XML::parseInt(node, "triggerBehavior");
}

void readMotor(_xmlNode* node, SceneDescription::MotorInfo& motor)
{
    using Info = SceneDescription::MotorInfo;
    // Shorthand for a steady spin: the angle turned in one second becomes a rotate command lasting
    // 1, so 0.5 gives angle 0.5 over duration 1. It goes in ahead of this element's MotorCommand
    // children. The list is not cleared, so a second Motor element adds to the first one's
    // commands.
    if (XML::attrExists(node, "radiansPerSecond")) {
        Info::Command spin;
        spin.mType = Info::MC_ROTATE;
        spin.mDuration = 1.0f;
        spin.mAngle = XML::parseFloat(node, "radiansPerSecond");
        spin.mAmount = 0.0f;
        motor.mCommands.push_back(spin);
    }
    if (XML::attrExists(node, "triggerBehavior")) motor.mTriggerBehavior = XML::parseInt(node, "triggerBehavior");
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (!XMLDocument::isElement(c, "MotorCommand")) continue;
        Info::Command command;
        const std::string type = XML::parseString(c, "type");
        // Anything but the exact words Move and Wait, a missing type included, becomes a rotation.
        command.mType = type == "Move" ? Info::MC_MOVE : type == "Wait" ? Info::MC_WAIT : Info::MC_ROTATE;
        if (XML::attrExists(c, "duration")) command.mDuration = XML::parseFloat(c, "duration");
        // Catches a written 0 as well as a duration left at 0, so no command read here has zero
        // length; negative values pass through.
        if (command.mDuration == 0.0f) command.mDuration = 1.0f;
        if (XML::attrExists(c, "angle")) command.mAngle = XML::parseFloat(c, "angle");
        if (XML::attrExists(c, "amount")) command.mAmount = XML::parseFloat(c, "amount");
        motor.mCommands.push_back(command);
    }
}

} // namespace

SceneDescription::SceneDescription(std::string file)
{
    // A name with this extension returns before any reading or checking, leaving the object list
    // empty.
    if (Orvane::StringHelper::getExtension(file) == ".scenebin") return;
    _loadFromXML(file);
    // This has to wait for the full list, since an entry may name one that stands later in the
    // file.
    _checkIndices(file);
}

void SceneDescription::_loadFromXML(const std::string& file)
{
    mCarStartPos = Orvane::Vector2();
    mFallLine = 0.0f;
    const XMLDocument doc(file);
    xmlNode* root = doc.root();
    // Both early returns leave no entries, so the index check that follows passes and the caller
    // has to notice the empty list.
    if (root == nullptr) {
        Orvane::Log::errorf("no root element in XML file:%s", file.c_str());
        return;
    }
    if (!XMLDocument::isElement(root, "Scene")) {
        Orvane::Log::errorf("Xml file is not a valid scene file: %s", file.c_str());
        return;
    }
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (XMLDocument::isElement(child, "SoftBody")) {
            // A later element of the same name replaces the earlier one.
            mDescriptions[XML::parseString(child, "name")] = GameSoftBodyDescription(child, file);
        } else if (XMLDocument::isElement(child, "Objects")) {
            _parseObjectsXML(child);
        } else if (XMLDocument::isElement(child, "Car")) {
            mCarStartPos = XML::parseVector2(child, "posX", "posY");
        } else if (XMLDocument::isElement(child, "Settings")) {
            mFallLine = XML::parseFloat(child, "fallLine");
        }
    }
}

void SceneDescription::_parseObjectsXML(_xmlNode* objects)
{
    for (xmlNode* node = objects->children; node != nullptr; node = node->next) {
        const bool isPath = XMLDocument::isElement(node, "Path");
        // Paths and objects share one numbering in file order, and skipped nodes take no number:
        // Object, Path, Object become 0, 1, 2. Trigger targets and platform paths count in these
        // numbers, so dropping or reordering entries here would redirect them.
        if (!isPath && !XMLDocument::isElement(node, "Object")) continue;

        ObjectInfo info;
        info.mIsPath = isPath;
        info.mName = XML::parseString(node, "name");
        info.mPosition = XML::parseVector2(node, "posX", "posY");
        info.mAngle = XML::parseFloat(node, "angle");
        // A missing scale keeps 1: read as 0 it would build a flat body.
        if (XML::attrExists(node, "scaleX")) info.mScale.X = XML::parseFloat(node, "scaleX");
        if (XML::attrExists(node, "scaleY")) info.mScale.Y = XML::parseFloat(node, "scaleY");
        if (isPath) {
            if (XML::attrExists(node, "closed")) info.mClosed = XML::parseBool(node, "closed");
        } else {
            info.mMaterial = XML::parseInt(node, "material");
            if (XML::attrExists(node, "color")) {
                // The flag tells a colour given in the file from the field's default value.
                info.mHasColor = true;
                info.mColor = XML::parseColor8bit(node, "color");
            }
            if (XML::attrExists(node, "triggerTargets")) {
                for (const std::string& piece : Orvane::StringHelper::split(XML::parseString(node, "triggerTargets"), ' ')) {
                    info.mTriggerTargets.push_back(readIntPiece(piece));
                }
            }
            if (XML::attrExists(node, "triggerIgnoreCam")) info.mTriggerIgnoreCam = XML::parseBool(node, "triggerIgnoreCam");
            if (XML::attrExists(node, "noRope")) info.mNoRope = XML::parseBool(node, "noRope");
            if (XML::attrExists(node, "ropeLength")) info.mRopeLength = XML::parseFloat(node, "ropeLength");
            if (XML::attrExists(node, "tChainID")) info.mChainID = XML::parseInt(node, "tChainID");
            // tChainOffX alone decides whether an offset counts as given; tChainOffY is read along
            // with it.
            if (XML::attrExists(node, "tChainOffX")) {
                info.mHasChainOffset = true;
                info.mChainOffset = XML::parseVector2(node, "tChainOffX", "tChainOffY");
            }
            for (xmlNode* controls = node->children; controls != nullptr; controls = controls->next) {
                if (!XMLDocument::isElement(controls, "KinematicControls")) continue;
                for (xmlNode* c = controls->children; c != nullptr; c = c->next) {
                    if (XMLDocument::isElement(c, "PlatformMotion")) {
                        info.mIsPlatform = true;
                        // A later one overwrites what it gives; what it leaves out stays.
                        readPlatform(c, info.mPosition, info.mPlatform);
                    } else if (XMLDocument::isElement(c, "Motor")) {
                        info.mIsMotor = true;
                        readMotor(c, info.mMotor);
                    }
                }
            }
        }
        mObjects.push_back(info);
        // Pushed in step with mObjects, so the same index finds an entry and its source line for
        // error messages.
        mObjectLines.push_back(xmlGetLineNo(node));
    }
}

void SceneDescription::_checkIndices(const std::string& file) const
{
    auto entry = [this, &file](std::size_t i) {
        return file + ": " + (mObjects[i].mIsPath ? "Path" : "Object") + " " + std::to_string(i) + " '" +
               mObjects[i].mName + "' (line " + std::to_string(mObjectLines[i]) + ")";
    };
    auto names = [this](std::int32_t index, bool path) {
        // The range tests come first and short-circuit, so a negative or too large index never
        // reaches the array access. The kind must match too: with Object 0 and Path 1, index 1 is
        // refused as a trigger target and index 0 as a platform path.
        return index >= 0 && static_cast<std::size_t>(index) < mObjects.size() &&
               mObjects[static_cast<std::size_t>(index)].mIsPath == path;
    };
    // The first bad entry throws and ends the check, so one error is reported at a time.
    for (std::size_t i = 0; i < mObjects.size(); ++i) {
        const ObjectInfo& info = mObjects[i];
        for (std::int32_t target : info.mTriggerTargets) {
            if (!names(target, false)) {
                throw std::runtime_error(entry(i) + ": trigger target " + std::to_string(target) +
                                         " is not an Object entry");
            }
        }
        // A loop of no time would make the platform's phase step infinite.
        if (info.mIsPlatform && !(info.mPlatform.mSecondsPerLoop > 0.0f)) {
            // The condition is written as "not above 0" so that NaN is refused along with 0 and
            // negative times; "<= 0" would let NaN through. It applies to platforms with a path
            // too.
            throw std::runtime_error(entry(i) + ": platform secondsPerLoop " +
                                     std::to_string(info.mPlatform.mSecondsPerLoop) + " is not above 0");
        }
        // The path index counts just when the attribute was given; a platform without one moves
        // between its two points and skips this test.
        if (info.mIsPlatform && info.mPlatform.mUsesPath && !names(info.mPlatform.mPathIndex, true)) {
            throw std::runtime_error(entry(i) + ": platform path " + std::to_string(info.mPlatform.mPathIndex) +
                                     " is not a Path entry");
        }
    }
}

} // namespace Plonko
