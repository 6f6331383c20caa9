/*
 * Turns the material and object tables into a mesh file, either as text or as binary, through one
 * sequence of field calls. In the text form a field is a line with a type, its values and a note;
 * in the binary form only the values are stored, low byte first, so the order of the calls and the
 * counts written ahead of the arrays are all that gives the data its structure. writeMeshFile
 * collects everything in memory, empties the object table and then hands the bytes to CAtomicFile.
 * Inside the field writer, room() gives a place to write and done() takes the end of what was
 * written.
 */
#include "exporter/MeshFileWriter.h"

#include "exporter/CAtomicFile.h"
#include "exporter/ExportGlobals.h"
#include "exporter/MeshNumbers.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{

// "0x%*.*x": lower-case hexadecimal of at least that many digits (at most 8 are needed).
char* printHex(char* out, uint32_t value, int digits)
{
    static const char HEX[] = "0123456789abcdef";
    int n = 1;
    // Counts the digits the value needs, at least one. The limit of 8 also prevents a shift by 32
    // bits, which is undefined for this type.
    while (n < 8 && (value >> (4 * n)) != 0)
    {
        ++n;
    }
    n = std::max(n, digits);
    *out++ = '0';
    *out++ = 'x';
    // Digits are filled in from the right, with zeros in front: 10 with two digits gives "0x0a",
    // and 0x1a3 with two digits still gets three. No terminator is written.
    for (int i = n - 1; i >= 0; --i)
    {
        out[i] = HEX[value & 0xF];
        value >>= 4;
    }
    return out + n;
}

} // namespace

// The string is kept longer than its contents, and m_used marks where they end. Growing can move
// the buffer, so a pointer from an earlier call must not be used after this one.
char* CMeshFieldWriter::room(size_t bytes)
{
    if (m_out.size() - m_used < bytes)
    {
        // At least doubling the size keeps the number of copies low, and taking the capacity into
        // account puts reserved memory to use without a new allocation.
        m_out.resize(std::max({m_out.capacity(), 2 * m_out.size(), m_used + bytes}));
    }
    return m_out.data() + m_used;
}

const std::string& CMeshFieldWriter::bytes()
{
    // Cuts off the spare room so that the string holds only what was written. The reference
    // answered is to the writer's own buffer, which further fields change.
    m_out.resize(m_used);
    return m_out;
}

void CMeshFieldWriter::putText(std::string_view text)
{
    char* out = room(text.size());
    std::memcpy(out, text.data(), text.size());
    done(out + text.size());
}

void CMeshFieldWriter::putRepeated(char c, int count)
{
    // Also keeps a negative count from turning into a huge size in the cast below.
    if (count <= 0)
    {
        return;
    }
    const auto n = static_cast<size_t>(count);
    char* out = room(n);
    std::memset(out, c, n);
    done(out + n);
}

void CMeshFieldWriter::putNote(const MeshNote& note)
{
    putRepeated('\t', note.tabs);
    putText(note.text);
    // A negative number means the note is its text alone. Otherwise label and number follow: 10
    // tabs, ";time", 17 blanks, "UV Key " and 3 ends the line with "UV Key 3".
    if (note.number >= 0)
    {
        putRepeated(' ', note.blanks);
        putText(note.label);
        done(printDecimal(room(), static_cast<uint64_t>(note.number)));
    }
}

template <typename T, typename F>
void CMeshFieldWriter::writeGroup(
    const char* type, const T* values, int count, const MeshNote& note, F&& put)
{
    // The binary form has no type, note or line end, only what put writes for each value. A count
    // of 0 therefore leaves nothing there, while the text form still gets its line.
    if (!m_text)
    {
        for (int i = 0; i < count; ++i)
        {
            put(values[i]);
        }
        return;
    }
    // No size is asked for here, so type names have to stay short enough for the default room.
    char* out = room();
    *out++ = '\t';
    const size_t length = std::strlen(type);
    std::memcpy(out, type, length);
    out += length;
    *out++ = '\t';
    done(out);
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            // Asks again for each value because put may have moved the buffer.
            out = room();
            *out++ = ',';
            *out++ = '\t';
            done(out);
        }
        put(values[i]);
    }
    putNote(note);
    out = room();
    *out++ = '\n';
    done(out);
}

void CMeshFieldWriter::putLittleEndian(uint32_t value, int bytes)
{
    char* out = room();
    for (int i = 0; i < bytes; ++i)
    {
        // Shifting gives the same bytes on any machine: 0x1234 in two bytes is 34 12.
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    done(out + bytes);
}

void CMeshFieldWriter::writeBytes(const uint8_t* values, int count, const MeshNote& note)
{
    writeGroup("byte", values, count, note,
               [&](uint8_t v) { m_text ? done(printHex(room(), v, 2)) : putLittleEndian(v, 1); });
}

void CMeshFieldWriter::writeWords(const int* values, int count, const MeshNote& note)
{
    // A word is written widened with its sign: -1 is 0xffffffff in the text form.
    writeGroup(
        "word", values, count, note,
        [&](int v)
        {
            // Keeps the low 16 bits, read as signed: 40000 becomes -25536, which is 0xffff9c40 as
            // text and the bytes 40 9c in binary. Counts written as words follow the same rule.
            const auto word = static_cast<int16_t>(v);
            m_text ? done(printHex(room(), static_cast<uint32_t>(static_cast<int32_t>(word)), 8))
                   : putLittleEndian(static_cast<uint16_t>(word), 2);
        });
}

void CMeshFieldWriter::writeLongs(const uint32_t* values, int count, const MeshNote& note)
{
    writeGroup("long", values, count, note,
               [&](uint32_t v) { m_text ? done(printHex(room(), v, 8)) : putLittleEndian(v, 4); });
}

void CMeshFieldWriter::writeFloats(const float* values, int count, const MeshNote& note)
{
    // Both forms carry the value as the text form prints it, so the converter's binary output
    // and ours agree byte for byte.
    writeGroup("float", values, count, note,
               [&](float v)
               {
                   m_text ? done(printFixedSix(room(), v))
                          : putLittleEndian(std::bit_cast<uint32_t>(printedFloat(v)), 4);
               });
}

// The width includes the terminator, so it must be at least 1 and at most width - 1 characters are
// kept. With width 16, "cube" is padded to 16 characters inside the quotes in the text form, but
// takes only 5 bytes in binary.
void CMeshFieldWriter::writeString(const std::string& text, int width, const MeshNote& note)
{
    const std::string_view kept = std::string_view(text).substr(0, static_cast<size_t>(width - 1));
    if (!m_text)
    {
        putText(kept);
        char* out = room();
        *out = '\0';
        done(out + 1);
        return;
    }
    putText("\tstring\t\"");
    putText(kept);
    putRepeated(' ', width - static_cast<int>(kept.size()));
    putText("\"");
    putNote(note);
    putText("\n");
}

// Blank lines are for people reading the text form; in binary this does nothing.
void CMeshFieldWriter::separator()
{
    if (m_text)
    {
        putText("\n");
    }
}

namespace
{

void writeUvAnim(CMeshFieldWriter& out, const ExportedUvAnim& anim)
{
    out.writeLong(anim.flags, comment(10, ";flags"));
    out.writeFloat(anim.startTime, comment(10, ";start time"));
    out.writeFloat(anim.endTime, comment(10, ";end time"));
    // The number of keys must come before the keys, as nothing marks where they end.
    out.writeWord(static_cast<int>(anim.keys.size()), comment(10, ";num uv keys"));
    for (size_t k = 0; k < anim.keys.size(); ++k)
    {
        const UvKey& key = anim.keys[k];
        out.separator();
        out.writeFloat(key.time, MeshNote(10, ";time", 17, "UV Key ", static_cast<int64_t>(k)));
        const float values[4] = {key.uOffset, key.vOffset, key.uScale, key.vScale};
        out.writeFloats(values, 4, comment(1, ";uOffset, vOffset, uScale, vScale"));
    }
    out.separator();
    out.separator();
}

void writeMaterial(CMeshFieldWriter& out, const ExportedMaterial& material, int index)
{
    out.writeFloats(material.ambient, 3, MeshNote(4, ";ambient", 14, "material ", index));
    out.writeFloats(material.diffuse, 3, comment(4, ";diffuse"));
    out.writeFloats(material.specular, 3, comment(4, ";specular"));
    out.writeFloat(material.alpha, comment(10, ";alpha"));
    out.writeFloat(material.reflectivity, comment(10, ";reflectivity"));
    out.writeString(material.textureName, TEXTURE_NAME_WIDTH, comment(8, ";textureName"));
    out.writeLong(material.renderFlags, comment(10, ";renderFlags"));
    // A material has at most one sequence, so the count is 0 or 1, and the block below must be
    // written exactly when it is 1.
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
        // The front child is the file's left node and the back child its right. The node's own
        // number appears only in the note, so a node is known by its position.
        out.writeWord(node.front,
                      MeshNote(10, ";left node", 12, "BSP Node ", static_cast<int64_t>(n)));
        out.writeWord(node.back, comment(10, ";right node"));
        out.writeWord(static_cast<int>(node.faces.size()), comment(10, ";num coplanar faces"));
        for (size_t f = 0; f < node.faces.size(); ++f)
        {
            out.writeWord(node.faces[f],
                          MeshNote(10, ";coplanar face ", 0, "", static_cast<int64_t>(f)));
        }
        out.separator();
    }
}

// Writes no count, because the caller has already written it. The kind of key shows only in the
// notes.
void writeVectorKeys(CMeshFieldWriter& out, const std::vector<VectorKey>& keys, const char* kind)
{
    const std::string label = std::string(kind) + " Key ";
    for (size_t k = 0; k < keys.size(); ++k)
    {
        out.writeFloat(keys[k].time, MeshNote(10, ";time", 17, label, static_cast<int64_t>(k)));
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
    // All three counts come before the first key, and the keys have to follow in the same order:
    // rotation, scale, translation.
    out.writeWord(static_cast<int>(anim.rotationKeys.size()), comment(10, ";num rotation keys"));
    out.writeWord(static_cast<int>(anim.scaleKeys.size()), comment(10, ";num scale keys"));
    out.writeWord(static_cast<int>(anim.translationKeys.size()),
                  comment(10, ";num translation keys"));
    out.separator();
    for (size_t k = 0; k < anim.rotationKeys.size(); ++k)
    {
        const RotationKey& key = anim.rotationKeys[k];
        out.writeFloat(key.time,
                       MeshNote(10, ";time", 17, "Rotation Key ", static_cast<int64_t>(k)));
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
        out.writeFloat(frame.time,
                       MeshNote(10, ";time", 17, "Vertex Key ", static_cast<int64_t>(k)));
        // Each frame repeats its vertex count, and as a long, unlike the object's own vertex
        // count, which is a word.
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
    // The animation is a variant whose empty state is monostate, so an object has one sequence or
    // none.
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

// Writes the name, the links to other objects, the matrix and the counts, and then the arrays in
// the order of those counts. Swapping two arrays without swapping their counts would make the
// binary form unreadable.
void writeObject(CMeshFieldWriter& out, const ExportedObject& object, int index)
{
    out.writeString(object.name, NAME_WIDTH, MeshNote(4, ";name", 15, "Object ", index));
    out.writeWord(object.parent, comment(10, ";parent"));
    out.writeWord(object.sibling, comment(10, ";sibling"));
    out.writeWord(object.child, comment(10, ";child"));
    out.writeFloats(object.matrix[0], 4, comment(1, ";local transform"));
    // The matrix takes four lines of four values, and only the first carries a note.
    for (int row = 1; row < 4; ++row)
    {
        out.writeFloats(object.matrix[row], 4, "");
    }
    writeCounts(out, object);
    for (size_t i = 0; i < object.vertices.size(); ++i)
    {
        out.writeFloats(object.vertices[i].data(), 3,
                        MeshNote(4, ";vertex ", 0, "", static_cast<int64_t>(i)));
    }
    out.separator();
    for (size_t i = 0; i < object.normals.size(); ++i)
    {
        out.writeFloats(object.normals[i].data(), 3,
                        MeshNote(4, ";normal ", 0, "", static_cast<int64_t>(i)));
    }
    out.separator();
    for (size_t i = 0; i < object.uvs.size(); ++i)
    {
        out.writeFloats(object.uvs[i].data(), 2,
                        MeshNote(7, ";uv ", 0, "", static_cast<int64_t>(i)));
    }
    out.separator();
    for (size_t i = 0; i < object.colours.size(); ++i)
    {
        out.writeBytes(object.colours[i].data(), 3,
                       MeshNote(7, ";vertex color ", 0, "", static_cast<int64_t>(i)));
    }
    out.separator();
    for (size_t t = 0; t < object.triangles.size(); ++t)
    {
        const auto& triangle = object.triangles[t];
        // Element 0 is the index into the material table and elements 1 to 3 are the vertices,
        // which lie side by side and so can be written as one group.
        out.writeWord(triangle[0],
                      MeshNote(10, ";material index", 7, "Triangle ", static_cast<int64_t>(t)));
        out.writeWords(&triangle[1], 3, comment(4, ";vertex indices"));
        out.separator();
    }
    // The node count has been written whatever this setting is, so objects must have no nodes when
    // it is off.
    if (gExportBSP)
    {
        writeBsp(out, object);
    }
    // The counts say only whether there is an animation, not which of the two kinds it is.
    if (const auto* srt = std::get_if<ExportedSrtAnim>(&object.animation))
    {
        writeSrtAnim(out, *srt);
    }
    else if (const auto* vertex = std::get_if<ExportedVertexAnim>(&object.animation))
    {
        writeVertexAnim(out, *vertex);
    }
}

// About how many bytes the tables take as a mesh file: lines of a typical width in the text form,
// a line's values in the binary form.
size_t estimatedSize(bool text)
{
    // The result only sizes the first allocation; if it is too low, room() grows the buffer. One
    // material and an object with 8 vertices and 12 triangles come to 16 + 24 + 8 + 24 = 72 lines,
    // so 4608 bytes as text or 864 as binary.
    size_t lines = 16 * gMaterials.size();
    for (const ExportedObject& object : gExportedObjectData)
    {
        lines += 24 + object.vertices.size() + object.normals.size() + object.uvs.size() +
                 object.colours.size() + 2 * object.triangles.size() + 3 * object.bspNodes.size();
        for (const ExportedBspNode& node : object.bspNodes)
        {
            lines += node.faces.size();
        }
        if (const auto* vertex = std::get_if<ExportedVertexAnim>(&object.animation))
        {
            for (const VertexFrame& frame : vertex->frames)
            {
                lines += 2 + frame.positions.size();
            }
        }
    }
    return lines * (text ? 64 : 12);
}

} // namespace

int writeMeshFile(const std::string& path, std::string& reason)
{
    CMeshFieldWriter out(!gExportBinary);
    out.reserve(estimatedSize(!gExportBinary));
    // The flags follow the export settings, not whether an object or material really has such an
    // animation.
    const uint32_t flags = (gExportSRTAnims ? MESH_FLAG_SRT : 0) |
                           (gExportUVAnims ? MESH_FLAG_UV : 0) |
                           (gExportVertexAnims ? MESH_FLAG_VERTEX : 0);
    out.writeLong(MESH_FILE_VERSION, comment(10, ";version"));
    out.writeLong(static_cast<uint32_t>(gMaterials.size()), comment(10, ";num materials"));
    out.writeLong(static_cast<uint32_t>(gExportedObjectData.size()), comment(10, ";num objects"));
    out.writeLong(flags, comment(10, ";flags"));
    out.separator();
    // Materials are written in table order, since triangles refer to them by position. The table
    // must not be renumbered after this.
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
    // Everything is in the writer's buffer by now, so the objects can be freed before the file is
    // opened. They are gone even if writing fails, so a second call would write a file without
    // objects.
    gExportedObjectData.clear();
    CAtomicFile file;
    // The first step that fails stops the rest, so commit() is reached only after a complete
    // write, and the reason is set only on failure.
    if (!file.open(path) || !file.write(out.bytes()) || !file.commit())
    {
        reason = file.reason();
        return EXPORT_FILE_ERROR;
    }
    return EXPORT_OK;
}
