/*
 * Puts a driven car on oil and in flames and checks what an update leaves behind: slick timers on
 * its wheels, a burning record in the damage manager or a running shield timer. The fixture points
 * the global lists and damage manager at its own members; each test then builds a slick or fire
 * beneath the car, updates the car and reads the outcome.
 */
#include "DrivenCarFiles.h"
#include "physics/CDamageManager.h"
#include "terrain/CSurfaceQualityTable.h"
#include "weapons/CFireTrail.h"
#include "weapons/COilSlick.h"
#include "weapons/CWeaponSystem.h"

#include <gtest/gtest.h>

using drivencar::FRAME;

namespace
{
// A car standing at the origin with the running game's slick and flame lists and damage manager.
class CarOnTheGround : public DrivenCar
{
  protected:
    void SetUp() override
    {
        DrivenCar::SetUp();
        gSlickList = &slicks;
        gFlameList = &flames;
        gDamageManager = &damage;
    }
    void TearDown() override
    {
        // The globals point into the fixture, so they are cleared before its members are
        // destroyed.
        gDamageManager = nullptr;
        gFlameList = nullptr;
        gSlickList = nullptr;
        DrivenCar::TearDown();
    }

    // A strip under the car's position: its quads run back from 3.8 ahead of it.
    static CVector3 under(const CCar& car)
    {
        // Row 3 is the position; a car at z 0 gets its strip placed at z -2.
        const CVector3 p = car.transform.row(3);
        return {p.x, p.y, p.z - 2.0f};
    }

    CListedObjectList slicks;
    CListedObjectList flames;
    CDamageManager damage{16};
};

TEST_F(CarOnTheGround, AnOilSlickPutsTheBackWheelsOnOilForFourAndAHalfSeconds)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->update(FRAME);
    EXPECT_LT(car->wheels[2]->slickTimer, 0.0f);
    CRef<COilSlick> slick = CRef<COilSlick>::adopt(new COilSlick(under(*car), CMatrix43()));
    car->update(FRAME);
    // The timer starts at 4.5 and loses the same update's frame: 4.5 - 0.025 = 4.475.
    for (int i : {2, 3})
    {
        EXPECT_NEAR(car->wheels[i]->slickTimer, 4.5f - FRAME, 1e-5f) << i;
    }
    EXPECT_LT(car->wheels[0]->slickTimer, 0.0f); // the front wheels keep their grip

    // While the timer runs, a wheel's ground contact reads the oil surface.
    SurfaceQuality oil;
    // Points at a local, so it must be null again before the test returns. Wheel 0, whose timer is
    // not running, is the control.
    gSlickSurface = &oil;
    for (int i : {2, 0})
    {
        car->wheels[i]->updateSuspension(FRAME, false, 0.0f, CVector3{}, CVector3{});
        EXPECT_EQ(car->wheels[i]->surface == &oil, i == 2) << i;
    }
    gSlickSurface = nullptr;
}

TEST_F(CarOnTheGround, FireSetsAnUnshieldedCarBurningAndFlashesAFireShield)
{
    for (const bool shielded : {false, true})
    {
        SCOPED_TRACE(shielded);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        ASSERT_NE(car->weaponSystem, nullptr);
        if (shielded)
        {
            car->weaponSystem->addShield(1);
        }
        CRef<CHierarchyNode> burner = CRef<CHierarchyNode>::adopt(new CHierarchyNode("burner"));
        CRef<CFireTrail> fire =
            CRef<CFireTrail>::adopt(new CFireTrail(under(*car), CMatrix43(), burner.get()));
        car->update(FRAME);
        const CDamageManager::Record* burning =
            damage.findRecord(car.get(), CDamageManager::BURNING);
        EXPECT_EQ(burning != nullptr, !shielded);
        if (shielded)
        {
            EXPECT_GT(car->weaponSystem->shieldTimers[0], 0.0f);
        }
        else if (burning != nullptr)
        {
            EXPECT_EQ(burning->source, burner.get());
        }
        // Both passes share these lists and both cars stand at the origin, so a flame left here
        // would still lie under the second car.
        flames.clear();
        // Starts again from the head after each removal, so it never follows a link out of a
        // removed record.
        for (auto* record = damage.active; record != nullptr; record = damage.active)
        {
            damage.removeRecord(nullptr, record);
        }
    }
}

TEST_F(CarOnTheGround, FireWithoutAnOwnerBurnsNothing)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    // The same strip as in the unshielded pass above; only the null owner differs.
    CRef<CFireTrail> fire =
        CRef<CFireTrail>::adopt(new CFireTrail(under(*car), CMatrix43(), nullptr));
    car->update(FRAME);
    EXPECT_EQ(damage.findRecord(car.get(), CDamageManager::BURNING), nullptr);
}
} // namespace
