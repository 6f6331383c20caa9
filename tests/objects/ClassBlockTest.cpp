#include "objects/ClassBlock.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

// A file's block is passed over up to its first "}", wherever that is; what follows stays to be
// read.
TEST(ClassBlock, AFileIsReadUpToTheBlocksFirstCloseBrace)
{
    const struct
    {
        const char* text;
        const char* rest;
    } cases[] = {
        {"Hot_Potato_Data {\r\n}\r\nnext", "\r\nnext"},
        {"Data { a // } b\n} tail", " b\n} tail"},
        {"}", ""},
        {"Data { never closed", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fputs(c.text, file);
        std::rewind(file);
        EXPECT_TRUE(skipClassBlockInFile(file));
        std::string rest;
        for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file))
        {
            rest += static_cast<char>(ch);
        }
        EXPECT_EQ(rest, c.rest);
        std::fclose(file);
    }
}
