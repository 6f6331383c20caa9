#include "exporter/MeshFileWriter.h"

#include "exporter/CAtomicFile.h"
#include "exporter/ExportGlobals.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace
{

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// "0x%*.*x": lower-case hexadecimal of at least that many digits.
void appendHex(std::string& out, uint32_t value, int digits)
{
    static const char HEX[] = "0123456789abcdef";
    char text[8];
    int n = 0;
    do
    {
        text[n++] = HEX[value & 0xF];
        value >>= 4;
    } while (value != 0);
    out += "0x";
    out.append(static_cast<size_t>(std::max(digits - n, 0)), '0');
    while (n > 0)
    {
        out += text[--n];
    }
}

// "%6.6f" without regard to the process's locale.
void appendFloat(std::string& out, float value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    out.append(text, result.ptr);
}

} // namespace

std::string comment(int tabs, const std::string& text)
{
    return std::string(static_cast<size_t>(tabs), '\t') + text;
}

template <typename T, typename F>
void CMeshFieldWriter::writeGroup(
    const char* type, const T* values, int count, const std::string& note, F&& putValue)
{
    if (!m_text)
    {
        for (int i = 0; i < count; ++i)
        {
            putValue(values[i]);
        }
        return;
    }
    m_out += '\t';
    m_out += type;
    m_out += '\t';
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            m_out += ",\t";
        }
        putValue(values[i]);
    }
    m_out += note;
    m_out += '\n';
}

void CMeshFieldWriter::putLittleEndian(uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        m_out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void CMeshFieldWriter::writeBytes(const uint8_t* values, int count, const std::string& note)
{
    writeGroup("byte", values, count, note,
               [&](uint8_t v) { m_text ? appendHex(m_out, v, 2) : putLittleEndian(v, 1); });
}

void CMeshFieldWriter::writeWords(const int* values, int count, const std::string& note)
{
    // A word is written widened with its sign: -1 is 0xffffffff in the text form.
    writeGroup("word", values, count, note,
               [&](int v)
               {
                   const auto word = static_cast<int16_t>(v);
                   m_text ? appendHex(m_out, static_cast<uint32_t>(static_cast<int32_t>(word)), 8)
                          : putLittleEndian(static_cast<uint16_t>(word), 2);
               });
}

void CMeshFieldWriter::writeLongs(const uint32_t* values, int count, const std::string& note)
{
    writeGroup("long", values, count, note,
               [&](uint32_t v) { m_text ? appendHex(m_out, v, 8) : putLittleEndian(v, 4); });
}

void CMeshFieldWriter::writeFloats(const float* values, int count, const std::string& note)
{
    // Both forms carry the value as the text form prints it, so the converter's binary output
    // and ours agree byte for byte.
    writeGroup("float", values, count, note,
               [&](float v)
               {
                   if (m_text)
                   {
                       appendFloat(m_out, v);
                       return;
                   }
                   std::string text;
                   appendFloat(text, v);
                   float printed = v;
                   std::from_chars(text.data(), text.data() + text.size(), printed);
                   uint32_t bits = 0;
                   std::memcpy(&bits, &printed, sizeof(bits));
                   putLittleEndian(bits, 4);
               });
}

void CMeshFieldWriter::writeString(const std::string& text, int width, const std::string& note)
{
    const std::string kept = text.substr(0, static_cast<size_t>(width - 1));
    if (!m_text)
    {
        m_out += kept;
        m_out += '\0';
        return;
    }
    m_out += "\tstring\t\"";
    m_out += kept;
    m_out += blanks(width - static_cast<int>(kept.size()));
    m_out += '"';
    m_out += note;
    m_out += '\n';
}

void CMeshFieldWriter::separator()
{
    if (m_text)
    {
        m_out += '\n';
    }
}

namespace
{

void writeUvAnim(CMeshFieldWriter& out, const ExportedUvAnim& anim)
{
    out.writeLong(anim.flags, comment(10, ";flags"));
    out.writeFloat(anim.startTime, comment(10, ";start time"));
    out.writeFloat(anim.endTime, comment(10, ";end time"));
    out.writeWord(static_cast<int>(anim.keys.size()), comment(10, ";num uv keys"));
    for (size_t k = 0; k < anim.keys.size(); ++k)
    {
        const UvKey& key = anim.keys[k];
        out.separator();
        out.writeFloat(key.time, comment(10, ";time" + blanks(17) + format("UV Key %zu", k)));
        const float values[4] = {key.uOffset, key.vOffset, key.uScale, key.vScale};
        out.writeFloats(values, 4, comment(1, ";uOffset, vOffset, uScale, vScale"));
    }
    out.separator();
    out.separator();
}

void writeMaterial(CMeshFieldWriter& out, const ExportedMaterial& material, int index)
{
    out.writeFloats(material.ambient, 3,
                    comment(4, ";ambient" + blanks(14) + format("material %d", index)));
    out.writeFloats(material.diffuse, 3, comment(4, ";diffuse"));
    out.writeFloats(material.specular, 3, comment(4, ";specular"));
    out.writeFloat(material.alpha, comment(10, ";alpha"));
    out.writeFloat(material.reflectivity, comment(10, ";reflectivity"));
    out.writeString(material.textureName, TEXTURE_NAME_WIDTH, comment(8, ";textureName"));
    out.writeLong(material.renderFlags, comment(10, ";renderFlags"));
    out.writeLong(material.uvAnim ? 1 : 0, comment(10, ";num uv animation sequences"));
    out.separator();
    if (material.uvAnim)
    {
        writeUvAnim(out, *material.uvAnim);
    }
}

void writeBsp(CMeshFieldWriter& out, const ExportedObject& object)
{
    out.separator();
    for (size_t n = 0; n < object.bspNodes.size(); ++n)
    {
        const ExportedBspNode& node = object.bspNodes[n];
        out.writeWord(node.front,
                      comment(10, ";left node" + blanks(12) + format("BSP Node %zu", n)));
        out.writeWord(node.back, comment(10, ";right node"));
        out.writeWord(static_cast<int>(node.faces.size()), comment(10, ";num coplanar faces"));
        for (size_t f = 0; f < node.faces.size(); ++f)
        {
            out.writeWord(node.faces[f], comment(10, format(";coplanar face %zu", f)));
        }
        out.separator();
    }
}

void writeVectorKeys(CMeshFieldWriter& out, const std::vector<VectorKey>& keys, const char* kind)
{
    for (size_t k = 0; k < keys.size(); ++k)
    {
        out.writeFloat(keys[k].time,
                       comment(10, ";time" + blanks(17) + format("%s Key %zu", kind, k)));
        const float values[3] = {keys[k].x, keys[k].y, keys[k].z};
        out.writeFloats(values, 3, comment(4, ";x, y, z"));
    }
    out.separator();
}

void writeSrtAnim(CMeshFieldWriter& out, const ExportedSrtAnim& anim)
{
    out.separator();
    out.writeFloat(anim.startTime, comment(10, ";start time"));
    out.writeFloat(anim.endTime, comment(10, ";end time"));
    out.writeWord(static_cast<int>(anim.rotationKeys.size()), comment(10, ";num rotation keys"));
    out.writeWord(static_cast<int>(anim.scaleKeys.size()), comment(10, ";num scale keys"));
    out.writeWord(static_cast<int>(anim.translationKeys.size()),
                  comment(10, ";num translation keys"));
    out.separator();
    for (size_t k = 0; k < anim.rotationKeys.size(); ++k)
    {
        const RotationKey& key = anim.rotationKeys[k];
        out.writeFloat(key.time, comment(10, ";time" + blanks(17) + format("Rotation Key %zu", k)));
        const float values[4] = {key.x, key.y, key.z, key.w};
        out.writeFloats(values, 4, comment(1, ";x, y, z, w"));
    }
    out.separator();
    writeVectorKeys(out, anim.scaleKeys, "Scale");
    writeVectorKeys(out, anim.translationKeys, "Translation");
}

void writeVertexAnim(CMeshFieldWriter& out, const ExportedVertexAnim& anim)
{
    out.separator();
    out.writeFloat(anim.startTime, comment(10, ";start time"));
    out.writeFloat(anim.endTime, comment(10, ";end time"));
    out.writeWord(static_cast<int>(anim.frames.size()), comment(10, ";num keys"));
    out.separator();
    for (size_t k = 0; k < anim.frames.size(); ++k)
    {
        const VertexFrame& frame = anim.frames[k];
        out.writeFloat(frame.time, comment(10, ";time" + blanks(17) + format("Vertex Key %zu", k)));
        out.writeLong(static_cast<uint32_t>(frame.positions.size()), comment(10, ";num vertices"));
        for (const auto& p : frame.positions)
        {
            out.writeFloats(p.data(), 3, comment(4, ";x, y, z"));
        }
        out.separator();
    }
    out.separator();
}

void writeCounts(CMeshFieldWriter& out, const ExportedObject& object)
{
    const bool animated = !std::holds_alternative<std::monostate>(object.animation);
    out.writeWord(static_cast<int>(object.vertices.size()), comment(10, ";num vertices"));
    out.writeWord(static_cast<int>(object.normals.size()), comment(10, ";num normals"));
    out.writeWord(static_cast<int>(object.uvs.size()), comment(10, ";num UVs"));
    out.writeWord(static_cast<int>(object.colours.size()), comment(10, ";num vertex colors"));
    out.writeWord(static_cast<int>(object.triangles.size()), comment(10, ";num triangles"));
    out.writeWord(static_cast<int>(object.bspNodes.size()), comment(10, ";num BSP Nodes"));
    out.writeWord(animated ? 1 : 0, comment(10, ";num animation sequences"));
    out.separator();
}

void writeObject(CMeshFieldWriter& out, const ExportedObject& object, int index)
{
    out.writeString(object.name, NAME_WIDTH,
                    comment(4, ";name" + blanks(15) + format("Object %d", index)));
    out.writeWord(object.parent, comment(10, ";parent"));
    out.writeWord(object.sibling, comment(10, ";sibling"));
    out.writeWord(object.child, comment(10, ";child"));
    out.writeFloats(object.matrix[0], 4, comment(1, ";local transform"));
    for (int row = 1; row < 4; ++row)
    {
        out.writeFloats(object.matrix[row], 4, "");
    }
    writeCounts(out, object);
    for (size_t i = 0; i < object.vertices.size(); ++i)
    {
        out.writeFloats(object.vertices[i].data(), 3, comment(4, format(";vertex %zu", i)));
    }
    out.separator();
    for (size_t i = 0; i < object.normals.size(); ++i)
    {
        out.writeFloats(object.normals[i].data(), 3, comment(4, format(";normal %zu", i)));
    }
    out.separator();
    for (size_t i = 0; i < object.uvs.size(); ++i)
    {
        out.writeFloats(object.uvs[i].data(), 2, comment(7, format(";uv %zu", i)));
    }
    out.separator();
    for (size_t i = 0; i < object.colours.size(); ++i)
    {
        out.writeBytes(object.colours[i].data(), 3, comment(7, format(";vertex color %zu", i)));
    }
    out.separator();
    for (size_t t = 0; t < object.triangles.size(); ++t)
    {
        const auto& triangle = object.triangles[t];
        out.writeWord(triangle[0],
                      comment(10, ";material index" + blanks(7) + format("Triangle %zu", t)));
        out.writeWords(&triangle[1], 3, comment(4, ";vertex indices"));
        out.separator();
    }
    if (gExportBSP)
    {
        writeBsp(out, object);
    }
    if (const auto* srt = std::get_if<ExportedSrtAnim>(&object.animation))
    {
        writeSrtAnim(out, *srt);
    }
    else if (const auto* vertex = std::get_if<ExportedVertexAnim>(&object.animation))
    {
        writeVertexAnim(out, *vertex);
    }
}

} // namespace

int writeMeshFile(const std::string& path)
{
    CMeshFieldWriter out(!gExportBinary);
    const uint32_t flags = (gExportSRTAnims ? MESH_FLAG_SRT : 0) |
                           (gExportUVAnims ? MESH_FLAG_UV : 0) |
                           (gExportVertexAnims ? MESH_FLAG_VERTEX : 0);
    out.writeLong(MESH_FILE_VERSION, comment(10, ";version"));
    out.writeLong(static_cast<uint32_t>(gMaterials.size()), comment(10, ";num materials"));
    out.writeLong(static_cast<uint32_t>(gExportedObjectData.size()), comment(10, ";num objects"));
    out.writeLong(flags, comment(10, ";flags"));
    out.separator();
    for (size_t m = 0; m < gMaterials.size(); ++m)
    {
        showStatus(format("Writing material %zu", m), 1);
        writeMaterial(out, gMaterials[m], static_cast<int>(m));
    }
    for (size_t o = 0; o < gExportedObjectData.size(); ++o)
    {
        showStatus(format("Writing %s", gExportedObjectData[o].name.c_str()), 1);
        writeObject(out, gExportedObjectData[o], static_cast<int>(o));
    }
    gExportedObjectData.clear();
    CAtomicFile file;
    if (!file.open(path) || !file.write(out.bytes()) || !file.commit())
    {
        return EXPORT_FILE_ERROR;
    }
    return EXPORT_OK;
}
