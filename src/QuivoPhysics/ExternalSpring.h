#pragma once

namespace QuivoPhysics {

class Body;
class World;

// A damped spring between a point mass of one body and a point mass of
// another: ropes, hinges, attachments. Registers with its world on
// construction and leaves it on destruction; the world applies it once per
// step, whatever the bodies' static or ignore flags.
class ExternalSpring {
public:
    ExternalSpring(World* world, Body* bodyA, int pointMassA, Body* bodyB, int pointMassB, float springD,
                   float springK, float damping);
    ~ExternalSpring();

    ExternalSpring(const ExternalSpring&) = delete;
    ExternalSpring& operator=(const ExternalSpring&) = delete;

    World* mWorld = nullptr;
    Body* mBodyA = nullptr;
    int mPointMassA = 0;
    Body* mBodyB = nullptr;
    int mPointMassB = 0;
    float mSpringD = 0.0f;      // rest length
    float mSpringK = 0.0f;      // spring constant
    float mDamping = 0.0f;      // damping constant
    bool mAllowSlack = false;   // a rope: pulls only, no force while shorter than the rest length
};

} // namespace QuivoPhysics
