/*
 * Writes a light as a text block, reads such blocks back, and looks up lights by position. Reading
 * goes through a cursor that ends behind a good block and stays put on a bad one. The lookup works
 * on the global gLightObjects, which the fixture fills through place and empties after each test.
 */
#include "editor/CLightObject.h"

#include "editor/CMissionCursor.h"
#include "tests/support/WrittenText.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

// The block is left open on purpose: a case appends its values and the closing brace.
const char* const TRANSFORM = "Light_Object_Header { Transform { 1; 0; 0; 0; 1; 0; 0; 0; 1; "
                              "5.5; 6; -7; } ";

struct CLightObjectTest : testing::Test
{
    void TearDown() override { gLightObjects.clear(); }

    // The list owns the light. The returned pointer stays valid while the list grows, since only
    // the unique_ptr moves, and ends with the clear in TearDown.
    CLightObject* place(float x, double radius)
    {
        gLightObjects.push_back(std::make_unique<CLightObject>());
        gLightObjects.back()->transform.m[3][0] = x;
        gLightObjects.back()->radius = radius;
        return gLightObjects.back().get();
    }
};

} // namespace

TEST_F(CLightObjectTest, WritesItsBlockAndReadsItBack)
{
    CLightObject light;
    light.red = 10;
    light.green = 20;
    light.blue = 30;
    light.radius = 12.5;
    light.distance = 3.25;
    light.prelight = 1;
    light.transform.m[3][0] = 150.0f;
    light.transform.m[1][2] = 0.5f;
    const std::string text = writtenText([&](FILE* file) { light.writeText(file); });
    EXPECT_EQ(text, "Light_Object_Header {\n\tTransform {\n\t\t1.000000; 0.000000; 0.000000;\n"
                    "\t\t0.000000; 1.000000; 0.500000;\n\t\t0.000000; 0.000000; 1.000000;\n"
                    "\t\t150.000000; 0.000000; 0.000000;\n\t}\n"
                    "\tLight_Red:\t10\n\tLight_Green:\t20\n\tLight_Blue:\t30\n"
                    "\tLight_Radius:\t12.500000\n\tLight_Distance:\t3.250000\n\tPrelight:\t1\n}\n");
    CLightObject copy;
    CMissionCursor in(text);
    ASSERT_TRUE(copy.readText(in));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(copy.blue, 30);
    EXPECT_EQ(copy.radius, 12.5);
    EXPECT_EQ(copy.distance, 3.25);
    EXPECT_EQ(copy.prelight, 1);
    // A bitwise match is possible because 0.5 and 150 survive being printed with six decimals.
    EXPECT_EQ(std::memcmp(&copy.transform, &light.transform, sizeof light.transform), 0);
}

TEST_F(CLightObjectTest, MissingValuesKeepTheirDefaults)
{
    // One number checks two fields: 1000 + 255 means prelight 1 and the default red of 255. Both
    // 257 and -255 have 1 in their low 8 bits, so both set the flag. In the refused cases radius
    // and red still hold their defaults; a block without a transform is refused even though its
    // red is good.
    const struct
    {
        std::string text;
        bool read;
        double radius;
        int32_t prelightAndRed; // prelight * 1000 + red
    } cases[] = {
        {std::string(TRANSFORM) + "Light_Red: 9 }", true, 4.0, 9},
        {std::string(TRANSFORM) + "Light_Radius: 2 Prelight: 1 }", true, 2.0, 1000 + 255},
        // The prelight flag is the low 8 bits of its number; colours are kept as read.
        {std::string(TRANSFORM) + "Light_Radius: 2 Prelight: 257 }", true, 2.0, 1000 + 255},
        {std::string(TRANSFORM) + "Light_Red: 300 Prelight: -255 }", true, 4.0, 1000 + 300},
        // A value its field cannot hold refuses the light.
        {std::string(TRANSFORM) + "Light_Red: 99999999999999 }", false, 4.0, 255},
        {std::string(TRANSFORM) + "Light_Radius: -1e38 }", false, 4.0, 255},
        {std::string(TRANSFORM) + "Light_Distance: inf }", false, 4.0, 255},
        {"Light_Object_Header { Transform { 1; 0; 0; 0; 1; 0; 0; 0; 1; nan; 0; 0; } }", false, 4.0,
         255},
        {"Light_Object_Header { Transform { 1; 0; 0; } }", false, 4.0, 255},
        {"Light_Object_Header { Light_Red: 9 }", false, 4.0, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CLightObject light;
        CMissionCursor in(c.text);
        EXPECT_EQ(light.readText(in), c.read);
        EXPECT_EQ(light.radius, c.radius);
        EXPECT_EQ(light.prelight * 1000 + light.red, c.prelightAndRed);
        EXPECT_EQ(in.atEnd(), c.read); // a block that fails leaves the cursor where it was
    }
}

TEST_F(CLightObjectTest, FindsTheNearestLightThatHoldsThePoint)
{
    CLightObject* first = place(0.0f, 5.0);
    place(0.0f, 9.0); // at the same place: the earlier one wins
    CLightObject* far = place(20.0f, 6.0);
    EXPECT_EQ(findLightAt({3, 4, 0}), first); // exactly on the sphere
    EXPECT_EQ(findLightAt({15, 0, 0}), far);
    // The point is 8 from the two lights at the origin and 12 from the far one, so only the radius
    // of 9 reaches it.
    EXPECT_EQ(findLightAt({8, 0, 0}), gLightObjects[1].get());
    EXPECT_EQ(findLightAt({40, 0, 0}), nullptr);
}
