#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/World/GameSoftBodyDescription.h"

struct _xmlNode;

namespace Plonko {

// A level (or a menu's decorative scene) as plain data, read from an XML file
// whose root is `Scene`: the soft bodies embedded in it, the placed objects
// and paths with their kinematic controls and trigger links, the car's start
// and the fall line. It builds nothing; the scene loaders do.
//
// Trigger targets and path indices are checked once the file is read: a
// target must name an `Object` entry, a path index a `Path` entry, and a
// platform's loop must take some time, or the scene is refused with a
// std::runtime_error naming the file and the element.
class SceneDescription {
public:
    struct PlatformInfo {
        Orvane::Vector2 mStart;             // the object's position
        Orvane::Vector2 mEnd;               // position + (offsetX, offsetY)
        bool mUsesPath = false;
        std::int32_t mPathIndex = 0;        // into mObjects, a Path entry
        float mSecondsPerLoop = 1.0f;       // one back-and-forth, or one lap of a closed path
        float mPauseAtEnds = 0.0f;          // seconds
        float mStartOffset = 0.0f;          // fraction of a loop
        std::int32_t mTriggerBehavior = 0;
    };

    struct MotorInfo {
        enum CommandType : std::int32_t { MC_ROTATE = 0, MC_MOVE = 1, MC_WAIT = 2 };
        struct Command {
            std::int32_t mType = MC_ROTATE;
            float mDuration = 1.0f;         // seconds
            float mAngle = 0.0f;            // radians: the turn, or the direction of a move
            float mAmount = 0.0f;           // units moved
        };
        std::vector<Command> mCommands;
        std::int32_t mTriggerBehavior = 0;
    };

    struct ObjectInfo {
        std::string mName;                  // soft-body description to build from
        bool mIsPath = false;
        Orvane::Vector2 mPosition;
        float mAngle = 0.0f;                // degrees
        Orvane::Vector2 mScale = Orvane::Vector2(1.0f, 1.0f);
        std::int32_t mMaterial = 0;
        bool mHasColor = false;
        Orvane::Color mColor = Orvane::Color::Red;
        bool mTriggerIgnoreCam = false;
        bool mNoRope = false;
        float mRopeLength = -1.0f;          // -1: from the distance
        bool mHasChainOffset = false;
        std::int32_t mChainID = 0;          // point mass where trigger ropes attach
        Orvane::Vector2 mChainOffset;       // body frame
        bool mClosed = false;               // paths only
        std::vector<std::int32_t> mTriggerTargets; // indices into mObjects
        bool mIsPlatform = false;
        PlatformInfo mPlatform;
        bool mIsMotor = false;
        MotorInfo mMotor;
    };

    // A ".scenebin" name gives an empty scene without reading anything.
    explicit SceneDescription(std::string file);

    std::map<std::string, GameSoftBodyDescription> mDescriptions;
    std::vector<ObjectInfo> mObjects;       // Object and Path entries in document order
    Orvane::Vector2 mCarStartPos;
    float mFallLine = 0.0f;

private:
    void _loadFromXML(const std::string& file);
    void _parseObjectsXML(_xmlNode* objects);
    // Throws std::runtime_error naming the file and the entry of a bad index.
    void _checkIndices(const std::string& file) const;

    std::vector<long> mObjectLines;         // source line of each entry, for messages
};

} // namespace Plonko
