/*
 * Turns a mesh record into an array of linked frames, each with its own mesh. CMeshFieldReader
 * hands out typed values from either form of the record, so CMeshFileParser follows a single field
 * sequence for both. The order is fixed: header, materials, then objects, because the version
 * decides which fields exist and triangles refer to materials by index. A failing step returns
 * false and leaves a description in a shared error string, which loadMeshFrames shows once the
 * parser is gone. The links between frames are set last, when all the objects have been read.
 */
#include "core/CRecord.h"
#include "display/CMaterial.h"
#include "meshes/CMesh.h"
#include "meshes/CMeshFile.h"
#include "platform/CPlatform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
constexpr int32_t OLDEST_VERSION = 3;
constexpr int32_t NEWEST_VERSION = 9;
// The two limits bound the counts taken from the file before those counts drive any loop or
// allocation.
constexpr int32_t MAX_MATERIALS = 4096;
constexpr int32_t MAX_OBJECTS = 4096;
// Counts the terminating zero, so a texture name has at most 15 characters.
constexpr int TEXTURE_NAME_SIZE = 16;
constexpr size_t TEXT_LINE_SIZE = 256; // the text form is read in lines of at most 255 characters

// The type that a word in the text form gives to the values after it. NONE means that no type word
// has been met yet on the line.
enum class FieldType
{
    NONE,
    BYTE,
    WORD,
    LONG,
    FLOAT,
    STRING,
};

// Reads the field groups of a mesh record in its binary or text form, never past its end.
class CMeshFieldReader
{
  public:
    CMeshFieldReader(const char* data, size_t size, bool text)
        : m_data(data), m_size(size), m_text(text)
    {
    }

    // Fills destination with exactly count bytes or returns false. Text values are first converted
    // to the bytes the binary form would hold, so callers need not know which form they read.
    bool read(void* destination, size_t count)
    {
        if (!m_text)
        {
            // m_offset never exceeds m_size, so the subtraction cannot wrap. Adding count to
            // m_offset instead could overflow for a huge count.
            if (count > m_size - m_offset)
            {
                return false;
            }
            std::memcpy(destination, m_data + m_offset, count);
            m_offset += count;
            return true;
        }
        // Drops what the previous read left over from its last line, so in the text form each read
        // starts on a new line. The line "word 1 2 3" satisfies one read of three words, but three
        // reads of one word need three lines. Splitting or joining reads in the parser therefore
        // changes which text files load.
        m_pending.clear();
        // A value group may span lines: the 16 floats of a transform can stand as four lines of
        // four. Blank and comment lines add nothing and are passed over here.
        while (m_pending.size() < count)
        {
            if (!readTextLine())
            {
                return false;
            }
        }
        std::memcpy(destination, m_pending.data(), count);
        return true;
    }

    // Reads a zero-terminated string into a buffer of capacity bytes. A string that does not fit
    // is a failure, not cut short.
    bool readString(char* destination, size_t capacity)
    {
        if (!m_text)
        {
            // The search stops at the end of the record, so a string without a terminator is
            // reported as a failure.
            const void* end = std::memchr(m_data + m_offset, 0, m_size - m_offset);
            if (end == nullptr)
            {
                return false;
            }
            const size_t length = static_cast<const char*>(end) - (m_data + m_offset);
            // The terminator needs a byte too: with a capacity of 16, a length of 15 passes and 16
            // is refused.
            if (length >= capacity)
            {
                return false;
            }
            std::memcpy(destination, m_data + m_offset, length + 1);
            m_offset += length + 1;
            return true;
        }
        m_pending.clear();
        while (m_pending.empty())
        {
            if (!readTextLine())
            {
                return false;
            }
        }
        const size_t length = strnlen(m_pending.data(), m_pending.size());
        if (length >= capacity)
        {
            return false;
        }
        std::memcpy(destination, m_pending.data(), length + 1);
        return true;
    }

    // T must be a plain type as wide as the file's field, since the bytes are copied straight into
    // it: int16_t for a word, int32_t for a long, float for a float.
    template <typename T> bool readValues(T* values, size_t count)
    {
        return read(values, sizeof(T) * count);
    }

  private:
    // One line of the text form: a type word sets the type of the values that follow it; a
    // token starting with ';' ends the line; a string value ends the line.
    bool readTextLine()
    {
        if (m_offset >= m_size)
        {
            return false;
        }
        const char* start = m_data + m_offset;
        const char* end = static_cast<const char*>(std::memchr(start, '\n', m_size - m_offset));
        const size_t length = end != nullptr ? size_t(end - start) : m_size - m_offset;
        // Moves past the whole line, newline included, even when only its first 255 characters are
        // parsed. The last line may lack a newline, and then the offset lands on the end of the
        // record.
        m_offset += end != nullptr ? length + 1 : length;
        // A copy is needed because strtok_r writes terminators into the text it splits, and the
        // record itself is const.
        std::string line(start, std::min(length, TEXT_LINE_SIZE - 1));
        const bool isStringLine = parseTokens(line);
        if (isStringLine && m_pending.empty())
        {
            m_pending.push_back('\0'); // a string line without a value is the empty string
        }
        return true;
    }

    // Appends the values of one line to m_pending and returns whether the line had the type word
    // for strings. The type starts at NONE for each line, so a group that continues on the next
    // line must repeat its type word.
    bool parseTokens(std::string& line)
    {
        FieldType type = FieldType::NONE;
        bool sawString = false;
        const char* separators = " \t\r\n,\"";
        char* context = nullptr;
        for (char* token = strtok_r(line.data(), separators, &context); token != nullptr;
             token = strtok_r(nullptr, separators, &context))
        {
            if (token[0] == ';')
            {
                break;
            }
            const FieldType named = typeWord(token);
            if (named != FieldType::NONE)
            {
                type = named;
                sawString = sawString || named == FieldType::STRING;
                continue;
            }
            if (type == FieldType::STRING)
            {
                // The + 1 takes the terminator along: the token hull adds five bytes. Quotes are
                // separators, so they never become part of the value.
                m_pending.insert(m_pending.end(), token, token + std::strlen(token) + 1);
                break;
            }
            appendValue(type, token);
        }
        return sawString;
    }

    // Matches without regard to case, so FLOAT and float are the same type word. NONE tells the
    // caller that the token is a value.
    static FieldType typeWord(const char* token)
    {
        const struct
        {
            const char* word;
            FieldType type;
        } words[] = {{"byte", FieldType::BYTE},
                     {"word", FieldType::WORD},
                     {"long", FieldType::LONG},
                     {"float", FieldType::FLOAT},
                     {"string", FieldType::STRING}};
        for (const auto& entry : words)
        {
            if (strcasecmp(token, entry.word) == 0)
            {
                return entry.type;
            }
        }
        return FieldType::NONE;
    }

    // Converts one token and appends it in the width of its type. A value that comes before any
    // type word has type NONE and adds nothing.
    void appendValue(FieldType type, const char* token)
    {
        if (type == FieldType::FLOAT)
        {
            const float value = std::strtof(token, nullptr);
            appendBytes(&value, sizeof(value));
            return;
        }
        // Integers in the text form are hexadecimal, with or without 0x: the token 10 gives 16.
        // Only floats are read as decimal.
        long long parsed = std::strtoll(token, nullptr, 16);
        parsed = std::min<long long>(std::max<long long>(parsed, INT32_MIN), INT32_MAX);
        const int32_t value = int32_t(parsed);
        if (type == FieldType::BYTE)
        {
            appendBytes(&value, 1);
        }
        else if (type == FieldType::WORD)
        {
            // Takes the low two bytes, which come first on a little-endian machine. FFFF is parsed
            // as 65535 and becomes -1 when read back as an int16_t, the value that linkFrames
            // takes as no link.
            appendBytes(&value, 2);
        }
        else if (type == FieldType::LONG)
        {
            appendBytes(&value, 4);
        }
    }

    void appendBytes(const void* bytes, size_t count)
    {
        const char* first = static_cast<const char*>(bytes);
        m_pending.insert(m_pending.end(), first, first + count);
    }

    // Borrowed, not copied: the record must stay loaded for as long as the reader is used.
    const char* m_data;
    size_t m_size;
    bool m_text;
    size_t m_offset = 0;
    // Bytes converted from the text lines of the current read; not used for the binary form.
    std::vector<char> m_pending;
};

// The fields of one object that are needed while it is read and when the frames are linked. A
// count that the file's version does not have keeps its zero, so the loops over it do nothing.
struct MeshObjectHeader
{
    int16_t parent = -1;
    int16_t sibling = -1;
    int16_t child = -1;
    float transform[16] = {};
    int16_t vertexCount = 0;
    int16_t normalCount = 0;
    int16_t uvCount = 0;
    int16_t colourCount = 0;
    int16_t triangleCount = 0;
    int16_t bspCount = 0;
    int16_t animationCount = 0;
};

// Loads one mesh file; every failure is described once in `error`.
class CMeshFileParser
{
  public:
    CMeshFileParser(CMeshFieldReader& in, std::string& error) : m_in(in), m_error(error) {}

    // Gives up the parser's own hold on the materials. Those used by a triangle were given a
    // further reference in readTriangles, one for each face.
    ~CMeshFileParser()
    {
        for (CMaterial* material : m_materials)
        {
            material->release();
        }
    }

    // Returns true for an unsupported version too, with the two counts unchecked. The caller must
    // therefore test the version before it uses them.
    bool readHeader(int32_t& version, int32_t& materialCount, int32_t& objectCount)
    {
        int32_t values[3] = {};
        if (!m_in.readValues(values, 3))
        {
            return fail("truncated header");
        }
        version = values[0];
        materialCount = values[1];
        objectCount = values[2];
        m_version = version;
        if (version < OLDEST_VERSION || version > NEWEST_VERSION)
        {
            return true; // the caller reports the version with its own messages
        }
        int32_t headerFlags = 0;
        // This field exists from version 5 on. Its value is not used, but it has to be consumed or
        // the materials would be read from the wrong place.
        if (version >= 5 && !m_in.readValues(&headerFlags, 1))
        {
            return fail("truncated header");
        }
        if (materialCount < 0 || materialCount > MAX_MATERIALS)
        {
            return fail("material count out of range");
        }
        // At least one object is required because frame 0 is the root.
        if (objectCount < 1 || objectCount > MAX_OBJECTS)
        {
            return fail("object count out of range");
        }
        return true;
    }

    bool readMaterials(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            CMaterial* material = new CMaterial();
            // Stored before it is read, so the destructor also releases a material whose reading
            // fails halfway.
            m_materials.push_back(material);
            if (!readMaterial(*material))
            {
                return false;
            }
        }
        return true;
    }

    // frames must have room for count elements. The headers are kept until the loop ends because
    // the links are resolved for all the objects together.
    bool readObjects(MeshFrame* frames, int32_t count)
    {
        std::vector<MeshObjectHeader> headers(count);
        for (int32_t i = 0; i < count; ++i)
        {
            CMesh* mesh = new CMesh();
            frames[i].mesh = mesh;
            if (!readObject(frames[i], *mesh, headers[i]))
            {
                return false;
            }
        }
        return linkFrames(frames, headers);
    }

  private:
    bool fail(const char* what)
    {
        m_error = what;
        return false;
    }

    bool readMaterial(CMaterial& material)
    {
        float colours[11] = {};
        // Version 6 added an eleventh float. Asking for the wrong number would shift each later
        // field of the binary form.
        const int colourCount = m_version < 6 ? 10 : 11;
        char textureName[TEXTURE_NAME_SIZE] = {};
        int32_t renderFlags = 0;
        if (!m_in.readValues(colours, colourCount) ||
            !m_in.readString(textureName, sizeof(textureName)) || !m_in.readValues(&renderFlags, 1))
        {
            return fail("truncated material");
        }
        material.red = colours[3];
        material.green = colours[4];
        material.blue = colours[5];
        // Has to follow the assignments above, since it replaces the file's colour with full white
        // and also sets alpha.
        if (renderFlags & 0x80000)
        {
            material.red = material.green = material.blue = material.alpha = 1.0f;
        }
        // Bit 0x800 keeps the other bits from being carried over. Otherwise each is translated on
        // its own: 0x105 contains 0x100, 0x4 and 0x1, which become 0x1000, 0x200 and 0x400,
        // together 0x1600.
        if (!(renderFlags & 0x800))
        {
            material.flags |=
                (renderFlags & 0x100 ? 0x1000u : 0u) | (renderFlags & 0x4 ? 0x200u : 0u) |
                (renderFlags & 0x1 ? 0x400u : 0u) | (renderFlags & 0x200 ? 0x100u : 0u);
        }
        int32_t sequenceCount = 0;
        if (m_version >= 4 && !m_in.readValues(&sequenceCount, 1))
        {
            return fail("truncated material");
        }
        if (sequenceCount < 0 || sequenceCount > MAX_MATERIALS)
        {
            return fail("UV sequence count out of range");
        }
        // Only the number of sequences is kept. Their contents are read past, because the next
        // material follows directly and the file gives no length to jump by.
        material.uvSequenceCount = sequenceCount;
        for (int32_t s = 0; s < sequenceCount; ++s)
        {
            if (!skipUvSequence())
            {
                return false;
            }
        }
        return true;
    }

    bool skipUvSequence()
    {
        int32_t sequenceFlags = 0;
        float times[2] = {};
        int16_t keyCount = 0;
        if (!m_in.readValues(&sequenceFlags, 1) || !m_in.readValues(times, 2) ||
            !m_in.readValues(&keyCount, 1) || keyCount < 0)
        {
            return fail("damaged UV sequence");
        }
        for (int16_t k = 0; k < keyCount; ++k)
        {
            float key[5] = {};
            // Two reads, not one of five floats: in the text form the first value stands on a line
            // of its own.
            if (!m_in.readValues(key, 1) || !m_in.readValues(key + 1, 4))
            {
                return fail("truncated UV key");
            }
        }
        return true;
    }

    bool readObject(MeshFrame& frame, CMesh& mesh, MeshObjectHeader& header)
    {
        if (!m_in.readString(frame.name, sizeof(frame.name)) ||
            !m_in.readValues(&header.parent, 1) || !m_in.readValues(&header.sibling, 1) ||
            !m_in.readValues(&header.child, 1) || !m_in.readValues(header.transform, 16))
        {
            return fail("truncated object header");
        }
        // Copies as many bytes as mesh.name holds, so frame.name must be at least that large.
        std::memcpy(mesh.name, frame.name, sizeof(mesh.name));
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                // The file holds 16 floats in rows of four and the frame keeps the first three of
                // each row. Row 3 takes values 12, 13 and 14, while 3, 7, 11 and 15 are dropped.
                frame.transform.m[row][column] = header.transform[row * 4 + column];
            }
        }
        // The counts stand in file order, with the colour count present from version 9 and the BSP
        // count from version 8. Each version test comes before its read, so an older file consumes
        // nothing for the missing field.
        if (!m_in.readValues(&header.vertexCount, 1) || !m_in.readValues(&header.normalCount, 1) ||
            !m_in.readValues(&header.uvCount, 1) ||
            (m_version >= 9 && !m_in.readValues(&header.colourCount, 1)) ||
            !m_in.readValues(&header.triangleCount, 1) ||
            (m_version >= 8 && !m_in.readValues(&header.bspCount, 1)) ||
            !m_in.readValues(&header.animationCount, 1))
        {
            return fail("truncated object counts");
        }
        // The counts are signed words and are used as sizes below. A negative one converted to
        // size_t would ask for an enormous allocation.
        if (header.vertexCount < 0 || header.normalCount < 0 || header.uvCount < 0 ||
            header.colourCount < 0 || header.triangleCount < 0 || header.bspCount < 0 ||
            header.animationCount < 0)
        {
            return fail("negative count in object");
        }
        // This is the order of the sections in the file, and the steps also depend on it:
        // triangles are checked against the positions, BSP nodes against the triangle count, and
        // finishMesh needs both positions and faces.
        return readGeometry(mesh, header) && readTriangles(mesh, header.triangleCount) &&
               skipBspNodes(header.bspCount, header.triangleCount) &&
               skipAnimations(header.animationCount) && finishMesh(mesh);
    }

    bool readVectors(std::vector<CVector3>& out, int count)
    {
        out.resize(count);
        for (CVector3& v : out)
        {
            float xyz[3] = {};
            if (!m_in.readValues(xyz, 3))
            {
                return false;
            }
            v = CVector3(xyz[0], xyz[1], xyz[2]);
        }
        return true;
    }

    bool readGeometry(CMesh& mesh, const MeshObjectHeader& header)
    {
        if (!readVectors(mesh.positions, header.vertexCount) ||
            !readVectors(mesh.normals, header.normalCount))
        {
            return fail("truncated vertex list");
        }
        // Pairs are stored flat: UV i occupies elements 2i and 2i + 1.
        mesh.uvs.resize(size_t(header.uvCount) * 2);
        for (int i = 0; i < header.uvCount; ++i)
        {
            if (!m_in.readValues(&mesh.uvs[size_t(i) * 2], 2))
            {
                return fail("truncated UV list");
            }
        }
        mesh.colours.resize(header.colourCount);
        for (CVector3& colour : mesh.colours)
        {
            uint8_t rgb[3] = {};
            if (!m_in.readValues(rgb, 3))
            {
                return fail("truncated colour list");
            }
            // Maps a byte of 0 to 255 onto 0 to 1, so 51 becomes 0.2.
            colour = CVector3(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
        }
        return true;
    }

    bool readTriangles(CMesh& mesh, int count)
    {
        mesh.faces.resize(count);
        for (int t = 0; t < count; ++t)
        {
            MeshFace& face = mesh.faces[t];
            int16_t materialIndex = 0;
            int16_t vertices[3] = {};
            if (!m_in.readValues(&materialIndex, 1) || !m_in.readValues(vertices, 3))
            {
                return fail("truncated triangle list");
            }
            if (materialIndex < 0 || size_t(materialIndex) >= m_materials.size())
            {
                return fail("triangle material index out of range");
            }
            face.material = m_materials[materialIndex];
            // The face takes its own reference because the parser releases its materials when it
            // is destroyed, while the mesh lives on.
            face.material->addRef();
            // Set only on materials that at least one triangle uses.
            face.material->flags |= 0x8000;
            for (int k = 0; k < 3; ++k)
            {
                // finishMesh looks up positions by these indices without a further check, so a bad
                // one has to be stopped here.
                if (vertices[k] < 0 || vertices[k] >= int(mesh.positions.size()))
                {
                    return fail("triangle vertex index out of range");
                }
                face.corners[k].positionIndex = uint16_t(vertices[k]);
                face.corners[k].normalIndex = uint16_t(vertices[k]);
                face.corners[k].uvIndex = uint16_t(3 * t + k);
            }
        }
        return true;
    }

    // Reads past the BSP nodes but still checks them. The third word of a node is the number of
    // face indices that follow it, so a node ending in 2 is followed by two more words.
    bool skipBspNodes(int count, int triangleCount)
    {
        for (int i = 0; i < count; ++i)
        {
            int16_t node[3] = {};
            if (!m_in.readValues(node, 3) || node[2] < 0)
            {
                return fail("damaged BSP node");
            }
            for (int f = 0; f < node[2]; ++f)
            {
                int16_t faceIndex = 0;
                if (!m_in.readValues(&faceIndex, 1) || faceIndex < 0 || faceIndex >= triangleCount)
                {
                    return fail("damaged BSP node");
                }
            }
        }
        return true;
    }

    // Reads past keys made of one leading float and valuesPerKey others. valuesPerKey must not
    // exceed 4, the size of the buffer that both reads reuse.
    bool skipKeys(int count, int valuesPerKey)
    {
        for (int k = 0; k < count; ++k)
        {
            float key[4] = {};
            if (!m_in.readValues(key, 1) || !m_in.readValues(key, valuesPerKey))
            {
                return false;
            }
        }
        return true;
    }

    // Transform animations are read past; the nodes built from this file do not animate.
    bool skipAnimations(int count)
    {
        for (int s = 0; s < count; ++s)
        {
            float times[2] = {};
            int16_t keys[3] = {};
            // The first kind of key has four values and the other two have three, each after its
            // leading float. Counts of 1, 2 and 0 thus cover 5 + 8 = 13 floats.
            if (!m_in.readValues(times, 2) || !m_in.readValues(keys, 3) || keys[0] < 0 ||
                keys[1] < 0 || keys[2] < 0 || !skipKeys(keys[0], 4) || !skipKeys(keys[1], 3) ||
                !skipKeys(keys[2], 3))
            {
                return fail("damaged animation section");
            }
        }
        return true;
    }

    // Computes what the file does not store: the bounding sphere and a plane for each face. A mesh
    // without faces is accepted and left as it is.
    bool finishMesh(CMesh& mesh)
    {
        if (mesh.faces.empty())
        {
            return true;
        }
        mesh.computeBoundingSphere();
        for (MeshFace& face : mesh.faces)
        {
            const uint16_t i0 = face.corners[0].positionIndex;
            const uint16_t i1 = face.corners[1].positionIndex;
            const uint16_t i2 = face.corners[2].positionIndex;
            // A triangle whose corners are all the same vertex has no plane, so its plane is left
            // untouched.
            if (i0 == i1 && i1 == i2)
            {
                continue;
            }
            const CVector3& p0 = mesh.positions[i0];
            CVector3 n = vectorCross(vectorSubtract(mesh.positions[i1], p0),
                                     vectorSubtract(mesh.positions[i2], p0));
            // Chosen so that n.dot(p) + d is zero for points of the plane, p0 among them.
            float d = -n.dot(p0);
            const float length = n.length();
            // A sliver triangle has a normal close to zero, and dividing by its length would give
            // huge or infinite values. Such a normal is stored unscaled.
            if (length > 0.00001f)
            {
                n.scale(0.9999999f / length);
                // d is scaled with the normal so that both still describe the same plane: a normal
                // of length 4 with d = -8 ends with a length just under 1 and d just above -2.
                d *= 0.9999999f / length;
            }
            face.plane[0] = n.x;
            face.plane[1] = n.y;
            face.plane[2] = n.z;
            face.plane[3] = d;
        }
        return true;
    }

    // The links must form one tree below frame 0: each frame named at most once, never the root.
    bool linkFrames(MeshFrame* frames, const std::vector<MeshObjectHeader>& headers)
    {
        const int count = int(headers.size());
        std::vector<bool> linked(count, false);
        // Turns a file index into a pointer, with -1 meaning no link. The linked marks are shared
        // by sibling and child links, so if frame 1 is already the child of frame 0, a sibling
        // link to 1 is refused.
        auto resolve = [&](int16_t index, MeshFrame*& link) -> bool
        {
            if (index == -1)
            {
                link = nullptr;
                return true;
            }
            if (index <= 0 || index >= count || linked[index])
            {
                return false;
            }
            linked[index] = true;
            // Links are plain pointers into the frame array. They stay valid when the unique_ptr
            // is handed on, but not if the frames were copied to another array.
            link = &frames[index];
            return true;
        };
        for (int i = 0; i < count; ++i)
        {
            frames[i].kind = 0;
            if (!resolve(headers[i].sibling, frames[i].nextSibling) ||
                !resolve(headers[i].child, frames[i].firstChild))
            {
                return fail("frame links do not form a tree");
            }
        }
        return true;
    }

    CMeshFieldReader& m_in;
    std::string& m_error;
    int32_t m_version = 0;
    // In file order, because a triangle names its material by its position here.
    std::vector<CMaterial*> m_materials;
};

// Expects a version outside the supported range: 2 gives the first message, 10 the second.
void reportVersion(const char* fileName, int32_t version)
{
    char text[512];
    if (version < OLDEST_VERSION)
    {
        std::snprintf(text, sizeof(text), "%s must be re-exported\nusing Vx9export version 9.0",
                      fileName);
    }
    else
    {
        std::snprintf(text, sizeof(text),
                      "Your version of the Sim or Groundsmith\nis out of date.  Please get a new "
                      "build \nthat supports Vx9Export version 9.0");
    }
    showMessageBox(text, "SIX File Error", MessageButtons::OK, MessageIcon::EXCLAMATION);
}

// The name with its last three characters replaced by the extension.
std::string withExtension(const char* fileName, const char* extension)
{
    std::string name(fileName);
    if (name.size() >= 3)
    {
        name.replace(name.size() - 3, 3, extension);
    }
    return name;
}
} // namespace

// Returns null with frameCount at 0 on failure, after showing a message. On success frameCount is
// the length of the array.
std::unique_ptr<MeshFrame[]> loadMeshFrames(const char* fileName, int32_t& frameCount)
{
    frameCount = 0;
    std::string recordName = withExtension(fileName, "sbx");
    bool text = false;
    uint32_t size = 0;
    const char* data = reinterpret_cast<const char*>(loadRecord(recordName.c_str(), &size));
    if (data == nullptr)
    {
        recordName = withExtension(fileName, "six");
        text = true;
        data = reinterpret_cast<const char*>(loadRecord(recordName.c_str(), &size));
    }
    if (data == nullptr)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "Can't find the SIX mesh %s (or .sbx)",
                      recordName.c_str());
        showMessageBox(message, "");
        return nullptr;
    }
    CMeshFieldReader in(data, size, text);
    std::string error;
    std::unique_ptr<MeshFrame[]> frames;
    {
        // The inner block ends the parser's life, and with it its material references, before the
        // record is released and an error is shown.
        CMeshFileParser parser(in, error);
        int32_t version = 0;
        int32_t materialCount = 0;
        int32_t objectCount = 0;
        bool ok = parser.readHeader(version, materialCount, objectCount);
        if (ok && (version < OLDEST_VERSION || version > NEWEST_VERSION))
        {
            // This path leaves early, so it has to release the record itself.
            releaseRecord(recordName.c_str());
            reportVersion(fileName, version);
            return nullptr;
        }
        ok = ok && parser.readMaterials(materialCount);
        if (ok)
        {
            frames = std::make_unique<MeshFrame[]>(objectCount);
            ok = parser.readObjects(frames.get(), objectCount);
        }
        if (ok)
        {
            frameCount = objectCount;
        }
        else
        {
            // Discards partly read frames. The null pointer is also what makes the error message
            // below appear.
            frames.reset();
        }
    }
    // Not before this point, since the reader takes its values directly from the record's memory.
    releaseRecord(recordName.c_str());
    if (frames == nullptr)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "%s: %s", recordName.c_str(), error.c_str());
        showMessageBox(message, "SIX File Error", MessageButtons::OK, MessageIcon::EXCLAMATION);
    }
    return frames;
}
