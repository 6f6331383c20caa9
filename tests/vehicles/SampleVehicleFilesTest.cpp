#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "core/WorldGlobals.h"
#include "meshes/MeshFrame.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "vehicles/CBunker.h"
#include "vehicles/CCar.h"
#include "vehicles/CChunk.h"
#include "vehicles/CMountedGun.h"
#include "vehicles/CWheel.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
int chunks(CList<CObjectHeader>& list)
{
    int count = 0;
    for (CObjectHeader* o = list.first(); o != nullptr; o = list.next())
    {
        count += dynamic_cast<CChunk*>(o) != nullptr ? 1 : 0;
    }
    return count;
}
} // namespace

// The sample car and bunker of the data folder load and activate without a complaint, with their
// wheels, side guns and turret, and break up when they are destroyed.
TEST(SampleVehicleFiles, TheCarAndTheBunkerLoadWhole)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
    initFileSystem(nullptr);
    CNameRegistry registry;
    gNameRegistry = &registry;
    CList<CObjectHeader> updates;
    gUpdateList = &updates;
    {
        CObjectHeader* object = loadObject("dart.vdf");
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->isKindOf(CCar::TAG));
        CRef<CCar> car = CRef<CCar>::adopt(static_cast<CCar*>(object));
        car->activate();
        for (const CWheel* wheel : car->wheels)
        {
            ASSERT_NE(wheel, nullptr);
            EXPECT_NE(wheel->getCurrentMesh(), nullptr);
        }
        ASSERT_TRUE(car->gunPair);
        for (const CMountedGun* gun : {car->gunPair->leftGun.get(), car->gunPair->rightGun.get()})
        {
            EXPECT_NE(gun->muzzleNode, nullptr);
            EXPECT_NEAR(gun->endTime, 1.0f, 0.05f); // raised by 2/3 s, recoiled by the end
        }
        // The front gun fires where the car drives.
        const CHierarchyNode* muzzle = car->weaponSystem->weapon(0)->muzzleNode;
        ASSERT_NE(muzzle, nullptr);
        const CVector3 aim = muzzle->getWorldTransform(nullptr).row(2);
        EXPECT_GT(aim.dot(car->transform.row(2)), 0.99f);
        EXPECT_GT(vectorSubtract(muzzle->getWorldTransform(nullptr).row(3), car->transform.row(3))
                      .dot(car->transform.row(2)),
                  2.0f); // ahead of the bonnet
        // The body panels sit where their names say along the car's axes: the hood ahead, the
        // trunk behind, the left door on the side of the left lamps.
        ASSERT_TRUE(car->geometry);
        const struct
        {
            const char* frame;
            int axis;
            float sign;
        } panels[] = {{"HOOD", 2, 1.0f}, {"TRUNK", 2, -1.0f}, {"DOORL", 0, -1.0f}};
        for (const auto& panel : panels)
        {
            const MeshFrame* frame = car->geometry->findFrame(panel.frame);
            ASSERT_NE(frame, nullptr) << panel.frame;
            EXPECT_GT(frame->transform.m[3][panel.axis] * panel.sign, 0.5f) << panel.frame;
        }
        EXPECT_LT(car->geometry->findFrame("HLGTL")->transform.m[3][0], 0.0f);
        car->die(); // the hulk, four wheels, three body panels and the weapons fly
        const int carPieces = 8 + car->weaponSystem->weaponCount;
        EXPECT_EQ(chunks(updates), carPieces);

        object = loadObject("pillbox.stf");
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->isKindOf(CBunker::TAG));
        CRef<CBunker> bunker = CRef<CBunker>::adopt(static_cast<CBunker*>(object));
        bunker->activate();
        EXPECT_NE(bunker->pivotY, nullptr);
        EXPECT_NE(bunker->pivotX, nullptr);
        bunker->die(); // the barrel and the turret's roof break off, the weapons fly
        EXPECT_EQ(chunks(updates), carPieces + 2 + bunker->weaponSystem->weaponCount);
    }
    for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
    {
        o->release();
    }
    updates.removeAll();
    gUpdateList = nullptr;
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    gNameRegistry = nullptr;
    shutdownFileSystem();
    std::filesystem::current_path(previous);
}
