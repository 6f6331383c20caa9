#include "meshes/MeshFileLoader.h"

#include "meshes/CMeshFile.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/core/ResourceFolder.h"
#include "tests/meshes/SampleMesh.h"

#include <gtest/gtest.h>

namespace
{

struct LoaderFixture
{
    CResourceFolder folder;
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};

    const std::vector<RecordedMessageBox>& boxes()
    {
        return platform.userInterface().messageBoxes();
    }
};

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
    EXPECT_EQ(frames[0].firstChild, &frames[1]);
    EXPECT_EQ(frames[0].nextSibling, nullptr);
    EXPECT_EQ(frames[1].nextSibling, &frames[2]);
    EXPECT_EQ(frames[1].firstChild, &frames[3]);
    EXPECT_EQ(frames[2].firstChild, &frames[4]);
    EXPECT_EQ(frames[2].nextSibling, nullptr);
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
        EXPECT_FLOAT_EQ(mesh.colours[0].blue, 0.2f);
    }
    ASSERT_EQ(mesh.faces.size(), 1u);
    const MeshFace& face = mesh.faces[0];
    EXPECT_EQ(face.cornerCount, 3);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(face.corners[k].positionIndex, k);
        EXPECT_EQ(face.corners[k].normalIndex, k);
        EXPECT_EQ(face.corners[k].uvIndex, k);
    }
    EXPECT_FLOAT_EQ(face.plane[1], -0.9999999f);
    EXPECT_EQ(face.plane[0], 0.0f);
    EXPECT_EQ(face.plane[3], 0.0f);
    EXPECT_EQ(mesh.sphereCentre, (CVector3{0.5f, 0.0f, 0.5f}));
    EXPECT_FLOAT_EQ(mesh.sphereRadius, 1.05f * std::sqrt(0.5f));
    EXPECT_TRUE(frames[0].mesh->faces.empty());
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
        expectSampleFrames(loadMeshFrames("brush.six"), true);
        EXPECT_TRUE(fixture.boxes().empty());
    }
}

TEST(MeshFileLoader, PrefersTheBinaryForm)
{
    LoaderFixture fixture;
    SampleMesh damaged;
    damaged.triangleVertex = 9;
    fixture.folder.write("brush.six", damaged.build().text);
    fixture.folder.write("brush.sbx", SampleMesh{}.build().binary);
    fixture.folder.start();
    expectSampleFrames(loadMeshFrames("brush.six"), true);
    EXPECT_TRUE(fixture.boxes().empty());
}

TEST(MeshFileLoader, OlderVersionsLackTheirLaterFields)
{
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
    const auto with = [](auto change)
    {
        SampleMesh sample;
        change(sample);
        return sample.build().binary;
    };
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
        ASSERT_EQ(fixture.boxes().size(), 2u);
        EXPECT_EQ(fixture.boxes()[0].text, c.message);
        EXPECT_EQ(fixture.boxes()[0].caption, c.caption);
    }
}
