/*
 * Holds copyText to the behaviour of snprintf with "%s" on texts shorter than, equal to and longer
 * than the array.
 */
#include "core/CNamedObject.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(CopyText, CutsAndTerminatesAsSnprintf)
{
    const char* const texts[] = {"", "a", "abc", "abcd", "abcde", "abcdefghij"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        char copied[5];
        char printed[5];
        // The filler shows writes past the terminator: "a" must leave '#' in the last three
        // places, and "abcde" must be cut to "abcd".
        std::memset(copied, '#', sizeof copied);
        std::memset(printed, '#', sizeof printed);
        copyText(copied, text);
        std::snprintf(printed, sizeof printed, "%s", text);
        // The whole array: what follows the terminator is left alone by both.
        EXPECT_EQ(std::string(copied, sizeof copied), std::string(printed, sizeof printed));
    }
}

TEST(CopyText, OneCharacterArrayHoldsOnlyTheTerminator)
{
    char out[1] = {'#'};
    copyText(out, "name");
    EXPECT_EQ(out[0], '\0');
}
