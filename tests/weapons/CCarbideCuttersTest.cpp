#include "weapons/CCarbideCutters.h"

#include "WeaponTestSupport.h"
#include "core/CEntity.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "objects/CStructure.h"
#include "physics/CDamageManager.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "weapons/CWeaponBuilder.h"

#include <cmath>
#include <vector>

namespace
{
// Which of the two probes an object stands in.
enum class Standing
{
    NOWHERE,
    ABOVE,  // in the forward-up probe
    BESIDE, // in the sideways probe
    BOTH,
    CARRIER, // only the carrying car itself
    GROUND,  // the ground, in the forward-up probe
};

// A structure that keeps the damage it takes.
class CTarget : public CHierarchyNode
{
  public:
    CTarget() : CHierarchyNode("post") {}
    bool isKindOf(uint32_t tag) const override
    {
        return tag == CStructure::TAG || CHierarchyNode::isKindOf(tag);
    }
    void takeDamage(int32_t amount) override { taken += amount; }

    int32_t taken = 0;
};

// Ground that reports the target in the probes it stands in and records every probe's end.
class CProbeGround : public CHeightCluster
{
  public:
    CProbeGround(Standing& standing, CHierarchyNode*& target, std::vector<CVector3>& ends)
        : CHeightCluster(0, 0), m_standing(standing), m_target(target), m_ends(ends)
    {
    }
    bool intersectSegment(const CVector3& from, const CVector3& to, SegmentHit& hit, int) override
    {
        m_ends.push_back(to);
        const bool upward = to.y > from.y + 0.5f;
        // The carrier is in both probes, but a probe that ignores it finds nothing.
        if (m_standing == Standing::CARRIER)
        {
            if (hit.ignoreObject == nullptr)
            {
                hit.object = m_target;
            }
            return hit.ignoreObject == nullptr;
        }
        if (m_standing == Standing::GROUND)
        {
            return upward;
        }
        const bool met = m_standing == Standing::BOTH ||
                         (upward && m_standing == Standing::ABOVE) ||
                         (!upward && m_standing == Standing::BESIDE);
        if (met)
        {
            hit.object = m_target;
            hit.t = 0.5f;
        }
        return met;
    }

  private:
    Standing& m_standing;
    CHierarchyNode*& m_target;
    std::vector<CVector3>& m_ends;
};

class CCarbideCuttersFiles : public CWeaponFiles
{
  protected:
    void SetUp() override
    {
        CWeaponFiles::SetUp();
        files({{"gCarbide.wdf", "Weapon_Name C\n{\nDamages 100\n}\n"}});
        for (int i = 0; i <= OUTSIDE_INDEX; ++i)
        {
            terrain.clusters[size_t(i)] = new CProbeGround(standing, targetNode, ends);
        }
        gTerrain = &terrain;
        gEffectManager = &effects;
        gDamageManager = &damage;
        targetNode = target;
    }
    void TearDown() override
    {
        gTerrain = nullptr;
        gEffectManager = nullptr;
        gDamageManager = nullptr;
        target->release();
        CWeaponFiles::TearDown();
    }

    // Cutters on the car at (100, 0, 100) facing +z; with blades, the second blade is reached from
    // the first through its grandparent: frame -> {arm A -> blade B, arm B -> H_BLADE}.
    CCarbideCutters* mount(CHierarchyNode& car, int32_t mountKind, bool blades)
    {
        CWeapon* weapon = CWeaponBuilder::createWeapon("Carbide_Cutters", "H_BUMPERL", mountKind);
        auto* cutters = dynamic_cast<CCarbideCutters*>(weapon);
        EXPECT_NE(cutters, nullptr);
        if (blades)
        {
            CHierarchyNode* frame = new CHierarchyNode("H_BUMPER");
            CHierarchyNode* armA = new CHierarchyNode("ARM_A");
            CHierarchyNode* armB = new CHierarchyNode("ARM_B");
            armA->addChild(new CHierarchyNode("BLADE_B"));
            armB->addChild(new CHierarchyNode("H_BLADE_A"));
            frame->addChild(armB);
            frame->addChild(armA);
            cutters->addChild(frame);
        }
        car.addChild(cutters);
        return cutters;
    }

    int sparks() const { return effects.activeList.count; }

    Standing standing = Standing::NOWHERE;
    CTarget* target = new CTarget();
    CHierarchyNode* targetNode = nullptr;
    std::vector<CVector3> ends;
    CTerrain terrain;
    CEffectManager effects{128};
    CDamageManager damage{4};
};
} // namespace

TEST_F(CCarbideCuttersFiles, CutWhatTheirProbesMeetAndThrowSparksFromBothBlades)
{
    struct Case
    {
        Standing standing;
        float dt;
        bool blades;
        int probes;
        int32_t damage;
        int sparks;
    };
    const Case cases[] = {
        {Standing::NOWHERE, 0.05f, true, 2, 0, 0},
        {Standing::CARRIER, 0.05f, true, 2, 0, 0}, // only the car itself: nothing to cut
        {Standing::ABOVE, 0.05f, true, 1, 5, 8},   // the sideways probe is not tried
        {Standing::BESIDE, 0.05f, true, 2, 5, 8},
        {Standing::BOTH, 0.0f, true, 1, 0, 2},   // no damage, one spark per blade
        {Standing::BOTH, 0.6f, true, 1, 60, 62}, // 30 + 1 per blade at most
        {Standing::BOTH, 2.0f, true, 1, 200, 62},
        {Standing::BOTH, 0.05f, false, 1, 5, 0},  // no blades: it cuts but throws nothing
        {Standing::GROUND, 0.05f, true, 1, 0, 0}, // ground ends the probing, cuts nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.standing) << " " << c.dt);
        CHierarchyNode* car = new CHierarchyNode("car");
        car->transform.setRow(3, {100.0f, 0.0f, 100.0f});
        CCarbideCutters* cutters = mount(*car, 4, c.blades);
        standing = c.standing;
        ends.clear();
        target->taken = 0;
        const int before = sparks();
        cutters->update(c.dt);
        EXPECT_EQ(static_cast<int>(ends.size()), c.probes);
        EXPECT_EQ(target->taken, c.damage);
        EXPECT_EQ(sparks() - before, c.sparks);
        effects.stepEffects(10.0f, nullptr); // the sparks burn out
        car->release();
    }
}

TEST_F(CCarbideCuttersFiles, ProbeTowardTheirOwnSideAndStopWithTheCar)
{
    for (const int32_t mountKind : {5, 4, 0})
    {
        SCOPED_TRACE(mountKind);
        CHierarchyNode* car = new CHierarchyNode("car");
        car->transform.setRow(3, {100.0f, 0.0f, 100.0f});
        CCarbideCutters* cutters = mount(*car, mountKind, false);
        EXPECT_FLOAT_EQ(cutters->side, mountKind == 5 ? 1.0f : -1.0f);
        ends.clear();
        cutters->update(0.05f);
        ASSERT_EQ(ends.size(), 2u);
        // From 0.2 behind the weapon to 1.0 ahead of it, 0.7 up, then 0.75 to the mounted side.
        EXPECT_NEAR(ends[0].x, 100.0f, 1e-4f);
        EXPECT_NEAR(ends[0].y, 0.7f, 1e-4f);
        EXPECT_NEAR(ends[0].z, 101.0f, 1e-4f);
        EXPECT_NEAR(ends[1].x, 100.0f + 0.75f * cutters->side, 1e-4f);
        EXPECT_NEAR(ends[1].y, 0.0f, 1e-4f);
        car->release();
    }
    CEntity* killed = new CEntity("car", nullptr, 0);
    killed->stateFlags |= CEntity::KILLED;
    CCarbideCutters* cutters = mount(*killed, 4, false);
    standing = Standing::BOTH;
    ends.clear();
    cutters->update(0.05f);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(target->taken, 0);
    killed->release();
}
