/*
 * Fixes the byte layout of the link file, through which the script compiler finds the names of
 * labelled objects and curves. Small helpers spell out the expected bytes, so the layout is stated
 * apart from the writer's own code. The later tests cover which objects give a label, then run the
 * compiler on a written file.
 */
#include "editor/LinkFileWriter.h"

#include "core/CObjectHeader.h"
#include "platform/CProcesses.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Each word goes out low byte first whatever the host's byte order: 2 becomes 02 00 00 00.
std::vector<uint8_t> bytesOf(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (const uint32_t word : words)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            out.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return out;
}

// Pads with zeros to the fixed width. A name that fills the field would get no terminator here, so
// this suits short names only.
std::vector<uint8_t> nameField(const std::string& name)
{
    std::vector<uint8_t> field(name.begin(), name.end());
    field.resize(LINK_NAME_FIELD, 0);
    return field;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
    {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

} // namespace

TEST(LinkFileWriter, NothingToLinkIsTwoZeroCounts)
{
    EXPECT_EQ(buildLinkFile({}, {}, {}), bytesOf({0, 0}));
}

// MapWall is left out but mapwalls stays, so the whole name decides and not its start. The second
// count covers paths and roads together: two paths kept and one road make 3. A curve without
// points is still written, with a point count of 0.
TEST(LinkFileWriter, WritesLabelsThenPathsThenRoads)
{
    const std::vector<LinkCurve> paths = {{"Ridge", {{1.0f, 2.0f, 3.0f}, {4, 5, 6}, {7, 8, 9}}},
                                          {"MapWall", {{0, 0, 0}}},
                                          {"mapwalls", {}}};
    const std::vector<LinkCurve> roads = {{"Main", {{0.5f, 0, -1.0f}}}};
    const std::vector<uint8_t> expected = concat({
        bytesOf({2}),
        nameField("PatrolCar"),
        bytesOf({0, 0}),
        nameField(""),
        bytesOf({0, 0}),
        bytesOf({3}),
        nameField("Ridge"),
        bytesOf({3, 0x3f800000, 0x40000000, 0x40400000, 0x40800000, 0x40a00000, 0x40c00000,
                 0x40e00000, 0x41000000, 0x41100000}),
        nameField("mapwalls"),
        bytesOf({0}),
        nameField("Main"),
        bytesOf({1, 0x3f000000, 0, 0xbf800000}),
    });
    EXPECT_EQ(buildLinkFile({"PatrolCar", ""}, paths, roads), expected);
}

// The 45 letters become 39 and a zero byte. The size is the label count (4), one label of a
// 40-byte name and two words (48), and the curve count (4).
TEST(LinkFileWriter, CutsLongNamesToFitTheirTerminator)
{
    const std::string longName(45, 'n');
    const std::vector<uint8_t> bytes = buildLinkFile({longName}, {}, {});
    ASSERT_EQ(bytes.size(), 4u + 48u + 4u);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 4 + 39), std::string(39, 'n'));
    EXPECT_EQ(bytes[4 + 39], 0);
}

// Of the five names only car.stf and tree.STF give a label, so the case of the extension does not
// matter.
TEST(LinkFileWriter, LabelsOnlyObjectsLoadedFromObjectFiles)
{
    const char* names[] = {"car.stf", "ground.MRM", "nav.aim", "nodot", "tree.STF"};
    CList<CObjectHeader> drawList;
    std::vector<CObjectHeader*> objects;
    for (const char* name : names)
    {
        objects.push_back(new CObjectHeader(name));
        drawList.append(objects.back());
    }
    // Plain headers have no mission name of their own: they give empty labels.
    EXPECT_EQ(collectLinkLabels(drawList), (std::vector<std::string>{"", ""}));
    for (CObjectHeader* object : objects)
    {
        object->release();
    }
}

// The compiler resolves a script's names against the file the editor writes.
TEST(LinkFileWriter, TheScriptCompilerFindsEveryName)
{
    CTempFolder folder;
    folder.write("patrol.fsm", R"(prototype behavior FollowPath(id vehicle, path route, timer pause)
prototype behavior Guard(id vehicle, int range)
fsm Patrol(id car, path route)
{
    state start <FollowPath(car, route, 2.5)>
    {
    }
}
main
{
    Patrol("PatrolCar", "RidgeRoad")
}
)");
    std::string error;
    ASSERT_TRUE(writeLinkFile(folder / "patrol.IXP", {"PatrolCar", "Player"},
                              {{"RidgeRoad", {{0, 0, 0}, {10, 0, 5}}}, {"mapwall", {{1, 1, 1}}}},
                              {}, error));
    CSystemProcesses processes;
    // Starts at a value that fails the check below, so an exit code left unset cannot pass for
    // success.
    int exitCode = -1;
    ASSERT_TRUE(processes.runAndWait(
        {BRANNOC_PROGRAM, folder / "patrol.fsm", folder / "patrol.IXP"}, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(folder.read("patrol.LOG"), "");
    EXPECT_FALSE(folder.read("patrol.SLC").empty());
}
