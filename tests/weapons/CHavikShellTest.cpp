/*
 * Puts shells into the fixture's update list, hands each a ready-made hit through onHit instead of
 * letting it fly into something, and checks the shell, the struck vehicle and the world
 * afterwards. A strike on an unshielded local vehicle makes the shell stick, stops the engine,
 * adds a bolt to the same update list and restarts the shell's age at 0. From then on update
 * raises that age, which decides when drawAt throws sparks and when the shell expires.
 */
#include "weapons/CHavikShell.h"

#include "ShellTestSupport.h"
#include "effects/CLightning.h"

namespace
{

class CHavikShellTest : public ShellWorld
{
  protected:
    // A shell in the update list, which holds its reference, flying along +x.
    CHavikShell* launched()
    {
        auto* shell = new CHavikShell(nullptr, 0.0f, 5.0f, 10.0f, false);
        shell->velocity = {40.0f, 0.0f, 0.0f};
        updates.append(shell);
        return shell;
    }

    // The list keeps its own position between first and next, so nothing else may walk it during
    // this search. Gives null when there is no bolt.
    CLightning* bolt()
    {
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            if (auto* found = dynamic_cast<CLightning*>(o))
            {
                return found;
            }
        }
        return nullptr;
    }
};

// A grazing hit glances off three times in four; a hit straight into the body never does.
// Either way the shield flashes and the shell never sticks.
TEST_F(CHavikShellTest, ElectroShieldingFlashesAndTurnsTheShellAway)
{
    CRef<CCombatVehicle> car = vehicle();
    car->weaponSystem->addShield(CHavikShell::ELECTRO_SHIELD);
    // The shells fly along +x, so a normal along +y makes a grazing hit and one along -x faces the
    // shell squarely. At three in four, 40 grazing rounds would all glance off about once in
    // 100,000 runs (0.75 to the 40th power), so a mixed result can be relied on.
    const struct
    {
        const char* what;
        CVector3 normal;
        int rounds;
    } cases[] = {{"grazing", {0.0f, 1.0f, 0.0f}, 40}, {"head on", {-1.0f, 0.0f, 0.0f}, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        int glanced = 0;
        for (int round = 0; round < c.rounds; ++round)
        {
            CHavikShell* shell = launched();
            SegmentHit hit = hitOn(car.get(), {9.0f, 1.0f, 0.0f});
            hit.normal = c.normal;
            // Reset each round, or the flash of the round before would satisfy the check below.
            car->weaponSystem->shieldTimers[0] = -1.0f;
            shell->onHit(hit);
            EXPECT_GT(car->weaponSystem->shieldTimers[0], 0.0f);
            EXPECT_FALSE(shell->stuck);
            // A shell that is still alive has glanced off; one the shield stopped is dead.
            glanced += shell->isAlive() ? 1 : 0;
        }
        if (c.normal.y != 0.0f)
        {
            EXPECT_GT(glanced, 0);
            EXPECT_LT(glanced, c.rounds);
        }
        else
        {
            EXPECT_EQ(glanced, 0);
        }
    }
    EXPECT_EQ(car->shells[0], 0);
}

TEST_F(CHavikShellTest, StrikingAVehicleStallsItAndCallsDownLightning)
{
    CRef<CCombatVehicle> car = vehicle();
    car->engine.running = 1;
    // Proves the engine ran before the strike, so the last check shows that the strike stopped it.
    ASSERT_TRUE(car->engine.isRunning());
    CHavikShell* shell = launched();
    // Not 0, so that the reset at the strike shows, and under 0.3, so that the overlay does not
    // start at once.
    shell->age = 0.2f;
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    ASSERT_TRUE(shell->stuck);
    EXPECT_FLOAT_EQ(shell->age, 0.0f);
    EXPECT_FALSE(shell->effectRunning);
    EXPECT_EQ(car->shells[0], 1);
    EXPECT_EQ(car->shellTotals[0], 1);
    CLightning* lightning = bolt();
    ASSERT_NE(lightning, nullptr);
    // The tip is 100 above the struck point: 1 + 100 = 101.
    EXPECT_EQ(lightning->tip, (CVector3{12.0f, 101.0f, 0.0f}));
    EXPECT_EQ(lightning->target, shell);
    EXPECT_FLOAT_EQ(lightning->halfWidth, 0.35f);
    EXPECT_FALSE(car->engine.isRunning());
}

// A short flight shows the spark burst at the first draw past 0.3 s after the strike; a longer
// one starts the overlay at once with no burst.
TEST_F(CHavikShellTest, SparksOnceWhenTheShockStartsAfterAShortFlight)
{
    const struct
    {
        float flown;
        int sparks;
    } cases[] = {{0.2f, 65}, {0.5f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flown);
        CRef<CCombatVehicle> car = vehicle();
        CHavikShell* shell = launched();
        shell->age = c.flown;
        SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
        const int before = effectsOfKind(CHavikShell::SPARK_EFFECT);
        shell->onHit(hit);
        EXPECT_EQ(shell->effectRunning, c.flown > 0.3f);
        shell->update(0.2f);
        shell->drawAt(CMatrix43{}, nullptr); // 0.2 after the strike: nothing yet
        EXPECT_EQ(effectsOfKind(CHavikShell::SPARK_EFFECT), before);
        // The age is now 0.2 + 0.15 = 0.35, past 0.3: the first draw below bursts and the second
        // must add nothing.
        shell->update(0.15f);
        shell->drawAt(CMatrix43{}, nullptr);
        shell->drawAt(CMatrix43{}, nullptr);
        EXPECT_EQ(effectsOfKind(CHavikShell::SPARK_EFFECT), before + c.sparks);
        EXPECT_TRUE(shell->effectRunning);
    }
}

TEST_F(CHavikShellTest, ExpiresAfterLingeringAndLetsTheVehicleGo)
{
    CRef<CCombatVehicle> car = vehicle();
    CHavikShell* shell = launched();
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    // Sixteen steps of 0.5 make exactly 8.0, which is not yet past the linger time; the 0.01 that
    // follows is.
    for (int i = 0; i < 16; ++i)
    {
        shell->update(0.5f);
    }
    EXPECT_TRUE(shell->isAlive());
    shell->update(0.01f);
    EXPECT_FALSE(shell->isAlive());
    EXPECT_EQ(car->shells[0], 0);
    EXPECT_EQ(shell->parent, nullptr);
    shell->expire(); // once only
    // Counting the shell off twice would leave -1 here.
    EXPECT_EQ(car->shells[0], 0);
}

TEST_F(CHavikShellTest, AShellThatMissesOrMeetsANetworkCopyDies)
{
    CRef<CCombatVehicle> replica = vehicle();
    replica->remoteWord = 1;
    CObjectHeader* targets[] = {nullptr, replica.get()};
    for (CObjectHeader* target : targets)
    {
        CHavikShell* shell = launched();
        SegmentHit hit = hitOn(target, {10.0f, 1.0f, 0.0f});
        shell->onHit(hit);
        EXPECT_FALSE(shell->isAlive());
        EXPECT_FALSE(shell->stuck);
    }
    EXPECT_EQ(bolt(), nullptr);
}

} // namespace
