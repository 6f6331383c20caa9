/*
 * Converts a sample mesh and reads the binary back field by field. The walker moves one position
 * through the bytes; the counts it reads decide how many records follow, and indices are checked
 * against them. The first read past the end sets a flag that makes later reads yield zero or an
 * empty string and stops the record loops. Success needs the position to finish exactly at the end
 * of the data. The names gathered on the way are then compared with the expected ones.
 */
#include "tests/support/CTempFolder.h"
#include "tools/tolvern/TolvernDriver.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Reads the binary form of a mesh file as the editor does, by the byte counts of each field, and
// checks every count and index against what came before it.
class CMeshWalk
{
  public:
    // Keeps a reference, so the string must outlive the walker.
    explicit CMeshWalk(const std::string& data) : bytes(data) {}

    void walk()
    {
        const uint32_t version = longValue();
        EXPECT_EQ(version, 9u);
        const uint32_t materials = longValue();
        const uint32_t objects = longValue();
        // Must be read before the records, which test its bits: 2 for UV sequences, 1 for
        // animations.
        flags = longValue();
        for (uint32_t m = 0; m < materials && ok(); ++m)
        {
            walkMaterial();
        }
        for (uint32_t o = 0; o < objects && ok(); ++o)
        {
            walkObject(materials, objects);
        }
        EXPECT_TRUE(ok());
        // Bytes left over would mean that a count or a field width disagrees with the data.
        EXPECT_EQ(at, bytes.size());
    }

    std::vector<std::string> names;
    std::vector<std::string> textures;

  private:
    bool ok() const { return !failed; }

    const char* take(size_t count)
    {
        // Comparing with the bytes left cannot overflow, even for the huge size a negative count
        // turns into, and at never passes the end.
        if (failed || bytes.size() - at < count)
        {
            failed = true;
            return nullptr;
        }
        at += count;
        return bytes.data() + at - count;
    }

    uint32_t longValue()
    {
        uint32_t value = 0;
        if (const char* p = take(4))
        {
            // Copied because strings of varying length leave the fields unaligned.
            std::memcpy(&value, p, 4);
        }
        return value;
    }

    int16_t wordValue()
    {
        // Signed, so that ff ff reads as -1, the link to nothing.
        int16_t value = 0;
        if (const char* p = take(2))
        {
            std::memcpy(&value, p, 2);
        }
        return value;
    }

    void skip(size_t count) { take(count); }

    std::string stringValue(size_t width)
    {
        const size_t end = bytes.find('\0', at);
        // The width includes the zero byte: a width of 32 allows 31 characters. ROOT moves the
        // position on by five.
        if (failed || end == std::string::npos || end - at >= width)
        {
            failed = true;
            return "";
        }
        const std::string text = bytes.substr(at, end - at);
        at = end + 1;
        return text;
    }

    int count()
    {
        const int16_t value = wordValue();
        EXPECT_GE(value, 0);
        return value;
    }

    void walkMaterial()
    {
        skip(4 * 11); // ambient, diffuse, specular, alpha, reflectivity
        textures.push_back(stringValue(16));
        longValue(); // render flags
        const uint32_t sequences = longValue();
        if (sequences != 0)
        {
            EXPECT_EQ(flags & 2u, 2u);
        }
        for (uint32_t s = 0; s < sequences && ok(); ++s)
        {
            EXPECT_EQ(longValue() & 2u, 2u);
            skip(4 * 2);
            // A key is five floats: its time, two offsets and two scales.
            skip(static_cast<size_t>(count()) * 4 * 5);
        }
    }

    void walkObject(uint32_t materials, uint32_t objects)
    {
        names.push_back(stringValue(32));
        for (int link = 0; link < 3; ++link)
        {
            const int16_t index = wordValue();
            EXPECT_TRUE(index >= -1 && index < static_cast<int>(objects)) << index;
        }
        skip(4 * 16);
        const int vertices = count();
        const int normals = count();
        const int uvs = count();
        const int colours = count();
        const int triangles = count();
        const int nodes = count();
        const int animations = count();
        EXPECT_EQ(normals, vertices);
        EXPECT_EQ(uvs, 3 * triangles);
        EXPECT_EQ(colours, 3 * triangles);
        // Vertices and normals are three floats, UVs two, colours three bytes. One triangle with
        // three vertices skips 72 + 24 + 9 = 105 bytes.
        skip(static_cast<size_t>(vertices + normals) * 12 + static_cast<size_t>(uvs) * 8 +
             static_cast<size_t>(colours) * 3);
        for (int t = 0; t < triangles && ok(); ++t)
        {
            EXPECT_LT(count(), static_cast<int>(materials));
            for (int corner = 0; corner < 3; ++corner)
            {
                EXPECT_LT(count(), vertices);
            }
        }
        for (int n = 0; n < nodes && ok(); ++n)
        {
            for (int child = 0; child < 2; ++child)
            {
                const int16_t node = wordValue();
                // A child must come after its parent, which rules out cycles in the tree.
                EXPECT_TRUE(node == -1 || (node > n && node < nodes)) << node;
            }
            const int faces = count();
            for (int f = 0; f < faces && ok(); ++f)
            {
                EXPECT_LT(count(), triangles);
            }
        }
        if (animations != 0)
        {
            EXPECT_EQ(flags & 1u, 1u);
            skip(4 * 2);
            const int rotations = count();
            const int scales = count();
            const int translations = count();
            // A rotation key is a time and four floats, 20 bytes; scale and translation keys have
            // three, 16 bytes.
            skip(static_cast<size_t>(rotations) * 20 +
                 static_cast<size_t>(scales + translations) * 16);
        }
    }

    const std::string& bytes;
    size_t at = 0;
    uint32_t flags = 0;
    bool failed = false;
};

TEST(SampleMesh, ConvertsToAWholeBinaryMesh)
{
    const CTempFolder folder;
    // The output is written beside the input, so the conversion works on a copy and leaves the
    // sample folder alone.
    fs::copy_file(fs::path(SAMPLE_DATA_DIR) / "sample.six", folder / "sample.six");
    std::ostringstream console;
    EXPECT_EQ(runTolvern({"Tolvern", folder / "sample.six"}, console), 0);
    const std::string bytes = folder.read("sample.sbx");

    CMeshWalk walk(bytes);
    walk.walk();
    EXPECT_EQ(walk.names, (std::vector<std::string>{"ROOT", "hull", "turret"}));
    // The first material has an empty texture name, which must still take up its zero byte.
    EXPECT_EQ(walk.textures, (std::vector<std::string>{"", "treads.bmp"}));
}

} // namespace
