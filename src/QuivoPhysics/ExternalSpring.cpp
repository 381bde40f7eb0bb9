/*
 * Keeps the world's set of external springs in step with these objects' lifetimes, so the world
 * must outlive each registered spring.
 */
#include "QuivoPhysics/ExternalSpring.h"

#include "QuivoPhysics/World.h"

namespace QuivoPhysics {

ExternalSpring::ExternalSpring(World* world, Body* bodyA, int pointMassA, Body* bodyB, int pointMassB,
                               float springD, float springK, float damping)
    : mWorld(world), mBodyA(bodyA), mPointMassA(pointMassA), mBodyB(bodyB), mPointMassB(pointMassB),
      mSpringD(springD), mSpringK(springK), mDamping(damping)
{
    // With a null world the spring stays unregistered.
    if (mWorld != nullptr) mWorld->addExternalSpring(this);
}

ExternalSpring::~ExternalSpring()
{
    if (mWorld != nullptr) mWorld->removeExternalSpring(this);
}

} // namespace QuivoPhysics
