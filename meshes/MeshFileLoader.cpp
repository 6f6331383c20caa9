#include "meshes/MeshFileLoader.h"

#include "core/CGameConfig.h"
#include "core/CRecord.h"
#include "meshes/MeshFieldReader.h"
#include "platform/CPlatform.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{

constexpr const char* SIX_FILE_ERROR = "SIX File Error";
constexpr size_t TEXTURE_NAME_SIZE = 16;

// Thrown inside the loader for a damaged file and caught at its entry.
struct CMeshFileDamage
{
    std::string what;
};

void check(bool good, const std::string& what)
{
    if (!good)
    {
        throw CMeshFileDamage{what};
    }
}

class CMeshFileParser
{
  public:
    CMeshFileParser(CRecordCursor& cursor, bool text) : m_in(cursor, text) {}

    // file -> header material* object*
    std::vector<MeshFrame> parse()
    {
        readHeader();
        for (int32_t i = 0; i < m_materialCount; ++i)
        {
            m_materials.push_back(readMaterial(i));
        }
        std::vector<MeshFrame> frames(static_cast<size_t>(m_objectCount));
        std::vector<Links> links(frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            links[i] = readObject(frames[i], static_cast<int>(i));
        }
        linkFrames(frames, links);
        return frames;
    }

    int32_t version() const { return m_version; }

    // Reads the header only, for the version check before anything else.
    void readHeader()
    {
        if (m_headerRead)
        {
            return;
        }
        m_headerRead = true;
        check(m_in.readLong(m_version) && m_in.readLong(m_materialCount) &&
                  m_in.readLong(m_objectCount),
              "header truncated");
        if (m_version < MESH_FILE_MIN_VERSION || m_version > MESH_FILE_MAX_VERSION)
        {
            return;
        }
        int32_t flags = 0; // not used: every animation section is read as SRT
        check(m_version < 5 || m_in.readLong(flags), "header flags missing");
        check(m_materialCount >= 0 && m_materialCount <= INT16_MAX,
              "material count " + std::to_string(m_materialCount) + " outside 0 to 32767");
        check(m_objectCount >= 1 && m_objectCount <= INT16_MAX,
              "object count " + std::to_string(m_objectCount) + " outside 1 to 32767");
    }

  private:
    struct Links
    {
        int16_t sibling;
        int16_t child;
    };

    std::string place(int object) const { return "object " + std::to_string(object) + ": "; }

    int16_t readCount(int object, const char* what)
    {
        int16_t count = 0;
        check(m_in.readWord(count), place(object) + what + " count missing");
        check(count >= 0, place(object) + "negative " + what + " count");
        return count;
    }

    // material -> colours textureName renderFlags [uvSequenceCount uvSequence*]
    CRef<CMaterial> readMaterial(int index)
    {
        const std::string where = "material " + std::to_string(index) + ": ";
        float colours[11];
        check(m_in.readFloats(colours, m_version < 6 ? 10 : 11), where + "colours truncated");
        char texture[TEXTURE_NAME_SIZE];
        int32_t renderFlags = 0;
        check(m_in.readString(texture, sizeof(texture)) && m_in.readLong(renderFlags),
              where + "texture truncated");
        int32_t sequences = 0;
        check(m_version < 4 || m_in.readLong(sequences), where + "UV sequence count missing");
        check(sequences >= 0, where + "negative UV sequence count");
        for (int32_t s = 0; s < sequences; ++s)
        {
            int32_t flags = 0;
            float times[2];
            int16_t keys = 0;
            check(m_in.readLong(flags) && m_in.readFloats(times, 2) && m_in.readWord(keys) &&
                      keys >= 0,
                  where + "UV sequence truncated");
            for (int16_t k = 0; k < keys; ++k)
            {
                float key[5]; // time, u offset, v offset, u scale, v scale
                check(m_in.readFloats(key, 1) && m_in.readFloats(key + 1, 4),
                      where + "UV key truncated");
            }
        }
        CRef<CMaterial> material = CRef<CMaterial>::adopt(new CMaterial);
        check(material.get() != nullptr, where + "out of memory");
        const bool vertexShaded = (renderFlags & 0x80000) != 0;
        material->red = vertexShaded ? 1.0f : colours[3]; // the diffuse colour
        material->green = vertexShaded ? 1.0f : colours[4];
        material->blue = vertexShaded ? 1.0f : colours[5];
        material->uvSequenceCount = sequences;
        if (renderFlags & 0x800)
        {
            material->flags |= gGameConfig != nullptr && gGameConfig->environmentMaps ? 0x2 : 0;
        }
        else
        {
            material->flags |=
                ((renderFlags & 0x100) ? 0x1000u : 0u) | ((renderFlags & 0x4) ? 0x200u : 0u) |
                ((renderFlags & 0x1) ? 0x400u : 0u) | ((renderFlags & 0x200) ? 0x100u : 0u);
        }
        return material;
    }

    // object -> name parent sibling child transform counts geometry [bsp] [animation*]
    Links readObject(MeshFrame& frame, int object)
    {
        CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh);
        check(mesh.get() != nullptr, place(object) + "out of memory");
        int16_t parent = 0;
        Links links{};
        float transform[16];
        check(m_in.readString(frame.name, sizeof(frame.name)) && m_in.readWord(parent) &&
                  m_in.readWord(links.sibling) && m_in.readWord(links.child) &&
                  m_in.readFloats(transform, 16),
              place(object) + "header truncated");
        std::memcpy(mesh->name, frame.name, sizeof(mesh->name));
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 3; ++col)
            {
                frame.transform.m[row][col] = transform[row * 4 + col];
            }
        }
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
            check(m_in.readFloats(pair, 2), place(object) + "UVs truncated");
            uv = {pair[0], pair[1]};
        }
        mesh->colours.resize(static_cast<size_t>(colours));
        for (MeshColour& colour : mesh->colours)
        {
            uint8_t rgb[3];
            check(m_in.read(rgb, sizeof(rgb)), place(object) + "vertex colours truncated");
            colour = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
        }
        readFaces(*mesh, faces, object);
        readBspNodes(bspNodes, faces, object);
        if (sequences > 0)
        {
            CRef<CAnimSequenceSet> set = CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet);
            check(set.get() != nullptr, place(object) + "out of memory");
            for (int16_t s = 0; s < sequences; ++s)
            {
                set->sequences.push_back(readSrtSequence(object));
            }
            mesh->animController =
                CRef<CSrtAnimController>::adopt(new CSrtAnimController(set.get(), nullptr));
        }
        if (!mesh->faces.empty())
        {
            mesh->computeBoundingSphere();
            for (MeshFace& face : mesh->faces)
            {
                mesh->computeFacePlane(face);
            }
            mesh->buildQuickMeshes();
        }
        frame.mesh = std::move(mesh);
        return links;
    }

    void readVectors(std::vector<CVector3>& out, int16_t count, int object, const char* what)
    {
        out.resize(static_cast<size_t>(count));
        for (CVector3& v : out)
        {
            float xyz[3];
            check(m_in.readFloats(xyz, 3), place(object) + what + " list truncated");
            v = {xyz[0], xyz[1], xyz[2]};
        }
    }

    // Corners use UVs and colours 3t to 3t + 2, so those lists, when present, cover every face.
    void readFaces(CMesh& mesh, int16_t count, int object)
    {
        const size_t corners = 3 * static_cast<size_t>(count);
        check(mesh.uvs.empty() || mesh.uvs.size() >= corners,
              place(object) + "fewer UVs than triangle corners");
        check(mesh.colours.empty() || mesh.colours.size() >= corners,
              place(object) + "fewer vertex colours than triangle corners");
        mesh.faces.resize(static_cast<size_t>(count));
        for (size_t t = 0; t < mesh.faces.size(); ++t)
        {
            const std::string where = place(object) + "triangle " + std::to_string(t) + ": ";
            int16_t material = 0;
            int16_t vertices[3];
            check(m_in.readWord(material) && m_in.read(vertices, sizeof(vertices)),
                  where + "truncated");
            check(material >= 0 && material < m_materialCount,
                  where + "material " + std::to_string(material) + " out of range");
            mesh.faces[t].material = m_materials[static_cast<size_t>(material)];
            mesh.faces[t].material->flags |= 0x8000; // used by a face
            for (int k = 0; k < 3; ++k)
            {
                const int16_t v = vertices[k];
                check(v >= 0 && static_cast<size_t>(v) < mesh.positions.size() &&
                          (mesh.normals.empty() || static_cast<size_t>(v) < mesh.normals.size()),
                      where + "vertex " + std::to_string(v) + " out of range");
                const auto index = static_cast<uint16_t>(v);
                mesh.faces[t].corners[k] = {index, index, static_cast<uint16_t>(3 * t + k)};
            }
        }
    }

    // bspNode -> left right faceCount face*
    void readBspNodes(int16_t count, int16_t faces, int object)
    {
        for (int16_t i = 0; i < count; ++i)
        {
            const std::string where = place(object) + "BSP node " + std::to_string(i) + ": ";
            int16_t node[3]; // left, right, coplanar face count
            check(m_in.read(node, sizeof(node)), where + "truncated");
            check(node[0] < count && node[1] < count && node[2] >= 0, where + "bad links");
            for (int16_t f = 0; f < node[2]; ++f)
            {
                int16_t face = 0;
                check(m_in.readWord(face) && face >= 0 && face < faces,
                      where + "face missing or out of range");
            }
        }
    }

    // srtSequence -> start end rotationCount scaleCount translationCount keys*
    // A sequence with an empty key array is none (null).
    std::unique_ptr<CSrtSequence> readSrtSequence(int object)
    {
        const std::string where = place(object) + "animation: ";
        float times[2];
        int16_t counts[3];
        check(m_in.readFloats(times, 2) && m_in.read(counts, sizeof(counts)), where + "truncated");
        const size_t keyFloats[3] = {4, 3, 3}; // rotation x y z w; scale; translation
        auto sequence = std::make_unique<CSrtSequence>(times[0], times[1], ANIM_LOOP);
        check(sequence != nullptr, where + "out of memory");
        for (int kind = 0; kind < 3; ++kind)
        {
            check(counts[kind] >= 0, where + "negative key count");
            for (int16_t k = 0; k < counts[kind]; ++k)
            {
                float key[5];
                check(m_in.readFloats(key, 1) && m_in.readFloats(key + 1, keyFloats[kind]),
                      where + "key truncated");
                if (kind == 0)
                {
                    sequence->rotations.push_back({key[0], key[1], key[2], key[3], key[4]});
                }
                else
                {
                    (kind == 1 ? sequence->scales : sequence->translations)
                        .push_back({key[0], key[1], key[2], key[3]});
                }
            }
        }
        if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0)
        {
            return nullptr;
        }
        return sequence;
    }

    // Sibling and child indices become pointers; every frame is reached from the root at most
    // once, so walks of the tree end.
    void linkFrames(std::vector<MeshFrame>& frames, const std::vector<Links>& links)
    {
        const auto frameAt = [&frames](int16_t index, const std::string& where) -> MeshFrame*
        {
            check(index >= -1 && index < static_cast<int>(frames.size()),
                  where + "link " + std::to_string(index) + " out of range");
            return index < 0 ? nullptr : &frames[static_cast<size_t>(index)];
        };
        for (size_t i = 0; i < frames.size(); ++i)
        {
            frames[i].nextSibling = frameAt(links[i].sibling, place(static_cast<int>(i)));
            frames[i].firstChild = frameAt(links[i].child, place(static_cast<int>(i)));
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
                check(!reached[index],
                      place(static_cast<int>(index)) + "reached twice in the tree");
                reached[index] = true;
                pending.push_back(next);
            }
        }
    }

    CMeshFieldReader m_in;
    bool m_headerRead = false;
    int32_t m_version = 0;
    int32_t m_materialCount = 0;
    int32_t m_objectCount = 0;
    std::vector<CRef<CMaterial>> m_materials; // in file order
};

std::string withEnding(const std::string& name, const char* ending)
{
    return name.size() < 3 ? name : name.substr(0, name.size() - 3) + ending;
}

} // namespace

std::vector<MeshFrame> parseMeshFrames(CRecordCursor& cursor,
                                       bool text,
                                       const std::string& fileName,
                                       const std::string& recordName)
{
    CMeshFileParser parser(cursor, text);
    try
    {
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
    catch (const CMeshFileDamage& damage)
    {
        showMessageBox(recordName + ": " + damage.what, SIX_FILE_ERROR, MessageButtons::OK,
                       MessageIcon::EXCLAMATION);
        return {};
    }
}

std::vector<MeshFrame> loadMeshFrames(const char* fileName)
{
    const std::string name = fileName != nullptr ? fileName : "";
    bool text = false;
    CRecord record(withEnding(name, "sbx"));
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
    CRecordCursor cursor = record.cursor();
    return parseMeshFrames(cursor, text, name, record.fileName());
}
