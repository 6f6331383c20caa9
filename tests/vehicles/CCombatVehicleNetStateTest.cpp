#include "ShellTestSupport.h"
#include "vehicles/NetRecord.h"
#include "weapons/CChipGasShell.h"
#include "weapons/CHavikShell.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int SHELL_RECORD = 15;

class ShellBlock : public ShellWorld
{
  protected:
    // A replica that has been activated, as the receiving machine's copies are.
    CRef<CCombatVehicle> replica()
    {
        CRef<CCombatVehicle> made = vehicle();
        made->remoteWord = 1;
        made->stateFlags |= CEntity::ACTIVATED;
        return made;
    }

    static std::vector<CShell*> shellsOn(CCombatVehicle& vehicle)
    {
        std::vector<CShell*> found;
        for (CHierarchyNode* n = vehicle.findNode("BDY", true)->firstChild; n != nullptr;
             n = n->nextSibling)
        {
            if (n->isKindOf(CShell::TAG))
            {
                found.push_back(static_cast<CShell*>(n));
            }
        }
        return found;
    }
};

// The block after the nine header bytes: the totals' low four bits, the last strike's offset
// times 25 held to a signed byte, and its age in hundredths held to 0..255.
TEST_F(ShellBlock, PacksTheTotalsTheLastStrikeAndItsAge)
{
    const double now = gGameClock.elapsedTime(); // 5.0
    const struct
    {
        double struck;
        uint8_t age;
    } cases[] = {{now - 0.495, 49}, {now - 2.6, 255}, {now + 1.0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.struck);
        CRef<CCombatVehicle> car = vehicle();
        car->shells[2] = 1;
        car->shellTotals[0] = 17;
        car->shellTotals[1] = 3;
        car->shellTotals[2] = 1;
        car->lastShellOffset = {1.0f, -10.0f, 0.5f};
        car->lastShellTime = c.struck;
        uint8_t record[SHELL_RECORD] = {};
        ASSERT_EQ(car->packNetState(record, SHELL_RECORD, 0, 0), SHELL_RECORD);
        EXPECT_EQ(netrecord::getU16(record) & 0x80, 0x80);
        const std::vector<uint8_t> block(record + 9, record + SHELL_RECORD);
        EXPECT_EQ(block, (std::vector<uint8_t>{0x31, 0x01, 25, 0x81, 12, c.age}));
    }
}

// A replica makes one shell of each kind whose total it is behind by (counted modulo 16),
// strikes itself where the sender's last strike was and ages the shell by the time it has
// already spent on the vehicle.
TEST_F(ShellBlock, AReplicaReplaysTheStrikesItMissed)
{
    CRef<CCombatVehicle> from = vehicle();
    from->shells[0] = 1;
    from->shellTotals[0] = 17; // sent as 1
    from->shellTotals[1] = 3;
    from->shellTotals[2] = 1;
    from->lastShellOffset = {1.0f, 1.0f, 0.5f};
    from->lastShellTime = gGameClock.elapsedTime() - 0.305; // 30 hundredths
    uint8_t record[SHELL_RECORD] = {};
    ASSERT_EQ(from->packNetState(record, SHELL_RECORD, 0, 0), SHELL_RECORD);

    CRef<CCombatVehicle> to = replica();
    to->shellTotals[0] = 15;
    to->shellTotals[1] = 3;
    const double sent = gGameClock.elapsedTime() - 0.2;
    ASSERT_EQ(to->unpackNetState(record, SHELL_RECORD, sent), SHELL_RECORD);
    EXPECT_EQ(to->shellTotals[0], 17); // 2 behind: one shell all the same
    EXPECT_EQ(to->shellTotals[1], 3);
    EXPECT_EQ(to->shellTotals[2], 1);
    EXPECT_EQ(to->shells[0], 1);
    EXPECT_EQ(to->shells[1], 0);
    EXPECT_EQ(to->shells[2], 1);
    const std::vector<CShell*> stuck = shellsOn(*to);
    ASSERT_EQ(stuck.size(), 2u);
    auto* chip = dynamic_cast<CChipGasShell*>(stuck[0]);
    auto* havik = dynamic_cast<CHavikShell*>(stuck[1]);
    ASSERT_TRUE(chip && havik);
    EXPECT_NEAR(havik->age, 0.5f, 1e-4f); // 0.3 on the sender, 0.2 on the way
    const CVector3 at = havik->getWorldTransform(nullptr).row(3);
    EXPECT_NEAR(at.x, 11.0f, 1e-4f);
    EXPECT_NEAR(at.y, 1.0f, 1e-4f);
    EXPECT_NEAR(at.z, 0.48f, 1e-4f); // 12 / 25

    // The same record again finds the replica level: nothing more sticks.
    ASSERT_EQ(to->unpackNetState(record, SHELL_RECORD, sent), SHELL_RECORD);
    EXPECT_EQ(shellsOn(*to).size(), 2u);

    // A copy not yet activated only reads the block.
    CRef<CCombatVehicle> idle = vehicle();
    idle->remoteWord = 1;
    ASSERT_EQ(idle->unpackNetState(record, SHELL_RECORD, sent), SHELL_RECORD);
    EXPECT_TRUE(shellsOn(*idle).empty());
    EXPECT_EQ(idle->shellTotals[0], 0);
}

// A record time that is no number ages a replayed shell by the block's own age only, so the
// shell still expires.
TEST_F(ShellBlock, ARecordTimeThatIsNoNumberLeavesTheShellItsAge)
{
    CRef<CCombatVehicle> from = vehicle();
    from->shells[1] = 1;
    from->shellTotals[1] = 1;
    from->lastShellTime = gGameClock.elapsedTime() - 0.255; // 25 hundredths
    uint8_t record[SHELL_RECORD] = {};
    ASSERT_EQ(from->packNetState(record, SHELL_RECORD, 0, 0), SHELL_RECORD);
    CRef<CCombatVehicle> to = replica();
    ASSERT_EQ(to->unpackNetState(record, SHELL_RECORD, std::nan("")), SHELL_RECORD);
    const std::vector<CShell*> stuck = shellsOn(*to);
    ASSERT_EQ(stuck.size(), 1u);
    EXPECT_NEAR(stuck[0]->age, 0.25f, 1e-4f);
}

// A lock that another machine shows on the viewed object lasts while its records come, and a
// second after the last one it is gone.
TEST_F(ShellBlock, ARemoteLockLastsASecondPastItsLastRecord)
{
    CRef<CCombatVehicle> to = replica();
    to->lastStateTime = gGameClock.elapsedTime();
    to->remoteLockBits = 0x10;
    to->updateRemoteState();
    EXPECT_EQ(to->remoteLockBits, 0x10);
    to->lastStateTime = gGameClock.elapsedTime() - 1.01;
    to->updateRemoteState();
    EXPECT_EQ(to->remoteLockBits, 0);
}
} // namespace
