/*
 * Turns a mesh record, in binary (.sbx) or text (.six) form, into a vector of frames linked as a
 * tree. The parser reads strictly in file order: header, materials with their texture lookups,
 * then objects, whose indices are checked against what was read before them; links become pointers
 * last. Damage and missing textures leave the parser as exceptions, which parseWith turns into an
 * empty result. loadMeshFrames keeps a successful read; when it finds one again it reads just the
 * header and materials anew and copies the frames, which relies on material flags being recorded
 * both before and after the faces change them.
 */
#include "meshes/MeshFileLoader.h"

#include "core/CGameConfig.h"
#include "core/CObjectBuilder.h"
#include "core/CRecord.h"
#include "display/CDisplayManager.h"
#include "meshes/CMeshFrameCache.h"
#include "meshes/MeshFieldReader.h"
#include "platform/CPlatform.h"
#include "terrain/CSurfaceQualityTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <strings.h>
#include <type_traits>

namespace
{

constexpr const char* SIX_FILE_ERROR = "SIX File Error";
// Room for 15 characters and the zero: readString cuts a longer texture name to fit, and
// readLightMap rewrites the name's ending in this same room.
constexpr size_t TEXTURE_NAME_SIZE = 16;

// Material flags the loader sets.
constexpr uint32_t MATERIAL_ENVIRONMENT = 0x2;
constexpr uint32_t MATERIAL_TEXTURED = 0x4;
// Added by readFaces to each material a triangle names, after readFlags was taken, so the two
// records of a material's flags may differ by this bit.
constexpr uint32_t MATERIAL_FACE_USED = 0x8000;
constexpr uint32_t MATERIAL_UNLIT = 0x1000;
constexpr int32_t HEADER_VERTEX_ANIMATIONS = 0x4; // every animation section is a vertex one

// Thrown inside the loader for a damaged file and caught at its entry.
struct CMeshFileDamage
{
    // The place and the fault, such as "object 3: triangle 17: vertex 900 out of range"; parseWith
    // puts the record's name in front.
    std::string what;
};

// A material's texture could not be had; the texture lookup has said why.
struct CMissingTexture
{
};

// A texture through the display manager; without one (no display) nothing is looked up.
int32_t lookUpTexture(const char* name, uint32_t flags, int group, bool& looked)
{
    // Tells a lookup that failed from one that never ran: both can give -1, but findBaseTexture
    // ends the load just for the first.
    looked = gDisplayManager != nullptr;
    return looked ? gDisplayManager->findTexture(name, flags, group) : -1;
}

bool isOneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
    {
        if (strcasecmp(name, candidate) == 0)
        {
            return true;
        }
    }
    return false;
}

// The light-map kind of a texture name: 0 none, 1 "dplights.bmp", 2 "dp_wosth.bmp"; vScale
// doubles for the one texture whose map is twice as tall.
int lightMapKind(const char* name, float& vScale)
{
    vScale = 1.0f;
    // A name with this prefix is settled here: one outside the nine gives 0 at once, as none of
    // the lists further down holds such a name.
    if (strncasecmp(name, "lv_lf", 5) == 0)
    {
        return isOneOf(name, {"lv_lfac1.bmp", "lv_lfac3.bmp", "lv_lfac4.bmp", "lv_lfac7.bmp",
                              "lv_lfac12.bmp", "lv_lfac13.bmp", "lv_lfac16.bmp", "lv_lfac19.bmp",
                              "lv_lfac21.bmp"})
                   ? 1
                   : 0;
    }
    if (isOneOf(name, {"lvwwosth.bmp", "lvwwosth.tga"}))
    {
        return 2;
    }
    if (isOneOf(name, {"lv_cfac11.bmp"}))
    {
        // Reaches the material through readLightMap, where it makes the V scale 2 / 32 = 0.0625 in
        // place of 1 / 32 = 0.03125.
        vScale = 2.0f;
        return 1;
    }
    return isOneOf(name, {"lv_cfac4.bmp", "lv_cfac13.bmp"}) ? 1 : 0;
}

// Chooses the lookup flags by name alone, the first match deciding. "RD_01.bmp" has r then d and
// gives 1; "road.bmp" has r then o and gives 11. The name must not be empty, as its second
// character is read; findBaseTexture returns before this call for an empty one.
uint32_t textureFlags(const char* name)
{
    if (strcasecmp(name, "vp_wndsh.tga") == 0)
    {
        return 7;
    }
    if (strcasecmp(name, "lvzasgrg.bmp") == 0)
    {
        return 1;
    }
    // tolower is undefined for negative values other than EOF, so a character above 127 has to go
    // through unsigned char first.
    const char second = static_cast<char>(std::tolower(static_cast<unsigned char>(name[1])));
    if ((name[0] == 'r' || name[0] == 'R') && (second == 'a' || second == 'd' || second == 'g'))
    {
        return 1;
    }
    return 11;
}

// Where in the file a damage lies: "object 3: ", "object 3: triangle 17: ", "material 2: ".
struct Where
{
    int object = -1;            // "object N: " when 0 or more
    const char* item = nullptr; // then the item's kind,
    long long index = -1;       // its index when 0 or more, and ": "
};

// The overloads for text and integers must stay above check: its template finds them by ordinary
// lookup where it is defined, as argument-dependent lookup does not work for built-in types.
void appendPart(std::string& out, const char* text) { out += text; }
template <typename T>
requires std::is_integral_v<T>
void appendPart(std::string& out, T value) { out += std::to_string(value); }
void appendPart(std::string& out, const Where& where)
{
    if (where.object >= 0)
    {
        out += "object ";
        out += std::to_string(where.object);
        out += ": ";
    }
    if (where.item != nullptr)
    {
        out += where.item;
        if (where.index >= 0)
        {
            out += ' ';
            out += std::to_string(where.index);
        }
        out += ": ";
    }
}

// The message is made of its parts only for a damaged file: checks run for every field.
template <typename... Parts> void check(bool good, const Parts&... parts)
{
    // Callers put the reads themselves into the condition, so a call to check is often what moves
    // the cursor and cannot be dropped as a mere test. The parts arrive as references and are
    // turned into text in this branch alone.
    if (!good) [[unlikely]]
    {
        std::string what;
        (appendPart(what, parts), ...);
        throw CMeshFileDamage{what};
    }
}

// Makes one pass over one file. Materials must be read before objects, since a face picks its
// material from m_materials by index, and there is no way back: each read moves the caller's
// cursor on.
class CMeshFileParser
{
  public:
    CMeshFileParser(CRecordCursor& cursor, bool text, std::string* fields) : m_in(cursor, text)
    {
        // Set before the first read, because values read earlier would not be copied. The copy has
        // to begin with the header, as copyKept reads it from the start with a parser of its own.
        m_in.copyFieldsTo(fields);
    }

    // file -> header material* object*
    std::vector<MeshFrame> parse()
    {
        readMaterials();
        // Sized once: after linkFrames the frames point at one another, so growing or copying the
        // vector would leave the pointers in the old storage. Moving it out on return keeps them
        // valid.
        std::vector<MeshFrame> frames(static_cast<size_t>(m_objectCount));
        std::vector<Links> links(frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            links[i] = readObject(frames[i], static_cast<int>(i));
        }
        // Runs last, since a link may name a later object and the tree check needs the links of
        // all of them.
        linkFrames(frames, links);
        return frames;
    }

    // The header and the materials, which look their textures up.
    void readMaterials()
    {
        readHeader();
        for (int32_t i = 0; i < m_materialCount; ++i)
        {
            m_materials.push_back(readMaterial(i));
        }
        if (m_materials.empty())
        {
            // A model exported without materials names material 0 on every face.
            m_materials.push_back(defaultMaterial());
        }
        for (const CRef<CMaterial>& material : m_materials)
        {
            // Taken before any face adds MATERIAL_FACE_USED, so that copyKept, which reads no
            // faces, compares flags from the same stage of reading.
            m_readFlags.push_back(material->flags);
        }
    }

    int32_t version() const { return m_version; }
    const std::vector<CRef<CMaterial>>& materials() const { return m_materials; }
    // Each material's flags before the objects were read: the faces add to them.
    const std::vector<uint32_t>& readFlags() const { return m_readFlags; }

    // Reads the header only, for the version check before anything else.
    void readHeader()
    {
        // parseWith calls this for the version and parse gets here again through readMaterials; a
        // second read would take the first material's bytes for a header.
        if (m_headerRead)
        {
            return;
        }
        m_headerRead = true;
        check(m_in.readLong(m_version) && m_in.readLong(m_materialCount) &&
                  m_in.readLong(m_objectCount),
              "header truncated");
        // An unsupported version is not thrown as damage: the counts stay unchecked and the flags
        // unread, so the caller has to test version() before it goes on to parse.
        if (m_version < MESH_FILE_MIN_VERSION || m_version > MESH_FILE_MAX_VERSION)
        {
            return;
        }
        // Headers below version 5 hold no flags. The || then skips the read, the cursor stays put
        // and m_flags stays 0, which makes readObject take the animations as SRT sequences.
        check(m_version < 5 || m_in.readLong(m_flags), "header flags missing");
        check(m_materialCount >= 0 && m_materialCount <= INT16_MAX, "material count ",
              m_materialCount, " outside 0 to 32767");
        // At least one object is required: linkFrames starts its walk at frame 0, and
        // loadMeshFrames takes an empty vector to mean failure.
        check(m_objectCount >= 1 && m_objectCount <= INT16_MAX, "object count ", m_objectCount,
              " outside 1 to 32767");
    }

  private:
    // Frame indices as the file gives them, -1 for none, held beside the frames until linkFrames
    // turns them into pointers.
    struct Links
    {
        int16_t sibling;
        int16_t child;
    };

    // Refuses a negative count, so callers can convert the result to size_t; -1 would become an
    // enormous list size there. The largest count that can come back is 32767.
    int16_t readCount(int object, const char* what)
    {
        int16_t count = 0;
        check(m_in.readWord(count), Where{object}, what, " count missing");
        check(count >= 0, Where{object}, "negative ", what, " count");
        return count;
    }

    // material -> colours textureName renderFlags [uvSequenceCount uvSequence*]
    CRef<CMaterial> readMaterial(int index)
    {
        const Where where{-1, "material", index};
        float colours[11]; // ambient, diffuse, specular, alpha [, reflectivity]
        // Just the diffuse colour, entries 3 to 5, is stored. The others are read to bring the
        // cursor to the texture name, yet a value among them that is not finite still refuses the
        // material.
        check(m_in.readFloats(colours, m_version < 6 ? 10 : 11), where, "colours truncated");
        char texture[TEXTURE_NAME_SIZE];
        int32_t renderFlags = 0;
        check(m_in.readString(texture, sizeof(texture)) && m_in.readLong(renderFlags), where,
              "texture truncated");
        CRef<CMaterial> material = CRef<CMaterial>::adopt(new CMaterial);
        check(material.get() != nullptr, where, "out of memory");
        material->red = colours[3];
        material->green = colours[4];
        material->blue = colours[5];
        // Has to follow the diffuse colour, which it overrides. findBaseTexture whitens a textured
        // material as well, so the file's colour lasts only on an untextured material without this
        // bit.
        if ((renderFlags & 0x80000) != 0) // shaded by vertex colours
        {
            whiten(*material);
        }
        material->flags |= renderStateFlags(static_cast<uint32_t>(renderFlags));
        int32_t sequences = 0;
        check(m_version < 4 || m_in.readLong(sequences), where, "UV sequence count missing");
        check(sequences >= 0 && sequences <= INT16_MAX, where, "bad UV sequence count");
        material->uvSequenceCount = sequences;
        readUvSequences(*material, sequences, where);
        // The order matters: readLightMap may change the ending of texture, and both the base
        // texture and the surface entry are then looked up under the changed name.
        readLightMap(*material, texture);
        findBaseTexture(*material, texture);
        material->surface = meshSurface(texture);
        return material;
    }

    // White and untextured, on the tables' default surface.
    static CRef<CMaterial> defaultMaterial()
    {
        CRef<CMaterial> material = CRef<CMaterial>::adopt(new CMaterial);
        check(material.get() != nullptr, "default material: out of memory");
        material->surface = meshSurface("");
        return material;
    }

    // The surface-quality entry of a texture name; the default entry without a texture.
    static const SurfaceQuality* meshSurface(const char* texture)
    {
        if (gSurfaceQualityMeshes == nullptr)
        {
            return nullptr;
        }
        return texture[0] == '\0' ? gSurfaceQualityMeshes->defaultEntry
                                  : gSurfaceQualityMeshes->findByName(texture);
    }

    static void whiten(CMaterial& material)
    {
        material.red = material.green = material.blue = material.alpha = 1.0f;
    }

    // Translates the file's bits into material flags: 0x101 gives MATERIAL_UNLIT | 0x400 = 0x1400.
    // Bit 0x800 outranks the rest: with it 0x901 gives MATERIAL_ENVIRONMENT, or 0 when environment
    // maps are off, and the other bits are ignored. The result therefore depends on the
    // configuration at the time of reading, which is why copyKept compares flags.
    static uint32_t renderStateFlags(uint32_t renderFlags)
    {
        if ((renderFlags & 0x800) != 0)
        {
            return gGameConfig != nullptr && gGameConfig->environmentMaps ? MATERIAL_ENVIRONMENT
                                                                          : 0;
        }
        uint32_t flags = 0;
        flags |= (renderFlags & 0x100) != 0 ? MATERIAL_UNLIT : 0;
        flags |= (renderFlags & 0x4) != 0 ? 0x200 : 0;
        flags |= (renderFlags & 0x1) != 0 ? 0x400 : 0;
        flags |= (renderFlags & 0x200) != 0 ? 0x100 : 0;
        return flags;
    }

    // uvSequence -> flags start end keyCount (time uOffset vOffset uScale vScale)*
    void readUvSequences(CMaterial& material, int32_t count, const Where& where)
    {
        if (count == 0)
        {
            return;
        }
        // Gets one entry for each sequence in the file, null where there are no keys, so that an
        // entry's position stays the sequence's index in the file.
        std::vector<std::unique_ptr<CAnimSequence>> sequences;
        for (int32_t s = 0; s < count; ++s)
        {
            int32_t flags = 0;
            float times[2];
            int16_t keys = 0;
            // The sign of keys is tested before the resize below, where a negative count would
            // turn into an enormous size. Zero passes.
            check(m_in.readLong(flags) && m_in.readFloats(times, 2) && m_in.readWord(keys) &&
                      keys >= 0,
                  where, "UV sequence truncated");
            auto sequence = std::make_unique<CUvSequence>(times[0], times[1], flags);
            sequence->keys.resize(static_cast<size_t>(keys));
            for (UvKey& key : sequence->keys)
            {
                float values[4];
                check(m_in.readFloats(&key.time, 1) && m_in.readFloats(values, 4), where,
                      "UV key truncated");
                key = {key.time, values[0], values[1], values[2], values[3]};
            }
            // A sequence without keys has nothing to play.
            sequences.push_back(keys > 0 ? std::move(sequence) : nullptr);
        }
        CRef<CAnimSequenceSet> set =
            CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(sequences)));
        material.uvAnimation =
            CRef<CRefCounted>::adopt(new CUvAnimController(set.get(), material.uvState));
    }

    // Adds a light map to a material whose texture name lightMapKind knows and leaves others
    // untouched. The lookup's result is stored without a test, so a light map that is not found
    // does not end the load, as a base texture would.
    static void readLightMap(CMaterial& material, char* texture)
    {
        float vScale = 1.0f;
        const int kind = lightMapKind(texture, vScale);
        if (kind == 0)
        {
            return;
        }
        bool looked = false;
        material.textures[MATERIAL_LIGHT_MAP_SLOT] =
            lookUpTexture(kind == 1 ? "dplights.bmp" : "dp_wosth.bmp", TEXTURE_LOAD, 1, looked);
        const size_t length = std::strlen(texture);
        // Each name that gets this far has an ending of three letters, so it is replaced in place:
        // "lv_lfac1.bmp" becomes "lv_lfac1.tga", with the length and the closing zero unchanged.
        std::memcpy(texture + length - 3, "tga", 3);
        material.lightMapScaleU = 1.0f / 32.0f;
        material.lightMapScaleV = vScale / 32.0f;
        material.flags |= MATERIAL_LIGHT_MAP;
    }

    static void findBaseTexture(CMaterial& material, const char* texture)
    {
        // Without a texture name the material keeps its colour and does not get MATERIAL_TEXTURED.
        if (texture[0] == '\0')
        {
            return;
        }
        bool looked = false;
        const int32_t id = lookUpTexture(texture, textureFlags(texture), 0, looked);
        material.textures[MATERIAL_BASE_SLOT] = id;
        material.flags |= MATERIAL_TEXTURED;
        // With no display the slot holds -1 and the load goes on. With one, a texture that is not
        // found ends the load of the whole file, not just of this material.
        if (looked && id < 0)
        {
            noteFailedPart(texture);
            throw CMissingTexture{};
        }
        if (strcasecmp(texture, "vp_wndsh.tga") == 0)
        {
            if (id >= 0)
            {
                const uint8_t clear[4] = {0, 0, 0, 0};
                gDisplayManager->fillTexture(id, clear);
            }
            // Assigned, not added: MATERIAL_TEXTURED and the flags set from the render flags are
            // dropped, and 0x200 alone remains. The faces can still add MATERIAL_FACE_USED later.
            material.flags = 0x200;
        }
        whiten(material);
    }

    // object -> name parent sibling child transform counts geometry [bsp] [animation*]
    Links readObject(MeshFrame& frame, int object)
    {
        CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh);
        check(mesh.get() != nullptr, Where{object}, "out of memory");
        int16_t parent = 0;
        Links links{};
        float transform[16];
        check(m_in.readString(frame.name, sizeof(frame.name)) && m_in.readWord(parent) &&
                  m_in.readWord(links.sibling) && m_in.readWord(links.child) &&
                  m_in.readFloats(transform, 16),
              Where{object}, "header truncated");
        std::memcpy(mesh->name, frame.name, sizeof(mesh->name));
        // The file has four values to a row and the frame takes three: row 3, column 0 comes from
        // transform[12], while entries 3, 7, 11 and 15 are left out.
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 3; ++col)
            {
                frame.transform.m[row][col] = transform[row * 4 + col];
            }
        }
        // The counts stand together ahead of all the lists, in this order. Where the version is
        // too low for a count it is not in the file, so nothing is read and 0 makes the list
        // empty.
        const int16_t positions = readCount(object, "vertex");
        const int16_t normals = readCount(object, "normal");
        const int16_t uvs = readCount(object, "UV");
        const int16_t colours = m_version >= 9 ? readCount(object, "vertex colour") : 0;
        const int16_t faces = readCount(object, "triangle");
        const int16_t bspNodes = m_version >= 8 ? readCount(object, "BSP node") : 0;
        const int16_t sequences = readCount(object, "animation sequence");

        readVectors(mesh->positions, positions, object, "vertex");
        readVectors(mesh->normals, normals, object, "normal");
        mesh->uvs.resize(static_cast<size_t>(uvs));
        for (MeshUv& uv : mesh->uvs)
        {
            float pair[2];
            check(m_in.readFloats(pair, 2), Where{object}, "UVs truncated");
            uv = {pair[0], pair[1]};
        }
        mesh->colours.resize(static_cast<size_t>(colours));
        for (MeshColour& colour : mesh->colours)
        {
            uint8_t rgb[3];
            check(m_in.read(rgb, sizeof(rgb)), Where{object}, "vertex colours truncated");
            // Bytes 0 to 255 become 0 to 1: 51 gives 0.2.
            colour = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
        }
        // Faces follow the four lists whose sizes limit their corners and precede the BSP nodes,
        // whose face indices are checked against them.
        readFaces(*mesh, faces, object);
        readBspNodes(*mesh, bspNodes, object);
        if ((m_flags & HEADER_VERTEX_ANIMATIONS) != 0)
        {
            readVertexSequences(*mesh, sequences, object);
        }
        else
        {
            readSrtSequences(*mesh, sequences, object);
        }
        // An object without triangles gets neither sphere nor planes, and buildQuickMeshes then
        // makes nothing for it.
        if (!mesh->faces.empty())
        {
            mesh->computeBoundingSphere();
            for (MeshFace& face : mesh->faces)
            {
                mesh->computeFacePlane(face);
            }
        }
        buildQuickMeshes(*mesh);
        frame.mesh = std::move(mesh);
        return links;
    }

    void readVectors(std::vector<CVector3>& out, int16_t count, int object, const char* what)
    {
        out.resize(static_cast<size_t>(count));
        for (CVector3& v : out)
        {
            float xyz[3];
            check(m_in.readFloats(xyz, 3), Where{object}, what, " list truncated");
            v = {xyz[0], xyz[1], xyz[2]};
        }
    }

    // Corners use UVs and colours 3t to 3t + 2, so those lists, when present, cover every face.
    void readFaces(CMesh& mesh, int16_t count, int object)
    {
        const size_t corners = 3 * static_cast<size_t>(count);
        // An empty list counts as absent and passes. Otherwise 12 triangles need at least 36
        // entries; a surplus is accepted.
        check(mesh.uvs.empty() || mesh.uvs.size() >= corners, Where{object},
              "fewer UVs than triangle corners");
        check(mesh.colours.empty() || mesh.colours.size() >= corners, Where{object},
              "fewer vertex colours than triangle corners");
        mesh.faces.resize(static_cast<size_t>(count));
        for (size_t t = 0; t < mesh.faces.size(); ++t)
        {
            const Where where{object, "triangle", static_cast<long long>(t)};
            int16_t material = 0;
            int16_t vertices[3];
            // The three vertices are one read on purpose. In the text form each read takes whole
            // lines and drops what it did not need, so three readWord calls on a line with three
            // values would use up three lines and keep the first value of each.
            check(m_in.readWord(material) && m_in.read(vertices, sizeof(vertices)), where,
                  "truncated");
            check(material >= 0 && static_cast<size_t>(material) < m_materials.size(), where,
                  "material ", material, " out of range");
            mesh.faces[t].material = m_materials[static_cast<size_t>(material)];
            // The material object is shared with m_materials, so the bit shows in materials() but
            // not in the flags copied to readFlags() earlier.
            mesh.faces[t].material->flags |= MATERIAL_FACE_USED;
            for (int k = 0; k < 3; ++k)
            {
                const int16_t v = vertices[k];
                // One index picks both the position and the normal, so a normal list, when there
                // is one, must reach that far too. The test for negative values comes first
                // because the conversion to size_t would hide them.
                check(v >= 0 && static_cast<size_t>(v) < mesh.positions.size() &&
                          (mesh.normals.empty() || static_cast<size_t>(v) < mesh.normals.size()),
                      where, "vertex ", v, " out of range");
                const auto index = static_cast<uint16_t>(v);
                // 3t + k fits 16 bits whenever there are UVs or colours to index: such a list has
                // at most 32767 entries, so no more than 10922 triangles pass the checks above.
                mesh.faces[t].corners[k] = {index, index, static_cast<uint16_t>(3 * t + k)};
            }
        }
    }

    // bspNode -> left right faceCount face*
    void readBspNodes(CMesh& mesh, int16_t count, int object)
    {
        mesh.bspNodes.resize(static_cast<size_t>(count));
        for (int16_t i = 0; i < count; ++i)
        {
            const Where where{object, "BSP node", i};
            int16_t node[3]; // left, right, coplanar face count
            check(m_in.read(node, sizeof(node)), where, "truncated");
            // Any negative link means no child and is stored as -1. Other links must be below
            // count but may point forward to nodes not read yet, so the tree itself is checked
            // after the last node. A node without faces is refused.
            check(node[0] < count && node[1] < count && node[2] > 0, where, "bad links");
            CBspNode& bsp = mesh.bspNodes[static_cast<size_t>(i)];
            bsp.front = node[0] < 0 ? -1 : node[0];
            bsp.back = node[1] < 0 ? -1 : node[1];
            bsp.faceList.resize(static_cast<size_t>(node[2]));
            for (uint16_t& face : bsp.faceList)
            {
                int16_t index = 0;
                check(m_in.readWord(index) && index >= 0 &&
                          static_cast<size_t>(index) < mesh.faces.size(),
                      where, "face missing or out of range");
                face = static_cast<uint16_t>(index);
            }
        }
        checkBspTree(mesh.bspNodes, object);
    }

    // The segment tests walk from node 0: every node is reached at most once, so a walk ends.
    // Depth is not limited: the walks keep their own stacks.
    void checkBspTree(const BspVector<CBspNode>& nodes, int object)
    {
        if (nodes.empty())
        {
            return;
        }
        // With node 0 linking to 1 and 2, and node 1 linking to 2 again, node 0 marks both
        // children, node 2 adds nothing, and node 1 then finds 2 already marked and the file is
        // refused. Nodes that the walk from 0 does not reach are not reported.
        std::vector<bool> reached(nodes.size(), false);
        std::vector<int32_t> pending = {0};
        reached[0] = true;
        while (!pending.empty())
        {
            const int32_t index = pending.back();
            pending.pop_back();
            for (const int32_t child :
                 {nodes[static_cast<size_t>(index)].front, nodes[static_cast<size_t>(index)].back})
            {
                if (child < 0)
                {
                    continue;
                }
                check(!reached[static_cast<size_t>(child)], Where{object}, "BSP node ", child,
                      " reached twice");
                // Marked when queued, not when visited, so a node whose two links name the same
                // child is caught as well.
                reached[static_cast<size_t>(child)] = true;
                pending.push_back(child);
            }
        }
    }

    void readSrtSequences(CMesh& mesh, int16_t count, int object)
    {
        if (count == 0)
        {
            return;
        }
        // A null from readSrtSequence is stored like any other result, so the sequences keep their
        // file indices.
        std::vector<std::unique_ptr<CAnimSequence>> sequences;
        for (int16_t s = 0; s < count; ++s)
        {
            sequences.push_back(readSrtSequence(object));
        }
        CRef<CAnimSequenceSet> set =
            CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(sequences)));
        mesh.animController =
            CRef<CSrtAnimController>::adopt(new CSrtAnimController(set.get(), nullptr));
    }

    void readVertexSequences(CMesh& mesh, int16_t count, int object)
    {
        if (count == 0)
        {
            return;
        }
        std::vector<std::unique_ptr<CAnimSequence>> sequences;
        for (int16_t s = 0; s < count; ++s)
        {
            sequences.push_back(readVertexSequence(object, mesh.positions.size()));
        }
        CRef<CAnimSequenceSet> set =
            CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(sequences)));
        mesh.vertexAnimController =
            CRef<CVertexAnimController>::adopt(new CVertexAnimController(set.get(), nullptr));
    }

    // vertexSequence -> start end keyCount (time vertexCount (x y z)*)*; a key moves at most the
    // mesh's own positions.
    std::unique_ptr<CVertexSequence> readVertexSequence(int object, size_t positions)
    {
        const Where where{object, "vertex animation"};
        float times[2];
        int16_t keyCount = 0;
        check(m_in.readFloats(times, 2) && m_in.readWord(keyCount), where, "truncated");
        check(keyCount >= 0, where, "negative key count");
        std::vector<float> keyTimes(static_cast<size_t>(keyCount));
        std::vector<float> data;
        // Offsets into data, not pointers, because data may move as it grows. Keys of 2 and 1
        // vertices give starts 0 and 6 and 9 floats in all.
        std::vector<size_t> starts;
        for (float& time : keyTimes)
        {
            int32_t vertices = 0;
            check(m_in.readFloats(&time, 1) && m_in.readLong(vertices), where, "key truncated");
            // The count is refused before it sizes the buffer, so a damaged one cannot ask for a
            // huge allocation.
            check(vertices >= 0 && static_cast<size_t>(vertices) <= positions, where,
                  "vertex count ", vertices, " above the ", positions, " vertices of the mesh");
            starts.push_back(data.size());
            data.resize(data.size() + 3 * static_cast<size_t>(vertices));
            // The address is formed after the resize, which may have moved the floats. A key of no
            // vertices asks for 0 bytes, which the reader grants without touching the file.
            check(m_in.readFloats(data.data() + starts.back(), 3 * static_cast<size_t>(vertices)),
                  where, "key vertices truncated");
        }
        std::vector<VertexKey> keys;
        // Created with an empty key list: the keys point into vertexData, so they can be added
        // only when the floats have reached their final place.
        auto sequence =
            std::make_unique<CVertexSequence>(std::move(keys), times[0], times[1], PLAY_LOOP);
        sequence->vertexData = std::move(data);
        for (size_t k = 0; k < keyTimes.size(); ++k)
        {
            // vertexData must not grow after this, or the keys would point into released memory.
            sequence->keys.push_back({keyTimes[k], sequence->vertexData.data() + starts[k]});
        }
        return sequence;
    }

    // srtSequence -> start end rotationCount scaleCount translationCount keys*; every key list
    // is read, and the sequence is null when a channel has no keys.
    std::unique_ptr<CSrtSequence> readSrtSequence(int object)
    {
        const Where where{object, "animation"};
        float times[2];
        int16_t counts[3];
        check(m_in.readFloats(times, 2) && m_in.read(counts, sizeof(counts)), where, "truncated");
        check(counts[0] >= 0 && counts[1] >= 0 && counts[2] >= 0, where, "negative key count");
        auto sequence = std::make_unique<CSrtSequence>(times[0], times[1], PLAY_LOOP);
        sequence->rotationKeys.resize(static_cast<size_t>(counts[0]));
        for (RotationKey& key : sequence->rotationKeys)
        {
            // Writes four floats in a row starting at x, so the key's four values must stay
            // adjacent with x first. The vector keys below depend on the same layout with three.
            check(m_in.readFloats(&key.time, 1) && m_in.readFloats(&key.x, 4), where,
                  "key truncated");
        }
        for (int channel = 1; channel < 3; ++channel)
        {
            std::vector<VectorKey>& keys =
                channel == 1 ? sequence->scaleKeys : sequence->translationKeys;
            keys.resize(static_cast<size_t>(counts[channel]));
            for (VectorKey& key : keys)
            {
                check(m_in.readFloats(&key.time, 1) && m_in.readFloats(&key.x, 3), where,
                      "key truncated");
            }
        }
        // Tested after all the keys have been read, so that the cursor stands at the next sequence
        // even when this one is dropped.
        if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0)
        {
            return nullptr;
        }
        return sequence;
    }

    // One quick mesh per distinct material, in order of first use: unlit, light-mapped,
    // environment-mapped or plain by the material's flags. A material with more faces than one
    // draw's vertex pool can hold gets several, in face order.
    static void buildQuickMeshes(CMesh& mesh)
    {
        std::vector<CMaterial*> materials;
        for (const MeshFace& face : mesh.faces)
        {
            // Compares addresses, so two materials of the file with equal contents still count as
            // two and get separate quick meshes.
            if (std::find(materials.begin(), materials.end(), face.material.get()) ==
                materials.end())
            {
                materials.push_back(face.material.get());
            }
        }
        for (CMaterial* material : materials)
        {
            for (std::unique_ptr<CQuickMesh>& quick :
                 CQuickMesh::constructPartsFromFaces(mesh, material))
            {
                // The first match decides: a material that is both unlit and light-mapped becomes
                // unlit, and a light map wins over an environment map. The kind is fixed from here
                // on, so flags changed later do not alter it.
                if ((material->flags & MATERIAL_UNLIT) != 0)
                {
                    // The new object is built from the contents of the plain mesh before the
                    // assignment destroys what is left of that one.
                    quick = std::make_unique<CUnlitQuickMesh>(std::move(*quick));
                }
                else if ((material->flags & MATERIAL_LIGHT_MAP) != 0)
                {
                    quick = std::make_unique<CLightmapQuickMesh>(std::move(*quick));
                }
                else if ((material->flags & MATERIAL_ENVIRONMENT) != 0)
                {
                    quick = std::make_unique<CEnvQuickMesh>(std::move(*quick));
                }
                mesh.quickMeshes.push_back(std::move(quick));
            }
        }
    }

    // Sibling and child indices become pointers; every frame is reached from the root at most
    // once, so walks of the tree end.
    void linkFrames(std::vector<MeshFrame>& frames, const std::vector<Links>& links)
    {
        const auto frameAt = [&frames](int16_t index, int object) -> MeshFrame*
        {
            // -1 alone means no link; a lower value is damage here, unlike in the BSP nodes, where
            // any negative number will do.
            check(index >= -1 && index < static_cast<int>(frames.size()), Where{object}, "link ",
                  index, " out of range");
            return index < 0 ? nullptr : &frames[static_cast<size_t>(index)];
        };
        for (size_t i = 0; i < frames.size(); ++i)
        {
            frames[i].nextSibling = frameAt(links[i].sibling, static_cast<int>(i));
            frames[i].firstChild = frameAt(links[i].child, static_cast<int>(i));
        }
        std::vector<bool> reached(frames.size(), false);
        std::vector<const MeshFrame*> pending = {&frames[0]};
        reached[0] = true;
        while (!pending.empty())
        {
            const MeshFrame* frame = pending.back();
            pending.pop_back();
            for (const MeshFrame* next : {frame->firstChild, frame->nextSibling})
            {
                if (next == nullptr)
                {
                    continue;
                }
                const auto index = static_cast<size_t>(next - frames.data());
                // The message names the frame reached a second time, not the one whose link leads
                // to it. Frame 0 is marked from the start, so a link back to the root is refused
                // wherever the walk meets it. Frames the walk does not reach pass unreported.
                check(!reached[index], Where{static_cast<int>(index)}, "reached twice in the tree");
                reached[index] = true;
                pending.push_back(next);
            }
        }
    }

    // Refers to the caller's cursor, which must outlive the parser.
    CMeshFieldReader m_in;
    bool m_headerRead = false;
    int32_t m_version = 0;
    int32_t m_materialCount = 0;
    int32_t m_objectCount = 0;
    int32_t m_flags = 0;                      // header flags from version 5
    std::vector<CRef<CMaterial>> m_materials; // in file order
    // Parallel to m_materials, entry for entry; filled at the end of readMaterials.
    std::vector<uint32_t> m_readFlags;
};

// Replaces the last three characters whatever they are: "tree.six" with "sbx" gives "tree.sbx".
// The dot is kept from the name, not added, and a name of fewer than three characters comes back
// unchanged.
std::string withEnding(const std::string& name, const char* ending)
{
    return name.size() < 3 ? name : name.substr(0, name.size() - 3) + ending;
}

} // namespace

namespace
{

// Runs the parser and turns each of its own ways of failing into an empty vector. That cannot be
// mistaken for success, since a file that parses has at least one frame.
std::vector<MeshFrame>
parseWith(CMeshFileParser& parser, const std::string& fileName, const std::string& recordName)
{
    try
    {
        // The header is read by itself first, so a file of another version gets its own message
        // before any texture is looked up or any later field is misread as damage.
        parser.readHeader();
        if (parser.version() < MESH_FILE_MIN_VERSION || parser.version() > MESH_FILE_MAX_VERSION)
        {
            char message[400];
            if (parser.version() < MESH_FILE_MIN_VERSION)
            {
                std::snprintf(message, sizeof(message),
                              "%s must be re-exported\nusing Vx9export version 9.0",
                              fileName.c_str());
            }
            else
            {
                std::snprintf(message, sizeof(message),
                              "Your version of the Sim or Groundsmith\nis out of date.  Please "
                              "get a new build \nthat supports Vx9Export version 9.0");
            }
            showMessageBox(message, SIX_FILE_ERROR, MessageButtons::OK, MessageIcon::EXCLAMATION);
            return {};
        }
        return parser.parse();
    }
    catch (const CMissingTexture&)
    {
        // No message box here: findBaseTexture has already noted the texture's name before
        // throwing.
        return {};
    }
    catch (const CMeshFileDamage& damage)
    {
        // Damage is reported under the record's name, which tells whether the binary or the text
        // file was read; the version message uses the name the caller asked for.
        noteFailedPart(recordName.c_str());
        showMessageBox(recordName + ": " + damage.what, SIX_FILE_ERROR, MessageButtons::OK,
                       MessageIcon::EXCLAMATION);
        return {};
    }
}

// A copy of the kept frames with materials read again from values, so that textures are looked up
// in the display of the time and every material is new; null when the materials now read with
// other flags, which would change the objects' quick meshes. A missing texture ends the load
// as it ends a whole read.
std::optional<std::vector<MeshFrame>> copyKept(const KeptMeshFile& kept, CRecordCursor values)
{
    // Reads the binary form in either case, as the values of a text file were kept in that form,
    // and needs no field copy of its own.
    CMeshFileParser parser(values, false, nullptr);
    try
    {
        // Stops after the materials: the objects behind them are not parsed, which is what the
        // kept frames save.
        parser.readMaterials();
    }
    catch (const CMissingTexture&)
    {
        // An empty vector, not nullopt: the load is over, and the caller must not start a full
        // read that would look for the same texture again.
        return std::vector<MeshFrame>{};
    }
    catch (const CMeshFileDamage&)
    {
        // Leaves the report to the full read that follows, where parseWith shows the message.
        return std::nullopt;
    }
    // The flags can differ for an unchanged file, for example when environment maps were switched
    // on or off since: render flag 0x800 then gives another result. Comparing the vectors also
    // compares the number of materials, which the loop below relies on.
    if (parser.readFlags() != kept.readFlags)
    {
        return std::nullopt;
    }
    const std::vector<CRef<CMaterial>>& materials = parser.materials();
    for (size_t i = 0; i < materials.size(); ++i)
    {
        // Brings over what the faces added, such as MATERIAL_FACE_USED, since no faces were read
        // this time.
        materials[i]->flags = kept.materials[i]->flags;
    }
    return CMeshFrameCache::copyFrames(kept.frames, kept.materials, materials);
}

} // namespace

// Reads from the caller's cursor and neither looks for files nor keeps the result. fileName
// appears in the message for an old version, recordName in the one for damage. fields, when not
// null, collects the values of a text record in binary form.
std::vector<MeshFrame> parseMeshFrames(CRecordCursor& cursor,
                                       bool text,
                                       const std::string& fileName,
                                       const std::string& recordName,
                                       std::string* fields)
{
    CMeshFileParser parser(cursor, text, fields);
    return parseWith(parser, fileName, recordName);
}

std::vector<MeshFrame> loadMeshFrames(const char* fileName)
{
    const std::string name = fileName != nullptr ? fileName : "";
    bool text = false;
    CRecord record(withEnding(name, "sbx"));
    // The binary file is tried first and the text one only when it cannot be had, whichever ending
    // the caller's name has.
    if (!record)
    {
        record = CRecord(withEnding(name, "six"));
        text = true;
    }
    if (!record)
    {
        char message[300];
        std::snprintf(message, sizeof(message), "Can't find the SIX mesh %s (or .sbx)",
                      withEnding(name, "six").c_str());
        showMessageBox(message, "");
        return {};
    }
    // Static, so the kept files last from one call to the next and are shared by all callers.
    static CMeshFrameCache kept;
    const KeptMeshFile* found = kept.find(record.fileName(), record.data(), record.size());
    const auto valuesOf = [&record, text](const std::string& values)
    {
        // A text read before is read again from its values in the binary form.
        return text ? CRecordCursor(reinterpret_cast<const uint8_t*>(values.data()), values.size())
                    : record.cursor();
    };
    if (found != nullptr)
    {
        // An optional that holds an empty vector also returns here, which is how a missing texture
        // ends the load. Only nullopt goes on to the full read below.
        if (std::optional<std::vector<MeshFrame>> copy = copyKept(*found, valuesOf(found->values)))
        {
            return std::move(*copy);
        }
    }
    // For a text file found before, this is its binary form, and cursor below points into this
    // very string. It must therefore stay unchanged until the parse is done; it is moved away only
    // after that.
    std::string values = found != nullptr ? found->values : std::string();
    // The text itself is parsed just the first time. A kept text file that could not be copied is
    // parsed again from its values with the binary reader.
    const bool readsText = text && found == nullptr;
    CRecordCursor cursor = readsText ? record.cursor() : valuesOf(values);
    CMeshFileParser parser(cursor, readsText, readsText ? &values : nullptr);
    std::vector<MeshFrame> frames = parseWith(parser, name, record.fileName());
    // A failed read is not kept, so the next call for the file tries it afresh. The flags handed
    // over are of both stages: readFlags from before the faces, and those inside the materials
    // from after them.
    if (!frames.empty())
    {
        kept.keep(record.fileName(), record.data(), record.size(), std::move(values), frames,
                  parser.materials(), parser.readFlags());
    }
    return frames;
}
