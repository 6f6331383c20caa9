#include "platform/headless/CHeadlessPlatform.h"

#include <gtest/gtest.h>

TEST(CHeadlessUserInterface, RecordsPrintsAndAnswersMessageBoxes)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    platform.userInterface().queueAnswer(MessageAnswer::CANCEL);

    testing::internal::CaptureStderr();
    EXPECT_EQ(showMessageBox("first", "Loader problem", MessageButtons::OK_CANCEL),
              MessageAnswer::CANCEL);
    EXPECT_EQ(showMessageBox("second", "", MessageButtons::YES_NO, MessageIcon::EXCLAMATION),
              MessageAnswer::YES);
    EXPECT_EQ(showMessageBox("third", "Ask"), MessageAnswer::OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Loader problem: first\nsecond\nAsk: third\n");

    const std::vector<RecordedMessageBox> expected = {
        {"first", "Loader problem", MessageButtons::OK_CANCEL, MessageIcon::NONE},
        {"second", "", MessageButtons::YES_NO, MessageIcon::EXCLAMATION},
        {"third", "Ask", MessageButtons::OK, MessageIcon::NONE},
    };
    EXPECT_EQ(platform.userInterface().messageBoxes(), expected);
}

TEST(CHeadlessPlatform, TakesTheClockATestInjects)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    CManualClock clock(4294967290u);
    platform.useClock(clock);
    EXPECT_EQ(currentMilliseconds(), 4294967290u);
    clock.advance(16);
    EXPECT_EQ(currentMilliseconds(), 10u);
}
