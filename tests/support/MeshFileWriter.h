/*
 * Builds a mesh file in memory from lists of materials and objects, in either of two encodings of
 * the same field sequence. write() emits the header, the materials and then the objects, with some
 * fields present only from a given version on. The number helpers append binary bytes first; in
 * the text form finishText() takes them off again and puts a typed line in their place. The order
 * of the calls is therefore the file layout.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Writes small mesh files in the text (".six") or binary (".sbx") form for tests: every object is
// a frame with an optional box of triangles, all of material 0.
struct TestMeshObject
{
    std::string name;
    int16_t parent = -1;
    int16_t sibling = -1;
    int16_t child = -1;
    float translation[3] = {0.0f, 0.0f, 0.0f};
    std::vector<float> vertices;    // x, y, z triples
    std::vector<int16_t> triangles; // vertex index triples
    std::vector<float> moves;       // time, x, y, z of translation keys: one SRT sequence
};

inline TestMeshObject
frameObject(const char* name, int16_t parent, int16_t sibling, int16_t child, float y = 0.0f)
{
    TestMeshObject object;
    object.name = name;
    object.parent = parent;
    object.sibling = sibling;
    object.child = child;
    object.translation[1] = y;
    return object;
}

struct TestMaterial
{
    float diffuse[3] = {1.0f, 1.0f, 1.0f};
    std::string texture;
};

class CMeshFileWriter
{
  public:
    explicit CMeshFileWriter(bool text) : m_text(text) {}

    std::string write(const std::vector<TestMaterial>& materials,
                      const std::vector<TestMeshObject>& objects,
                      int32_t version = 9)
    {
        m_out.clear();
        // The header is three longs, with a fourth from version 5 on: version 9 with one material
        // and two objects gives 9, 1, 2, 0.
        longs({version});
        longs({int32_t(materials.size())});
        longs({int32_t(objects.size())});
        if (version >= 5)
        {
            longs({0});
        }
        separator();
        for (const TestMaterial& material : materials)
        {
            floats({0.1f, 0.1f, 0.1f});
            floats({material.diffuse[0], material.diffuse[1], material.diffuse[2]});
            floats({0.0f, 0.0f, 0.0f});
            floats({1.0f});
            if (version >= 6)
            {
                floats({0.0f});
            }
            string(material.texture, 16);
            longs({0});
            if (version >= 4)
            {
                longs({0});
            }
            separator();
        }
        for (const TestMeshObject& object : objects)
        {
            writeObject(object, version);
        }
        return m_out;
    }

    // A closed box of 12 triangles from min to max.
    static void addBox(TestMeshObject& object, const float min[3], const float max[3])
    {
        // Indices start after the vertices already present, so boxes can be added one after
        // another: with 8 vertices in place base is 8 and the first face becomes 8, 10, 9.
        const int16_t base = int16_t(object.vertices.size() / 3);
        for (int corner = 0; corner < 8; ++corner)
        {
            // Bits 0, 1 and 2 of the corner number pick max over min for x, y and z: corner 5 is
            // binary 101, giving max x, min y, max z.
            object.vertices.push_back(corner & 1 ? max[0] : min[0]);
            object.vertices.push_back(corner & 2 ? max[1] : min[1]);
            object.vertices.push_back(corner & 4 ? max[2] : min[2]);
        }
        const int16_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                      {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                      {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (const auto& face : faces)
        {
            for (int16_t index : face)
            {
                object.triangles.push_back(int16_t(base + index));
            }
        }
    }

  private:
    void writeObject(const TestMeshObject& object, int32_t version)
    {
        string(object.name, 32);
        words({object.parent});
        words({object.sibling});
        words({object.child});
        // Four rows of a 4 x 4 matrix: an identity rotation, with the translation in the last row.
        floats({1.0f, 0.0f, 0.0f, 0.0f});
        floats({0.0f, 1.0f, 0.0f, 0.0f});
        floats({0.0f, 0.0f, 1.0f, 0.0f});
        floats({object.translation[0], object.translation[1], object.translation[2], 1.0f});
        // The counts are 16-bit and the corner count is three times the triangles, so an object
        // may have at most 10922 triangles (3 * 10922 = 32766).
        const int16_t vertexCount = int16_t(object.vertices.size() / 3);
        const int16_t triangleCount = int16_t(object.triangles.size() / 3);
        words({vertexCount});
        // This second count matches the later run of 0, 1, 0 triples, one for each vertex; the
        // next count matches the run of zero pairs, one for each triangle corner.
        words({vertexCount});
        words({int16_t(3 * triangleCount)});
        if (version >= 9)
        {
            words({0});
        }
        words({triangleCount});
        if (version >= 8)
        {
            words({0});
        }
        words({int16_t(object.moves.empty() ? 0 : 1)});
        separator();
        for (int16_t v = 0; v < vertexCount; ++v)
        {
            floats(
                {object.vertices[3 * v], object.vertices[3 * v + 1], object.vertices[3 * v + 2]});
        }
        separator();
        for (int16_t v = 0; v < vertexCount; ++v)
        {
            floats({0.0f, 1.0f, 0.0f});
        }
        separator();
        for (int i = 0; i < 3 * triangleCount; ++i)
        {
            floats({0.0f, 0.0f});
        }
        separator();
        separator();
        for (int16_t t = 0; t < triangleCount; ++t)
        {
            words({0});
            words({object.triangles[3 * t], object.triangles[3 * t + 1],
                   object.triangles[3 * t + 2]});
            separator();
        }
        if (!object.moves.empty())
        {
            writeMoves(object.moves);
        }
    }

    // One SRT sequence over the keys' times: no turn, unit scale, the translation keys.
    void writeMoves(const std::vector<float>& moves)
    {
        // A key takes four floats, so 8 floats are 2 keys, with the first time at element 0 and
        // the last at element 4. The keys must come in time order for these two to bound the
        // sequence.
        const int16_t keyCount = int16_t(moves.size() / 4);
        separator();
        floats({moves.front()});
        floats({moves[moves.size() - 4]});
        // Key counts in the order of the blocks below: one rotation, one scale, then the
        // translations.
        words({1});
        words({1});
        words({keyCount});
        separator();
        floats({0.0f});
        floats({0.0f, 0.0f, 0.0f, 1.0f});
        separator();
        floats({0.0f});
        floats({1.0f, 1.0f, 1.0f});
        separator();
        for (int16_t k = 0; k < keyCount; ++k)
        {
            floats({moves[4 * k]});
            floats({moves[4 * k + 1], moves[4 * k + 2], moves[4 * k + 3]});
        }
        separator();
    }

    template <typename T> void raw(T value)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        m_out.append(bytes, sizeof(T));
    }

    void line(const char* type, const std::string& values)
    {
        m_out.append("\t").append(type).append("\t").append(values).append("\t\t;\n");
    }

    void longs(std::initializer_list<int32_t> values)
    {
        std::string text;
        for (int32_t v : values)
        {
            raw(v);
            char buffer[32];
            std::snprintf(buffer, sizeof(buffer), "%s0x%8.8x", text.empty() ? "" : ",\t", v);
            text += buffer;
        }
        finishText("long", text, values.size() * 4);
    }

    void words(std::initializer_list<int16_t> values)
    {
        std::string text;
        for (int16_t v : values)
        {
            raw(v);
            char buffer[32];
            // Widening through int32_t keeps the sign, so the text shows -1 as 0xffffffff, eight
            // digits, while the binary form holds two bytes.
            std::snprintf(buffer, sizeof(buffer), "%s0x%8.8x", text.empty() ? "" : ",\t",
                          uint32_t(int32_t(v)));
            text += buffer;
        }
        finishText("word", text, values.size() * 2);
    }

    void floats(std::initializer_list<float> values)
    {
        std::string text;
        for (float v : values)
        {
            raw(v);
            char buffer[64];
            // The text keeps six decimals, so 0.1f becomes 0.100000, while the binary form keeps
            // the exact bits.
            std::snprintf(buffer, sizeof(buffer), "%s%6.6f", text.empty() ? "" : ",\t", double(v));
            text += buffer;
        }
        finishText("float", text, values.size() * 4);
    }

    // The two forms differ in length: text pads with spaces to width, binary ignores width and
    // ends with a zero byte. The string must not be longer than width, because the subtraction is
    // unsigned.
    void string(const std::string& text, size_t width)
    {
        if (m_text)
        {
            m_out.append("\tstring\t\"").append(text).append(width - text.size(), ' ');
            m_out.append("\"\t\t;\n");
        }
        else
        {
            m_out += text;
            m_out += '\0';
        }
    }

    // In the binary form the raw bytes are already out; the text form replaces them by a line.
    void finishText(const char* type, const std::string& text, size_t bytes)
    {
        if (m_text)
        {
            // The byte count must equal what raw() just appended, such as 12 for three floats; a
            // larger one would cut into earlier fields and a smaller one would leave binary bytes
            // in the text.
            m_out.resize(m_out.size() - bytes);
            line(type, text);
        }
    }

    void separator()
    {
        // Blank lines only group the text; the binary form runs its fields together without a gap.
        if (m_text)
        {
            m_out += "\n";
        }
    }

    bool m_text;
    std::string m_out;
};
