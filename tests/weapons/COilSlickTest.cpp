#include "weapons/COilSlick.h"

#include <gtest/gtest.h>

namespace
{
class SlickList : public ::testing::Test
{
  protected:
    void SetUp() override { gSlickList = &slicks; }
    void TearDown() override { gSlickList = nullptr; }

    CListedObjectList slicks;
    CMatrix43 frame;
};
} // namespace

TEST_F(SlickList, APointIsOnTheOilWithinOnePointFiveOfAQuadCentre)
{
    // Turned a quarter: the strip runs along -x from 3.8 ahead of the drop point.
    frame.setRow(0, {0.0f, 0.0f, -1.0f});
    frame.setRow(2, {1.0f, 0.0f, 0.0f});
    CRef<COilSlick> slick =
        CRef<COilSlick>::adopt(new COilSlick(CVector3{10.0f, 0.09f, 20.0f}, frame));
    EXPECT_EQ(slick->boundsMin, (CVector3{10.0f, 0.0f, 18.3f}));
    EXPECT_EQ(slick->boundsMax, (CVector3{13.8f, 0.0f, 21.7f}));
    const CVector3 c = slick->centres[1];
    const struct
    {
        CVector3 point;
        bool on;
    } cases[] = {
        {c, true},
        {{c.x, c.y, c.z + 1.5f}, false}, // exactly 1.5 from it
        {{c.x, c.y, c.z + 1.4f}, true},
        {{9.99f, c.y, c.z}, false}, // outside the x bounds, though near the centre
        {{c.x, c.y + 3.0f, c.z}, false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.point.x << " " << k.point.y << " " << k.point.z);
        EXPECT_EQ(isPointOnSlick(k.point), k.on);
    }
}

TEST_F(SlickList, AFullSlickGoesOnWithANewOneAtTheDropPoint)
{
    COilSlick* slick = new COilSlick(CVector3{0.0f, 0.09f, 0.0f}, frame);
    COilSlick* open = slick;
    for (int i = 1; i <= 13; ++i)
    {
        open = open->extend(CVector3{0.0f, 0.09f, -2.0f * static_cast<float>(i)}, frame);
    }
    ASSERT_EQ(open, slick);
    EXPECT_EQ(slick->count, 16);
    open = open->extend(CVector3{0.0f, 0.09f, -28.0f}, frame);
    EXPECT_NE(open, slick);
    EXPECT_EQ(slicks.count, 2);
    EXPECT_EQ(slicks.head, open);
    // Both stay on the list: the old strip's far end and the new strip both hold oil.
    EXPECT_TRUE(isPointOnSlick(slick->centres[14]));
    EXPECT_TRUE(isPointOnSlick(open->centres[0]));
    open->release();
}

TEST(SlicksWithoutAList, NoPointIsOnOil)
{
    ASSERT_EQ(gSlickList, nullptr);
    CRef<COilSlick> slick = CRef<COilSlick>::adopt(new COilSlick(CVector3{}, CMatrix43()));
    EXPECT_FALSE(isPointOnSlick(slick->centres[0]));
}
