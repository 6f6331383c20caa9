/*
 * Lays skid marks point by point and checks their rungs and the step from a full segment to the
 * next. addPoint() returns null unless it had to start a new segment. The list behind gSkidMarks
 * holds references of its own: the tests release theirs, and TearDown() releases those of the
 * list.
 */
#include "objects/CSkidMark.h"

#include <gtest/gtest.h>

namespace
{
class SkidMarks : public ::testing::Test
{
  protected:
    void SetUp() override { gSkidMarks = &list; }
    void TearDown() override
    {
        while (list.head != nullptr)
        {
            CSkidMark* segment = list.head;
            // Moved on first, because the release may free the segment.
            list.head = static_cast<CSkidMark*>(segment->next);
            segment->release();
        }
        gSkidMarks = nullptr;
    }
    CSkidMarkList list;
};
} // namespace

TEST_F(SkidMarks, LaysRungsAtRightAnglesToTheTrack)
{
    auto* mark = new CSkidMark(CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mark->addPoint(CVector3(1.0f, 0.0f, 0.0f)), nullptr);
    EXPECT_EQ(mark->pointCount, 2);
    EXPECT_EQ(mark->rungs[1][0], CVector3(1.0f, 0.05f, 0.0f));
    EXPECT_EQ(mark->rungs[1][1], CVector3(1.0f, 0.05f, -0.2f));
    // The first rung gets its direction from the second point: a track along x puts the other end
    // 0.2 towards negative z.
    EXPECT_EQ(mark->rungs[0][1], CVector3(0.0f, 0.05f, -0.2f));
    mark->release();
}

TEST_F(SkidMarks, DropsPointsTooNearThePreviousOne)
{
    // Only the horizontal distance counts: 0.3 is dropped, 0.4 is kept.
    const struct
    {
        CVector3 point;
        int32_t count;
    } cases[] = {
        {{0.3f, 0.0f, 0.0f}, 1},
        {{0.0f, 9.0f, 0.0f}, 1}, // straight above
        {{0.0f, 0.0f, 0.4f}, 2},
    };
    for (const auto& c : cases)
    {
        auto* mark = new CSkidMark(CVector3());
        mark->addPoint(c.point);
        EXPECT_EQ(mark->pointCount, c.count);
        mark->release();
    }
}

TEST_F(SkidMarks, AFullSegmentStartsANewOneAtTheFrontOfTheList)
{
    auto* mark = new CSkidMark(CVector3());
    // The constructor laid point 0, so 31 more fill the segment.
    for (int i = 1; i < CSkidMark::MAX_POINTS; ++i)
    {
        EXPECT_EQ(mark->addPoint(CVector3(float(i), 0.0f, 0.0f)), nullptr);
    }
    ASSERT_EQ(mark->pointCount, 32);
    CSkidMark* next = mark->addPoint(CVector3(32.0f, 0.0f, 0.0f));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(mark->pointCount, 32);
    EXPECT_EQ(next->pointCount, 1);
    EXPECT_EQ(list.head, next);
    EXPECT_EQ(list.tail, mark);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(next->next, mark);
    EXPECT_EQ(mark->previous, next);
    mark->release();
    next->release();
}
