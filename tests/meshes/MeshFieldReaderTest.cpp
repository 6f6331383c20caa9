#include "meshes/MeshFieldReader.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

CRecordCursor cursorOver(const std::string& bytes)
{
    return CRecordCursor(reinterpret_cast<const uint8_t*>(bytes.c_str()), bytes.size());
}

} // namespace

TEST(CMeshFieldReader, TextValuesByType)
{
    const struct
    {
        const char* text;
        int16_t word;
    } words[] = {
        {"\tword\t0xffffffff\t\t;parent\n", -1},
        {"\tword\t0xfffffffe\n", -1}, // held at 0x7FFFFFFF, whose low half is -1
        {"\tword\t0x00000011\n", 17},
        {"\n\n\tWORD\t12 ;blank lines are skipped\n", 0x12},
    };
    for (const auto& c : words)
    {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        CRecordCursor cursor = cursorOver(text);
        CMeshFieldReader reader(cursor, true);
        int16_t value = 0;
        ASSERT_TRUE(reader.readWord(value));
        EXPECT_EQ(value, c.word);
    }

    const std::string text = "\tfloat\t1.000000,\t-2.500000,\t0.000000\t\t\t\t;vertex 0\n"
                             "\tbyte\t0xff,\t0x00,\t0x33\t;vertex color 0\n"
                             "\tlong\t0x00000009\t;version\n"
                             "\tstring\t\"frm-H_POV                       \"\t;name\n"
                             "\tstring\t\"                \"\t;textureName\n";
    CRecordCursor cursor = cursorOver(text);
    CMeshFieldReader reader(cursor, true);
    float v[3];
    ASSERT_TRUE(reader.readFloats(v, 3));
    EXPECT_EQ(v[1], -2.5f);
    uint8_t rgb[3];
    ASSERT_TRUE(reader.read(rgb, 3));
    EXPECT_EQ(rgb[0], 0xFF);
    EXPECT_EQ(rgb[2], 0x33);
    int32_t version = 0;
    ASSERT_TRUE(reader.readLong(version));
    EXPECT_EQ(version, 9);
    char name[32];
    ASSERT_TRUE(reader.readString(name, sizeof(name)));
    EXPECT_STREQ(name, "frm-H_POV");
    ASSERT_TRUE(reader.readString(name, sizeof(name)));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(reader.readLong(version)); // end of the data
}

TEST(CMeshFieldReader, BinaryValuesAndBoundedStrings)
{
    const std::string bytes("\x09\x00\x00\x00\xff\xff"
                            "abcdefghij\0"
                            "tail",
                            21);
    CRecordCursor cursor = cursorOver(bytes);
    CMeshFieldReader reader(cursor, false);
    int32_t version = 0;
    int16_t link = 0;
    ASSERT_TRUE(reader.readLong(version) && reader.readWord(link));
    EXPECT_EQ(version, 9);
    EXPECT_EQ(link, -1);
    char name[5];
    ASSERT_TRUE(reader.readString(name, sizeof(name))); // cut to fit
    EXPECT_STREQ(name, "abcd");
    EXPECT_FALSE(reader.readString(name, sizeof(name))); // no terminator before the end
    int32_t more = 0;
    EXPECT_TRUE(reader.readLong(more));
    EXPECT_FALSE(reader.readLong(more));
}

// An empty list's values (a count of zero, room that may be null) read as nothing, in both forms.
TEST(CMeshFieldReader, AnEmptyListReadsNothing)
{
    const std::string text = "\tlong\t0x00000007\n";
    const std::string binary("\x07\x00\x00\x00", 4);
    for (const bool isText : {true, false})
    {
        SCOPED_TRACE(isText ? "text" : "binary");
        CRecordCursor cursor = cursorOver(isText ? text : binary);
        CMeshFieldReader reader(cursor, isText);
        EXPECT_TRUE(reader.read(nullptr, 0));
        EXPECT_TRUE(reader.readFloats(nullptr, 0));
        int32_t value = 0;
        ASSERT_TRUE(reader.readLong(value));
        EXPECT_EQ(value, 7);
    }
}

TEST(CMeshFieldReader, RefusesNumbersThatAreNotFinite)
{
    const std::string text = "\tfloat\tnan,\t1.0\n";
    CRecordCursor cursor = cursorOver(text);
    CMeshFieldReader reader(cursor, true);
    float v[2];
    EXPECT_FALSE(reader.readFloats(v, 2));
}

// Every float token reads as strtof reads it, bit for bit, whichever way it is parsed.
TEST(CMeshFieldReader, TextFloatsReadAsStrtofReadsThem)
{
    const char* const tokens[] = {
        "1.000000", "-2.500000", "0.100000", "-0.000000", "123456.789", "3.4028235e38",
        "1e-45",    "1e-50",     "+2.5",     "0x1p3",     "1.5abc",     ".5",
        "5.",       "7",         "0.1f",     "-1e-40",    "16777217",   "0.3333333432674408",
    };
    for (const char* token : tokens)
    {
        SCOPED_TRACE(token);
        const std::string text = std::string("\tfloat\t") + token + "\t;value\n";
        CRecordCursor cursor = cursorOver(text);
        CMeshFieldReader reader(cursor, true);
        float value = 0.0f;
        ASSERT_TRUE(reader.read(&value, sizeof(value)));
        const float expected = std::strtof(token, nullptr);
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof(value)), 0) << value << " " << expected;
    }
}

// Every hexadecimal token reads as strtoll reads it in base 16, held at the signed 32-bit range.
TEST(CMeshFieldReader, TextHexValuesReadAsStrtollReadsThem)
{
    const char* const tokens[] = {
        "0x00000009",
        "0xffffffff",
        "0x7fffffff",
        "0x80000000",
        "-0x80000000",
        "-0x80000001",
        "+1f",
        "-1",
        "FFFFFFFFFFFFFFFFFFFF",
        "-FFFFFFFFFFFFFFFFFFFF",
        "0x",
        "0xg",
        "0X1A",
        "12;x",
        "zz",
        "\v\f7",
        "-",
        "0",
        "0X0000001a",
        "0xABCDEF12",
        "0x0000000g",
        "0x-0000001",
        "0x00000001x",
    };
    for (const char* token : tokens)
    {
        SCOPED_TRACE(token);
        const std::string text = std::string("\tlong\t") + token + "\t;value\n";
        CRecordCursor cursor = cursorOver(text);
        CMeshFieldReader reader(cursor, true);
        int32_t value = 0;
        ASSERT_TRUE(reader.readLong(value));
        const long long expected = std::strtoll(token, nullptr, 16);
        EXPECT_EQ(value,
                  static_cast<int32_t>(std::clamp<long long>(expected, INT32_MIN, INT32_MAX)));
    }
}

// Lines read in place and lines that need the copy (a carriage return inside, a zero, a line
// longer than the 255 characters taken at once, whose rest is the next line) give the same
// values.
TEST(CMeshFieldReader, TextLinesSplitAlikeWhereverTheyLie)
{
    const std::string longLine = "\tbyte\t" + std::string(243, ' ') + "0x1,0x2,0x3\n";
    const struct
    {
        std::string text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"\tbyte\t0x1,\t0x2\r\n\tbyte 0x3\n", {1, 2, 3}},
        {"\tbyte\t0x1,\r0x2\n\tbyte 0x3\n", {1, 2, 3}},
        {std::string("\tbyte\t0x1,0x2\0\tbyte 0x3\n", 24), {1, 2, 3}},
        {"\tbyte\t0x1,\"0x2\"\t;0x9\n0x3\n", {1, 2, 3}},
        {longLine, {1, 0, 2, 3}}, // "0x1,0x" then "2,0x3": the cut splits the second value
        {"\tBYTE\t0x1 bytes 0x2\n", {1, 0xb, 2}}, // only a whole type word names a type
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.text));
        CRecordCursor cursor = cursorOver(c.text);
        CMeshFieldReader reader(cursor, true);
        std::vector<uint8_t> bytes(c.bytes.size());
        ASSERT_TRUE(reader.read(bytes.data(), bytes.size()));
        EXPECT_EQ(bytes, c.bytes);
    }
}

// Tokens end only at separators, however many characters they hold and wherever characters that
// sort below the separators' neighbours ('#', '(', '+', ...) lie in them; runs of tabs of any
// length separate as one tab does.
TEST(CMeshFieldReader, TokensEndOnlyAtSeparators)
{
    const struct
    {
        std::string text;
        const char* name;
    } cases[] = {
        {"\tstring\t\"tex#(1)+.bmp     \"\t;name\n", "tex#(1)+.bmp"},
        {"\tstring\t\"abcdefg!\"\n", "abcdefg!"},
        {"\tstring\t\"abcdefgh!ijklmnopq&r\"\n", "abcdefgh!ijklmnopq&r"},
        {"\tstring\t\"a,bcdefghijk\"\n", "a"},
        {"\tstring\t\"abc def ghijklm\"\n", "abc"},
        {"\tstring\t" + std::string(17, '\t') + "name\t\t;x\n", "name"},
        {"\tstring\t\t\t\t\t\t\t\t\t tail", "tail"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.text));
        CRecordCursor cursor = cursorOver(c.text);
        CMeshFieldReader reader(cursor, true);
        char name[32] = {};
        ASSERT_TRUE(reader.readString(name, sizeof name));
        EXPECT_STREQ(name, c.name);
    }
    const std::string numbers = std::string("\tfloat") + std::string(16, '\t') +
                                "-12.250000,\t0.500000,0.125000" + std::string(9, '\t') +
                                ";a comment\n";
    CRecordCursor cursor = cursorOver(numbers);
    CMeshFieldReader reader(cursor, true);
    float v[3] = {};
    ASSERT_TRUE(reader.readFloats(v, 3));
    EXPECT_EQ(v[0], -12.25f);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(v[2], 0.125f);
}

// The values a text read copies out read alike in the binary form: numbers, strings whole (a
// string cut to its destination is kept whole), empty strings and values on partly used lines.
TEST(CMeshFieldReader, CopiedFieldsReadAlikeInTheBinaryForm)
{
    const std::string text = "\tfloat\t1.000000,\t-2.500000,\t0.100000\t;vertex 0\n"
                             "\tbyte\t0xff,\t0x00,\t0x33,\t0x44\t;the fourth is left\n"
                             "\tlong\t0x00000009\t;version\n"
                             "\tstring\t\"frm-H_POV\"\t;name\n"
                             "\tstring\t\"a_long_texture_name.tga\"\t;cut\n"
                             "\tstring\t\"\"\t;empty\n"
                             "\tword\t0xfffe\n";
    const auto readAll = [](CMeshFieldReader& reader)
    {
        float v[3] = {};
        uint8_t rgb[3] = {};
        int32_t version = 0;
        char name[32] = {};
        char cut[8] = {};
        char empty[4] = {'x'};
        int16_t word = 0;
        EXPECT_TRUE(reader.readFloats(v, 3) && reader.read(rgb, 3) && reader.readLong(version) &&
                    reader.readString(name, sizeof name) && reader.readString(cut, sizeof cut) &&
                    reader.readString(empty, sizeof empty) && reader.readWord(word));
        EXPECT_FALSE(reader.readWord(word)); // the end of the data
        return testing::PrintToString(std::vector<float>(v, v + 3)) + " " +
               testing::PrintToString(std::vector<int>(rgb, rgb + 3)) + " " +
               std::to_string(version) + " " + name + "|" + cut + "|" + empty + "| " +
               std::to_string(word);
    };
    CRecordCursor cursor = cursorOver(text);
    CMeshFieldReader reader(cursor, true);
    std::string fields;
    reader.copyFieldsTo(&fields);
    const std::string fromText = readAll(reader);
    EXPECT_EQ(fromText, "{ 1, -2.5, 0.1 } { 255, 0, 51 } 9 frm-H_POV|a_long_|| -2");
    CRecordCursor binary = cursorOver(fields);
    CMeshFieldReader replay(binary, false);
    EXPECT_EQ(readAll(replay), fromText);
}
