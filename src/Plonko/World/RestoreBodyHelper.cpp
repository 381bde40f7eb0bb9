#include "Plonko/World/RestoreBodyHelper.h"

#include <cmath>
#include <cstdint>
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

Orvane::Vector2 readVector(Orvane::BinaryReader& r)
{
    Orvane::Vector2 v;
    r.Read(v.X);
    r.Read(v.Y);
    return v;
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
    if (body->mIsStatic) return;
    std::int32_t count = 0;
    r.Read(count);
    if (count < 0 || static_cast<std::size_t>(count) != body->mPointMasses.size()) {
        throw std::runtime_error("body record holds " + std::to_string(count) + " point masses, the body " +
                                 std::to_string(body->mPointMasses.size()));
    }
    for (QuivoPhysics::PointMass& p : body->mPointMasses) {
        p.Position = readVector(r);
        p.Velocity = readVector(r);
        p.Force = readVector(r);
    }
    const Orvane::Vector2 position = readVector(r);
    float angle = 0.0f;
    r.Read(angle);
    const Orvane::Vector2 scale = readVector(r);
    const Orvane::Vector2 velocity = readVector(r);
    float omega = 0.0f;
    r.Read(omega);
    body->setKinematicPosition(position);
    body->setKinematicAngle(std::isnan(angle) ? 0.0f : angle);
    body->setKinematicScale(scale);
    body->setKinematicVelocity(velocity);
    body->setKinematicOmega(omega);
    unsigned char ignore = 0;
    r.Read(ignore);
    body->mIgnoreMe = ignore != 0;
    r.Read(body->mVelDamping);
    std::int32_t tag = 0;
    r.Read(tag);
    body->mTag = tag;
    body->updateAABB(0.0f, true);
    body->updateEdgeInfo(true);
}

} // namespace Plonko
