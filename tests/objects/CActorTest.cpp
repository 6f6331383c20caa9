/*
 * Puts an actor through carrying a flag, turning a heading or speed into controls, answering
 * mission block types, timing out a notice, saving, and sharing the label font. Cases usually take
 * a CTestActor from the fixture's actor(); a plain CActor is built by hand where the mesh or the
 * name is what matters. The font and the world object list are global state, so the font case has
 * to drop the list's references before it can see the actors go.
 */
#include "objects/CActor.h"

#include "ActorTestSupport.h"
#include "display/CFont.h"
#include "objects/CCtfFlag.h"

#include <cmath>
#include <gtest/gtest.h>

TEST_F(CActorFiles, CarriesAFlagUnderItsFlagFrame)
{
    CRef<CTestActor> a = actor();
    files({{"flag.stf", objectFile("CTF_Flag_Object", "rider.six", "CTF_Flag_Data {\n}\n")}});
    CRef<CCtfFlag> flag = load<CCtfFlag>("flag.stf");
    ASSERT_TRUE(a && flag);
    // Killed and hidden to begin with, so the checks after attachRider() show that attaching
    // itself reveals the flag and puts it in play.
    flag->stateFlags |= CEntity::KILLED;
    flag->setHidden(true, true);
    a->attachRider(flag.get());
    EXPECT_EQ(a->carried, flag.get());
    EXPECT_EQ(flag->carrier, a.get());
    EXPECT_EQ(flag->parent, a.get());
    EXPECT_FALSE(flag->isHidden());
    EXPECT_TRUE(flag->isInPlay());
    EXPECT_EQ(flag->transform.m[3][1], 3.0f); // the frame's 2.0, raised by 1.0
    EXPECT_EQ(a->detachRider(), flag.get());
    EXPECT_EQ(flag->parent, nullptr);
    EXPECT_EQ(flag->carrier, nullptr);
    EXPECT_FALSE(flag->isInPlay());
    // A second detach finds nobody aboard and returns null instead of handing out the same flag
    // again.
    EXPECT_EQ(a->detachRider(), nullptr);
}

TEST_F(CActorFiles, RefusesAFlagWithoutAFlagFrame)
{
    // The mesh has just a "body" frame, so there is no place to hang the flag and attachRider()
    // must leave both sides unlinked.
    files({{"plain.six", meshWithFrames({{"body", -1, 1.0f}})},
           {"flag.stf", objectFile("CTF_Flag_Object", "plain.six", "")}});
    const std::string text = objectFile("", "plain.six", "");
    CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    auto a = CRef<CActor>::adopt(new CActor("plain.stf", &cursor, 0));
    CRef<CCtfFlag> flag = load<CCtfFlag>("flag.stf");
    ASSERT_TRUE(flag);
    a->attachRider(flag.get());
    EXPECT_EQ(a->carried, nullptr);
    EXPECT_EQ(flag->parent, nullptr);
}

TEST_F(CActorFiles, SteersTowardAHeadingWithinFullLock)
{
    // The values fit heading / (pi / 2), held to -1..1: pi / 4 gives 0.5, while 0.99 pi would give
    // 1.98 and stays at full lock.
    const struct
    {
        float heading;
        float steer;
    } cases[] = {
        {0.0f, 0.0f},
        {float(M_PI) / 4.0f, 0.5f},
        {-float(M_PI) / 4.0f, -0.5f},
        {float(M_PI) * 0.99f, 1.0f},
        {-float(M_PI) * 0.99f, -1.0f},
    };
    CRef<CTestActor> a = actor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.heading);
        EXPECT_NEAR(a->steeringToward(c.heading), c.steer, 1e-5f);
    }
}

TEST_F(CActorFiles, ThrottlesOnlyOutsideAMarginOfTheTargetSpeed)
{
    CRef<CTestActor> a = actor(); // no rigid body: speed 0
    // At speed 0 the target is also the error: 0.3 falls inside the margin and 0.5 outside, and
    // the sign picks forward or reverse.
    EXPECT_EQ(a->throttleForSpeed(0.3f), 0.0f);
    EXPECT_EQ(a->throttleForSpeed(-0.3f), 0.0f);
    EXPECT_EQ(a->throttleForSpeed(0.5f), 1.0f);
    EXPECT_EQ(a->throttleForSpeed(-0.5f), -1.0f);
}

TEST_F(CActorFiles, AnswersTheMissionBlockByItsUserFlag)
{
    const struct
    {
        int32_t user;
        bool object, userHeader;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
    CRef<CTestActor> a = actor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.user);
        a->setUserObject(c.user);
        EXPECT_EQ(a->isHeaderType("Object_Header"), c.object);
        EXPECT_EQ(a->isHeaderType("User_Header"), c.userHeader);
        EXPECT_TRUE(a->isHeaderType(nullptr));
    }
    // A name without a dot matches no block type, not even the null that a named actor accepts.
    auto unnamed = CRef<CActor>::adopt(new CActor("nodot", nullptr, 0));
    EXPECT_FALSE(unnamed->isHeaderType(nullptr));
    EXPECT_FALSE(unnamed->isHeaderType("Object_Header"));
}

TEST_F(CActorFiles, ANoticeRunsOutAfterFiveSecondsLessTheElapsedTime)
{
    CRef<CTestActor> a = actor();
    // Two of the five seconds count as used, leaving 3: after 2.9 the notice still stands, and
    // another 0.2 ends it.
    a->setNotice(1, 2.0f);
    a->advance(2.9f, false);
    EXPECT_EQ(a->noticeCode, 1);
    a->advance(0.2f, false);
    EXPECT_EQ(a->noticeCode, 0);
    // Running out also puts the time back to the full five seconds, not to the small negative
    // remainder.
    EXPECT_EQ(a->noticeTime, 5.0f);
}

TEST_F(CActorFiles, RoundTripsItsSavedState)
{
    CRef<CTestActor> a = actor();
    CRef<CTestActor> copy = actor();
    a->rangeFactor = 2.5f;
    a->holdByte = 1;
    a->team = 3;
    ASSERT_TRUE(roundTrip(*a, *copy));
    EXPECT_EQ(copy->rangeFactor, 2.5f);
    EXPECT_EQ(copy->holdByte, 1);
    EXPECT_EQ(copy->team, 3);
}

TEST_F(CActorFiles, ActorsShareOneLabelFont)
{
    ASSERT_EQ(CActor::gLabelFont, nullptr);
    {
        CRef<CTestActor> a = actor();
        CRef<CTestActor> b = actor();
        ASSERT_NE(CActor::gLabelFont, nullptr);
        // One reference per actor; the global pointer itself adds none, which is what lets the
        // font go with its last user.
        EXPECT_EQ(CActor::gLabelFont->refCount(), 2);
        gWorldObjects->remove(a.get()); // the world list's references
        gWorldObjects->remove(b.get());
    }
    // The pointer must be null again here, or the next actor would pick up a font that has been
    // freed.
    EXPECT_EQ(CActor::gLabelFont, nullptr);
    CRef<CTestActor> c = actor();
    EXPECT_NE(CActor::gLabelFont, nullptr);
}
