/*
 * Checks the bytes that buildCompiledScript makes from the compiled tables and a link file, and
 * the messages it logs on the way. Expected files are put together section by section with the
 * small builders below, in file order: functions, ids, resource ids, paths, instances, data and
 * code, each led by its count. The link files are written to a temporary working folder, most of
 * them damaged or at a limit on purpose. A bad link file costs only the id and path sections; the
 * rest must come out unchanged.
 */
#include "tools/brannoc/CompiledScript.h"

#include "tests/tools/brannoc/BrannocTestUtil.h"
#include "tools/brannoc/CompilerLog.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes words(std::initializer_list<uint32_t> values)
{
    Bytes out;
    for (const uint32_t value : values)
    {
        appendU32(out, value);
    }
    return out;
}

Bytes name(const std::string& text)
{
    Bytes out;
    appendName(out, text);
    return out;
}

// The count comes first, then two words for each instruction. Opcodes are given as numbers, in the
// order of the names in disassemble: {8, 1} is JUMP 1 and {13, 0} is CEXEC 0. A negative operand
// is stored as its two's complement word.
Bytes code(std::initializer_list<std::pair<uint32_t, int32_t>> instructions)
{
    Bytes out = words({static_cast<uint32_t>(instructions.size())});
    for (const auto& [opcode, operand] : instructions)
    {
        appendU32(out, opcode);
        appendU32(out, static_cast<uint32_t>(operand));
    }
    return out;
}

// Compiles the script, then builds the compiled file against the link file (none: null).
Bytes compileWithLink(const std::string& script, const char* linkName, std::string& log)
{
    // The order matters: compiling fills the tables that the next call writes out. The log is read
    // last and is not cleared in between, so it holds the messages of both steps.
    compileText(script);
    Bytes compiled = buildCompiledScript(linkName);
    log = logText();
    return compiled;
}

// The link file has Tank twice, and the first entry, 7 and 9, must win. Jeep and Road0 are not
// used by the script and must not appear in the output.
TEST(CompiledScript, WritesEverySectionExactly)
{
    CTempFolder folder;
    writeFile("m.IXP", buildLinkFile({{"Jeep", 1, 2}, {"Tank", 7, 9}, {"Tank", 5, 5}},
                                     {{"Road0", 1, {9, 9, 9}}, {"Road1", 2, {1, 2, 3, 4, 5, 6}}}));
    std::string log;
    const Bytes compiled =
        compileWithLink("prototype behavior Go(id who, path p, sound s) "
                        "fsm F(int n) { state start <Go(\"Tank\", \"Road1\", \"horn.wav\")> { } } "
                        "main { int seven = 7 F(seven) F(-2) }",
                        "m.IXP", log);
    EXPECT_EQ(log, "");
    // An instance is 42 words, or 168 bytes: entry address, parameter count and 40 parameter
    // slots. The first four words are the number of instances and the start of the first one,
    // whose other 39 slots the resize fills with zeros.
    Bytes instances = words({2, 0, 1, 0});
    instances.resize(4 + 168, 0);
    // The literal -2 is the second data word, so this instance refers to data index 1 where the
    // first refers to 0.
    const Bytes second = concat({words({0, 1, 1}), Bytes(39 * 4, 0)});
    instances = concat({instances, second});
    const Bytes expected = concat({
        words({1}),
        name("Go"),
        words({1}),
        name("Tank"),
        words({7, 9}),
        words({1}),
        name("horn.wav"),
        words({1}),
        name("Road1"),
        words({2}),
        words({floatBits(1), floatBits(2), floatBits(3), floatBits(4), floatBits(5), floatBits(6)}),
        instances,
        words({2, 7, static_cast<uint32_t>(-2)}),
        code({{8, 1}, {1, 0}, {4, 1}, {1, 0}, {4, 2}, {1, 0}, {4, 3}, {13, 0}, {7, 3}, {10, 1}}),
    });
    EXPECT_EQ(compiled, expected);
}

// Every failure must still give a complete compiled file. If the labels cannot be read, both the
// id and the path sections are empty, as reading stops there; if only the paths are damaged, the
// labels already read are kept.
TEST(CompiledScript, ReportsLinkFileProblems)
{
    CTempFolder folder;
    const std::string script = "prototype behavior Go(id who, path p) "
                               "fsm F() { state start <Go(\"Tank\", \"Road1\")> { } } main { }";
    const Bytes goodLabels = concat({words({1}), name("Tank"), words({3, 4})});
    const Bytes goodPaths = concat(
        {words({1}), name("Road1"), words({1}), words({floatBits(1), floatBits(2), floatBits(3)})});
    const Bytes empty = words({0});
    // The offsets used below come from this layout: label count at 0, the label at 4, path count
    // at 52, path name at 56, point count at 96 and the point at 100, with 112 bytes in all.
    const Bytes good = buildLinkFile({{"Tank", 3, 4}}, {{"Road1", 1, {1, 2, 3}}});
    Bytes truncatedLabel = good;
    // Ends inside the second word of the label.
    truncatedLabel.resize(4 + 44);
    Bytes noPathCount = good;
    noPathCount.resize(4 + 48);
    Bytes truncatedPathName = good;
    truncatedPathName.resize(4 + 48 + 4 + 20);
    Bytes noPointCount = good;
    noPointCount.resize(4 + 48 + 4 + 40);
    Bytes truncatedPoint = good;
    truncatedPoint.resize(good.size() - 2);
    // The point count becomes 0x7FFFFFFF, the largest positive value, with data for only one point
    // behind it. It must end in the same message as a cut-off point.
    Bytes hugePointCount = good;
    hugePointCount[4 + 48 + 4 + 40 + 3] = 0x7F;
    hugePointCount[4 + 48 + 4 + 40] = 0xFF;
    hugePointCount[4 + 48 + 4 + 40 + 1] = 0xFF;
    hugePointCount[4 + 48 + 4 + 40 + 2] = 0xFF;
    const Bytes nothing;

    const struct
    {
        const char* what;
        const Bytes* link; // null: no link file on disk
        const char* linkName;
        std::string log;
        Bytes labelSection;
        Bytes pathSection;
    } cases[] = {
        {"good", &good, "L.IXP", "", goodLabels, goodPaths},
        {"no link file", nullptr, nullptr, "The second argument must be an IXP link file\n", empty,
         empty},
        {"missing", nullptr, "missing.IXP", "Could not open link file missing.IXP\n", empty, empty},
        {"empty file", &nothing, "L.IXP", "Link file L.IXP corrupted\n", empty, empty},
        {"truncated label", &truncatedLabel, "L.IXP", "Link file L.IXP corrupted\n", empty, empty},
        {"no path count", &noPathCount, "L.IXP", "Link file .IXP corrupted - can not read paths\n",
         goodLabels, empty},
        {"truncated path name", &truncatedPathName, "L.IXP", "Link file corrupted\n", goodLabels,
         empty},
        {"no point count", &noPointCount, "L.IXP",
         "Link file .IXP corrupted - can not read path Road1\n", goodLabels, empty},
        {"truncated point", &truncatedPoint, "L.IXP",
         "Link file corrupted - can not read path Road1\n", goodLabels, empty},
        {"huge point count", &hugePointCount, "L.IXP",
         "Link file corrupted - can not read path Road1\n", goodLabels, empty},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Takes away the file of the case before, so a case without a link file really has none.
        // Removing a file that is not there is no error.
        std::filesystem::remove("L.IXP");
        if (c.link != nullptr)
        {
            writeFile("L.IXP", *c.link);
        }
        std::string log;
        const Bytes compiled = compileWithLink(script, c.linkName, log);
        const Bytes expected = concat(
            {words({1}), name("Go"), c.labelSection, words({0}), c.pathSection, words({0}),
             words({0}), code({{8, 1}, {1, 0}, {4, 1}, {1, 0}, {4, 2}, {13, 0}, {7, 2}, {10, 1}})});
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(compiled, expected);
    }
}

// The two limits differ by one: 999 labels pass and 1000 are refused, while 1000 paths pass and
// 1001 are refused. Only the log is compared here.
TEST(CompiledScript, ChecksLinkFileCounts)
{
    CTempFolder folder;
    const std::string script = "prototype behavior Go(id who, path p) "
                               "fsm F() { state start <Go(\"Tank\", \"Road1\")> { } } main { }";
    // Tank stands last, so the case passes only if the whole list is read.
    std::vector<TestLabel> labels999(998, TestLabel{"Other", 0, 0});
    labels999.push_back({"Tank", 3, 4});
    const std::vector<TestLabel> labels1000(1000, TestLabel{"Tank", 3, 4});
    const std::vector<TestPath> paths1000(1000, TestPath{"Road1", 1, {1, 2, 3}});
    const std::vector<TestPath> paths1001(1001, TestPath{"Road1", 1, {1, 2, 3}});
    Bytes negativeCount = buildLinkFile({}, {});
    // Byte 3 is the high byte of the label count, so 0x80 there makes the count negative. The path
    // count is changed in the same way at 52 + 3, behind one label of 48 bytes.
    negativeCount[3] = 0x80;
    Bytes negativePaths = buildLinkFile({{"Tank", 3, 4}}, {});
    negativePaths[4 + 48 + 3] = 0xFF;
    const struct
    {
        const char* what;
        Bytes link;
        std::string log;
    } cases[] = {
        {"999 labels", buildLinkFile(labels999, {{"Road1", 1, {1, 2, 3}}}), ""},
        {"1000 labels", buildLinkFile(labels1000, {{"Road1", 1, {1, 2, 3}}}),
         "More then 1000 imports in the link file L.IXP\n"},
        {"negative label count", negativeCount, "Link file L.IXP corrupted\n"},
        {"1000 paths", buildLinkFile({{"Tank", 3, 4}}, paths1000), ""},
        {"1001 paths", buildLinkFile({{"Tank", 3, 4}}, paths1001),
         "Error: more than 1000 paths in the link file\n"},
        {"negative path count", negativePaths, "Link file .IXP corrupted - can not read paths\n"},
        {"names missing", buildLinkFile({{"Jeep", 1, 1}}, {{"Road2", 1, {0, 0, 0}}}),
         "\"Tank\" in not found found in link file L.IXP\npath Road1 not found in ixp file\n"},
        // A path without points is skipped alone; the paths after it still count.
        {"path without points",
         buildLinkFile({{"Tank", 3, 4}}, {{"Road0", 0, {}}, {"Road1", 1, {1, 2, 3}}}),
         "Path Road0 must have 1 or more points\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        writeFile("L.IXP", c.link);
        std::string log;
        compileWithLink(script, "L.IXP", log);
        EXPECT_EQ(log, c.log);
    }
}

// A name that the link file lacks keeps its place in its section, since the code refers to names
// by index. The id gets two zero words and the path a point count of 0 with no points. Road0,
// which has no points, does not stop the file from being read on to Road2.
TEST(CompiledScript, FillsMissingNamesWithZeros)
{
    CTempFolder folder;
    writeFile("L.IXP",
              buildLinkFile({{"Jeep", 1, 1}}, {{"Road0", 0, {}}, {"Road2", 1, {0, 0, 0}}}));
    std::string log;
    const Bytes compiled =
        compileWithLink("prototype behavior Go(id who, path p) "
                        "fsm F() { state start <Go(\"Tank\", \"Road1\")> { } } main { }",
                        "L.IXP", log);
    const Bytes expected =
        concat({words({1}), name("Go"), words({1}), name("Tank"), words({0, 0}), words({0}),
                words({1}), name("Road1"), words({0}), words({0}), words({0}),
                code({{8, 1}, {1, 0}, {4, 1}, {1, 0}, {4, 2}, {13, 0}, {7, 2}, {10, 1}})});
    EXPECT_EQ(compiled, expected);
}

} // namespace
