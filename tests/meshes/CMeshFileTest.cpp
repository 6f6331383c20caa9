/*
 * Tests how mesh files are loaded, how frames are found by name, how a flag is set over a frame
 * tree and how loaded files are shared. Tests that load write their files to a resource folder
 * first and only then start it, while the search and flag tests link small arrays of frames by
 * hand. In those searches the first frame of the array is just the starting point, and the frames
 * below it are what can be found. One test checks the search order on random trees against a
 * second, simpler search.
 */
#include "meshes/CMeshFile.h"

#include "platform/headless/CHeadlessPlatform.h"
#include "tests/core/ResourceFolder.h"
#include "tests/meshes/SampleMesh.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{

struct MeshFileFixture
{
    CResourceFolder folder;
    CHeadlessPlatform platform;
    // Refers to platform, so it has to be declared after it; members are destroyed in reverse,
    // which ends the scope first.
    CPlatformScope scope{platform};
};

} // namespace

TEST(CMeshFile, FindsFramesByPrefixOrSuffix)
{
    MeshFileFixture fixture;
    fixture.folder.write("brush.sbx", SampleMesh{}.build().binary);
    fixture.folder.start();
    // Only brush.sbx exists, yet the file is asked for as brush.six and keeps that name.
    const CRef<CMeshFile> file = CMeshFile::load("brush.six");
    ASSERT_TRUE(file);
    EXPECT_STREQ(file->name(), "brush.six");
    const struct
    {
        const char* name;
        // Number of characters passed over at the start of a frame's name: 2 turns "G_GUN" into
        // "GUN", and 40 runs past the end of a name like "frm-H_POV", so nothing matches.
        int skip;
        bool matchSuffix;
        const char* found; // null: no frame
    } cases[] = {
        {"frm-H_POV", 0, false, "frm-H_POV"},
        {"H_POV", 0, false, "frm-H_POV"},
        {"FRM-h_pov", 0, false, "frm-H_POV"},
        {"_POV", 0, true, "frm-H_POV"},
        {"H_LOD", 0, false, "frm-H_LOD1"},
        {"H_WHEEL", 0, false, "frm-H_WHEEL1"},
        {"G_", 0, false, "G_GUN"},
        {"GUN", 2, false, "G_GUN"},
        {"H_LOD1", 4, false, "frm-H_LOD1"},
        {"ROOT", 0, false, nullptr},
        {"H_NONE", 0, false, nullptr},
        {"a_pattern_longer_than_any_name", 0, true, nullptr},
        {"H_POV", 40, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MeshFrame* frame = file->findFrame(c.name, c.skip, c.matchSuffix);
        if (c.found == nullptr)
        {
            EXPECT_EQ(frame, nullptr);
        }
        else
        {
            // Ends the test on null, since the next line reads the frame's name.
            ASSERT_NE(frame, nullptr);
            EXPECT_STREQ(frame->name, c.found);
        }
    }
}

// "H_LOD1" begins all three names once "frm-" is set aside, so the order of the search alone
// decides which frame it returns.
TEST(CMeshFile, SearchesASiblingChainBeforeChildren)
{
    MeshFrame frames[4];
    std::strcpy(frames[1].name, "frm-H_LOD1");
    std::strcpy(frames[2].name, "H_LOD10");
    std::strcpy(frames[3].name, "frm-H_LOD1X");
    frames[0].firstChild = &frames[1];
    frames[1].firstChild = &frames[3];
    frames[3].nextSibling = &frames[2];
    // Here frames[2] and frames[3] form a chain two levels down, which shows that the search goes
    // below the first level.
    EXPECT_EQ(findFrameByName("H_LOD1X", &frames[0], 0, false), &frames[3]);
    frames[1].nextSibling = &frames[2];
    // frames[2] has moved up beside frames[1], so its old link is cut; otherwise it would hang in
    // two chains at once.
    frames[3].nextSibling = nullptr;
    EXPECT_EQ(findFrameByName("H_LOD10", &frames[0], 0, false), &frames[2]);
    EXPECT_EQ(findFrameByName("H_LOD1", &frames[0], 0, false), &frames[1]);
}

// Names compare as in the C locale: ASCII letters fold, other bytes stand as they are; a name
// shorter than the pattern never matches it.
TEST(CMeshFile, FoldsOnlyAsciiLettersOfFrameNames)
{
    MeshFrame frames[4];
    std::strcpy(frames[1].name, "frm-\xC9toile");
    std::strcpy(frames[2].name, "Ab");
    std::strcpy(frames[3].name, "fRm-Gun");
    frames[0].firstChild = &frames[1];
    frames[1].nextSibling = &frames[2];
    frames[2].nextSibling = &frames[3];
    const struct
    {
        const char* name;
        // 0 is free to mean none because frames[0], the start of the search, has no name to be
        // found by.
        int found; // index, 0 for none
    } cases[] = {
        {"\xC9TOILE", 1}, {"\xE9toile", 0}, {"FRM-\xC9", 1}, {"aB", 2},    {"ABC", 0},
        {"gun", 3},       {"Frm-GUN", 3},   {"frm-", 1},     {"FRM-x", 0}, {"Gu\xCE", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findFrameByName(c.name, &frames[0], 0, false),
                  c.found == 0 ? nullptr : &frames[c.found]);
    }
}

namespace
{

// The first frame of the name in the search's order, said another way: a chain's frames in turn,
// then the children of each of its frames, from the chain's last frame to its first.
MeshFrame* firstInChainOrder(MeshFrame* chain, const char* name)
{
    // The chain is linked forwards only, so its frames are gathered to be walked backwards
    // afterwards.
    std::vector<MeshFrame*> frames;
    for (MeshFrame* f = chain; f != nullptr; f = f->nextSibling)
    {
        // A whole-name comparison agrees with the prefix search here, because the test's names all
        // have two characters and none begins another.
        if (std::strcmp(f->name, name) == 0)
        {
            return f;
        }
        frames.push_back(f);
    }
    for (auto f = frames.rbegin(); f != frames.rend(); ++f)
    {
        if (MeshFrame* found = firstInChainOrder((*f)->firstChild, name))
        {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// Random trees whose names repeat: the search finds the first frame of a name in that order.
TEST(CMeshFile, FindsTheFirstFrameOfANameInChainOrder)
{
    // A fixed seed gives the same trees on every run, so a failing round can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        // One to 40 frames, sized once: the links point into the vector, which must not grow
        // afterwards. A single frame leaves nothing to find.
        std::vector<MeshFrame> frames(1 + random() % 40);
        for (size_t i = 1; i < frames.size(); ++i)
        {
            std::snprintf(frames[i].name, sizeof frames[i].name, "f%u", unsigned(random() % 6));
            // The parent has a lower index than its child, so no cycle can arise and every frame
            // hangs below frames[0].
            MeshFrame* parent = &frames[random() % i];
            // Points at the link itself, so that an empty child list and the end of a chain are
            // filled in the same way.
            MeshFrame** link = &parent->firstChild;
            while (*link != nullptr)
            {
                link = &(*link)->nextSibling;
            }
            *link = &frames[i];
        }
        // "f6" is never handed out, as the names stop at "f5"; it covers the search that finds
        // nothing.
        for (const char* name : {"f0", "f1", "f2", "f3", "f4", "f5", "f6"})
        {
            EXPECT_EQ(findFrameByName(name, &frames[0], 0, false),
                      firstInChainOrder(frames[0].firstChild, name))
                << name;
        }
    }
}

// a -> (child c -> sibling d), a's sibling b; each with one plain quick mesh, b's transparent.
TEST(CMeshFile, QuickMeshFlagOverASubtree)
{
    MeshFrame frames[4];
    for (MeshFrame& frame : frames)
    {
        frame.mesh = CRef<CMesh>::adopt(new CMesh);
        frame.mesh->quickMeshes.push_back(std::make_unique<CQuickMesh>());
    }
    frames[0].nextSibling = &frames[1];
    frames[0].firstChild = &frames[2];
    frames[2].nextSibling = &frames[3];
    frames[3].mesh = CRef<CMesh>(); // a frame without a mesh is passed over
    // Reads the flag of every frame in array order; a frame without a mesh counts as false.
    const auto flags = [&]
    {
        std::vector<bool> on;
        for (const MeshFrame& frame : frames)
        {
            on.push_back(frame.mesh && frame.mesh->quickMeshes[0]->receivesProjectedLight);
        }
        return on;
    };
    // The last argument keeps the call to the start frame and what lies below it: b, its sibling,
    // stays off until the next call passes false.
    setFrameQuickMeshFlag(&frames[0], true, true);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, false}));
    setFrameQuickMeshFlag(&frames[0], true, false);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, false}));
    frames[1].mesh->quickMeshes[0]->renderState = RS_TEXTURE_TRANSPARENT;
    setFrameQuickMeshFlag(&frames[2], true, false);
    // b's flag was on from the second call. Turning it on again for a transparent quick mesh
    // switches it off.
    setFrameQuickMeshFlag(&frames[1], true, true);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, false}));
    setFrameQuickMeshFlag(&frames[0], false, false);
    EXPECT_EQ(flags(), (std::vector<bool>(4, false)));
}

TEST(CMeshFile, SharedThroughTheRegistryAndLoadedOnce)
{
    MeshFileFixture fixture;
    // This name and the "_two" one below share their first 16 characters, "a_long_mesh_file", so a
    // lookup by the shortened name would confuse them.
    const std::string longName = "a_long_mesh_file_name.six"; // beyond the 16-character name
    fixture.folder.write("a_long_mesh_file_name.sbx", SampleMesh{}.build().binary);
    fixture.folder.write("a_long_mesh_file_name_two.sbx", SampleMesh{}.build().binary);
    fixture.folder.start();
    CNameRegistry registry;
    const CRef<CMeshFile> first = CMeshFile::loadShared(registry, longName);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->refCount(), 2); // ours and the registry's

    std::filesystem::remove(fixture.folder / "a_long_mesh_file_name.sbx");
    shutdownFileSystem(); // nothing cached: a second load would have to read the file again
    fixture.folder.start();
    const CRef<CMeshFile> again = CMeshFile::loadShared(registry, longName);
    EXPECT_EQ(again.get(), first.get());
    // first, again and the registry each hold one.
    EXPECT_EQ(first->refCount(), 3);

    const CRef<CMeshFile> other = CMeshFile::loadShared(registry, "a_long_mesh_file_name_two.six");
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), first.get());
    EXPECT_EQ(registry.count(), 2u);

    // A failed load gives an empty reference, leaves no entry in the registry and shows one
    // message box, the only one of the whole test.
    EXPECT_FALSE(CMeshFile::loadShared(registry, "missing.six"));
    EXPECT_EQ(registry.count(), 2u);
    EXPECT_EQ(fixture.platform.userInterface().messageBoxes().size(), 1u);
}
