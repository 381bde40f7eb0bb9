#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"

struct _xmlNode;

namespace Plonko {

// Everything needed to build one soft body of a level: its outline in the
// body's own frame, mass overrides, internal springs, fill triangles and
// constants. Read from a soft-body XML file (root `SoftBody`), a `SoftBody`
// element of a scene file, or a compiled ".sbbin" archive. A plain value.
//
// Every point index it holds is checked once it is read: a description whose
// springs, overrides or triangles name a point that is not there, or that has
// more than 255 points (a replay cannot record them), is refused with a
// std::runtime_error naming the file and the element.
class GameSoftBodyDescription {
public:
    // One point mass whose mass differs from mMassPerPoint.
    struct MassID {
        std::int32_t index = 0; // into mPoints
        float mass = 0.0f;
    };

    struct SpringDesc {
        std::int32_t pt1 = 0;
        std::int32_t pt2 = 0;
        float k = 0.0f;
        float damping = 0.0f;
    };

    // A replay lists deformed points as bytes with 255 as the end mark.
    static constexpr std::size_t MaxPoints = 255;

    GameSoftBodyDescription() = default;
    // A `SoftBody` element of a scene file; `source` names the file in messages.
    explicit GameSoftBodyDescription(_xmlNode* node, const std::string& source = std::string());
    explicit GameSoftBodyDescription(std::string file);

    // ".sbbin" (exactly, case-sensitive) is read as a compiled file, any other
    // name as XML. A compiled file that is missing, not an archive or cut
    // short throws Orvane::ArchiveException.
    void load(std::string file);

    float mMassPerPoint = 0.0f;             // 0 makes the body static
    float mEdgeK = 100.0f;
    float mEdgeDamping = 1.0f;
    bool mKinematic = false;
    std::int32_t mShapeMatching = 0;        // 0 none, 1 shape matching, 2 local shape matching
    float mShapeK = 100.0f;
    float mShapeDamping = 10.0f;
    bool mHasPressure = false;
    float mPressureAmount = 0.0f;
    float mVelDamping = 0.995f;             // velocity multiplier per step
    Orvane::Color mColor = Orvane::Color::Red;
    std::vector<MassID> mMassOverrides;
    std::vector<Orvane::Vector2> mPoints;   // outline in order, body frame
    std::vector<SpringDesc> mSprings;       // internal springs
    std::vector<std::int16_t> mPolygonIndices; // three point indices per fill triangle

private:
    void _loadFromXML(const std::string& file);
    void _loadFromXMLNode(_xmlNode* node);
    void _loadFromBinary(const std::string& file);
    // Throws std::runtime_error "<where>: <what is wrong>" for a bad index.
    void _checkIndices(const std::string& where) const;
    void _dropStrayMassOverrides(const std::string& where);
};

} // namespace Plonko
