/*
 * Checks the text and binary forms of the mesh file, from single fields up to whole exports. The
 * field tests write the same value through a text writer and a binary writer, then turn the text
 * into binary with sixToBinary, so the two forms must carry the same data. The vertex animation
 * test compares one section of a text file literally. The last test hashes complete exports of a
 * generated scene, which catches changes the smaller tests do not cover.
 */
#include "exporter/MeshFileWriter.h"

#include "tests/exporter/ExportFixture.h"
#include "tests/exporter/SixReader.h"

#include <gtest/gtest.h>

namespace
{

struct FieldCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // one is run twice, once per form.
    void (*write)(CMeshFieldWriter&);
    std::string text;
    std::vector<uint8_t> binary;
};

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TEST(CMeshFieldWriter, WritesEachFieldKindInBothForms)
{
    // The binary form is little-endian and carries no comments: 1.0f is 0x3F800000, stored as 00
    // 00 80 3F. A word takes two bytes there but is printed with eight digits. Strings are padded
    // with blanks to their width in the text, while the binary has just the characters and a
    // closing zero, so an empty name is a single zero byte. A separator exists only in the text.
    const FieldCase cases[] = {
        {"version line",
         [](CMeshFieldWriter& out) { out.writeLong(9, comment(10, ";version")); },
         "\tlong\t0x00000009\t\t\t\t\t\t\t\t\t\t;version\n",
         {9, 0, 0, 0}},
        {"vertex line",
         [](CMeshFieldWriter& out)
         {
             const float v[3] = {1.0f, -2.5f, 0.0f};
             out.writeFloats(v, 3, comment(4, ";vertex 0"));
         },
         "\tfloat\t1.000000,\t-2.500000,\t0.000000\t\t\t\t;vertex 0\n",
         {0, 0, 0x80, 0x3F, 0, 0, 0x20, 0xC0, 0, 0, 0, 0}},
        {"word -1 widened with its sign",
         [](CMeshFieldWriter& out) { out.writeWord(-1, comment(10, ";parent")); },
         "\tword\t0xffffffff\t\t\t\t\t\t\t\t\t\t;parent\n",
         {0xFF, 0xFF}},
        {"bytes",
         [](CMeshFieldWriter& out)
         {
             const uint8_t c[3] = {0x0A, 0xFF, 0};
             out.writeBytes(c, 3, comment(7, ";vertex color 0"));
         },
         "\tbyte\t0x0a,\t0xff,\t0x00\t\t\t\t\t\t\t;vertex color 0\n",
         {0x0A, 0xFF, 0}},
        {"empty texture name",
         [](CMeshFieldWriter& out) { out.writeString("", 16, comment(8, ";textureName")); },
         "\tstring\t\"                \"\t\t\t\t\t\t\t\t;textureName\n",
         {0}},
        {"object name fills its width",
         [](CMeshFieldWriter& out) { out.writeString("ROOT", 32, ";name"); },
         "\tstring\t\"ROOT                            \";name\n",
         {'R', 'O', 'O', 'T', 0}},
        {"separator", [](CMeshFieldWriter& out) { out.separator(); }, "\n", {}},
    };
    for (const FieldCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMeshFieldWriter text(true);
        c.write(text);
        EXPECT_EQ(text.bytes(), c.text);
        CMeshFieldWriter binary(false);
        c.write(binary);
        EXPECT_EQ(bytesOf(binary.bytes()), c.binary);
        // Reading the expected text back must drop the padding and the comments again.
        EXPECT_EQ(sixToBinary(c.text), c.binary);
    }
}

TEST(CMeshFieldWriter, WordsKeepTheirLowBitsThroughTheText)
{
    // The limits of a 16-bit word and the values around zero. For example, -32768 is widened to
    // 0xffff8000 in the text and must come back as the bytes 00 80.
    for (const int value : {-1, -2, 0, 1, 32767, -32768})
    {
        SCOPED_TRACE(value);
        CMeshFieldWriter text(true);
        CMeshFieldWriter binary(false);
        text.writeWord(value, "");
        binary.writeWord(value, "");
        EXPECT_EQ(sixToBinary(text.bytes()), bytesOf(binary.bytes()));
    }
}

TEST(MeshFileWriter, WritesTheVertexAnimationSection)
{
    HostScene scene;
    HostModel model = meshModel("tri", -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    model.mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // The keys lie at frames 1 and 2. Times count from the first frame, so they become 0 and one
    // frame later, 0.033333 seconds.
    model.mesh.shapes = {{1, model.mesh.positions}, {2, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}};
    scene.models = {model};
    scene.endFrame = 2;
    CMemoryHost host(scene);
    CScratchFolder folder;
    ASSERT_EQ(runExport(host, folder.path(), {{"VX9_EXPORT_VERTEXANIMS", "1"}}), 0);
    const std::string text = readText(folder.path("scene.six"));
    const std::string t10(10, '\t');
    const std::string section =
        "\n\n\tfloat\t0.000000" + t10 + ";start time\n\tfloat\t0.033333" + t10 +
        ";end time\n\tword\t0x00000002" + t10 + ";num keys\n\n" + "\tfloat\t0.000000" + t10 +
        ";time                 Vertex Key 0\n\tlong\t0x00000003" + t10 + ";num vertices\n" +
        "\tfloat\t0.000000,\t0.000000,\t0.000000\t\t\t\t;x, y, z\n" +
        "\tfloat\t1.000000,\t0.000000,\t0.000000\t\t\t\t;x, y, z\n" +
        "\tfloat\t0.000000,\t1.000000,\t0.000000\t\t\t\t;x, y, z\n\n" + "\tfloat\t0.033333" + t10 +
        ";time                 Vertex Key 1\n\tlong\t0x00000003" + t10 + ";num vertices\n" +
        "\tfloat\t0.000000,\t0.000000,\t1.000000\t\t\t\t;x, y, z\n" +
        "\tfloat\t1.000000,\t0.000000,\t1.000000\t\t\t\t;x, y, z\n" +
        "\tfloat\t0.000000,\t1.000000,\t1.000000\t\t\t\t;x, y, z\n\n\n";
    const std::string after = ";vertex indices\n";
    ASSERT_NE(text.find(after), std::string::npos);
    // The comparison runs to the end of the file, so anything written after the last key would
    // fail it too.
    EXPECT_EQ(text.substr(text.find(after) + after.size()), section);
    EXPECT_NE(text.find("\tlong\t0x00000004" + t10 + ";flags\n"), std::string::npos);
}

namespace
{

uint64_t fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint8_t b : bytes)
    {
        // FNV-1a mixes the byte in before multiplying. The product is meant to overflow, which for
        // an unsigned type wraps modulo 2^64.
        hash = (hash ^ b) * 0x100000001b3ull;
    }
    return hash;
}

// A wavy grid of coloured, textured quads whose heights include values that print as
// "-0.000000", round at the sixth place or run to many digits; a second model deforms over
// three frames.
HostScene pinnedScene(int columns, int rows)
{
    HostScene scene;
    scene.endFrame = 3;
    scene.materials = {plainMaterial("paint", 7), plainMaterial("plain")};
    const double heights[] = {0.0, -0.0000004, 0.0000005, 1234.5678915, -98765.4321, 0.1, 1e-7};
    std::vector<HostVec3> positions;
    for (int y = 0; y <= rows; ++y)
    {
        for (int x = 0; x <= columns; ++x)
        {
            // In row 0, y is 0 * -0.75, which is negative zero, another value whose sign can show
            // in the text. The height index steps by 3 modulo 7, so any seven neighbours in a row
            // use all seven heights; x = 1, y = 0 takes entry 3.
            positions.push_back({x * 1.25, y * -0.75, heights[(x * 3 + y * 5) % 7]});
        }
    }
    std::vector<std::vector<int>> quads;
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < columns; ++x)
        {
            // Vertices are stored row by row, columns + 1 to a row. With 12 columns, the quad at x
            // = 0, y = 1 has corners 13, 14, 27 and 26, going round its edge.
            const int a = y * (columns + 1) + x;
            quads.push_back({a, a + 1, a + columns + 2, a + columns + 1});
        }
    }
    HostModel grid = meshModel("grid", -1, positions, quads);
    grid.mesh.materials = {0, 1};
    for (size_t p = 0; p < grid.mesh.polygons.size(); ++p)
    {
        HostPolygon& polygon = grid.mesh.polygons[p];
        // Alternating materials put vertex-coloured and plain quads side by side.
        polygon.material = static_cast<int>(p % 2);
        for (int c = 0; c < 4; ++c)
        {
            polygon.uvs.push_back({static_cast<float>(c) * 0.3f, static_cast<float>(p) / 7.0f});
            // The casts keep the low eight bits, so large grids repeat their colours: polygon 16
            // gives 272, stored as 16.
            polygon.colors.push_back({static_cast<uint8_t>(p * 17), static_cast<uint8_t>(c * 60),
                                      static_cast<uint8_t>(255 - p), 255});
        }
    }
    HostModel wave = meshModel("wave", -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Keys exist for frames 1 and 3 only, with none at frame 2.
    wave.mesh.shapes = {{1, wave.mesh.positions}, {3, {{0, 0, 0.333}, {1, 0, -2.5}, {0, 1, 7}}}};
    scene.models = {grid, wave};
    return scene;
}

} // namespace

// The exported bytes of one scene in each form, pinned: any change to the writer shows here.
TEST(MeshFileWriter, ExportedBytesStayTheSame)
{
    // A case without its own size uses 12 x 8 quads. The last one has 60 x 40 = 2400 quads, which
    // is 4,800 triangles. The hashes depend on pinnedScene as much as on the writer, so an
    // intended change to either needs new values here.
    const struct
    {
        const char* name;
        ExportOptions options;
        const char* file;
        uint64_t hash;
        int columns = 12;
        int rows = 8;
    } cases[] = {
        {"text with BSP trees", {{"VX9_EXPORT_BSP", "1"}}, "scene.six", 0x790d09a98313cccbull},
        {"binary with BSP trees",
         {{"VX9_EXPORT_BSP", "1"}, {"VX9_EXPORT_BINARY", "1"}},
         "scene.sbx",
         0x2e355ad46f936dabull},
        {"text with vertex animation",
         {{"VX9_EXPORT_VERTEXANIMS", "1"}},
         "scene.six",
         0xde3957611866d6edull},
        {"binary with vertex animation",
         {{"VX9_EXPORT_VERTEXANIMS", "1"}, {"VX9_EXPORT_BINARY", "1"}},
         "scene.sbx",
         0x91872fcbbc3aa8d4ull},
        {"binary with the BSP trees of 4,800 triangles",
         {{"VX9_EXPORT_BSP", "1"}, {"VX9_EXPORT_BINARY", "1"}},
         "scene.sbx",
         0xe2e90824f870e2acull,
         60,
         40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMemoryHost host(pinnedScene(c.columns, c.rows));
        CScratchFolder folder;
        // Stops the test on a failed export, before a missing or partial file is hashed.
        ASSERT_EQ(runExport(host, folder.path(), c.options), 0);
        const std::vector<uint8_t> bytes = readBytes(folder.path(c.file));
        EXPECT_EQ(fnv1a(bytes), c.hash);
    }
}
