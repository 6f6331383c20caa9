/*
 * Follows a chip-gas shell from its hit to its end: it sticks to a vehicle, pours gas, drives the
 * driver out once after 2.5 seconds and later expires. launched() puts a flying shell in the
 * update list, and struckWithDriver() adds a seated driver and the hit. The tests then call
 * update() on the shell themselves. They hold it by a plain pointer, which stays valid through the
 * list's reference.
 */
#include "weapons/CChipGasShell.h"

#include "ShellTestSupport.h"
#include "display/CMaterial.h"
#include "objects/CPedestrian.h"

namespace
{

class CChipGasShellTest : public ShellWorld
{
  protected:
    // A shell in the update list, which holds its reference, flying along +x.
    CChipGasShell* launched()
    {
        auto* shell = new CChipGasShell(nullptr, 0.0f, 5.0f, 10.0f, false);
        shell->velocity = {40.0f, 0.0f, 0.0f};
        updates.append(shell);
        return shell;
    }

    // A vehicle with a driver inside and a shell just stuck to it.
    CChipGasShell* struckWithDriver(CCombatVehicle& car)
    {
        // This reference ends with the function, so afterwards the car is what keeps the driver
        // alive.
        CRef<CPedestrian> driver = CRef<CPedestrian>::adopt(new CPedestrian("walker.stf", nullptr));
        car.takeDriver(driver.get());
        CChipGasShell* shell = launched();
        SegmentHit hit = hitOn(&car, {12.0f, 1.0f, 0.0f});
        shell->onHit(hit);
        return shell;
    }
};

TEST_F(CChipGasShellTest, PoursGasInProportionToTheStepUpToThirty)
{
    CRef<CCombatVehicle> car = vehicle();
    CChipGasShell* shell = launched();
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    ASSERT_TRUE(shell->stuck);
    EXPECT_TRUE(shell->effectRunning);
    // This slot counts the chip-gas shells stuck to the vehicle. It goes up when one sticks and
    // back down when it expires.
    EXPECT_EQ(car->shells[2], 1);
    // The counts fit 150 particles a second, cut to a whole number and capped at 30: 0.006 gives
    // 0.9 and so none, 0.01 gives 1.5 and so one, and 0.5 would give 75.
    const struct
    {
        float dt;
        int particles;
    } cases[] = {{0.006f, 0}, {0.01f, 1}, {0.1f, 15}, {0.2f, 30}, {0.5f, 30}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dt);
        const int before = effectsOfKind(CChipGasShell::GAS_EFFECT);
        shell->update(c.dt);
        EXPECT_EQ(effectsOfKind(CChipGasShell::GAS_EFFECT) - before, c.particles);
    }
}

// The driver leaves in the first update whose age plus step passes 2.5 s, and only then.
TEST_F(CChipGasShellTest, DrivesTheDriverOutOnceAfterTwoAndAHalfSeconds)
{
    CRef<CCombatVehicle> car = vehicle();
    CChipGasShell* shell = struckWithDriver(*car);
    ASSERT_NE(car->driver, nullptr);
    shell->update(1.0f);
    shell->update(1.0f);
    shell->update(0.5f); // age + dt = 2.5: not past it
    EXPECT_NE(car->driver, nullptr);
    EXPECT_FALSE(shell->gassing);
    shell->update(0.1f);
    EXPECT_TRUE(shell->gassing);
    EXPECT_EQ(car->driver, nullptr);
    // A new driver takes the seat while the shell still gasses. He stays, because the shell ejects
    // only in the step that sets the flag.
    CRef<CPedestrian> another = CRef<CPedestrian>::adopt(new CPedestrian("walker.stf", nullptr));
    car->takeDriver(another.get());
    shell->update(1.0f);
    EXPECT_EQ(car->driver, another.get());
    car->ejectDriver(0);
}

TEST_F(CChipGasShellTest, KeepsTheDriverOfAVehicleThatCannotBeLeft)
{
    CRef<CCombatVehicle> car = vehicle();
    // The flag is still set at the gassing time, so the shell has used up its one chance although
    // nobody left.
    car->boardable = 0;
    CChipGasShell* shell = struckWithDriver(*car);
    shell->update(3.0f);
    EXPECT_TRUE(shell->gassing);
    EXPECT_NE(car->driver, nullptr);
    car->ejectDriver(0);
}

TEST_F(CChipGasShellTest, AReloadedShellPastTheGassingTimeNeverEjects)
{
    CRef<CCombatVehicle> car = vehicle();
    CRef<CPedestrian> driver = CRef<CPedestrian>::adopt(new CPedestrian("walker.stf", nullptr));
    car->takeDriver(driver.get());
    auto* shell = new CChipGasShell(nullptr, 0.0f, 0.0f, 0.0f, true);
    // The age has to be set before stickTo(), which compares it with the gassing time. At 3.0 it
    // marks the gassing as done, and the next update has nobody to eject.
    shell->age = 3.0f;
    shell->stickTo(car.get(), nullptr); // as the vehicle's load does
    EXPECT_TRUE(shell->gassing);
    shell->update(1.0f);
    EXPECT_EQ(car->driver, driver.get());
    car->ejectDriver(0);
}

TEST_F(CChipGasShellTest, TheChipShieldFlashesOnEveryHitAndNeverLetsItStick)
{
    CRef<CCombatVehicle> car = vehicle();
    car->weaponSystem->addShield(CChipGasShell::CHIP_SHIELD);
    for (int round = 0; round < 8; ++round)
    {
        CChipGasShell* shell = launched();
        SegmentHit hit = hitOn(car.get(), {9.0f, 1.0f, 0.0f});
        // A negative timer before each hit means that a positive one afterwards must come from
        // this hit and not from an earlier round.
        car->weaponSystem->shieldTimers[0] = -1.0f;
        shell->onHit(hit);
        EXPECT_GT(car->weaponSystem->shieldTimers[0], 0.0f);
        EXPECT_FALSE(shell->stuck);
    }
    EXPECT_EQ(car->shells[2], 0);
}

TEST_F(CChipGasShellTest, ExpiresAfterLingeringAndTheGasStops)
{
    CRef<CCombatVehicle> car = vehicle();
    CChipGasShell* shell = launched();
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    // Sixteen steps of 0.5 make 8.0 seconds, and the extra 0.01 takes the shell past its time.
    for (int i = 0; i < 16; ++i)
    {
        shell->update(0.5f);
    }
    shell->update(0.01f);
    EXPECT_FALSE(shell->isAlive());
    EXPECT_EQ(car->shells[2], 0);
    EXPECT_EQ(shell->parent, nullptr);
    const int poured = effectsOfKind(CChipGasShell::GAS_EFFECT);
    // On a live shell a step of 0.2 would pour 30 particles.
    shell->update(0.2f);
    EXPECT_EQ(effectsOfKind(CChipGasShell::GAS_EFFECT), poured);
}

TEST_F(CChipGasShellTest, TheShellsShareOneGasMaterial)
{
    EXPECT_EQ(gChipGasMaterial, nullptr);
    {
        CRef<CChipGasShell> first =
            CRef<CChipGasShell>::adopt(new CChipGasShell(nullptr, 0.0f, 1.0f, 1.0f, true));
        CMaterial* shared = gChipGasMaterial;
        ASSERT_NE(shared, nullptr);
        CRef<CChipGasShell> second =
            CRef<CChipGasShell>::adopt(new CChipGasShell(nullptr, 0.0f, 1.0f, 1.0f, true));
        EXPECT_EQ(gChipGasMaterial, shared);
        // One reference per shell: the global pointer holds none, and it goes back to null with
        // the last shell.
        EXPECT_EQ(shared->refCount(), 2);
    }
    EXPECT_EQ(gChipGasMaterial, nullptr);
}

} // namespace
