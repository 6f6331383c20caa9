/*
 * Pins down how convertMeshText turns mesh text into little-endian bytes. A type word (byte, word,
 * long, float or string) decides how the values after it are written; the tests go from single
 * tokens, through types, comments and line ends, to a whole mesh. The tables pair an input text
 * with a hexadecimal list. The result is put into the same notation and the list into the same
 * spacing, so both compare as strings and a failure prints two readable dumps.
 */
#include "tools/tolvern/MeshText.h"

#include "tests/tools/tolvern/ByteText.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

std::string converted(const std::string& text) { return hexFromBytes(convertMeshText(text)); }

// The round trip through bytes evens out the spacing, so expected lists may group their fields
// with wider gaps: "09 00  01 00" comes back as "09 00 01 00". Reading stops at the first text
// that is not hexadecimal, so a typing slip in a list shortens the expected value.
std::string dump(const std::string& hex) { return hexFromBytes(bytesFromHex(hex)); }

// One input and its expected bytes in hexadecimal. Both are zero-terminated, so a text with a NUL
// inside it cannot be tested through this table.
struct ConversionCase
{
    const char* text;
    const char* bytes;
};

// Takes a half-open range, so tables of different lengths can share it. A mismatch does not stop
// the loop, and the trace names the text that failed.
void expectConversions(const ConversionCase* first, const ConversionCase* last)
{
    for (const ConversionCase* c = first; c != last; ++c)
    {
        SCOPED_TRACE(c->text);
        EXPECT_EQ(converted(c->text), dump(c->bytes));
    }
}

// Integers are held at the signed 32-bit range, then their low bits are written: a word written
// 0xfffffffe is -1, as the editor reads it from the text.
TEST(MeshText, WritesIntegersHeldAtTheSignedRangeAsTheirLowBits)
{
    // Digits are hexadecimal with or without 0x, in either case. 0xffffffff is 4294967295, above
    // the limit, so it is held at 0x7fffffff: a long shows that as ff ff ff 7f, while a word keeps
    // its low half, ff ff. A long of four ff bytes therefore needs the text -1. Twenty F digits
    // exceed even 64 bits and must still be held at the limit, not wrap. Reading ends at the first
    // character that is no digit, so 12g4 gives 0x12; a value without digits is still written, as
    // zero in full width, which keeps later fields in place.
    const ConversionCase cases[] = {
        {"\tlong\t0x00000009\t\t\t\t\t\t\t\t\t\t;version\n", "09 00 00 00"},
        {"\tword\t0xffffffff\t\t\t\t\t\t\t\t\t\t;parent\n", "ff ff"},
        {"\tword\t0xfffffffe\n", "ff ff"},
        {"\tword\t0x00007fff\n", "ff 7f"},
        {"\tlong\t0x7fffffff\n", "ff ff ff 7f"},
        {"\tlong\t0x80000000\n", "ff ff ff 7f"},
        {"\tlong\t0xffffffff\n", "ff ff ff 7f"},
        {"\tlong\t0x123456789\n", "ff ff ff 7f"},
        {"\tlong\tFFFFFFFFFFFFFFFFFFFF\n", "ff ff ff 7f"},
        {"\tlong\t-1\n", "ff ff ff ff"},
        {"\tword\t-0x2\n", "fe ff"},
        {"\tlong\t-0x80000000\n", "00 00 00 80"},
        {"\tlong\t-0x80000001\n", "00 00 00 80"},
        {"\tlong\t-FFFFFFFFFFFFFFFFFFFF\n", "00 00 00 80"},
        {"\tlong\t+0X1A\n", "1a 00 00 00"},
        {"\tbyte\t0xff,\t0x80,\t0x00\t\t\t\t\t\t\t;vertex color 0\n", "ff 80 00"},
        {"\tbyte\t0x1ff\n", "ff"},
        {"\tbyte\t7F\n", "7f"},
        {"\tword\t12g4\n", "12 00"},
        {"\tlong\tzz\n", "00 00 00 00"},
        {"\tlong\t0x\n", "00 00 00 00"},
        {"\tlong\t-\n", "00 00 00 00"},
        {"\tbyte\t\"0x41\"\n", "41"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

TEST(MeshText, WritesFloatsAsSingles)
{
    // 3.4028235e38 still rounds to the largest finite single, 7f7fffff, while 3.4028236e38 rounds
    // up to infinity, 7f800000. Values beyond even the range of a double go to infinity or zero
    // with their sign, and -0 keeps its sign bit. As with integers, reading ends at the first
    // character that does not fit, so 2.5E-1x is 0.25. The words inf and nan and the hexadecimal
    // 0x10 must give zero, although strtod would accept all three, so a plain call of it cannot
    // replace the number reader.
    const ConversionCase cases[] = {
        {"\tfloat\t1.000000,\t-2.500000,\t0.000000\t\t\t\t;vertex 0\n",
         "00 00 80 3f  00 00 20 c0  00 00 00 00"},
        {"\tfloat\t0.1\n", "cd cc cc 3d"},
        {"\tfloat\t.25\n", "00 00 80 3e"},
        {"\tfloat\t+3\n", "00 00 40 40"},
        {"\tfloat\t1e3\n", "00 00 7a 44"},
        {"\tfloat\t2.5E-1x\n", "00 00 80 3e"},
        {"\tfloat\t-0\n", "00 00 00 80"},
        {"\tfloat\t3.4028235e38\n", "ff ff 7f 7f"},
        {"\tfloat\t3.4028236e38\n", "00 00 80 7f"},
        {"\tfloat\t1e40\n", "00 00 80 7f"},
        {"\tfloat\t-1e400\n", "00 00 80 ff"},
        {"\tfloat\t1e-400\n", "00 00 00 00"},
        {"\tfloat\tabc\n", "00 00 00 00"},
        {"\tfloat\tinf\n", "00 00 00 00"},
        {"\tfloat\tnan\n", "00 00 00 00"},
        {"\tfloat\t0x10\n", "00 00 00 00"},
        {"\tfloat\t--1\n", "00 00 00 00"},
        {"\tfloat\t.\n", "00 00 00 00"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

TEST(MeshText, WritesStringsWithOneZeroByte)
{
    // Blanks separate values even inside quotes: "a b" gives the string a, and b finds no type
    // left. A quoted name of blanks thus holds no value at all; its single zero byte comes from
    // the comment after it, which ends a string still waiting for its value as an empty one.
    // Without the comment nothing is written. A semicolon within a value opens no comment, so x;y
    // keeps its 3b.
    const ConversionCase cases[] = {
        // A padded name, then a quoted name of blanks only with and without a comment.
        {"\tstring\t\"ROOT                            \"\t\t\t\t;name               Object 0\n",
         "52 4f 4f 54 00"},
        {"\tstring\t\"                \"\t\t\t\t\t\t\t\t;textureName\n", "00"},
        {"\tstring\t\"                \"\n", ""},
        // The string ends its type: what follows on the line waits for a type word.
        {"\tstring\t\"a b\"\n", "61 00"},
        {"string \"a\" 0x5 long 0x5\n", "61 00 05 00 00 00"},
        {"string ;empty\n0x5\n", "00"},
        // A type word is never a value, even in quotes.
        {"string \"long\" 0x5\n", "05 00 00 00"},
        {"string \"x;y\"\n", "78 3b 79 00"},
        {"string\n;the type was still string\n", "00"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

TEST(MeshText, FollowsTypesAcrossLinesAndSkipsComments)
{
    // A type stays in force over line ends and comments until the next type word, and values
    // before the first type are dropped. Type words match in any case but only as a whole: bytes
    // is no type, so the 1 after it is dropped and 02 alone comes out. The text "long 1,1,1" has
    // 10 characters and gives 12 bytes, so the length of the input is no upper bound for the
    // output.
    const ConversionCase cases[] = {
        {"", ""},
        {"; only a comment\n\n", ""},
        {"0x5 1.0 \"name\"\nbyte 1\n", "01"},
        {"\tfloat\n1.0,\t2.0\n", "00 00 80 3f 00 00 00 40"},
        {"\tword\t0x00000001\n\t0x00000002\n", "01 00 02 00"},
        {"BYTE 1 Word 2 LoNg 3 FLOAT 1 STRING x\n", "01 02 00 03 00 00 00 00 00 80 3f 78 00"},
        {"byte 1 ;2 3 \"word\"\n4\n", "01 04"},
        {"byte 1;2\n", "01"},
        {"long 0x1\r\nword 0x2\r\n", "01 00 00 00 02 00"},
        {"bytes 1 byte 2\n", "02"},
        // A byte order mark joined to a type word makes it a value, ignored while no type is set.
        {"\xef\xbb\xbflong 0x1\nlong 0x2\n", "02 00 00 00"},
        // More bytes out than characters in.
        {"long 1,1,1", "01 00 00 00 01 00 00 00 01 00 00 00"},
        // The last line counts without its line feed.
        {"byte 0x7", "07"},
        {"\tstring\t\"tank\"", "74 61 6e 6b 00"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

TEST(MeshText, ConvertsLinesOfAnyLength)
{
    // Builds one line of 5005 characters without a break: the type word, then 1000 values of five
    // characters each. The digits cycle through 0 to f, so a lost or repeated value at some inner
    // boundary shifts the rest and shows up. The first comma touches the type word, which must be
    // recognised all the same.
    std::string text = "\tbyte";
    std::string expected;
    for (int i = 0; i < 1000; ++i)
    {
        text += ",\t0x";
        text += "0123456789abcdef"[i % 16];
        expected += std::string(expected.empty() ? "" : " ") + "0" + "0123456789abcdef"[i % 16];
    }
    EXPECT_EQ(converted(text + "\n"), expected);
    // A single value of 5000 characters must come out whole, followed by its one zero byte.
    EXPECT_EQ(converted("\tstring\t\"" + std::string(5000, 'n') + "\"\n"),
              hexFromBytes(std::vector<uint8_t>(5000, 'n')) + " 00");
}

// Every record of the format once: the header, a material with a UV sequence, the root object and
// a child with vertices, normals, UVs, vertex colours, a triangle, a BSP node and an SRT animation,
// as the exporter lays them out.
const char* const MESH_TEXT =
    "\tlong\t0x00000009\t\t\t\t\t\t\t\t\t\t;version\n"
    "\tlong\t0x00000001\t\t\t\t\t\t\t\t\t\t;num materials\n"
    "\tlong\t0x00000002\t\t\t\t\t\t\t\t\t\t;num objects\n"
    "\tlong\t0x00000003\t\t\t\t\t\t\t\t\t\t;flags\n"
    "\n"
    "\tfloat\t0.500000,\t0.500000,\t0.500000\t\t\t\t;ambient              material 0\n"
    "\tfloat\t1.000000,\t1.000000,\t1.000000\t\t\t\t;diffuse\n"
    "\tfloat\t0.000000,\t0.000000,\t0.000000\t\t\t\t;specular\n"
    "\tfloat\t1.000000\t\t\t\t\t\t\t\t\t\t;alpha\n"
    "\tfloat\t0.000000\t\t\t\t\t\t\t\t\t\t;reflectivity\n"
    "\tstring\t\"tank.bmp        \"\t\t\t\t\t\t\t\t;textureName\n"
    "\tlong\t0x00000040\t\t\t\t\t\t\t\t\t\t;renderFlags\n"
    "\tlong\t0x00000001\t\t\t\t\t\t\t\t\t\t;num uv animation sequences\n"
    "\n"
    "\tlong\t0x00001002\t\t\t\t\t\t\t\t\t\t;flags\n"
    "\tfloat\t0.000000\t\t\t\t\t\t\t\t\t\t;start time\n"
    "\tfloat\t2.000000\t\t\t\t\t\t\t\t\t\t;end time\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num uv keys\n"
    "\n"
    "\tfloat\t0.000000\t\t\t\t\t\t\t\t\t\t;time                 UV Key 0\n"
    "\tfloat\t0.250000,\t0.000000,\t1.000000,\t1.000000\t;uOffset, vOffset, uScale, vScale\n"
    "\n"
    "\n"
    "\tstring\t\"ROOT                            \"\t\t\t\t;name               Object 0\n"
    "\tword\t0xffffffff\t\t\t\t\t\t\t\t\t\t;parent\n"
    "\tword\t0xffffffff\t\t\t\t\t\t\t\t\t\t;sibling\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;child\n"
    "\tfloat\t1.000000,\t0.000000,\t0.000000,\t0.000000\t;local transform\n"
    "\tfloat\t0.000000,\t1.000000,\t0.000000,\t0.000000\n"
    "\tfloat\t0.000000,\t0.000000,\t1.000000,\t0.000000\n"
    "\tfloat\t0.000000,\t0.000000,\t0.000000,\t1.000000\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;num vertices\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;num normals\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;num UVs\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;num vertex colors\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;num triangles\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;num BSP Nodes\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;num animation sequences\n"
    "\n\n\n\n\n\n"
    "\tstring\t\"box                             \"\t\t\t\t;name               Object 1\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;parent\n"
    "\tword\t0xffffffff\t\t\t\t\t\t\t\t\t\t;sibling\n"
    "\tword\t0xffffffff\t\t\t\t\t\t\t\t\t\t;child\n"
    "\tfloat\t1.000000,\t0.000000,\t0.000000,\t0.000000\t;local transform\n"
    "\tfloat\t0.000000,\t1.000000,\t0.000000,\t0.000000\n"
    "\tfloat\t0.000000,\t0.000000,\t1.000000,\t0.000000\n"
    "\tfloat\t0.000000,\t-2.500000,\t10.000000,\t1.000000\n"
    "\tword\t0x00000003\t\t\t\t\t\t\t\t\t\t;num vertices\n"
    "\tword\t0x00000003\t\t\t\t\t\t\t\t\t\t;num normals\n"
    "\tword\t0x00000003\t\t\t\t\t\t\t\t\t\t;num UVs\n"
    "\tword\t0x00000003\t\t\t\t\t\t\t\t\t\t;num vertex colors\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num triangles\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num BSP Nodes\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num animation sequences\n"
    "\n"
    "\tfloat\t1.000000,\t-2.500000,\t0.000000\t\t\t\t;vertex 0\n"
    "\tfloat\t0.000000,\t1.000000,\t0.000000\t\t\t\t;vertex 1\n"
    "\tfloat\t0.000000,\t0.000000,\t1.000000\t\t\t\t;vertex 2\n"
    "\n"
    "\tfloat\t0.000000,\t0.000000,\t-1.000000\t\t\t\t;normal 0\n"
    "\tfloat\t0.000000,\t0.000000,\t-1.000000\t\t\t\t;normal 1\n"
    "\tfloat\t0.000000,\t0.000000,\t-1.000000\t\t\t\t;normal 2\n"
    "\n"
    "\tfloat\t0.000000,\t0.000000\t\t\t\t\t\t\t;uv 0\n"
    "\tfloat\t1.000000,\t0.000000\t\t\t\t\t\t\t;uv 1\n"
    "\tfloat\t0.000000,\t1.000000\t\t\t\t\t\t\t;uv 2\n"
    "\n"
    "\tbyte\t0xff,\t0x00,\t0x00\t\t\t\t\t\t\t;vertex color 0\n"
    "\tbyte\t0x00,\t0xff,\t0x00\t\t\t\t\t\t\t;vertex color 1\n"
    "\tbyte\t0x00,\t0x00,\t0xff\t\t\t\t\t\t\t;vertex color 2\n"
    "\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;material index       Triangle 0\n"
    "\tword\t0x00000000,\t0x00000001,\t0x00000002\t\t\t\t;vertex indices\n"
    "\n"
    "\n"
    "\tword\t0xffffffff\t\t\t\t\t\t\t\t\t\t;left node            BSP Node 0\n"
    "\tword\t0xffffffff\t\t\t\t\t\t\t\t\t\t;right node\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num coplanar faces\n"
    "\tword\t0x00000000\t\t\t\t\t\t\t\t\t\t;coplanar face 0\n"
    "\n"
    "\n"
    "\tfloat\t0.000000\t\t\t\t\t\t\t\t\t\t;start time\n"
    "\tfloat\t1.000000\t\t\t\t\t\t\t\t\t\t;end time\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num rotation keys\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num scale keys\n"
    "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num translation keys\n"
    "\n"
    "\tfloat\t0.000000\t\t\t\t\t\t\t\t\t\t;time                 Rotation Key 0\n"
    "\tfloat\t0.000000,\t0.000000,\t0.000000,\t1.000000\t;x, y, z, w\n"
    "\n"
    "\tfloat\t0.000000\t\t\t\t\t\t\t\t\t\t;time                 Scale Key 0\n"
    "\tfloat\t1.000000,\t1.000000,\t1.000000\t\t\t\t;x, y, z\n"
    "\n"
    "\tfloat\t0.500000\t\t\t\t\t\t\t\t\t\t;time                 Translation Key 0\n"
    "\tfloat\t0.000000,\t-2.500000,\t10.000000\t\t\t\t;x, y, z\n"
    "\n";

// Worked out field by field: 1.0 is 3f800000, 0.5 3f000000, 0.25 3e800000, 2.0 40000000,
// -1.0 bf800000, -2.5 c0200000, 10.0 41200000; words and longs little-endian.
const char* const MESH_BYTES =
    // header: version, materials, objects, flags
    "09 00 00 00  01 00 00 00  02 00 00 00  03 00 00 00"
    // material 0: ambient, diffuse, specular, alpha, reflectivity
    " 00 00 00 3f  00 00 00 3f  00 00 00 3f"
    " 00 00 80 3f  00 00 80 3f  00 00 80 3f"
    " 00 00 00 00  00 00 00 00  00 00 00 00"
    " 00 00 80 3f  00 00 00 00"
    // "tank.bmp", renderFlags, one UV sequence
    " 74 61 6e 6b 2e 62 6d 70 00  40 00 00 00  01 00 00 00"
    // UV sequence: flags, start, end, one key: time, uOffset, vOffset, uScale, vScale
    " 02 10 00 00  00 00 00 00  00 00 00 40  01 00"
    " 00 00 00 00  00 00 80 3e  00 00 00 00  00 00 80 3f  00 00 80 3f"
    // object 0: "ROOT", parent -1, sibling -1, child 1
    " 52 4f 4f 54 00  ff ff  ff ff  01 00"
    " 00 00 80 3f  00 00 00 00  00 00 00 00  00 00 00 00"
    " 00 00 00 00  00 00 80 3f  00 00 00 00  00 00 00 00"
    " 00 00 00 00  00 00 00 00  00 00 80 3f  00 00 00 00"
    " 00 00 00 00  00 00 00 00  00 00 00 00  00 00 80 3f"
    // seven counts of zero
    " 00 00  00 00  00 00  00 00  00 00  00 00  00 00"
    // object 1: "box", parent 0, no sibling, no child
    " 62 6f 78 00  00 00  ff ff  ff ff"
    " 00 00 80 3f  00 00 00 00  00 00 00 00  00 00 00 00"
    " 00 00 00 00  00 00 80 3f  00 00 00 00  00 00 00 00"
    " 00 00 00 00  00 00 00 00  00 00 80 3f  00 00 00 00"
    " 00 00 00 00  00 00 20 c0  00 00 20 41  00 00 80 3f"
    // vertices, normals, UVs, colours 3 each; one triangle, one BSP node, one animation
    " 03 00  03 00  03 00  03 00  01 00  01 00  01 00"
    " 00 00 80 3f  00 00 20 c0  00 00 00 00"
    " 00 00 00 00  00 00 80 3f  00 00 00 00"
    " 00 00 00 00  00 00 00 00  00 00 80 3f"
    " 00 00 00 00  00 00 00 00  00 00 80 bf"
    " 00 00 00 00  00 00 00 00  00 00 80 bf"
    " 00 00 00 00  00 00 00 00  00 00 80 bf"
    " 00 00 00 00  00 00 00 00"
    " 00 00 80 3f  00 00 00 00"
    " 00 00 00 00  00 00 80 3f"
    " ff 00 00  00 ff 00  00 00 ff"
    // triangle: material 0, vertices 0 1 2
    " 00 00  00 00  01 00  02 00"
    // BSP node 0: left -1, right -1, one coplanar face: 0
    " ff ff  ff ff  01 00  00 00"
    // SRT animation: start, end, one key each
    " 00 00 00 00  00 00 80 3f  01 00  01 00  01 00"
    " 00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 80 3f"
    " 00 00 00 00  00 00 80 3f  00 00 80 3f  00 00 80 3f"
    " 00 00 00 3f  00 00 00 00  00 00 20 c0  00 00 20 41";

TEST(MeshText, ConvertsAWholeMeshFile)
{
    // The expected bytes do not come from the converter, so an error in it cannot hide in both
    // sides. The titles in the comments, such as Object 0, and the blank lines between records
    // must add no bytes.
    EXPECT_EQ(converted(MESH_TEXT), dump(MESH_BYTES));
    // Windows line ends convert alike.
    std::string crlf;
    for (const char* c = MESH_TEXT; *c != '\0'; ++c)
    {
        // Both branches have to give a std::string, since a lone character and a two-character
        // literal have no common type that could be appended.
        crlf += *c == '\n' ? "\r\n" : std::string(1, *c);
    }
    // The text has blank lines while a type is in force. A carriage return left alone on such a
    // line would, if taken for a value, write a zero as zz does and shift everything after it.
    EXPECT_EQ(converted(crlf), dump(MESH_BYTES));
}

TEST(MeshText, ConvertsVertexAnimationSections)
{
    // The vertex count is a long here, 02 00 00 00, while the object record in MESH_TEXT holds its
    // own as a word. The width follows the type word in the text and not the title in the comment,
    // so both forms convert without the converter knowing the section.
    const char* const text =
        "\n"
        "\tfloat\t0.000000\t\t\t\t\t\t\t\t\t\t;start time\n"
        "\tfloat\t0.500000\t\t\t\t\t\t\t\t\t\t;end time\n"
        "\tword\t0x00000001\t\t\t\t\t\t\t\t\t\t;num keys\n"
        "\n"
        "\tfloat\t0.250000\t\t\t\t\t\t\t\t\t\t;time                 Vertex Key 0\n"
        "\tlong\t0x00000002\t\t\t\t\t\t\t\t\t\t;num vertices\n"
        "\tfloat\t1.000000,\t0.000000,\t0.000000\t\t\t\t;x, y, z\n"
        "\tfloat\t0.000000,\t-1.000000,\t0.000000\t\t\t\t;x, y, z\n"
        "\n"
        "\n";
    EXPECT_EQ(converted(text), dump("00 00 00 00  00 00 00 3f  01 00"
                                    " 00 00 80 3e  02 00 00 00"
                                    " 00 00 80 3f  00 00 00 00  00 00 00 00"
                                    " 00 00 00 00  00 00 80 bf  00 00 00 00"));
}

} // namespace
