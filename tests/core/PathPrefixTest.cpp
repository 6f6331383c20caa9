/*
 * Checks that a stored prefix is joined to file names in one shared buffer and that anything too
 * long is refused with a message box. The prefix outlives a test, so each test sets it back to
 * empty.
 */
#include "core/PathPrefix.h"

#include "platform/headless/CHeadlessPlatform.h"

#include <gtest/gtest.h>
#include <string>

TEST(PathPrefix, JoinsIntoOneSharedBuffer)
{
    ASSERT_TRUE(setPathPrefix(""));
    const char* first = applyPathPrefix("TANK.STF");
    EXPECT_STREQ(first, "TANK.STF");
    const char* second = applyPathPrefix("JEEP.STF");
    // The second call overwrites the first result, so a caller that needs a joined name for longer
    // has to copy it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "JEEP.STF");

    ASSERT_TRUE(setPathPrefix("objects/"));
    // Null succeeds and keeps the current prefix.
    EXPECT_TRUE(setPathPrefix(nullptr));
    EXPECT_STREQ(applyPathPrefix("TANK.STF"), "objects/TANK.STF");
    setPathPrefix("");
}

TEST(PathPrefix, RefusesWhatDoesNotFit)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    const std::string longest(PATH_PREFIX_SIZE - 1, 'p');

    EXPECT_FALSE(setPathPrefix((longest + "p").c_str()));
    ASSERT_TRUE(setPathPrefix("dir/"));
    EXPECT_STREQ(applyPathPrefix("A.B"), "dir/A.B");
    // The prefix takes 4 characters: 252 more make 256, one too many, while 251 make 255 and just
    // fit.
    EXPECT_EQ(applyPathPrefix(std::string(PATH_PREFIX_SIZE - 4, 'n').c_str()), nullptr);
    EXPECT_STREQ(applyPathPrefix(std::string(PATH_PREFIX_SIZE - 5, 'n').c_str()),
                 ("dir/" + std::string(PATH_PREFIX_SIZE - 5, 'n')).c_str());
    ASSERT_TRUE(setPathPrefix(longest.c_str()));
    EXPECT_EQ(applyPathPrefix("x"), nullptr);
    setPathPrefix("");

    const auto& boxes = platform.userInterface().messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "setPathPrefix");
    EXPECT_EQ(boxes[0].text, "Path prefix of 256 characters refused (at most 255)");
    EXPECT_EQ(boxes[1].caption, "applyPathPrefix");
    EXPECT_EQ(boxes[1].text, "File name \"" + std::string(64, 'n') +
                                 "...\" is longer than 255 characters with its path prefix");
}
