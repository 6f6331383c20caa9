#include "../core/EntityTestSupport.h"
#include "objects/CCtfBase.h"
#include "objects/CCtfFlag.h"
#include "objects/CGate.h"
#include "objects/CHotPotato.h"
#include "objects/CLandMine.h"
#include "objects/CLightFlare.h"
#include "objects/CPedestrian.h"
#include "objects/CRegen.h"
#include "objects/CSpawnPointList.h"
#include "objects/CTrafficLight.h"
#include "objects/CTree.h"
#include "physics/CCollisionVolume.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
// The sample data folder as the editor starts in it.
class SampleObjects : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
        gNameRegistry = &registry;
        gWorldObjects = new CEntityList();
        gSpawnPointList = &spawns;
        initFileSystem(nullptr);
    }
    void TearDown() override
    {
        gWorldObjects->release();
        gWorldObjects = nullptr;
        gNameRegistry = nullptr;
        gSpawnPointList = nullptr;
        shutdownFileSystem();
        std::filesystem::current_path(previous);
    }

    std::filesystem::path previous;
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CNameRegistry registry;
    CSpawnPointList spawns;
};
} // namespace

TEST_F(SampleObjects, EveryObjectFileBuildsItsKind)
{
    const struct
    {
        const char* file;
        uint32_t kind;
    } cases[] = {
        {"hut.stf", CStructure::TAG},    {"fence.stf", CStructure::TAG},
        {"tree.stf", CTree::TAG},        {"aspen.stf", CAspenTree::TAG},
        {"pine.stf", CPineTree::TAG},    {"gate.stf", CGate::TAG},
        {"switch.stf", CSwitch::TAG},    {"regen.stf", CRegen::TAG},
        {"mine.stf", CLandMine::TAG},    {"trafficlight.stf", CTrafficLight::TAG},
        {"ctfbase.stf", CCtfBase::TAG},  {"ctfflag.stf", CCtfFlag::TAG},
        {"potato.stf", CHotPotato::TAG}, {"walker.stf", CPedestrian::TAG},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CObjectHeader* object = loadObject(c.file);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isKindOf(c.kind));
        EXPECT_TRUE(object->isHeaderType("Object_Header"));
        auto* node = static_cast<CHierarchyNode*>(object);
        EXPECT_GT(node->countMeshNodes(), 0);
        object->release();
    }
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
}

TEST_F(SampleObjects, TheirDataBlocksAreRead)
{
    auto hut = CRef<CStructure>::adopt(static_cast<CStructure*>(loadObject("hut.stf")));
    auto fence = CRef<CStructure>::adopt(static_cast<CStructure*>(loadObject("fence.stf")));
    auto regen = CRef<CRegen>::adopt(static_cast<CRegen*>(loadObject("regen.stf")));
    auto light =
        CRef<CTrafficLight>::adopt(static_cast<CTrafficLight*>(loadObject("trafficlight.stf")));
    ASSERT_TRUE(hut && fence && regen && light);
    EXPECT_EQ(hut->hitPoints, 300);
    EXPECT_EQ(hut->explodes, 1);
    EXPECT_EQ(hut->invulnerable, 0);
    EXPECT_EQ(fence->breakaway, 1);
    EXPECT_EQ(regen->triggerRadius, 2.5f);
    auto walker = CRef<CPedestrian>::adopt(static_cast<CPedestrian*>(loadObject("walker.stf")));
    ASSERT_TRUE(walker);
    EXPECT_EQ(walker->character, 1);
    for (CLightFlare* lamp : light->lamps)
    {
        EXPECT_NE(lamp, nullptr);
    }
    regen->activate();
    ASSERT_TRUE(regen->triggerTree);
    EXPECT_EQ(regen->triggerTree->children.size(), 1u);
}
