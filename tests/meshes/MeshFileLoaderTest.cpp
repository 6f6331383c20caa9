/*
 * Loads small generated mesh files and checks the frames, meshes, materials and animations that
 * result, or the message box a refused file raises. A test changes fields of SampleMesh, builds
 * it, writes the text as .six or the binary as .sbx, starts the folder and then loads by the .six
 * name. Loops make a fresh fixture or scene per case, so files and message boxes do not carry
 * over, while the loader's memory of a text read earlier does, which the last two tests exercise.
 * Tests that need the global surface table set it before loading and reset it at their end.
 */
#include "meshes/MeshFileLoader.h"

#include "meshes/CMeshFile.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CSurfaceQualityTable.h"
#include "tests/core/ResourceFolder.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/meshes/LoaderFixture.h"
#include "tests/meshes/SampleMesh.h"

#include <gtest/gtest.h>

namespace
{

// Checks the frames of an unaltered SampleMesh; colours is false for a file older than version 9,
// which has none. The ASSERT checks return from this helper alone, so the caller carries on after
// a failure here.
void expectSampleFrames(const std::vector<MeshFrame>& frames, bool colours)
{
    ASSERT_EQ(frames.size(), 5u);
    const char* names[] = {"ROOT", "frm-H_POV", "frm-H_LOD1", "frm-H_WHEEL1", "G_GUN"};
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_STREQ(frames[i].name, names[i]);
        ASSERT_TRUE(frames[i].mesh);
        EXPECT_STREQ(frames[i].mesh->name, names[i]);
        EXPECT_EQ(frames[i].kind, 0);
    }
    // The links are pointers into the vector itself: child 1 and sibling 2 of the file become
    // &frames[1] and &frames[2]. A copy of the vector would still point into the old one, while a
    // move keeps them valid.
    EXPECT_EQ(frames[0].firstChild, &frames[1]);
    EXPECT_EQ(frames[0].nextSibling, nullptr);
    EXPECT_EQ(frames[1].nextSibling, &frames[2]);
    EXPECT_EQ(frames[1].firstChild, &frames[3]);
    EXPECT_EQ(frames[2].firstChild, &frames[4]);
    EXPECT_EQ(frames[2].nextSibling, nullptr);
    // The sample writes the last transform row as x, 2x, 3x, and this is the one object with x =
    // 1; the others have 0.
    EXPECT_EQ(frames[1].transform.row(3), (CVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(frames[1].transform.row(0), (CVector3{1.0f, 0.0f, 0.0f}));

    const CMesh& mesh = *frames[1].mesh;
    ASSERT_EQ(mesh.positions.size(), 3u);
    EXPECT_EQ(mesh.positions[2], (CVector3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(mesh.normals[1], (CVector3{0.0f, 1.0f, 0.0f}));
    ASSERT_EQ(mesh.uvs.size(), 3u);
    EXPECT_EQ(mesh.uvs[2].v, 1.0f);
    ASSERT_EQ(mesh.colours.size(), colours ? 3u : 0u);
    if (colours)
    {
        EXPECT_FLOAT_EQ(mesh.colours[0].red, 1.0f);
        // The colour bytes 255, 0, 51 become fractions of 255, and 51 / 255 = 0.2.
        EXPECT_FLOAT_EQ(mesh.colours[0].blue, 0.2f);
    }
    ASSERT_EQ(mesh.faces.size(), 1u);
    const MeshFace& face = mesh.faces[0];
    EXPECT_EQ(face.cornerCount, 3);
    // The file gives one index per corner, and the loader uses it for the position, the normal and
    // the UV alike.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(face.corners[k].positionIndex, k);
        EXPECT_EQ(face.corners[k].normalIndex, k);
        EXPECT_EQ(face.corners[k].uvIndex, k);
    }
    // The corners (0,0,0), (1,0,0), (0,0,1) give edges whose cross product is (0,-1,0), so the
    // plane points opposite to the vertex normals (0,1,0). EXPECT_FLOAT_EQ allows four units in
    // the last place, so exactly -1 passes as well.
    EXPECT_FLOAT_EQ(face.plane[1], -0.9999999f);
    EXPECT_EQ(face.plane[0], 0.0f);
    EXPECT_EQ(face.plane[3], 0.0f);
    // The corners span 0 to 1 in x and z, which puts the middle of their box at (0.5, 0, 0.5).
    // Each corner lies sqrt(0.5) from it, and the radius is 5 percent more, about 0.742.
    EXPECT_EQ(mesh.sphereCentre, (CVector3{0.5f, 0.0f, 0.5f}));
    EXPECT_FLOAT_EQ(mesh.sphereRadius, 1.05f * std::sqrt(0.5f));
    EXPECT_TRUE(frames[0].mesh->faces.empty());
}

// The material of a texture named "LV_LFAC1.BMP": its texture and its light map, loaded.
void expectLightMappedTextures(const CMaterial& material, CDisplayManager& manager)
{
    const int base = material.textures[MATERIAL_BASE_SLOT];
    const int lightMap = material.textures[MATERIAL_LIGHT_MAP_SLOT];
    // A slot without a texture holds -1, so this has to pass before the value can serve as an
    // index.
    ASSERT_GE(base, 0);
    ASSERT_GE(lightMap, 0);
    EXPECT_STRCASEEQ(manager.texture(base)->name, "LV_LFAC1.tga");
    EXPECT_STRCASEEQ(manager.texture(lightMap)->name, "dplights.bmp");
}

} // namespace

TEST(MeshFileLoader, ReadsTextAndBinaryFormsAlike)
{
    const CMeshFileBuilder sample = SampleMesh{}.build();
    std::string crlf;
    for (const char c : sample.text)
    {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const struct
    {
        const char* what;
        const char* file;
        std::string bytes;
    } forms[] = {
        {"text", "brush.six", sample.text},
        {"text with CR LF", "brush.six", crlf},
        {"binary", "brush.sbx", sample.binary},
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.what);
        LoaderFixture fixture;
        fixture.folder.write(form.file, form.bytes);
        fixture.folder.start();
        // The .six name is asked for with each form. In the binary case only brush.sbx exists, so
        // the loader has to turn to it by itself.
        expectSampleFrames(loadMeshFrames("brush.six"), true);
        EXPECT_TRUE(fixture.boxes().empty());
    }
}

TEST(MeshFileLoader, PrefersTheBinaryForm)
{
    LoaderFixture fixture;
    SampleMesh damaged;
    // The text alone is damaged: had the loader read it, vertex 9 of a mesh with 3 would have left
    // no frames and raised a box.
    damaged.triangleVertex = 9;
    fixture.folder.write("brush.six", damaged.build().text);
    fixture.folder.write("brush.sbx", SampleMesh{}.build().binary);
    fixture.folder.start();
    expectSampleFrames(loadMeshFrames("brush.six"), true);
    EXPECT_TRUE(fixture.boxes().empty());
}

TEST(MeshFileLoader, OlderVersionsLackTheirLaterFields)
{
    // The sample gains UV animation at version 4, header flags at 5, reflectivity at 6, BSP nodes
    // at 8 and vertex colours at 9. These versions lie on both sides of each step but the last,
    // whose newer side is covered by the tests that keep the default version 9. Reading a field
    // that an old file lacks would shift everything after it.
    for (const int32_t version : {3, 4, 5, 7, 8})
    {
        SCOPED_TRACE(version);
        LoaderFixture fixture;
        SampleMesh sample;
        sample.version = version;
        fixture.folder.write("old.six", sample.build().text);
        fixture.folder.start();
        expectSampleFrames(loadMeshFrames("old.six"), false);
        EXPECT_TRUE(fixture.boxes().empty());
    }
}

TEST(MeshFileLoader, ReportsMissingRefusedAndDamagedFiles)
{
    // The change is taken as auto because each lambda passed in has a type of its own.
    const auto with = [](auto change)
    {
        SampleMesh sample;
        change(sample);
        return sample.build().binary;
    };
    // Versions 3 and 9 load in other tests, so 2 and 10 are the nearest refused ones. Their
    // messages name the requested brush.six, while the damage messages name brush.sbx, the file
    // read, and count objects and triangles from 0. Link 7 is beyond the 5 objects. Sibling 1 on
    // object 2 closes a loop, as object 1 already has sibling 2. The cut at 300 falls inside the
    // vertex list of object 1, which takes bytes 286 to 321.
    const struct
    {
        const char* what;
        std::string binary; // empty: no file
        const char* caption;
        std::string message;
    } cases[] = {
        {"missing", "", "", "Can't find the SIX mesh brush.six (or .sbx)"},
        {"too old", with([](SampleMesh& s) { s.version = 2; }), "SIX File Error",
         "brush.six must be re-exported\nusing Vx9export version 9.0"},
        {"too new", with([](SampleMesh& s) { s.version = 10; }), "SIX File Error",
         "Your version of the Sim or Groundsmith\nis out of date.  Please get a new build \nthat "
         "supports Vx9Export version 9.0"},
        {"vertex", with([](SampleMesh& s) { s.triangleVertex = 9; }), "SIX File Error",
         "brush.sbx: object 1: triangle 0: vertex 9 out of range"},
        {"negative vertex", with([](SampleMesh& s) { s.triangleVertex = -1; }), "SIX File Error",
         "brush.sbx: object 1: triangle 0: vertex -1 out of range"},
        {"material", with([](SampleMesh& s) { s.triangleMaterial = 1; }), "SIX File Error",
         "brush.sbx: object 1: triangle 0: material 1 out of range"},
        {"material of a file without materials",
         with(
             [](SampleMesh& s)
             {
                 // Without materials, index 0 is still accepted and gets a default one, as
                 // AFileWithoutMaterialsDrawsWithADefaultOne shows; index 1 is refused.
                 s.materialCount = 0;
                 s.triangleMaterial = 1;
             }),
         "SIX File Error", "brush.sbx: object 1: triangle 0: material 1 out of range"},
        {"vertex key",
         with(
             [](SampleMesh& s)
             {
                 // Flag 4 makes the animation section hold vertex keys. The key announces 4
                 // vertices but is written with 3, so the loader has to refuse the count itself,
                 // by comparing it with the mesh's 3 vertices.
                 s.headerFlags = 4;
                 s.keyVertexCount = 4;
             }),
         "SIX File Error",
         "brush.sbx: object 1: vertex animation: vertex count 4 above the 3 vertices of the mesh"},
        {"link", with([](SampleMesh& s) { s.lodSibling = 7; }), "SIX File Error",
         "brush.sbx: object 2: link 7 out of range"},
        {"cycle", with([](SampleMesh& s) { s.lodSibling = 1; }), "SIX File Error",
         "brush.sbx: object 1: reached twice in the tree"},
        {"no objects", with([](SampleMesh& s) { s.objectCount = 0; }), "SIX File Error",
         "brush.sbx: object count 0 outside 1 to 32767"},
        {"truncated", with([](SampleMesh& s) { s.cutBinaryAt = 300; }), "SIX File Error",
         "brush.sbx: object 1: vertex list truncated"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoaderFixture fixture;
        if (!c.binary.empty())
        {
            fixture.folder.write("brush.sbx", c.binary);
        }
        fixture.folder.start();
        EXPECT_TRUE(loadMeshFrames("brush.six").empty());
        EXPECT_FALSE(CMeshFile::load("brush.six"));
        // Two loads ran, one through loadMeshFrames and one through CMeshFile::load, and each
        // reports the failure anew.
        ASSERT_EQ(fixture.boxes().size(), 2u);
        EXPECT_EQ(fixture.boxes()[0].text, c.message);
        EXPECT_EQ(fixture.boxes()[0].caption, c.caption);
    }
}

namespace
{

TEST(MeshFileLoader, KeepsPartitionAnimationAndQuickMeshes)
{
    LoaderFixture fixture;
    fixture.folder.write("brush.sbx", SampleMesh{}.build().binary);
    fixture.folder.start();
    // The heap is a global, so its count alone says nothing about this load; only the growth from
    // here does.
    const uint32_t bspBlocks = gBspNodesHeap.blockCount();
    const std::vector<MeshFrame> frames = loadMeshFrames("brush.six");
    ASSERT_EQ(frames.size(), 5u);
    const CMesh& mesh = *frames[1].mesh;
    ASSERT_EQ(mesh.bspNodes.size(), 1u);
    EXPECT_GE(gBspNodesHeap.blockCount(), bspBlocks + 2); // the node array and its face list
    // The node lists face 0, the sample's one triangle, and a link of -1 stands for no child.
    EXPECT_EQ(mesh.bspNodes[0].faceList, BspVector<uint16_t>{0});
    EXPECT_EQ(mesh.bspNodes[0].front, -1);
    ASSERT_TRUE(mesh.animController);
    EXPECT_EQ(mesh.animController->target, nullptr);
    ASSERT_EQ(mesh.animController->set->count(), 1);
    // The set holds its sequences by a base type. The cast tells the kind and gives access to the
    // fields; another kind yields null, which the next check catches before the pointer is used.
    const auto* sequence =
        dynamic_cast<const CSrtSequence*>(mesh.animController->set->sequences[0].get());
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->end, 2.0f);
    EXPECT_EQ(sequence->defaultFlags, PLAY_LOOP);
    EXPECT_FALSE(frames[2].mesh->animController);

    const CMaterial& material = *mesh.faces[0].material;
    auto* uv = dynamic_cast<CUvAnimController*>(material.uvAnimation.get());
    ASSERT_NE(uv, nullptr);
    // The target points into the material that holds the controller, so it is valid only as long
    // as that material stays where it is.
    EXPECT_EQ(uv->target, material.uvState);
    EXPECT_EQ(uv->playFlags, 2); // the file's flags
    EXPECT_EQ(material.uvState[3], 1.0f);
    EXPECT_EQ(material.flags & 0x8000, 0x8000u);

    // One triangle with one material gives one quick mesh, with a vertex for each corner. Object 2
    // has no faces and so gives none.
    ASSERT_EQ(mesh.quickMeshes.size(), 1u);
    EXPECT_FALSE(mesh.quickMeshes[0]->isKindOf(ENV_QUICK_MESH_TAG));
    EXPECT_EQ(mesh.quickMeshes[0]->vertices.size(), 3u);
    EXPECT_EQ(mesh.quickMeshes[0]->colours.size(), 3u);
    EXPECT_TRUE(frames[2].mesh->quickMeshes.empty());
}

// An SRT section with no scale keys is read whole: its rotation and translation keys are passed
// over, the set holds a null sequence, and the objects after it load.
TEST(MeshFileLoader, AnAnimationWithAnEmptyKeyListIsReadPastAndLeftOut)
{
    SampleMesh sample;
    sample.scaleKeyCount = 0;
    const CMeshFileBuilder file = sample.build();
    for (const bool text : {false, true})
    {
        SCOPED_TRACE(text);
        LoaderFixture fixture;
        fixture.folder.write(text ? "brush.six" : "brush.sbx", text ? file.text : file.binary);
        fixture.folder.start();
        const std::vector<MeshFrame> frames = loadMeshFrames("brush.six");
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_TRUE(fixture.boxes().empty());
        const CMesh& mesh = *frames[1].mesh;
        ASSERT_TRUE(mesh.animController);
        ASSERT_EQ(mesh.animController->set->count(), 1);
        EXPECT_EQ(mesh.animController->set->sequences[0], nullptr);
        // These objects follow the animation in the file. A reader that stopped short of the
        // remaining keys would take their bytes for the next name, so the right names show that it
        // ended at the right place.
        EXPECT_STREQ(frames[2].name, "frm-H_LOD1");
        EXPECT_STREQ(frames[4].name, "G_GUN");
    }
}

TEST(MeshFileLoader, AFileWithoutMaterialsDrawsWithADefaultOne)
{
    LoaderFixture fixture;
    SampleMesh bare;
    bare.materialCount = 0;
    fixture.folder.write("brush.sbx", bare.build().binary);
    fixture.folder.start();
    // The table has to exist before the load, because that is when the material gets its surface;
    // here it is the default entry.
    gSurfaceQualityMeshes = std::make_unique<CSurfaceQualityTable>(3);
    const std::vector<MeshFrame> frames = loadMeshFrames("brush.six");
    ASSERT_EQ(frames.size(), 5u);
    const CMesh& mesh = *frames[1].mesh;
    const CMaterial& material = *mesh.faces[0].material;
    EXPECT_EQ(material.textures[MATERIAL_BASE_SLOT], -1);
    // White cannot come from the sample's own material, whose diffuse colour is 1, 0.5, 0.
    EXPECT_EQ((std::vector<float>{material.red, material.green, material.blue, material.alpha}),
              (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(material.surface, gSurfaceQualityMeshes->defaultEntry);
    ASSERT_EQ(mesh.quickMeshes.size(), 1u);
    // Compared by address: the face and the quick mesh share a single default material.
    EXPECT_EQ(mesh.quickMeshes[0]->material, &material);
    EXPECT_TRUE(fixture.boxes().empty());
    // The table is a global and would otherwise stay in place for the tests that follow.
    gSurfaceQualityMeshes.reset();
}

TEST(MeshFileLoader, MaterialsTakeTheSurfaceOfTheirTextureName)
{
    LoaderFixture fixture;
    SampleMesh metal;
    metal.textureName = "vp_MTpanel.bmp"; // the mesh table's code is at characters 3 and 4
    fixture.folder.write("brush.sbx", metal.build().binary);
    // Counted from 0, characters 3 and 4 of vp_MTpanel.bmp are M and T. They match the Id MT here,
    // which leads to the surface named Metal.
    fixture.folder.write("ldm_sq.def", "Surface_Quality_Info {\nName\tMetal\nId MT\n}\n");
    fixture.folder.start();
    gSurfaceQualityMeshes = std::make_unique<CSurfaceQualityTable>(3);
    // The definition is read from the folder, so this comes after start, and before the mesh load
    // that looks surfaces up in the table.
    gSurfaceQualityMeshes->load("ldm_sq.def");
    const std::vector<MeshFrame> frames = loadMeshFrames("brush.six");
    ASSERT_EQ(frames.size(), 5u);
    const SurfaceQuality* surface = frames[1].mesh->faces[0].material->surface;
    ASSERT_NE(surface, nullptr);
    EXPECT_STREQ(surface->name, "Metal");
    gSurfaceQualityMeshes.reset();
}

TEST(MeshFileLoader, AVertexAnimatedFileLoadsItsVertexKeys)
{
    LoaderFixture fixture;
    SampleMesh animated;
    // With flag 4 the animation section holds vertex keys, so the sequence arrives in
    // vertexAnimController and animController stays empty.
    animated.headerFlags = 4;
    fixture.folder.write("brush.six", animated.build().text);
    fixture.folder.start();
    const std::vector<MeshFrame> frames = loadMeshFrames("brush.six");
    ASSERT_EQ(frames.size(), 5u);
    const CMesh& mesh = *frames[1].mesh;
    EXPECT_FALSE(mesh.animController);
    ASSERT_TRUE(mesh.vertexAnimController);
    ASSERT_EQ(mesh.vertexAnimController->set->count(), 1);
    const auto* sequence =
        dynamic_cast<const CVertexSequence*>(mesh.vertexAnimController->set->sequences[0].get());
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->end, 2.0f);
    ASSERT_EQ(sequence->keys.size(), 2u);
    EXPECT_EQ(sequence->keys[1].time, 1.0f);
    // The second key raises the three corners to y = 2, giving (0,2,0), (1,2,0), (0,2,1), stored
    // as 3 x 3 = 9 floats in a row.
    EXPECT_EQ((std::vector<float>(sequence->keys[1].vertices, sequence->keys[1].vertices + 9)),
              (std::vector<float>{0, 2, 0, 1, 2, 0, 0, 2, 1}));
    EXPECT_TRUE(fixture.boxes().empty());
}

TEST(MeshFileLoader, MaterialFlagsAndLightMaps)
{
    // Flag 0x8000 is present in each row. Render flag 0x100 adds 0x1000 and makes the quick mesh
    // unlit, but together with 0x800, as 0x900, it does neither. 0x80000 leaves the flags alone
    // and turns the colour white. A light-mapped name adds 0x24, and the name also picks the v
    // scale: 1/32 for LV_LFAC1, 2/32 for lv_cfac11. The name lv_lfac2 adds just 0x04 and gets no
    // light map. For vp_wndsh, 0x100 leads to 0x200 instead of 0x1000.
    const struct
    {
        const char* texture;
        int32_t renderFlags;
        uint32_t flags;
        float vScale; // light-map v scale x 32; 1 for no light map
        int32_t tag;  // quick-mesh kind
        bool white;
    } cases[] = {
        {"", 0, 0x8000, 32, QUICK_MESH_TAG, false},
        {"", 0x100, 0x9000, 32, UNLIT_QUICK_MESH_TAG, false},
        {"", 0x205, 0x8700, 32, QUICK_MESH_TAG, false},
        {"", 0x80000, 0x8000, 32, QUICK_MESH_TAG, true},
        {"", 0x900, 0x8000, 32, QUICK_MESH_TAG, false}, // environment maps are off
        {"LV_LFAC1.BMP", 0, 0x8024, 1, LIGHTMAP_QUICK_MESH_TAG, true},
        {"lv_cfac11.bmp", 0, 0x8024, 2, LIGHTMAP_QUICK_MESH_TAG, true},
        {"lvwwosth.tga", 0, 0x8024, 1, LIGHTMAP_QUICK_MESH_TAG, true},
        {"lv_lfac2.bmp", 0, 0x8004, 32, QUICK_MESH_TAG, true},
        {"vp_wndsh.tga", 0x100, 0x8200, 32, QUICK_MESH_TAG, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.texture << " " << c.renderFlags);
        LoaderFixture fixture;
        SampleMesh sample;
        sample.textureName = c.texture;
        sample.renderFlags = c.renderFlags;
        fixture.folder.write("m.six", sample.build().text);
        fixture.folder.start();
        // None of the named textures is in the folder, yet the mesh is expected to load. With a
        // DisplayScene, as in the next test, a missing texture leaves no frames.
        const std::vector<MeshFrame> frames = loadMeshFrames("m.six");
        ASSERT_EQ(frames.size(), 5u);
        const CMesh& mesh = *frames[1].mesh;
        const CMaterial& material = *mesh.faces[0].material;
        EXPECT_EQ(material.flags, c.flags);
        // Multiplying by 32 gives whole numbers in the table: a scale of 0.0625 appears as 2, and
        // a scale of 1 as 32.
        EXPECT_FLOAT_EQ(material.lightMapScaleV * 32.0f, c.vScale);
        // The sample's diffuse colour has green 0.5, so green at 1 shows that the loader replaced
        // the file's colour.
        EXPECT_EQ(material.red == 1.0f && material.green == 1.0f, c.white);
        EXPECT_TRUE(mesh.quickMeshes[0]->isKindOf(c.tag));
    }
}

TEST(MeshFileLoader, LooksTexturesUpThroughTheDisplay)
{
    DisplayScene scene;
    SampleMesh lightMapped;
    lightMapped.textureName = "LV_LFAC1.BMP";
    SampleMesh missing;
    missing.textureName = "nothere.bmp";
    // The mesh asks for LV_LFAC1.BMP while the folder holds LV_LFAC1.tga, so the lookup has to
    // accept the other extension. The mesh file does not name dplights.bmp; the loader adds it as
    // the light map.
    scene.start({{"lit.six", lightMapped.build().text},
                 {"gone.six", missing.build().text},
                 {"LV_LFAC1.tga", makeTga(8, 8, TgaOptions{}, pictureRgba)},
                 {"dplights.bmp", makeBmp(8, 8)}});
    const std::vector<MeshFrame> frames = loadMeshFrames("lit.six");
    ASSERT_EQ(frames.size(), 5u);
    expectLightMappedTextures(*frames[1].mesh->faces[0].material, *scene.manager);

    // Counted just before the load, so that a box raised earlier in the scene is not blamed on the
    // missing texture.
    const size_t boxes = scene.platform.userInterface().messageBoxes().size();
    EXPECT_TRUE(loadMeshFrames("gone.six").empty());
    EXPECT_EQ(scene.platform.userInterface().messageBoxes().size(), boxes); // no box of its own
}

TEST(MeshFileLoader, RefusesBadPartitions)
{
    const auto with = [](auto change)
    {
        SampleMesh sample;
        change(sample);
        return sample.build().binary;
    };
    // The sample has one triangle and one BSP node, so 0 is the sole valid index of either. Face 1
    // and node 1 lie past the end, and a left link of 0 makes node 0 its own child.
    const struct
    {
        const char* what;
        std::string binary;
        std::string message;
    } cases[] = {
        {"face", with([](SampleMesh& s) { s.bspFace = 1; }),
         "brush.sbx: object 1: BSP node 0: face missing or out of range"},
        {"self", with([](SampleMesh& s) { s.bspLeft = 0; }),
         "brush.sbx: object 1: BSP node 0 reached twice"},
        {"beyond", with([](SampleMesh& s) { s.bspLeft = 1; }),
         "brush.sbx: object 1: BSP node 0: bad links"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoaderFixture fixture;
        fixture.folder.write("brush.sbx", c.binary);
        fixture.folder.start();
        EXPECT_TRUE(loadMeshFrames("brush.six").empty());
        ASSERT_EQ(fixture.boxes().size(), 1u);
        EXPECT_EQ(fixture.boxes()[0].text, c.message);
    }
}

} // namespace

// A text read again unchanged is read from the values kept the first time: frames of their own
// with the same contents, and the textures looked up again in the display of the time.
TEST(MeshFileLoader, ATextReadAgainGivesFramesOfItsOwnAndLooksTexturesUpAgain)
{
    SampleMesh lightMapped;
    lightMapped.textureName = "LV_LFAC1.BMP";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"again.six", lightMapped.build().text},
        {"LV_LFAC1.tga", makeTga(8, 8, TgaOptions{}, pictureRgba)},
        {"dplights.bmp", makeBmp(8, 8)}};
    // The first frames stay alive through the later passes, so their addresses cannot be reused
    // and a different pointer really means a new object.
    std::vector<MeshFrame> first;
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(pass);
        DisplayScene scene;
        scene.start(files);
        if (pass == 2)
        {
            scene.manager->findTexture("LV_LFAC1.tga", TEXTURE_LOAD, 0); // ids differ now
        }
        std::vector<MeshFrame> frames = loadMeshFrames("again.six");
        ASSERT_EQ(frames.size(), 5u);
        const CMaterial& material = *frames[1].mesh->faces[0].material;
        // The indices are looked up in this pass's manager. One kept from an earlier pass would
        // belong to a display that is gone and could name another texture or none.
        expectLightMappedTextures(material, *scene.manager);
        if (pass == 0)
        {
            first = std::move(frames);
            continue;
        }
        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_NE(frames[i].mesh.get(), first[i].mesh.get());
            EXPECT_EQ(frames[i].mesh->positions, first[i].mesh->positions);
            EXPECT_EQ(frames[i].mesh->quickMeshes.size(), first[i].mesh->quickMeshes.size());
        }
        EXPECT_NE(&material, first[1].mesh->faces[0].material.get());
        EXPECT_EQ(material.flags, first[1].mesh->faces[0].material->flags);
    }
}

// A text that differs from the one read before under the same name is read afresh.
TEST(MeshFileLoader, AChangedTextIsReadAfresh)
{
    SampleMesh damaged;
    damaged.triangleVertex = 9;
    SampleMesh older;
    older.version = 8; // without vertex colours
    // The cases share the name brush.six, and their order matters: the refused text must not spoil
    // the good one read after it, and the older version must not show the colours of the text
    // before it. The colours field is used only where message is null.
    const struct
    {
        const char* what;
        std::string text;
        bool colours;
        const char* message; // null: reads
    } cases[] = {
        {"first", SampleMesh{}.build().text, true, nullptr},
        {"damaged", damaged.build().text, false,
         "brush.six: object 1: triangle 0: vertex 9 out of range"},
        {"again", SampleMesh{}.build().text, true, nullptr},
        {"older", older.build().text, false, nullptr},
        {"with CR LF",
         []
         {
             std::string crlf;
             // The loop binds to a member of the temporary builder, which keeps the whole builder
             // alive until the loop ends.
             for (const char c : SampleMesh{}.build().text)
             {
                 crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             }
             return crlf;
         }(),
         true, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoaderFixture fixture;
        fixture.folder.write("brush.six", c.text);
        fixture.folder.start();
        const std::vector<MeshFrame> frames = loadMeshFrames("brush.six");
        if (c.message != nullptr)
        {
            EXPECT_TRUE(frames.empty());
            ASSERT_EQ(fixture.boxes().size(), 1u);
            EXPECT_EQ(fixture.boxes()[0].text, c.message);
            continue;
        }
        expectSampleFrames(frames, c.colours);
        EXPECT_TRUE(fixture.boxes().empty());
    }
}
