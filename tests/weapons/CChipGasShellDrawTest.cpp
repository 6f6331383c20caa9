// The green screen a chip-gas shell shows a player sitting inside the vehicle it struck.
#include "CameraViewFixture.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CChipGasShell.h"

#include <gtest/gtest.h>

namespace
{

constexpr int INTERIOR_MODE = 0;
constexpr int CHASE_MODE = 1;

// Keeps two vehicles, so that the one the shell strikes can differ from the one the player views.
class CChipGasShellDrawTest : public CameraViewFixture
{
  protected:
    void SetUp() override
    {
        CameraViewFixture::SetUp();
        // The base set-up runs first because the globals are pointed at objects of the fixture,
        // which must exist by then.
        gCameraView = view.get();
        gCameraManager = &cameras;
        car->addChild(new CHierarchyNode("HULLBDY"));
        other->addChild(new CHierarchyNode("HULLBDY"));
    }
    void TearDown() override
    {
        // The globals are cleared before the vehicles and the view they point at go away.
        gViewedObject = nullptr;
        gCameraManager = nullptr;
        gCameraView = nullptr;
        car.reset();
        other.reset();
        CameraViewFixture::TearDown();
    }

    CCameraManager cameras;
    CRef<CCombatVehicle> car =
        CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.vdf", nullptr, 0));
    CRef<CCombatVehicle> other =
        CRef<CCombatVehicle>::adopt(new CCombatVehicle("other.vdf", nullptr, 0));
};

// The quad fades in with the shell's age and is drawn only from inside the viewed vehicle,
// until the gassing time.
TEST_F(CChipGasShellDrawTest, GreensTheScreenOfThePlayerInsideUntilTheGasWorks)
{
    // The top byte of the colour is the alpha, age / 2.5 of 255: at 1.25 that is 127, or 0x7F. At
    // 2.5 the quad is gone, not opaque.
    const struct
    {
        const char* what;
        int mode;
        bool viewed;
        float age;
        int vertices;
        uint32_t colour;
    } cases[] = {
        {"inside, half way", INTERIOR_MODE, true, 1.25f, 4, 0x7Fc0ff00u},
        {"inside, at once", INTERIOR_MODE, true, 0.0f, 4, 0x00c0ff00u},
        {"inside, at the gassing time", INTERIOR_MODE, true, 2.5f, 0, 0},
        {"from the chase camera", CHASE_MODE, true, 1.25f, 0, 0},
        {"another vehicle viewed", INTERIOR_MODE, false, 1.25f, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        cameras.mode = c.mode;
        gViewedObject = c.viewed ? car.get() : other.get();
        auto* shell = new CChipGasShell(nullptr, 0.0f, 5.0f, 1.0f, false);
        shell->stickTo(car.get(), nullptr); // the body frame holds the shell
        // The flag is set in the cases that draw too, so the end of the quad follows from the age
        // and not from this flag.
        shell->gassing = true;              // nobody to eject
        shell->age = c.age;
        recorder->drawnVertices.clear();
        // A step of zero leaves the age at the value of the case.
        shell->update(0.0f);
        display->present();
        const std::vector<TLVertex>& drawn = recorder->drawnVertices;
        ASSERT_GE(drawn.size(), size_t(c.vertices));
        if (c.vertices == 0)
        {
            EXPECT_TRUE(drawn.empty());
        }
        for (const TLVertex& v : drawn)
        {
            EXPECT_EQ(v.diffuse, c.colour);
            EXPECT_FLOAT_EQ(v.rhw, 1.0f);
        }
        // Takes the shell off the car, so that it does not draw in the next case.
        shell->expire();
    }
}

} // namespace
