#include "input/DriveInput.h"

#include <gtest/gtest.h>

namespace
{

struct Output
{
    float throttle;
    float brake;
    float direction;
    uint8_t idle;
};

void expectOutput(const DriveInput& drive, const Output& expected)
{
    EXPECT_NEAR(drive.throttle, expected.throttle, 1e-5f);
    EXPECT_NEAR(drive.brake, expected.brake, 1e-5f);
    EXPECT_EQ(drive.direction, expected.direction);
    EXPECT_EQ(drive.idle, expected.idle);
}

} // namespace

TEST(DriveInput, AutomaticModeFromRest)
{
    const struct
    {
        bool engine;
        float speed;
        float input;
        Output out;
    } cases[] = {
        {true, 2.0f, 0.0f, {0.0f, 2.0f / 3.0f, 1.0f, 0}}, // hold brake fading
        {true, 0.5f, 0.0f, {0.0f, 1.0f, 1.0f, 0}},        // full hold brake
        {true, 3.0f, -0.3f, {0.0f, 0.0f, 1.0f, 1}},       // inside the dead band
        {true, 3.0f, -0.5f, {0.5f, 0.0f, -1.0f, 0}},      // braking engages reverse
        {true, 10.0f, 0.8f, {0.8f, 0.0f, 1.0f, 0}},       // moving forward
        {true, -10.0f, -0.8f, {0.8f, 0.0f, -1.0f, 0}},    // backing up on the brake key
        {false, 2.0f, 0.0f, {0.0f, 0.0f, 1.0f, 1}},       // no hold brake while moving
        {false, 0.0f, 0.0f, {0.0f, 0.75f, 1.0f, 0}},      // weakened without the engine
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.engine << " " << c.speed << " " << c.input);
        DriveInput drive;
        drive.shape(1, false, c.engine, c.speed, c.input);
        expectOutput(drive, c.out);
    }
}

TEST(DriveInput, DirectModeFlipsDirectionOnEveryReversePress)
{
    DriveInput drive;
    drive.shape(0, true, true, 0.0f, 0.5f);
    expectOutput(drive, {0.5f, 0.0f, -1.0f, 1});
    drive.shape(0, true, true, 0.0f, -0.2f);
    expectOutput(drive, {0.0f, 0.2f, 1.0f, 1});
}

TEST(DriveInput, LatchedModeKeepsReversingUntilIdle)
{
    DriveInput drive;
    // Standing, brake held: reverse engages and the brake key drives backwards.
    drive.shape(2, false, true, 0.0f, -0.9f);
    expectOutput(drive, {0.9f, 0.0f, -1.0f, 0});
    EXPECT_EQ(drive.reversed, 1);
    drive.shape(2, false, true, -5.0f, -0.9f);
    expectOutput(drive, {0.9f, 0.0f, -1.0f, 0});
    // The input changes sign: the speed decides again, and rolling backwards accelerate brakes.
    drive.shape(2, false, true, -5.0f, 0.9f);
    expectOutput(drive, {0.0f, 0.9f, -1.0f, 0});
    // Forward speed releases the latch.
    drive.shape(2, false, true, 5.0f, 0.0f);
    drive.shape(2, false, true, 5.0f, 0.6f);
    expectOutput(drive, {0.6f, 0.0f, 1.0f, 0});
    EXPECT_EQ(drive.reversed, 0);
}

TEST(DriveInput, UnknownModeOnlyWeakensTheBrake)
{
    DriveInput drive;
    drive.brake = 0.8f;
    drive.throttle = 0.3f;
    drive.shape(3, true, false, 2.0f, 1.0f);
    expectOutput(drive, {0.3f, 0.6f, 1.0f, 1});
}
