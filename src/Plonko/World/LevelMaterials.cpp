/*
 * Prepares a physics world's material table: the penetration threshold, six added materials, then
 * the pair rules that refer to them by number.
 */
#include "Plonko/World/LevelMaterials.h"

#include "QuivoPhysics/World.h"

namespace Plonko {

void LevelMaterials::setUp(QuivoPhysics::World& w)
{
    w.mPenetrationThreshold = 0.3f;
    // With the default material 0 this gives ids 0 to 6, which the pair calls below rely on.
    for (int i = 0; i < 6; ++i) w.addMaterial();
    w.setMaterialPairCollide(2, 3, false);
    w.setMaterialPairData(0, 3, 1.0f, 0.0f);
    w.setMaterialPairData(1, 3, 1.0f, 0.0f);
    w.setMaterialPairCollide(0, 0, false);
    w.setMaterialPairData(0, 1, 0.4f, 1.0f);
    w.setMaterialPairData(3, 4, 0.0f, 0.0f);
    w.setMaterialPairData(2, 4, 0.0f, 0.0f);
    w.setMaterialPairCollide(0, 4, false);
    w.setMaterialPairCollide(4, 4, false);
    w.setMaterialPairCollide(4, 6, false);
    w.setMaterialPairData(1, 4, 0.0f, 0.0f);
    for (int m = 0; m <= 6; ++m) w.setMaterialPairCollide(m, 5, false);
    // Material 6 meets just 2 and 3: its pairs with 4 and 5 are already off above.
    w.setMaterialPairCollide(6, 0, false);
    w.setMaterialPairCollide(6, 1, false);
    w.setMaterialPairCollide(6, 2, true);
    w.setMaterialPairCollide(6, 3, true);
    w.setMaterialPairCollide(6, 6, false);
}

} // namespace Plonko
