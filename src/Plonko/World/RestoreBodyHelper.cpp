#include "Plonko/World/RestoreBodyHelper.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "QuivoPhysics/Body.h"

namespace Plonko {

namespace {

void write(Orvane::BinaryWriter& w, const Orvane::Vector2& v)
{
    w.Write(v.X);
    w.Write(v.Y);
}

// Bodies never go this far from the origin; a record that says otherwise
// is damaged (and the float-to-int steps downstream would overflow).
constexpr float kMaxCoordinate = 1.0e6f;

// A finite vector no larger than `limit` either way, or the record is refused.
Orvane::Vector2 readVector(Orvane::BinaryReader& r, float limit = std::numeric_limits<float>::max())
{
    Orvane::Vector2 v;
    r.Read(v.X);
    r.Read(v.Y);
    if (!std::isfinite(v.X) || !std::isfinite(v.Y) || std::fabs(v.X) > limit || std::fabs(v.Y) > limit) {
        throw std::runtime_error("body record holds the vector (" + std::to_string(v.X) + ", " + std::to_string(v.Y) +
                                 ")");
    }
    return v;
}

float readFinite(Orvane::BinaryReader& r)
{
    float value = 0.0f;
    r.Read(value);
    if (!std::isfinite(value)) throw std::runtime_error("body record holds " + std::to_string(value));
    return value;
}

// A NaN angle is read as 0: a body that lost its angle can still take the
// rest of its record, and refusing it would lose the whole snapshot. An
// infinite angle is damage like any other and refuses the record.
float readAngle(Orvane::BinaryReader& r)
{
    float value = 0.0f;
    r.Read(value);
    if (std::isnan(value)) return 0.0f;
    if (!std::isfinite(value)) throw std::runtime_error("body record holds the angle " + std::to_string(value));
    return value;
}

} // namespace

void RestoreBodyHelper::saveBodyState(QuivoPhysics::Body* body, Orvane::BinaryWriter& w)
{
    if (body->mIsStatic) return;
    w.Write(static_cast<std::int32_t>(body->mPointMasses.size()));
    for (const QuivoPhysics::PointMass& p : body->mPointMasses) {
        write(w, p.Position);
        write(w, p.Velocity);
        write(w, p.Force);
    }
    write(w, body->mDerivedPosition);
    w.Write(body->mDerivedAngle);
    write(w, body->mScale);
    write(w, body->mDerivedVelocity);
    w.Write(body->mDerivedOmega);
    w.Write(static_cast<unsigned char>(body->mIgnoreMe ? 1 : 0));
    w.Write(body->mVelDamping);
    w.Write(static_cast<std::int32_t>(body->mTag));
}

void RestoreBodyHelper::restoreBodyState(QuivoPhysics::Body* body, Orvane::BinaryReader& r)
{
    applyBodyState(body, readBodyState(body, r));
}

RestoreBodyHelper::BodyState RestoreBodyHelper::readBodyState(const QuivoPhysics::Body* body,
                                                              Orvane::BinaryReader& r)
{
    BodyState s;
    if (body->mIsStatic) return s;
    std::int32_t count = 0;
    r.Read(count);
    if (count < 0 || static_cast<std::size_t>(count) != body->mPointMasses.size()) {
        throw std::runtime_error("body record holds " + std::to_string(count) + " point masses, the body " +
                                 std::to_string(body->mPointMasses.size()));
    }
    s.mEmpty = false;
    s.mPoints.resize(body->mPointMasses.size());
    for (BodyState::Point& p : s.mPoints) {
        p.mPosition = readVector(r, kMaxCoordinate);
        p.mVelocity = readVector(r);
        p.mForce = readVector(r);
    }
    s.mPosition = readVector(r, kMaxCoordinate);
    s.mAngle = readAngle(r);
    s.mScale = readVector(r, kMaxCoordinate);
    s.mVelocity = readVector(r);
    s.mOmega = readFinite(r);
    unsigned char ignore = 0;
    r.Read(ignore);
    s.mIgnore = ignore != 0;
    s.mVelDamping = readFinite(r);
    std::int32_t tag = 0;
    r.Read(tag);
    s.mTag = tag;
    return s;
}

void RestoreBodyHelper::applyBodyState(QuivoPhysics::Body* body, const BodyState& s)
{
    if (s.mEmpty || body->mIsStatic) return;
    for (std::size_t i = 0; i < s.mPoints.size() && i < body->mPointMasses.size(); ++i) {
        QuivoPhysics::PointMass& p = body->mPointMasses[i];
        p.Position = s.mPoints[i].mPosition;
        p.Velocity = s.mPoints[i].mVelocity;
        p.Force = s.mPoints[i].mForce;
    }
    body->setKinematicPosition(s.mPosition);
    body->setKinematicAngle(s.mAngle);
    body->setKinematicScale(s.mScale);
    body->setKinematicVelocity(s.mVelocity);
    body->setKinematicOmega(s.mOmega);
    // The next step measures the spin from the angle it last saw: that is the
    // restored angle, not the one the body had before the restore.
    body->mLastAngle = body->mDerivedAngle;
    // A step that breaks it from here puts it back here, not where it stood before the restore.
    body->noteWholePose();
    body->mIgnoreMe = s.mIgnore;
    body->mVelDamping = s.mVelDamping;
    body->mTag = s.mTag;
    body->updateAABB(0.0f, true);
    body->updateEdgeInfo(true);
}

} // namespace Plonko
