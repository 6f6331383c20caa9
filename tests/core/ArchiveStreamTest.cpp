/*
 * Checks the reading and writing of values in text and binary form, through files and through a
 * cursor over bytes in memory. Most tests write to a scratch file and compare its bytes, or read
 * prepared bytes back. The form depends on a global flag as well as the flag passed to a call, so
 * tests of the binary form clear the global one for their own scope. Refused input must leave the
 * caller's variable as it was.
 */
#include "core/ArchiveStream.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace
{

// A scratch file to write into and read back, or to read prepared text from.
class ScratchStream
{
  public:
    // tmpfile opens for binary update, so line ends are kept byte for byte, and the file
    // disappears when closed.
    ScratchStream() : m_file(std::tmpfile()) {}
    explicit ScratchStream(const std::string& contents) : ScratchStream()
    {
        std::fwrite(contents.data(), 1, contents.size(), m_file);
        // Reading may follow writing on the same stream only after a reposition, and it has to
        // start at the first byte.
        std::rewind(m_file);
    }
    // A copy would close the same file twice.
    ScratchStream(const ScratchStream&) = delete;
    ScratchStream& operator=(const ScratchStream&) = delete;
    ~ScratchStream() { std::fclose(m_file); }

    FILE* file() const { return m_file; }
    std::string contents() const
    {
        std::rewind(m_file);
        std::string bytes;
        // The int keeps a byte 0xFF apart from EOF; the binary form of minus infinity contains
        // such bytes.
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file))
        {
            bytes.push_back(static_cast<char>(c));
        }
        // Clears the end-of-file state and leaves the stream at its start.
        std::rewind(m_file);
        return bytes;
    }

  private:
    FILE* m_file;
};

std::string written(const std::function<bool(FILE*)>& write)
{
    ScratchStream stream;
    EXPECT_TRUE(write(stream.file()));
    return stream.contents();
}

// The binary form is used only when the global text flag is clear too.
class BinaryFormScope
{
  public:
    BinaryFormScope() { gSerializeText = false; }
    BinaryFormScope(const BinaryFormScope&) = delete;
    BinaryFormScope& operator=(const BinaryFormScope&) = delete;
    // Sets text outright instead of restoring an earlier value, so the end of a nested scope would
    // also end the binary form of the outer one.
    ~BinaryFormScope() { gSerializeText = true; }
};

constexpr float INF = std::numeric_limits<float>::infinity();
const std::string LARGEST_FLOAT = "340282346638528859811704183484516925440.000000\n";

} // namespace

TEST(ArchiveStream, TextLinesOfScalars)
{
    const struct
    {
        const char* what;
        std::function<bool(FILE*)> write;
        // Values the text cannot carry are replaced: infinities become the largest finite float of
        // their sign, NaN the negative one, and negative zero and subnormals plain zero. Empty and
        // null strings both become None, so no line is blank.
        std::string text;
    } cases[] = {
        {"float", [](FILE* f) { return writeFloat(f, 1.5f); }, "1.500000\n"},
        {"negative float", [](FILE* f) { return writeFloat(f, -2.0f); }, "-2.000000\n"},
        {"infinity", [](FILE* f) { return writeFloat(f, INF); }, LARGEST_FLOAT},
        {"minus infinity", [](FILE* f) { return writeFloat(f, -INF); }, "-" + LARGEST_FLOAT},
        {"NaN", [](FILE* f) { return writeFloat(f, std::nanf("")); }, "-" + LARGEST_FLOAT},
        {"negative zero", [](FILE* f) { return writeFloat(f, -0.0f); }, "0.000000\n"},
        {"subnormal", [](FILE* f) { return writeFloat(f, 1e-39f); }, "0.000000\n"},
        {"below six decimals", [](FILE* f) { return writeFloat(f, 0.0000001f); }, "0.000000\n"},
        {"double", [](FILE* f) { return writeDouble(f, -0.125); }, "-0.125000\n"},
        {"int", [](FILE* f) { return writeInt(f, -7); }, "-7\n"},
        {"char", [](FILE* f) { return writeChar(f, 'Q'); }, "Q\n"},
        {"flag", [](FILE* f) { return writeBool(f, 1); }, "1\n"},
        {"flag byte", [](FILE* f) { return writeBool(f, 200); }, "200\n"},
        {"string", [](FILE* f) { return writeString(f, "Gate_01"); }, "Gate_01\n"},
        {"empty string", [](FILE* f) { return writeString(f, ""); }, "None\n"},
        {"null string", [](FILE* f) { return writeString(f, nullptr); }, "None\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.write), c.text);
    }
    const std::string largestDouble = written([](FILE* f) { return writeDouble(f, HUGE_VAL); });
    EXPECT_EQ(largestDouble.substr(0, 17), "17976931348623157");
    // 309 digits, then the point, six decimals and the newline make 317 characters. Only the first
    // 17 digits are compared above.
    EXPECT_EQ(largestDouble.size(), 309u + 8u);
}

TEST(ArchiveStream, CompoundValuesInTheirOrder)
{
    // The fourth component goes first in the file, so the reader has to put it back last.
    float sphere[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(written([&](FILE* f) { return writeVec4(f, sphere); }),
              "4.000000\n1.000000\n2.000000\n3.000000\n");
    float read[4] = {};
    ScratchStream in("4.000000\n1.000000\n2.000000\n3.000000\n");
    ASSERT_TRUE(readVec4(in.file(), read));
    EXPECT_EQ(std::memcmp(read, sphere, sizeof(read)), 0);

    // A default matrix is the identity: twelve numbers, the three axes row by row and then the
    // zero translation.
    CMatrix43 identity;
    EXPECT_EQ(written([&](FILE* f) { return writeMatrix43(f, identity); }),
              "1.000000\n0.000000\n0.000000\n0.000000\n1.000000\n0.000000\n"
              "0.000000\n0.000000\n1.000000\n0.000000\n0.000000\n0.000000\n");

    // Vector writers clamp the caller's own components; scalar writers a copy.
    CVector3 v{INF, 1.0f, -0.0f};
    // Only the effect on v matters here; the text is dropped.
    written([&](FILE* f) { return writeVec3(f, v); });
    EXPECT_EQ(v.x, std::numeric_limits<float>::max());
    EXPECT_FALSE(std::signbit(v.z));
}

TEST(ArchiveStream, TextAndBinaryFormsRoundTrip)
{
    const auto roundTrip = [](float matrixTolerance)
    {
        // With the call's own flag clear, the global flag alone picks the form, so one body serves
        // both.
        const bool text = false;
        ScratchStream stream;
        FILE* f = stream.file();
        CVector3 v{1.25f, -3.5f, 1e30f};
        float sphere[4] = {0.5f, 0.25f, -8.0f, 12.0f};
        CMatrix43 m;
        m.setEuler(0.5f, 0.25f, 0.0f, {100.0f, 2.0f, -30.0f});
        // Taken before writing, because the vector writers may change the components they are
        // given.
        const CMatrix43 saved = m;
        ASSERT_TRUE(writeInt(f, -123456, text) && writeChar(f, 'x', text) &&
                    writeFloat(f, 0.75f, text) && writeDouble(f, 2.5e10, text) &&
                    writeBool(f, 1, text) && writeString(f, "frm-H_POV", text) &&
                    writeVec3(f, v, text) && writeVec4(f, sphere, text) &&
                    writeMatrix43(f, m, text));
        // The reads below must follow the order of the writes, since nothing in the stream tells
        // which value comes next.
        std::rewind(f);
        int32_t i = 0;
        char c = 0;
        float x = 0.0f;
        double d = 0.0;
        uint8_t flag = 0;
        char name[32] = {};
        CVector3 v2;
        float sphere2[4] = {};
        CMatrix43 m2;
        ASSERT_TRUE(readInt(f, i, text) && readChar(f, c, text) && readFloat(f, x, text) &&
                    readDouble(f, d, text) && readBool(f, flag, text) &&
                    readString(f, name, sizeof(name), text) && readVec3(f, v2, text) &&
                    readVec4(f, sphere2, text) && readMatrix43(f, m2, text));
        EXPECT_EQ(i, -123456);
        EXPECT_EQ(c, 'x');
        EXPECT_EQ(x, 0.75f);
        EXPECT_EQ(d, 2.5e10);
        EXPECT_EQ(flag, 1);
        EXPECT_STREQ(name, "frm-H_POV");
        EXPECT_EQ(v2.x, 1.25f);
        EXPECT_EQ(v2.y, -3.5f);
        // The margin is a millionth of the value, room for the many digits of a large number in
        // text.
        EXPECT_NEAR(v2.z, 1e30f, 1e24f);
        EXPECT_EQ(std::memcmp(sphere2, sphere, sizeof(sphere)), 0);
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 3; ++col)
            {
                EXPECT_NEAR(m2.m[row][col], saved.m[row][col], matrixTolerance);
            }
        }
        // Nothing is left over, so each reader took exactly what its writer produced, line ends
        // included.
        EXPECT_EQ(std::fgetc(f), EOF);
    };
    {
        SCOPED_TRACE("text");
        // Rounding to six decimals is off by at most half of 0.000001.
        roundTrip(5e-7f); // six decimals
    }
    {
        SCOPED_TRACE("binary");
        // Has to live until roundTrip returns; its end brings the text form back.
        const BinaryFormScope binary;
        roundTrip(0.0f);
    }
}

TEST(ArchiveStream, BinaryFormIsLittleEndianRawBytes)
{
    const BinaryFormScope binary;
    EXPECT_EQ(written([](FILE* f) { return writeInt(f, 0x01020304); }), "\x04\x03\x02\x01");
    EXPECT_EQ(written([](FILE* f) { return writeBool(f, 7); }), "\x07");
    // Holds zero bytes, so the length is given; a plain literal would stop at the first of them.
    EXPECT_EQ(written([](FILE* f) { return writeFloat(f, 1.0f); }), std::string("\0\0\x80\x3F", 4));
    // Infinity is clamped in binary too: these are the bytes of the largest negative float,
    // 0xFF7FFFFF.
    EXPECT_EQ(written([](FILE* f) { return writeFloat(f, -INF); }), "\xFF\xFF\x7F\xFF");
    // A call's own text flag still asks for the text form, and strings have only that.
    EXPECT_EQ(written([](FILE* f) { return writeInt(f, 5, true); }), "5\n");
    EXPECT_EQ(written([](FILE* f) { return writeString(f, "abc"); }), "abc\n");

    float x = 3.0f;
    // The bytes of 0x7FC00000, a quiet NaN. The reader refuses it although all four bytes are
    // there.
    ScratchStream nan(std::string("\0\0\xC0\x7F", 4));
    EXPECT_FALSE(readFloat(nan.file(), x));
    EXPECT_EQ(x, 3.0f);
    // Two of the four bytes an int needs.
    ScratchStream shortInt(std::string("\x01\x02", 2));
    int32_t i = 9;
    EXPECT_FALSE(readInt(shortInt.file(), i));
    EXPECT_EQ(i, 9);
}

TEST(ArchiveStream, TextReadsRefuseBadValuesAndKeepTargets)
{
    uint8_t flag = 5;
    // The number is cut to one byte instead of refused: 300 - 256 = 44.
    ScratchStream wrapped("300\n");
    EXPECT_TRUE(readBool(wrapped.file(), flag));
    EXPECT_EQ(flag, 44);

    ScratchStream letters("abc\n");
    flag = 5;
    EXPECT_FALSE(readBool(letters.file(), flag));
    EXPECT_EQ(flag, 5);

    // A refused word stays in the stream: readInt fails on Gate twice, readString then takes it,
    // and the 12 behind it can be read.
    ScratchStream stuck("Gate\n12\n");
    int32_t value = 17;
    EXPECT_FALSE(readInt(stuck.file(), value));
    EXPECT_EQ(value, 17);
    EXPECT_FALSE(readInt(stuck.file(), value));
    char name[16] = {};
    EXPECT_TRUE(readString(stuck.file(), name, sizeof(name)));
    EXPECT_STREQ(name, "Gate");
    EXPECT_TRUE(readInt(stuck.file(), value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(readInt(stuck.file(), value)); // end of the stream
    EXPECT_EQ(value, 12);

    // The last one is a proper number but above the float range, which ends near 3.4e38.
    const char* notFinite[] = {"nan\n", "inf\n", "-infinity\n", "1e39\n"};
    for (const char* text : notFinite)
    {
        ScratchStream in(text);
        float x = 2.0f;
        EXPECT_FALSE(readFloat(in.file(), x)) << text;
        EXPECT_EQ(x, 2.0f) << text;
    }
    // This is 2 to the power 32, which would wrap to 0 in 32 bits; it is refused instead.
    ScratchStream tooBig("4294967296\n");
    EXPECT_FALSE(readInt(tooBig.file(), value));
    EXPECT_EQ(value, 12);
}

TEST(ArchiveStream, StringReadsStayWithinTheBuffer)
{
    // The buffer of 16 includes the terminator. The first line is refused but still consumed,
    // since the next read gives None, which comes back as that word and not as an empty string.
    ScratchStream in("abcdefghijklmnop\nNone\nabcdefghijklmno\n");
    char name[16] = "kept";
    EXPECT_FALSE(readString(in.file(), name, sizeof(name))); // 16 characters do not fit
    EXPECT_STREQ(name, "kept");
    EXPECT_TRUE(readString(in.file(), name, sizeof(name)));
    EXPECT_STREQ(name, "None");
    EXPECT_TRUE(readString(in.file(), name, sizeof(name))); // 15 characters do
    EXPECT_STREQ(name, "abcdefghijklmno");
    EXPECT_FALSE(readString(in.file(), name, sizeof(name)));
}

TEST(ArchiveStream, VersionLineAndLines)
{
    EXPECT_EQ(written([](FILE* f) { return writeVersionLine(f, 2); }),
              std::string("version:2\0", 10));
    // Written as a subtraction because 2147483648 does not fit an int before the minus applies.
    EXPECT_EQ(written([](FILE* f) { return writeVersionLine(f, -2147483647 - 1); }),
              std::string("version:-2147483648\0", 20));

    ScratchStream in("first line\nsecond\n");
    // Room for seven characters and the terminator, so a longer line comes in pieces and only the
    // last piece carries the newline.
    char line[8];
    ASSERT_TRUE(readLine(in.file(), line, sizeof(line)));
    EXPECT_STREQ(line, "first l");
    ASSERT_TRUE(readLine(in.file(), line, sizeof(line)));
    EXPECT_STREQ(line, "ine\n");
}

TEST(ArchiveStream, RecordVersionLine)
{
    const std::string longLine = "version:5" + std::string(300, 'x') + "\nnext";
    const struct
    {
        std::string bytes;
        int32_t version;
        // The offset lies past the line's end, a newline or a zero byte: "version: -12abc" has 15
        // characters, so 16. Letter case is ignored, text after the number is skipped and a number
        // too large stops at the int maximum. Without the word at the very start, the version is 0
        // and the cursor does not move.
        size_t offsetAfter;
    } cases[] = {
        {"VERSION:7\nrest", 7, 10},
        {std::string("version:\0rest", 13), 0, 9},
        {std::string("version:2\0", 10), 2, 10},
        {"vers\nversion:3\n", 0, 0},
        {"no version here\n", 0, 0},
        {"version: -12abc\nx", -12, 16},
        {"Version:99999999999\n", 2147483647, 20},
        {"version:3", 3, 9},
        {"", 0, 0},
        {longLine, 5, longLine.size() - 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        CRecordCursor cursor(data, c.bytes.size());
        EXPECT_EQ(recParseVersion(cursor), c.version);
        EXPECT_EQ(static_cast<size_t>(cursor.position - data), c.offsetAfter);
    }
}

TEST(ArchiveStream, RecordReaders)
{
    const std::string text = "  12 word\n-3.5\n1.0\n2.0\n3.0\nwall\n";
    CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    int32_t i = 0;
    ASSERT_TRUE(recReadInt(cursor, i));
    EXPECT_EQ(i, 12);
    // The rest of the line is skipped, but the newline stays for the next reader to pass over.
    EXPECT_EQ(*cursor.position, '\n');
    float x = 0.0f;
    ASSERT_TRUE(recReadFloat(cursor, x));
    EXPECT_EQ(x, -3.5f);
    CVector3 v;
    ASSERT_TRUE(recReadVec3(cursor, v));
    EXPECT_EQ(v, (CVector3{1.0f, 2.0f, 3.0f}));
    // The next word is wall, which is no number, so i keeps its 12.
    EXPECT_FALSE(recReadInt(cursor, i));
    EXPECT_EQ(i, 12);

    // The failure comes only at the third component, and z must still hold its old value.
    const std::string bad = "1.0\n2.0\nnan\n";
    CRecordCursor badCursor(reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
    CVector3 kept{7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(recReadVec3(badCursor, kept));
    EXPECT_EQ(kept.z, 7.0f);
}

TEST(ArchiveStream, ReadsLinesEndedByCarriageReturnAndLineFeed)
{
    // The carriage return must not end up in the name or be taken for the char that follows.
    ScratchStream in("12\r\n3.500000\r\nGate_01\r\n1\r\nZ\r\n");
    int32_t i = 0;
    float x = 0.0f;
    char name[16] = {};
    uint8_t flag = 0;
    char c = 0;
    ASSERT_TRUE(readInt(in.file(), i) && readFloat(in.file(), x) &&
                readString(in.file(), name, sizeof(name)) && readBool(in.file(), flag) &&
                readChar(in.file(), c));
    EXPECT_EQ(i, 12);
    EXPECT_EQ(x, 3.5f);
    EXPECT_STREQ(name, "Gate_01");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(c, 'Z');

    // The version reader has to cope with both end characters too, so that the next read finds the
    // 1.
    const std::string record = "version:2\r\n1\r\n";
    CRecordCursor cursor(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    EXPECT_EQ(recParseVersion(cursor), 2);
    ASSERT_TRUE(recReadInt(cursor, i));
    EXPECT_EQ(i, 1);
}
