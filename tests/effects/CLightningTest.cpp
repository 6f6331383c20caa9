/*
 * Checks how a lightning bolt falls on its target and how it splits, stepping bolts by hand at 30
 * updates a second. A helper supplies the global update and draw lists. A bolt joins the update
 * list when built, so the tests drop their own reference at once and the list keeps the bolt
 * alive.
 */
#include "effects/CLightning.h"

#include "core/CHierarchyNode.h"
#include "core/CList.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{

// The world's update and draw lists, owning what joins them.
struct Lists
{
    Lists()
    {
        gUpdateList = &updates;
        gDrawList = &draws;
    }
    ~Lists()
    {
        for (CList<CObjectHeader>* list : {&updates, &draws})
        {
            for (CObjectHeader* o = list->first(); o != nullptr; o = list->next())
            {
                o->release();
            }
            list->removeAll();
        }
        gUpdateList = nullptr;
        gDrawList = nullptr;
    }
    // Copies the list before anyone steps it: a bolt that forks during its update adds to this
    // same list, and first() and next() share the list's one cursor.
    std::vector<CLightning*> bolts()
    {
        std::vector<CLightning*> all;
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            all.push_back(static_cast<CLightning*>(o));
        }
        return all;
    }
    CList<CObjectHeader> updates;
    CList<CObjectHeader> draws;
};

} // namespace

TEST(CLightning, FallsEightSubStepsAnUpdateUntilItStrikes)
{
    Lists lists;
    auto* target = new CHierarchyNode("target");
    // Too thin to fork, so the bolt stays alone.
    auto* bolt = new CLightning({0.0f, 100.0f, 0.0f}, 0.04f, target);
    bolt->release();
    bolt->update(1.0f / 30.0f);
    // The starting point plus one for each of the eight sub-steps; 16 units of fall make 2 a
    // sub-step.
    EXPECT_EQ(bolt->pointCount, 9);
    EXPECT_NEAR(bolt->tip.y, 84.0f, 1e-3f);
    int updates = 1;
    while (bolt->tip.y - bolt->targetPoint.y >= 10.0f || bolt->tip.y != 0.0f)
    {
        bolt->update(1.0f / 30.0f);
        ASSERT_LT(++updates, 20);
    }
    // At 16 units an update the tip stands at 20 after five; the sixth brings it within 10 of the
    // target and it ends exactly on it.
    EXPECT_EQ(updates, 6);
    EXPECT_EQ(bolt->tip, (CVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(lists.bolts().size(), 1u);
    target->release();
}

TEST(CLightning, ForksIntoEverThinnerBoltsThatStopForkingBelowTheLimit)
{
    gCrtRandom.seed(3);
    Lists lists;
    auto* target = new CHierarchyNode("target");
    (new CLightning({0.0f, 400.0f, 0.0f}, 0.35f, target))->release();
    for (int frame = 0; frame < 40; ++frame)
    {
        for (CLightning* bolt : lists.bolts())
        {
            bolt->update(1.0f / 30.0f);
        }
    }
    std::set<float> widths;
    for (CLightning* bolt : lists.bolts())
    {
        widths.insert(bolt->halfWidth);
    }
    // Each width is 0.7 times the one before. 0.0588245 is still above 0.05 and may fork once
    // more, into 0.0411772, which may not.
    const float allowed[] = {0.35f, 0.245f, 0.1715f, 0.12005f, 0.084035f, 0.0588245f, 0.0411772f};
    for (float w : widths)
    {
        bool known = false;
        for (float a : allowed)
        {
            known = known || std::fabs(w - a) < 1e-5f;
        }
        EXPECT_TRUE(known) << w;
    }
    EXPECT_GT(widths.size(), 2u);
    EXPECT_GE(*widths.begin(), 0.0411f); // no fork of a bolt at or below 0.05
    target->release();
}
