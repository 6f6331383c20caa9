#include "meshes/CAnimController.h"

#include "core/CGameClock.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

CRef<CAnimSequenceSet> srtSet(float start, float end, int32_t flags)
{
    auto sequence = std::make_unique<CSrtSequence>(start, end, flags);
    sequence->rotationKeys = {{start, 0, 0, 0, 1}};
    sequence->scaleKeys = {{start, 1, 1, 1}, {end, 3, 3, 3}};
    sequence->translationKeys = {{start, 0, 0, 0}, {end, 10, 20, 30}};
    std::vector<std::unique_ptr<CAnimSequence>> all;
    all.push_back(std::move(sequence));
    return CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(all)));
}

// Each update in a new game-clock frame.
void updateInNewFrame(CAnimController& controller, float dt)
{
    ++gGameClock.frameCount;
    controller.update(dt);
}

TEST(CAnimController, AdvancesThroughTheEnds)
{
    const struct
    {
        float start, end;
        int32_t flags;
        float time;
        float step;
        float rate;
        float timeAfter;
        int32_t flagsAfter;
    } cases[] = {
        {0, 2, PLAY_LOOP, 1.9f, 0.3f, 1, 0.2f, PLAY_LOOP | PLAY_END_REACHED},
        {0, 2, PLAY_LOOP, 0.2f, 0.1f, 1, 0.3f, PLAY_LOOP},
        {0, 2, PLAY_LOOP, 1.5f, 0.5f, 1, 0.0f, PLAY_LOOP | PLAY_END_REACHED},
        {0, 1, 0, 0.9f, 0.3f, 1, 1.2f, PLAY_STOPPED | PLAY_END_REACHED},
        {0, 1, PLAY_PING_PONG | PLAY_BACKWARDS, 0.1f, 0.3f, 1, 0.2f,
         PLAY_PING_PONG | PLAY_END_REACHED},
        {0, 1, PLAY_PING_PONG, 0.9f, 0.3f, 1, 0.8f,
         PLAY_PING_PONG | PLAY_BACKWARDS | PLAY_END_REACHED},
        {0, 1, PLAY_LOOP | PLAY_BACKWARDS, 0.3f, 0.3f, 1, 0.0f,
         PLAY_LOOP | PLAY_BACKWARDS | PLAY_END_REACHED},
        {1, 1, PLAY_LOOP, 5.0f, 0.3f, 1, 1.0f, PLAY_LOOP},
        {0, 4, PLAY_LOOP, 1.0f, 0.5f, 2, 2.0f, PLAY_LOOP},
        {0, 4, PLAY_LOOP, 1.0f, 0.5f, 0, 1.0f, PLAY_LOOP},
        {0, 1, PLAY_LOOP, 0.5f, 1e9f, 1, -1.0f, PLAY_LOOP | PLAY_END_REACHED},
        {2, 1, PLAY_LOOP, 0.5f, 0.3f, 1, 2.0f, PLAY_LOOP},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " at " << c.time << " + "
                                        << c.step << " x " << c.rate);
        CRef<CAnimSequenceSet> set = srtSet(c.start, c.end, c.flags);
        CMatrix43 pose;
        CSrtAnimController controller(set.get(), &pose);
        int32_t status = 0;
        controller.statusWord = &status;
        controller.time = c.time;
        controller.rate = c.rate;
        updateInNewFrame(controller, c.step);
        if (c.timeAfter >= 0.0f)
        {
            EXPECT_FLOAT_EQ(controller.time, c.timeAfter);
        }
        else
        {
            EXPECT_GE(controller.time, c.start);
            EXPECT_LT(controller.time, c.end);
        }
        EXPECT_EQ(controller.playFlags, c.flagsAfter);
        EXPECT_EQ(status, c.flagsAfter & PLAY_END_REACHED);
    }
}

TEST(CAnimController, StoppedAtTheEndKeepsTheLastPose)
{
    CRef<CAnimSequenceSet> set = srtSet(0, 1, 0);
    CMatrix43 pose;
    CSrtAnimController controller(set.get(), &pose);
    controller.time = 0.9f;
    updateInNewFrame(controller, 0.3f);
    updateInNewFrame(controller, 0.3f);
    EXPECT_FLOAT_EQ(controller.time, 1.2f);
    EXPECT_EQ(pose.row(3), CVector3(10, 20, 30));
    EXPECT_EQ(pose.row(0), CVector3(3, 0, 0));
    EXPECT_EQ(pose.row(2), CVector3(0, 0, 3));
}

TEST(CAnimController, MovesOncePerFrameAndWritesThePoseAtZeroRate)
{
    CRef<CAnimSequenceSet> set = srtSet(0, 2, PLAY_LOOP);
    CMatrix43 pose;
    CSrtAnimController controller(set.get(), &pose);
    updateInNewFrame(controller, 0.5f);
    controller.update(0.5f);
    EXPECT_FLOAT_EQ(controller.time, 0.5f);

    controller.rate = 0.0f;
    pose.m[3][0] = 99.0f;
    updateInNewFrame(controller, 0.5f);
    EXPECT_FLOAT_EQ(controller.time, 0.5f);
    EXPECT_FLOAT_EQ(pose.m[3][0], 2.5f);
}

TEST(CAnimController, SelectsOnlySequencesOfTheSet)
{
    CRef<CAnimSequenceSet> set = srtSet(0, 2, PLAY_LOOP);
    CSrtAnimController controller(set.get(), nullptr);
    controller.time = 1.0f;
    for (const int32_t index : {-1, 1})
    {
        controller.setSequence(index, PLAY_PING_PONG);
        EXPECT_EQ(controller.sequenceIndex, 0);
        EXPECT_EQ(controller.playFlags, PLAY_LOOP);
        EXPECT_FLOAT_EQ(controller.time, 1.0f);
    }
    controller.setSequence(0, PLAY_BACKWARDS);
    EXPECT_FLOAT_EQ(controller.time, 2.0f);
}

TEST(CAnimController, StartingStoppedWritesTheFirstPose)
{
    CRef<CAnimSequenceSet> set = srtSet(0, 2, PLAY_STOPPED);
    CMatrix43 pose;
    pose.m[3][0] = 99.0f;
    ++gGameClock.frameCount;
    CSrtAnimController controller(set.get(), &pose);
    EXPECT_EQ(controller.playFlags, PLAY_STOPPED);
    EXPECT_FLOAT_EQ(pose.m[3][0], 0.0f);
    updateInNewFrame(controller, 1.0f);
    EXPECT_FLOAT_EQ(controller.time, 0.0f);
}

TEST(CSrtSequence, OppositeNeighbourRotationsAreOneRotation)
{
    CSrtSequence sequence(0, 1, PLAY_LOOP);
    const float s = std::sqrt(0.5f);
    sequence.rotationKeys = {{0, 0, s, 0, s}, {1, 0, -s, 0, -s}};
    sequence.scaleKeys = {{0, 1, 1, 1}};
    sequence.translationKeys = {{0, 0, 0, 0}};
    for (const float t : {0.0f, 0.25f, 0.5f, 0.9f})
    {
        RotationKey rotation;
        VectorKey scale;
        VectorKey translation;
        sampleSrtSequence(sequence, t, rotation, scale, translation);
        EXPECT_NEAR(rotation.y, s, 1e-5f) << t;
        EXPECT_NEAR(rotation.w, s, 1e-5f) << t;
    }
}

TEST(CSrtSequence, SamplesEachChannelBetweenItsKeys)
{
    CSrtSequence sequence(0, 4, PLAY_LOOP);
    sequence.rotationKeys = {{0, 0, 0, 0, 1}};
    sequence.scaleKeys = {{1, 1, 1, 1}, {3, 3, 5, 7}};
    sequence.translationKeys = {{0, 0, 0, 0}, {2, 2, 2, 2}, {2, 8, 8, 8}};
    const struct
    {
        float t;
        VectorKey scale;
        float translationX;
    } cases[] = {
        {0.5f, {0.5f, 1, 1, 1}, 0.5f},
        {2.0f, {2.0f, 2, 3, 4}, 2.0f},
        {3.5f, {3.5f, 3, 5, 7}, 8.0f},
    };
    for (const auto& c : cases)
    {
        RotationKey rotation;
        VectorKey scale;
        VectorKey translation;
        sampleSrtSequence(sequence, c.t, rotation, scale, translation);
        EXPECT_FLOAT_EQ(scale.x, c.scale.x) << c.t;
        EXPECT_FLOAT_EQ(scale.y, c.scale.y) << c.t;
        EXPECT_FLOAT_EQ(scale.z, c.scale.z) << c.t;
        EXPECT_FLOAT_EQ(translation.x, c.translationX) << c.t;
    }
}

TEST(CSrtAnimController, BlendsAnotherSequenceIntoThePose)
{
    auto still = std::make_unique<CSrtSequence>(0, 1, PLAY_LOOP);
    still->rotationKeys = {{0, 0, 0, 0, 1}};
    still->scaleKeys = {{0, 1, 1, 1}};
    still->translationKeys = {{0, 0, 0, 0}};
    auto moved = std::make_unique<CSrtSequence>(0, 1, PLAY_LOOP);
    moved->rotationKeys = {{0, 0, 0, 0, 1}};
    moved->scaleKeys = {{0, 1, 1, 1}};
    moved->translationKeys = {{0, 0, 0, 0}, {1, 8, 0, 0}};
    std::vector<std::unique_ptr<CAnimSequence>> all;
    all.push_back(std::move(still));
    all.push_back(std::move(moved));
    all.push_back(nullptr);
    CRef<CAnimSequenceSet> set =
        CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(all)));
    CMatrix43 pose;
    CSrtAnimController controller(set.get(), &pose);
    controller.blendSequence(1, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(pose.m[3][0], 1.0f);
    controller.blendSequence(2, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(controller.currentTranslation.x, 1.0f);
}

TEST(CUvSequence, HeldChannelsJumpAtTheKeys)
{
    auto sequence = std::make_unique<CUvSequence>(0, 2, PLAY_LOOP | 0x3000);
    sequence->keys = {{0, 0, 0, 1, 1}, {2, 1, 1, 3, 5}};
    std::vector<std::unique_ptr<CAnimSequence>> all;
    all.push_back(std::move(sequence));
    CRef<CAnimSequenceSet> set =
        CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(all)));
    float state[5] = {};
    CUvAnimController controller(set.get(), state);
    updateInNewFrame(controller, 1.0f);
    EXPECT_FLOAT_EQ(state[0], 1.0f);
    EXPECT_FLOAT_EQ(state[1], 0.0f);
    EXPECT_FLOAT_EQ(state[2], 0.0f);
    EXPECT_FLOAT_EQ(state[3], 2.0f);
    EXPECT_FLOAT_EQ(state[4], 3.0f);
}

TEST(CVertexSequence, StepsToTheLastKeyReached)
{
    const float a[3] = {}, b[3] = {}, c[3] = {};
    std::vector<std::unique_ptr<CAnimSequence>> all;
    all.push_back(std::make_unique<CVertexSequence>(std::vector<VertexKey>{{0, a}, {1, b}, {2, c}},
                                                    0.0f, 3.0f, PLAY_LOOP));
    CRef<CAnimSequenceSet> set =
        CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(all)));
    VertexKey state = {};
    CVertexAnimController controller(set.get(), &state);
    const struct
    {
        float step;
        const float* vertices;
    } cases[] = {{0.5f, a}, {0.5f, b}, {0.9f, b}, {0.1f, c}};
    for (const auto& s : cases)
    {
        updateInNewFrame(controller, s.step);
        EXPECT_EQ(state.vertices, s.vertices) << controller.time;
    }
}

} // namespace
