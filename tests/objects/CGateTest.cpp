/*
 * Loads gates, switches and regenerators from small object files that share one mesh, then checks
 * their hit points, their on state through death, toggling and saving, and the regenerator's
 * trigger. The object<T>() helper writes the files and loads them again on each call, so a case
 * can vary the data block freely. A regenerator takes its radius from that block, builds its
 * trigger on activation, and acts on touching entities according to the global game configuration.
 */
#include "objects/CGate.h"

#include "ObjectTestFiles.h"
#include "core/CGameConfig.h"
#include "meshes/CAnimController.h"
#include "objects/CRegen.h"
#include "physics/CCollisionVolume.h"

#include <gtest/gtest.h>

namespace
{
class GateFiles : public CObjectFiles
{
  protected:
    // The tag in the file decides what gets loaded, so it must fit T. The mesh carries the LOD,
    // ANIM and REGEN frames together to serve the three kinds, and a refused file yields an empty
    // reference.
    template <typename T> CRef<T> object(const char* tag, const std::string& blocks)
    {
        files({{"thing.stf", objectFile(tag, "pad.six", blocks)},
               {"pad.six", meshWithFrames({{"frm-H_LOD1"},
                                           {"slab", 0, 1.0f},
                                           {"frm-H_ANIM"},
                                           {"slab", 2, 1.0f},
                                           {"frm-H_REGEN", -1, 0.0f, 2.0f}})}});
        return load<T>("thing.stf");
    }
};
} // namespace

TEST_F(GateFiles, GatesSwitchesAndRegeneratorsHaveAThousandHitPoints)
{
    // The file asks for 50, yet 1000 is expected: the fixed value of these kinds overrides the
    // block.
    const char* block = "Structure_Data {\n Hit_Points = 50\n}\n";
    EXPECT_EQ(object<CGate>("Gate_Object", block)->hitPoints, 1000);
    EXPECT_EQ(object<CSwitch>("Switch_Object", block)->maxHitPoints, 1000);
    EXPECT_EQ(object<CRegen>("Regen_Object", block)->hitPoints, 1000);
}

TEST_F(GateFiles, ASwitchIsNoGate)
{
    CRef<CSwitch> s = object<CSwitch>("Switch_Object", "Switch_Data {\n}\n");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isKindOf(CSwitch::TAG));
    EXPECT_TRUE(s->isKindOf(CStructure::TAG));
    EXPECT_FALSE(s->isKindOf(CGate::TAG));
}

TEST_F(GateFiles, AGateOpensWhenItDiesAndStaysInTheWorld)
{
    CRef<CGate> gate = object<CGate>("Gate_Object", "Gate_Data {\n}\n");
    ASSERT_TRUE(gate);
    gate->die();
    EXPECT_TRUE(gate->isKilled());
    // Not the opposite of isKilled(): a killed gate still counts as alive, which keeps it in the
    // world, now open with on at 0.
    EXPECT_TRUE(gate->isAlive());
    EXPECT_EQ(gate->on, 0);
}

TEST_F(GateFiles, ASwitchTogglesAndKeepsItsPositionThroughASave)
{
    CRef<CSwitch> s = object<CSwitch>("Switch_Object", "");
    CRef<CSwitch> copy = object<CSwitch>("Switch_Object", "");
    ASSERT_TRUE(s && copy);
    s->toggle();
    EXPECT_EQ(s->on, 1);
    ASSERT_TRUE(roundTrip(*s, *copy));
    EXPECT_EQ(copy->on, 1);
    s->toggle();
    EXPECT_EQ(s->on, 0);
    // The copy holds 1 from the first save, so this pass shows that loading also writes a 0 and
    // does not merely switch things on.
    ASSERT_TRUE(roundTrip(*s, *copy));
    EXPECT_EQ(copy->on, 0);
}

TEST_F(GateFiles, ARegeneratorReadsItsTriggerRadius)
{
    // The number counts whatever its key is called, so "Anything = 3" gives 3. A radius of 0 and a
    // block that is absent both end as 1 after activation.
    const struct
    {
        const char* block;
        float radius; // after activation
    } cases[] = {
        {"Regen_Data {\n R = 12.5\n}\n", 12.5f},
        {"Regen_Data {\n Anything = 3\n}\n", 3.0f},
        {"Regen_Data {\n R = 0\n}\n", 1.0f},
        {"", 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block);
        CRef<CRegen> regen = object<CRegen>("Regen_Object", c.block);
        ASSERT_TRUE(regen);
        regen->activate();
        EXPECT_EQ(regen->triggerRadius, c.radius);
        // Activation builds the trigger tree, and its single child must get the corrected radius
        // too, or the field and the actual trigger would disagree.
        ASSERT_TRUE(regen->triggerTree);
        ASSERT_EQ(regen->triggerTree->children.size(), 1u);
        EXPECT_EQ(regen->triggerTree->children[0]->radius, c.radius);
    }
}

TEST_F(GateFiles, ARegeneratorRefusesATriggerRadiusThatIsNoNumber)
{
    // "nan" is no number at all, and 1e39 lies beyond the largest float, about 3.4e38. Both must
    // stop the load with a message.
    for (const char* radius : {"nan", "1e39"})
    {
        SCOPED_TRACE(radius);
        // Boxes pile up across passes; without this the second pass would also see the first one's
        // message.
        platform.userInterface().clearMessageBoxes();
        EXPECT_FALSE(
            object<CRegen>("Regen_Object", std::string("Regen_Data {\n R = ") + radius + "\n}\n"));
        // The 9 is the line on which objectFile() places the R entry, so a change to the text that
        // helper writes shifts it.
        EXPECT_EQ(
            boxTexts(),
            std::vector<std::string>{
                "Loader problem: Missing or damaged file \"thing.stf\"?\n\nthing.stf:9: R " +
                std::string(radius) +
                " is out of range: the field holds numbers from -3.40282e+38 to 3.40282e+38"});
    }
}

// Only in a network game, and only for an entity simulated here that is not yet destroyed.
TEST_F(GateFiles, ARegeneratorDestroysWhatTouchesItInANetworkGame)
{
    CGameConfig config;
    // The hook reads the network setting through this global, so one regenerator can serve all the
    // cases while config changes under it.
    gGameConfig = &config;
    const struct
    {
        bool network;
        uint32_t flags;
        int32_t remote;
        bool destroyed;
    } cases[] = {
        {false, 0, 0, false},
        {true, 0, 0, true},
        {true, CEntity::KILLED, 0, false},
        {true, 0, 7, false},
    };
    CRef<CRegen> regen = object<CRegen>("Regen_Object", "");
    ASSERT_TRUE(regen);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags + c.remote);
        config.networkGame = c.network;
        // A new entity per case, because a DESTROYED bit left by one case would spoil the next.
        auto other = CRef<CEntity>::adopt(new CEntity("car", nullptr, 0));
        other->stateFlags = c.flags;
        other->remoteWord = c.remote;
        regen->collisionHook(other.get());
        // Tests DESTROYED apart from KILLED: in the third case KILLED is set beforehand and
        // DESTROYED must stay clear.
        EXPECT_EQ((other->stateFlags & CEntity::DESTROYED) != 0, c.destroyed);
    }
    gGameConfig = nullptr;
}
