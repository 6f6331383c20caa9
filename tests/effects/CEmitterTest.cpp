/*
 * Moves an emitter along the x axis and checks where, how often and with what velocity it calls
 * its callback. The callback gathers points and velocities in two globals, which moveAndStep
 * empties before each update, so they describe the latest step. The first update after creation or
 * after switching on records the start point and emits nothing, which is why tests make one such
 * call before they count. The first constructor argument chooses spacing by distance when true and
 * by time when false.
 */
#include "effects/CEmitter.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

std::vector<CVector3> gEmitted;
std::vector<CVector3> gVelocities;

void record(const CVector3& point, const CVector3& velocity, CObjectHeader*)
{
    gEmitted.push_back(point);
    gVelocities.push_back(velocity);
}

// Moves the emitter to x, steps it by dt and answers the points it emitted.
std::vector<CVector3> moveAndStep(CEmitter& emitter, float x, float dt)
{
    gEmitted.clear();
    gVelocities.clear();
    emitter.transform.setRow(3, {x, 0.0f, 0.0f});
    emitter.update(dt);
    return gEmitted;
}

TEST(CEmitter, ByTimeSpreadsEmissionsEvenlyAlongThePath)
{
    auto emitter = CRef<CEmitter>::adopt(new CEmitter(false, 0.025f, 0.0f, nullptr, record));
    EXPECT_TRUE(moveAndStep(*emitter, 0.0f, 0.1f).empty()); // only takes the start point
    // The accumulator starts at one spacing: 5 emissions, then 4 a frame.
    const struct
    {
        float x;
        size_t count;
    } frames[] = {{10.0f, 5}, {20.0f, 4}, {30.0f, 4}};
    float from = 0.0f;
    for (const auto& frame : frames)
    {
        const std::vector<CVector3> points = moveAndStep(*emitter, frame.x, 0.1f);
        ASSERT_EQ(points.size(), frame.count) << frame.x;
        // The frame's path is split evenly by the number of emissions and the last lands on the
        // emitter's present place. The first frame gives 2, 4, 6, 8, 10; the second, with four,
        // gives 12.5, 15, 17.5, 20.
        const float step = (frame.x - from) / static_cast<float>(frame.count);
        for (size_t k = 0; k < points.size(); ++k)
        {
            EXPECT_NEAR(points[k].x, from + step * static_cast<float>(k + 1), 1e-4f);
        }
        EXPECT_NEAR(gVelocities[0].x, (frame.x - from) / 0.1f, 1e-2f);
        from = frame.x;
    }
}

TEST(CEmitter, ByDistanceIgnoresTinyMovesAndShortFrames)
{
    auto emitter = CRef<CEmitter>::adopt(new CEmitter(true, 1.0f, 0.0f, nullptr, record));
    moveAndStep(*emitter, 0.0f, 0.1f);
    const struct
    {
        float x;
        float dt;
        size_t count;
        float last;
    } frames[] = {
        {0.005f, 0.1f, 0, 0.0f}, // under 0.01 units: nothing gathered
        {0.5f, 0.001f, 0, 0.0f}, // a frame of 1 ms or less changes nothing
        {3.0f, 0.1f, 4, 3.0f},   // 1 spacing carried + 3 units: 4, the last at x = 3
        {3.5f, 0.1f, 0, 0.0f},   // half a spacing gathered
        // The path is measured from the last emission again: 0.5 + 1 gathered, one step of
        // 1 / 1.5 of the way.
        {4.0f, 0.1f, 1, 3.0f + 1.0f / 1.5f},
    };
    // The rows share one emitter and depend on their order, since each starts from the spacing and
    // path the previous one left over.
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.x);
        const std::vector<CVector3> points = moveAndStep(*emitter, frame.x, frame.dt);
        ASSERT_EQ(points.size(), frame.count);
        // Calling back() on an empty vector is undefined, so the last column is ignored in rows
        // that expect no points.
        if (!points.empty())
        {
            EXPECT_NEAR(points.back().x, frame.last, 1e-4f);
        }
    }
}

TEST(CEmitter, SwitchedOnAgainRestartsFromWhereItIs)
{
    // 0.125 is exact in binary, so eight spacings fill one second without rounding and the count
    // can be tested for equality.
    auto emitter = CRef<CEmitter>::adopt(new CEmitter(false, 0.125f, 0.0f, nullptr, record));
    moveAndStep(*emitter, 0.0f, 0.1f);
    emitter->setEnabled(false);
    EXPECT_TRUE(moveAndStep(*emitter, 50.0f, 0.5f).empty());
    emitter->setEnabled(true);
    // The restart takes 100 as its start point, so nothing is strewn along the way from 0 or 50.
    EXPECT_TRUE(moveAndStep(*emitter, 100.0f, 0.5f).empty());
    // A frame over 1 s counts as 1 s: 1 carried + 8 spacings.
    const std::vector<CVector3> points = moveAndStep(*emitter, 109.0f, 5.0f);
    ASSERT_EQ(points.size(), 9u);
    EXPECT_NEAR(points.front().x, 101.0f, 1e-4f);
    // The velocity uses the shortened second as well: 9 units in 1 s, not in 5 s.
    EXPECT_NEAR(gVelocities[0].x, 9.0f, 1e-4f);
}

TEST(CEmitter, JitterKeepsPointsNearTheirPlaces)
{
    auto emitter = CRef<CEmitter>::adopt(new CEmitter(true, 1.5f, 0.5f, nullptr, record));
    moveAndStep(*emitter, 0.0f, 0.1f);
    const std::vector<CVector3> points = moveAndStep(*emitter, 15.0f, 0.1f);
    ASSERT_GE(points.size(), 10u);
    ASSERT_LE(points.size(), 11u);
    // One carried spacing plus 15 units makes 16.5, exactly 11 spacings of 1.5. With no slack
    // left, jitter can cost the last point, so 10 is accepted too. Each point may stray by half a
    // percent of a step.
    const float step = 15.0f / 11.0f;
    for (size_t k = 0; k < points.size(); ++k)
    {
        EXPECT_NEAR(points[k].x, step * static_cast<float>(k + 1), step * 0.005f + 1e-4f);
    }
}

} // namespace

// A spacing of zero would allow no finite number of emissions for a frame, so zero and negative
// values are raised to the minimum. Jitter is held between 0 and its maximum.
TEST(CEmitter, HoldsSpacingAndJitterWithinBoundsInEveryBuild)
{
    const struct
    {
        float spacing;
        float jitter;
        float keptSpacing;
        float keptJitter;
    } cases[] = {{0.0f, 50.0f, CEmitter::MIN_SPACING, 50.0f},
                 {-1.0f, -5.0f, CEmitter::MIN_SPACING, 0.0f},
                 {0.5f, 100.0f, 0.5f, CEmitter::MAX_JITTER}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spacing);
        // The null callback is fine here because this emitter is never updated.
        auto* emitter = new CEmitter(true, c.spacing, c.jitter, nullptr, nullptr);
        EXPECT_FLOAT_EQ(emitter->spacing, c.keptSpacing);
        EXPECT_FLOAT_EQ(emitter->jitterPercent, c.keptJitter);
        emitter->release();
    }
}
