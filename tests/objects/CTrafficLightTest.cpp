/*
 * Builds traffic lights from generated files and checks their lamps, the group each joins by its
 * facing, and the signal cycle they share. A light's own update brings it to the current signal;
 * after that, stepping gTrafficController changes the lamps of all the lights. The fixture lends
 * its list to gUpdateList, and teardown releases what was queued there.
 */
#include "objects/CTrafficLight.h"

#include "ObjectTestFiles.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "objects/CLightFlare.h"

#include <gtest/gtest.h>

namespace
{
// The lamps that are on, as "R1 R2 A1 A2 G1 G2" letters, '-' for off or missing.
std::string lampsOn(const CTrafficLight& light)
{
    // The lamps are stored in pairs by colour, so the letter at an index is that lamp's colour.
    const char names[] = "RRAAGG";
    std::string shown;
    for (int i = 0; i < CTrafficLight::LAMPS; ++i)
    {
        shown += light.lamps[i] != nullptr && light.lamps[i]->on ? names[i] : '-';
    }
    return shown;
}

class TrafficFiles : public CObjectFiles
{
  protected:
    void SetUp() override
    {
        CObjectFiles::SetUp();
        gUpdateList = &updates;
    }
    void TearDown() override
    {
        for (CObjectHeader* object = updates.first(); object != nullptr; object = updates.next())
        {
            object->release();
        }
        // The loop above walks by the list's own position, so the entries are taken out only after
        // it has ended.
        updates.removeAll();
        gUpdateList = nullptr;
        // The releases above must have ended the controller; a survivor would carry its state into
        // the next test.
        EXPECT_EQ(gTrafficController, nullptr);
        CObjectFiles::TearDown();
    }
    CRef<CTrafficLight> light(const CVector3& forward, bool twoHeads = true)
    {
        // Both heads hang from the pole, index 1. Their names differ in case, and either spelling
        // has to be found.
        std::vector<TestFrame> frames = {{"frm-H_LOD1"}, {"pole", 0, 0.2f}, {"head_null1", 1}};
        if (twoHeads)
        {
            frames.push_back({"head_NULL2", 1});
        }
        const char* mesh = twoHeads ? "light2.six" : "light1.six";
        files(
            {{"light.stf", objectFile("Traffic_Light", mesh, "")}, {mesh, meshWithFrames(frames)}});
        CRef<CTrafficLight> made = load<CTrafficLight>("light.stf");
        if (made)
        {
            made->transform.setFrame(CVector3(), forward, CVector3(0.0f, 1.0f, 0.0f));
        }
        return made;
    }

    CList<CObjectHeader> updates;
};
} // namespace

TEST_F(TrafficFiles, HangsThreeDarkLampsUnderEachHead)
{
    CRef<CTrafficLight> both = light({0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(both);
    for (CLightFlare* lamp : both->lamps)
    {
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->on, 0);
        EXPECT_EQ(lamp->glowScale, 6.0f);
        EXPECT_EQ(lamp->directional, 1);
        EXPECT_NE(lamp->parent, nullptr);
    }
    EXPECT_EQ(both->lamps[0]->transform.row(3), CVector3(0.0f, 0.8f, 0.1f));
    // Index 4 is the first green lamp.
    EXPECT_EQ(both->lamps[4]->glowSprite->green, 1.0f);
    CRef<CTrafficLight> one = light({0.0f, 0.0f, 1.0f}, false);
    ASSERT_TRUE(one);
    EXPECT_NE(one->lamps[0], nullptr);
    // Odd indices belong to the second head, so they stay null on a light with one.
    EXPECT_EQ(one->lamps[1], nullptr);
}

TEST_F(TrafficFiles, SplitsLightsByTheWayTheyFace)
{
    const struct
    {
        CVector3 forward;
        const char* shown; // in state 0: group A red, group B green
    } cases[] = {
        {{1.0f, 0.0f, 0.0f}, "----GG"},
        {{0.0f, 0.0f, 1.0f}, "RR----"},
        {{0.70710677f, 0.0f, 0.70710677f}, "RR----"},
    };
    // The diagonal case is a tie between x and z, and it falls to group A with the lights that
    // face along z.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        CRef<CTrafficLight> l = light(c.forward);
        ASSERT_TRUE(l);
        l->update(0.0f);
        EXPECT_EQ(lampsOn(*l), c.shown);
    }
}

TEST_F(TrafficFiles, CyclesEveryLightInStep)
{
    CRef<CTrafficLight> a = light({0.0f, 0.0f, 1.0f});
    CRef<CTrafficLight> b = light({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a && b);
    a->update(0.0f);
    b->update(0.0f);
    ASSERT_NE(gTrafficController, nullptr);
    // The states run 0, 3, 1, 2 and back to 0, lasting 15, 3, 15 and 3 seconds. 14.5 s stays in
    // state 0, and 0.5 s more completes its 15. Amber shows only on the group that is losing
    // green, while the other stays red.
    const struct
    {
        float step;
        int32_t state;
        const char* a;
        const char* b;
    } steps[] = {
        {14.5f, 0, "RR----", "----GG"}, {0.5f, 3, "RR----", "--AA--"},
        {3.0f, 1, "----GG", "RR----"},  {15.0f, 2, "--AA--", "RR----"},
        {3.0f, 0, "RR----", "----GG"},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.state);
        gTrafficController->update(s.step);
        EXPECT_EQ(gTrafficController->state, s.state);
        EXPECT_EQ(lampsOn(*a), s.a);
        EXPECT_EQ(lampsOn(*b), s.b);
    }
}

TEST_F(TrafficFiles, ALateLightShowsTheCurrentSignalAtOnce)
{
    CRef<CTrafficLight> first = light({0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(first);
    first->update(0.0f);
    gTrafficController->update(15.0f);
    gTrafficController->update(15.0f); // state 1: group A green
    CRef<CTrafficLight> late = light({0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(late);
    // No signal change follows, so the lamps must come from this update alone.
    late->update(0.0f);
    EXPECT_EQ(lampsOn(*late), "----GG");
}
