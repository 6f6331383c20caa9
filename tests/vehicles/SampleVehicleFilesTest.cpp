#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "vehicles/CBunker.h"
#include "vehicles/CCar.h"
#include "vehicles/CMountedGun.h"
#include "vehicles/CWheel.h"

#include <filesystem>
#include <gtest/gtest.h>

// The sample car and bunker of the data folder load and activate without a complaint, with their
// wheels, side guns and turret.
TEST(SampleVehicleFiles, TheCarAndTheBunkerLoadWhole)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
    initFileSystem(nullptr);
    CNameRegistry registry;
    gNameRegistry = &registry;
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

        object = loadObject("pillbox.stf");
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->isKindOf(CBunker::TAG));
        CRef<CBunker> bunker = CRef<CBunker>::adopt(static_cast<CBunker*>(object));
        bunker->activate();
        EXPECT_NE(bunker->pivotY, nullptr);
        EXPECT_NE(bunker->pivotX, nullptr);
    }
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    gNameRegistry = nullptr;
    shutdownFileSystem();
    std::filesystem::current_path(previous);
}
