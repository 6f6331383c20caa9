/*
 * Updates a pedestrian once inside a fire trail and once beyond its end, and checks that only the
 * first dies. The fixture lends its own list to gFlameList for the length of a test.
 */
#include "PedestrianTestSupport.h"
#include "objects/CPedestrian.h"
#include "weapons/CFireTrail.h"

#include <gtest/gtest.h>

namespace
{
class PedestrianNearFire : public PedestrianFiles
{
  protected:
    void SetUp() override
    {
        PedestrianFiles::SetUp();
        gFlameList = &flames;
    }
    void TearDown() override
    {
        gFlameList = nullptr;
        PedestrianFiles::TearDown();
    }
    CListedObjectList flames;
};

TEST_F(PedestrianNearFire, DiesInAFireTrailAndNowhereElse)
{
    // A trail whose quads run from z 100 to 103.8 across x 98.3 to 101.7, on the flat ground.
    CRef<CFireTrail> fire = CRef<CFireTrail>::adopt(
        new CFireTrail(CVector3(100.0f, 0.0f, 100.0f), CMatrix43(), nullptr));
    const struct
    {
        CVector3 at;
        bool dies;
    } cases[] = {{{100.0f, 0.0f, 102.0f}, true}, {{100.0f, 0.0f, 110.0f}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.at.z);
        CRef<CPedestrian> p = standing(c.at);
        // One step of 0.01 must be enough to kill.
        p->update(0.01f);
        EXPECT_EQ((p->stateFlags & CEntity::KILLED) != 0, c.dies);
        // Death leaves the hit points below zero, not at zero.
        EXPECT_EQ(p->hitPoints < 0, c.dies);
    }
}
} // namespace
