/*
 * Checks the flag that carries a burning fuse: who may take it, how its countdown looks, how its
 * spin follows the time left, and what happens to the holder at the end. The fuse advances in
 * update() once the potato has a carrier and is activated, and it travels in the same state record
 * as other flags. When the holder dies, onCarrierDestroyed() hands the potato to the killer or
 * takes it out of play.
 */
#include "objects/CHotPotato.h"

#include "ActorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class PotatoFiles : public CActorFiles
{
  protected:
    CRef<CHotPotato> potato()
    {
        files({{"rider.six", riderMesh()},
               {"potato.stf",
                objectFile("Hot_Potato_Object", "rider.six", "Hot_Potato_Data {\n}\n")}});
        return load<CHotPotato>("potato.stf");
    }
};
} // namespace

TEST_F(PotatoFiles, IsAFlagOfNoTeamRules)
{
    CRef<CHotPotato> p = potato();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isKindOf(CFlag::TAG));
    EXPECT_FALSE(p->isKindOf(CCtfFlag::TAG));
    EXPECT_EQ(p->spinRate, CHotPotato::SLOW_SPIN);
    CRef<CTestActor> sameTeam = actor(0, p->team, 3);
    // Team does not matter here, unlike for a capture flag, but the lock-out notice below still
    // does.
    EXPECT_TRUE(p->canBeTakenBy(sameTeam.get()));
    sameTeam->setNotice(1, 0.0f);
    EXPECT_FALSE(p->canBeTakenBy(sameTeam.get()));
}

TEST_F(PotatoFiles, ShowsTheSecondsLeftInTheColourOfTheTimeLeft)
{
    // The text rounds to the nearest second, so 9.7 shows "10" and 9.4 shows "9". The colour goes
    // by the unrounded time: 30.2 and 30.0 both read "30", yet the first is green and the second
    // yellow. The limits 30 and 15 belong to the lower band, the last two entries have alpha zero,
    // and a time below zero still reads "0".
    const struct
    {
        float remaining;
        const char* text;
        uint32_t colour;
    } cases[] = {
        {30.2f, "30", 0xff00ff00u}, {30.0f, "30", 0xffffff00u}, {15.0f, "15", 0xffff0000u},
        {9.7f, "10", 0xffff0000u},  {9.4f, "9", 0x00ff0000u},   {-0.2f, "0", 0x00ff0000u},
    };
    CRef<CHotPotato> p = potato();
    ASSERT_TRUE(p);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.remaining);
        p->remaining = c.remaining;
        char text[16];
        uint32_t colour = 0;
        p->countdownLook(text, sizeof text, colour);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(colour, c.colour);
    }
}

TEST_F(PotatoFiles, SpinsFasterAsTheFuseBurnsDown)
{
    CRef<CHotPotato> p = potato();
    CRef<CTestActor> holder = actor(0, 1, 4);
    ASSERT_TRUE(p);
    p->setCarrier(holder.get(), false, 0.0f);
    p->activate();
    p->update(30.0f);
    // The case below shows the fuse gone after 61 s, so 30 s is nearly half of it or more, yet the
    // spin has moved a quarter of the way: it rises slowly at first, not in a straight line.
    EXPECT_NEAR(p->spinRate, 0.75f * CHotPotato::SLOW_SPIN + 0.25f * CHotPotato::FAST_SPIN, 1e-5f);
    holder->detachRider();
}

TEST_F(PotatoFiles, DestroysItsHolderWhenTheFuseRunsOut)
{
    CRef<CHotPotato> p = potato();
    CRef<CTestActor> holder = actor(0, 1, 4);
    ASSERT_TRUE(p);
    p->setCarrier(holder.get(), false, 0.0f);
    p->activate();
    p->update(61.0f);
    EXPECT_TRUE(holder->stateFlags & CEntity::KILLED);
    // The potato itself gets the credit, which is how a death by fuse can later be told from a
    // kill by another actor.
    EXPECT_EQ(holder->getKillCredit(), p.get());
    holder->detachRider();
    // The credit still points at the potato, so it is cleared while both objects exist.
    holder->setKillCredit(nullptr);
}

TEST_F(PotatoFiles, PassesToTheKillerOfItsHolderEvenWhenLockedOut)
{
    CRef<CHotPotato> p = potato();
    CRef<CTestActor> holder = actor(typeTag("PEDO"), 1, 4);
    CRef<CTestActor> killer = actor(typeTag("PEDO"), 2, 5);
    ASSERT_TRUE(p);
    p->setCarrier(holder.get(), false, 0.0f);
    // This notice would make canBeTakenBy() say no; the hand-over on death goes past that check.
    killer->setNotice(1, 0.0f);
    p->onCarrierDestroyed(killer.get());
    EXPECT_EQ(killer->carried, p.get());
    p->onCarrierDestroyed(p.get()); // killed by the potato itself: nobody receives it
    EXPECT_FALSE(p->isInPlay());
    EXPECT_EQ(killer->carried, nullptr);
}

TEST_F(PotatoFiles, CarriesTheFuseInItsStateRecord)
{
    CRef<CHotPotato> p = potato();
    ASSERT_TRUE(p);
    p->networkId = 50;
    p->remaining = 12.0f;
    uint8_t bytes[FLAG_STATE_SIZE];
    ASSERT_EQ(p->packNetState(bytes, FLAG_STATE_SIZE, 0, 0), FLAG_STATE_SIZE);
    // The fuse goes out in milliseconds, 12 s as 12000, in the word at byte 16 that a capture flag
    // leaves zero.
    EXPECT_EQ(getLittle32(bytes + 16), 12000u);
    bytes[20] = 1; // a newer hand-over, to nobody
    putLittle32(bytes + 8, 0);
    ASSERT_EQ(p->unpackNetState(bytes, FLAG_STATE_SIZE, 9.5), FLAG_STATE_SIZE);
    // Sent at 9.5 s and read at 10 s of game time, so the fuse has burned 0.5 s on the way: 12 -
    // 0.5.
    EXPECT_FLOAT_EQ(p->remaining, 11.5f);
}
