/*
 * Steps an animation controller through a sequence whose x translation runs from 0 to 10, so the x
 * of the target matrix shows which time was sampled. The tests build a set, bind a controller to
 * it and a matrix, then advance through nextFrame. Time moves once per value of the global frame
 * counter, so a further step needs a new frame.
 */
#include "meshes/CAnimController.h"

#include "core/CGameClock.h"
#include "core/CQuaternion.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A set of one SRT sequence over start..end, translating along x from 0 to 10, with the
// rotation keys given.
CAnimSequenceSet* makeSet(float start, float end, int32_t flags, RotationKey q0, RotationKey q1)
{
    CAnimSequenceSet* set = new CAnimSequenceSet;
    auto sequence = std::make_unique<CSrtSequence>(start, end, flags);
    // The sequence's ends overwrite the key times, so callers may pass any time in q0 and q1.
    q0.time = start;
    q1.time = end;
    sequence->rotations = {q0, q1};
    sequence->scales = {{start, 1.0f, 1.0f, 1.0f}};
    sequence->translations = {{start, 0.0f, 0.0f, 0.0f}, {end, 10.0f, 0.0f, 0.0f}};
    set->sequences.push_back(std::move(sequence));
    return set;
}

CAnimSequenceSet* makeSet(float start, float end, int32_t flags)
{
    return makeSet(start, end, flags, {}, {});
}

// One game-clock frame later, then an update.
void nextFrame(CAnimController& controller, float dt)
{
    ++gGameClock.frameCount;
    controller.update(dt);
}
} // namespace

TEST(CAnimController, AdvancesLoopsBouncesAndStops)
{
    // Looping carries the overshoot over: 1.9 + 0.3 = 2.2 becomes 0.2. Ping-pong mirrors it and
    // turns round: 1.2 becomes 0.8 going backwards, -0.2 becomes 0.2 going forwards. With neither
    // flag the time keeps its overshoot and the controller stops. A zero-length sequence snaps to
    // its start without reporting an end.
    const struct
    {
        float start;
        float end;
        int32_t flags;
        float time;
        float dt;
        float expectedTime;
        int32_t expectedFlags;
    } cases[] = {
        {0.0f, 2.0f, ANIM_LOOP, 1.9f, 0.3f, 0.2f, ANIM_LOOP | ANIM_END_REACHED},
        {0.0f, 2.0f, ANIM_LOOP, 0.2f, 0.1f, 0.3f, ANIM_LOOP},
        {0.0f, 1.0f, 0, 0.9f, 0.3f, 1.2f, ANIM_STOPPED | ANIM_END_REACHED},
        {0.0f, 1.0f, ANIM_PING_PONG | ANIM_BACKWARDS, 0.1f, 0.3f, 0.2f,
         ANIM_PING_PONG | ANIM_END_REACHED},
        {0.0f, 1.0f, ANIM_PING_PONG, 0.9f, 0.3f, 0.8f,
         ANIM_PING_PONG | ANIM_BACKWARDS | ANIM_END_REACHED},
        {0.5f, 0.5f, ANIM_LOOP, 0.3f, 0.3f, 0.5f, ANIM_LOOP},
        {0.0f, 2.0f, ANIM_LOOP | ANIM_BACKWARDS, 0.2f, 0.2f, 0.0f,
         ANIM_LOOP | ANIM_BACKWARDS | ANIM_END_REACHED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        CAnimSequenceSet* set = makeSet(c.start, c.end, c.flags);
        CMatrix43 target;
        CSrtAnimController controller(set, &target);
        // The controller holds its own reference, so the one from new can be dropped here.
        set->release();
        controller.time = c.time;
        int32_t status = 0;
        controller.statusWord = &status;
        nextFrame(controller, c.dt);
        EXPECT_NEAR(controller.time, c.expectedTime, 1e-6);
        EXPECT_EQ(controller.playFlags, c.expectedFlags);
        EXPECT_EQ(status, c.expectedFlags & ANIM_END_REACHED);
    }
}

TEST(CAnimController, WritesThePoseOncePerFrame)
{
    CAnimSequenceSet* set = makeSet(0.0f, 1.0f, 0);
    CMatrix43 target;
    CSrtAnimController controller(set, &target);
    set->release();
    nextFrame(controller, 0.25f);
    EXPECT_FLOAT_EQ(target.row(3).x, 2.5f);
    controller.update(0.25f); // the same frame: no second advance
    EXPECT_FLOAT_EQ(controller.time, 0.25f);

    controller.rate = 2.0f;
    nextFrame(controller, 0.25f);
    EXPECT_FLOAT_EQ(controller.time, 0.75f);
    controller.rate = 0.0f;
    // Clearing the translation proves that the next frame writes the pose although the rate is 0.
    target.setRow(3, {});
    nextFrame(controller, 0.25f);
    EXPECT_FLOAT_EQ(target.row(3).x, 7.5f); // frozen, but written

    nextFrame(controller, 0.0f);
    controller.rate = 1.0f;
    nextFrame(controller, 5.0f); // past the end: stopped on the last keys
    EXPECT_FLOAT_EQ(target.row(3).x, 10.0f);
    // The time stopped at 0.75 + 5 = 5.75, beyond the end; another frame must not add to it.
    nextFrame(controller, 1.0f);
    EXPECT_FLOAT_EQ(controller.time, 5.75f);

    // The set holds one sequence, so both indices are out of range and must leave the index and
    // the stopped state as they are.
    controller.setSequence(-1, 0);
    controller.setSequence(1, 0);
    EXPECT_EQ(controller.sequenceIndex, 0);
    EXPECT_NE(controller.playFlags & ANIM_STOPPED, 0);
}

TEST(CAnimController, TakesTheShortArcBetweenOppositeKeys)
{
    const float s = std::sqrt(0.5f);
    CAnimSequenceSet* set =
        makeSet(0.0f, 1.0f, ANIM_LOOP, {0.0f, 0.0f, s, 0.0f, s}, {0.0f, 0.0f, -s, 0.0f, -s});
    CMatrix43 target;
    CSrtAnimController controller(set, &target);
    set->release();
    // Halfway is the critical point: mixing q and -q by components gives 0.5 q - 0.5 q = 0, which
    // is no rotation.
    nextFrame(controller, 0.5f);
    // q and -q are one rotation: a quarter turn about y all the way.
    CMatrix43 quarter;
    CQuaternion{0.0f, s, 0.0f, s}.toMatrix(quarter);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(target.m[row][column], quarter.m[row][column], 1e-5);
        }
    }
    EXPECT_NEAR(std::fabs(quarter.m[2][0]), 1.0f, 1e-5);
}

TEST(CAnimController, BlendsAnotherSequenceIntoThePose)
{
    CAnimSequenceSet* set = makeSet(0.0f, 1.0f, ANIM_LOOP);
    CMatrix43 target;
    CSrtAnimController controller(set, &target);
    set->release();
    nextFrame(controller, 0.0f); // at x = 0
    // Sequence 0 at time 1 has x = 10, so weight 0.25 gives 0.75 * 0 + 0.25 * 10 = 2.5.
    controller.blendSequence(0, 1.0f, 0.25f);
    EXPECT_FLOAT_EQ(target.row(3).x, 2.5f);
    controller.blendSequence(7, 1.0f, 1.0f); // no such sequence
    EXPECT_FLOAT_EQ(target.row(3).x, 2.5f);
}
