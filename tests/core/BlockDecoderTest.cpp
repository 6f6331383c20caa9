/*
 * Feeds hand-built packed byte strings to the block decoder and compares the decoded text or the
 * exact error message. Packed data is a run of blocks, each a three-byte head followed by a
 * payload of raw bytes or instructions. One table holds input that decodes, the other input that
 * must be refused with the place of the fault, and both go through the same wrapper.
 */
#include "core/BlockDecoder.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// The length in the head counts the head itself and is stored low byte first: the payload "xyz"
// gives 6, so the block starts 00 06 00. Two bytes hold it, so a payload can have at most 65532
// bytes.
std::string block(uint8_t kind, const std::string& payload)
{
    const size_t length = payload.size() + 3;
    return std::string{static_cast<char>(kind), static_cast<char>(length & 0xFF),
                       static_cast<char>(length >> 8)} +
           payload;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
    {
        out += static_cast<char>(v);
    }
    return out;
}

std::string decode(const std::string& packed, std::string& error)
{
    std::vector<uint8_t> output;
    if (!decodeBlocks(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), output,
                      error))
    {
        return "<failed>";
    }
    return std::string(output.begin(), output.end());
}

// The period of 23 shares no factor with the distances 2048 and 8192 used below, so a copy taken
// from a slightly wrong place gives different letters.
std::string sequence(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += static_cast<char>('a' + i % 23);
    }
    return text;
}

} // namespace

TEST(BlockDecoder, DecodesEveryInstructionAtTheEndsOfItsRange)
{
    const std::string first = sequence(8192);
    // Counts are stored less the smallest one the instruction allows: 0x3F gives 63 + 1 = 64
    // literals, 0x4F gives a fill of 15 + 3 = 18, and 0x57 0xFF gives 2047 + 65 = 2112 literals.
    // Copies store their distance less 1, so 0x80 0x02 goes back 3 bytes. A copy may be longer
    // than its distance: from 1 byte back it repeats what it has just written.
    const struct
    {
        const char* name;
        std::string packed;
        std::string decoded;
    } cases[] = {
        {"empty file", "", ""},
        {"worked example", bytes({0x01, 0x08, 0x00, 0x01, 'a', 'b', 0x40, 'c'}), "abccc"},
        {"empty stored block", block(0, ""), ""},
        {"stored block", block(0, "xyz"), "xyz"},
        {"one literal", block(1, bytes({0x00, 'q'})), "q"},
        {"64 literals", block(1, std::string("\x3f") + sequence(64)), sequence(64)},
        {"fill of 3", block(1, "\x40z"), "zzz"},
        {"fill of 18", block(1, "\x4fz"), std::string(18, 'z')},
        {"65 literals", block(1, bytes({0x50, 0x00}) + sequence(65)), sequence(65)},
        {"2112 literals", block(1, bytes({0x57, 0xFF}) + sequence(2112)), sequence(2112)},
        {"fill of 19", block(1, bytes({0x58, 0x00, 'k'})), std::string(19, 'k')},
        {"fill of 2066", block(1, bytes({0x5F, 0xFF, 'k'})), std::string(2066, 'k')},
        {"long copy from 1", block(1, bytes({0x00, 'r', 0x60, 0x00, 0x00})), "rrrrr"},
        {"long copy of 259 from 8192", block(0, first) + block(1, bytes({0x7F, 0xFF, 0xFF})),
         first + first.substr(0, 259)},
        {"short copy from 1", block(1, bytes({0x00, 's', 0x80, 0x00})), "ssss"},
        {"short copy of 18 from 2048", block(0, sequence(2048)) + block(1, bytes({0xFF, 0xFF})),
         sequence(2048) + sequence(18)},
        {"copy into an earlier block", block(0, "abc") + block(1, bytes({0x80, 0x02})), "abcabc"},
        {"kind 2 block skipped", block(2, "junk") + block(0, "ok"), "ok"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(decode(c.packed, error), c.decoded) << error;
    }
}

TEST(BlockDecoder, StopsAtTheFirstFault)
{
    // 32 fills of 2066 bytes make 66112, above the block limit of 65535. With 31 a block stays
    // legal at 64046 bytes; 65 such blocks give 4162990 bytes and the 66th passes the file limit.
    // Each takes 93 + 3 packed bytes, hence the error at offset 65 * 96 = 6240.
    std::string manyFills;
    for (int i = 0; i < 32; ++i)
    {
        manyFills += bytes({0x5F, 0xFF, 'f'});
    }
    std::string tooLong;
    for (int i = 0; i < 66; ++i)
    {
        tooLong += block(1, manyFills.substr(0, 31 * 3));
    }
    // The leading offset is that of the block's head; the payload offset is counted after the
    // instruction's own bytes. In the overrun case 0x05 asks for 6 literals and 1 is there, so 5
    // are missing.
    const struct
    {
        const char* name;
        std::string packed;
        const char* error;
    } cases[] = {
        {"head cut", bytes({0x01, 0x05}), "offset 0: the data ends inside a block head"},
        {"length below 3", bytes({0x00, 0x02, 0x00}),
         "offset 0: block length 2 is below 3 or past the end of the data"},
        {"length past the end", block(0, "ok") + bytes({0x00, 0x10, 0x00, 'a'}),
         "offset 5: block length 16 is below 3 or past the end of the data"},
        {"negative length", bytes({0x00, 0x00, 0x80}),
         "offset 0: block length 32768 is below 3 or past the end of the data"},
        {"literals overrun", block(1, bytes({0x05, 'a'})),
         "offset 0: instruction at payload offset 1 needs 5 bytes past the block's end"},
        {"fill operand missing", block(1, bytes({0x40})),
         "offset 0: instruction at payload offset 1 needs 1 bytes past the block's end"},
        {"copy before the start", block(1, bytes({0x00, 'a', 0x80, 0x01})),
         "offset 0: back reference of 2 bytes at payload offset 4 reaches before the start"},
        {"long copy before the start", block(1, bytes({0x60, 0x00, 0x00})),
         "offset 0: back reference of 1 bytes at payload offset 3 reaches before the start"},
        {"block output above 65535", block(1, manyFills),
         "offset 0: block decodes to more than 65535 bytes"},
        {"file output above 4 MB", tooLong, "offset 6240: file decodes to more than 4194304 bytes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(decode(c.packed, error), "<failed>");
        EXPECT_EQ(error, c.error);
    }
}
