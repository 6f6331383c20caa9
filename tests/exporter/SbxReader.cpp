/*
 * Parses a binary mesh file from memory into an SbxFile. readSbx reads the header counts and
 * flags, then the materials, then the objects, all through one CCursor that moves strictly
 * forward. The order of the reads is therefore the file layout, and one read too many or too few
 * shifts everything after it. Running out of bytes throws inside the cursor, which readSbx turns
 * into false.
 */
#include "tests/exporter/SbxReader.h"

#include <cstring>
#include <stdexcept>

namespace
{

class CCursor
{
  public:
    explicit CCursor(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_at == m_bytes.size(); }
    uint32_t u32() { return static_cast<uint32_t>(take(4)); }
    // The cast to a signed 16-bit type turns 0xFFFF into -1, the value for a missing link. A count
    // read this way can be negative too, and its loop then does not run.
    int word() { return static_cast<int16_t>(take(2)); }
    uint8_t byte() { return static_cast<uint8_t>(take(1)); }
    float real()
    {
        const uint32_t bits = u32();
        float value = 0;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    std::string text()
    {
        std::string out;
        // The zero byte ends the text and is consumed but not stored. Without one, byte() throws
        // at the end of the data.
        for (uint8_t c = byte(); c != 0; c = byte())
        {
            out += static_cast<char>(c);
        }
        return out;
    }

  private:
    uint64_t take(int n)
    {
        // The check comes before any byte is read, so a failed read leaves the position where it
        // was.
        if (m_at + n > m_bytes.size())
        {
            throw std::runtime_error("short");
        }
        uint64_t value = 0;
        for (int i = 0; i < n; ++i)
        {
            // Lowest byte first: the bytes 01 02 give 0x0201.
            value |= static_cast<uint64_t>(m_bytes[m_at++]) << (8 * i);
        }
        return value;
    }
    // Held by reference, so the byte vector must outlive the cursor.
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

template <size_t N> std::array<float, N> reals(CCursor& in)
{
    std::array<float, N> out{};
    for (float& v : out)
    {
        v = in.real();
    }
    return out;
}

SbxMaterial readMaterial(CCursor& in)
{
    SbxMaterial m;
    for (float& c : m.colours)
    {
        c = in.real();
    }
    m.alpha = in.real();
    m.reflectivity = in.real();
    m.texture = in.text();
    m.renderFlags = in.u32();
    const uint32_t sequences = in.u32();
    for (uint32_t s = 0; s < sequences; ++s)
    {
        SbxUvAnim anim;
        anim.flags = in.u32();
        anim.start = in.real();
        anim.end = in.real();
        const int keys = in.word();
        for (int k = 0; k < keys; ++k)
        {
            anim.keys.push_back(reals<5>(in));
        }
        m.uvAnims.push_back(anim);
    }
    return m;
}

// The object does not say whether BSP nodes were written, so the caller must know and pass
// withBsp. Bit 0x4 of the file's flags selects vertex frames instead of rotation, scale and
// translation keys.
SbxObject readObject(CCursor& in, bool withBsp, uint32_t flags)
{
    SbxObject o;
    o.name = in.text();
    o.parent = in.word();
    o.sibling = in.word();
    o.child = in.word();
    for (float& v : o.matrix)
    {
        v = in.real();
    }
    // All seven counts stand before the data: vertices, normals, UVs, colours, triangles, BSP
    // nodes and animations.
    int counts[7];
    for (int& c : counts)
    {
        c = in.word();
    }
    for (int i = 0; i < counts[0]; ++i)
    {
        o.vertices.push_back(reals<3>(in));
    }
    for (int i = 0; i < counts[1]; ++i)
    {
        o.normals.push_back(reals<3>(in));
    }
    for (int i = 0; i < counts[2]; ++i)
    {
        o.uvs.push_back(reals<2>(in));
    }
    for (int i = 0; i < counts[3]; ++i)
    {
        // Braces guarantee evaluation from left to right, so the bytes land in file order; plain
        // function arguments would not promise that.
        o.colours.push_back({in.byte(), in.byte(), in.byte()});
    }
    for (int i = 0; i < counts[4]; ++i)
    {
        o.triangles.push_back({in.word(), in.word(), in.word(), in.word()});
    }
    for (int n = 0; withBsp && n < counts[5]; ++n)
    {
        SbxBspNode node;
        node.front = in.word();
        node.back = in.word();
        const int faces = in.word();
        for (int f = 0; f < faces; ++f)
        {
            node.faces.push_back(in.word());
        }
        o.bsp.push_back(node);
    }
    o.animations = counts[6];
    if (o.animations == 1 && (flags & 0x4) != 0)
    {
        o.start = in.real();
        o.end = in.real();
        const int keys = in.word();
        for (int k = 0; k < keys; ++k)
        {
            const float time = in.real();
            // The vertex count of a frame takes four bytes, unlike the two-byte counts elsewhere
            // in the object.
            const uint32_t n = in.u32();
            std::vector<std::array<float, 3>> positions;
            for (uint32_t v = 0; v < n; ++v)
            {
                positions.push_back(reals<3>(in));
            }
            o.frames.emplace_back(time, positions);
        }
    }
    else if (o.animations == 1)
    {
        o.start = in.real();
        o.end = in.real();
        // The three key counts come together, ahead of the first key, so they cannot be read
        // inside the loops below.
        const int r = in.word(), s = in.word(), t = in.word();
        for (int k = 0; k < r; ++k)
        {
            o.rotations.push_back(reals<5>(in));
        }
        for (int k = 0; k < s; ++k)
        {
            o.scales.push_back(reals<4>(in));
        }
        for (int k = 0; k < t; ++k)
        {
            o.translations.push_back(reals<4>(in));
        }
    }
    return o;
}

} // namespace

bool readSbx(const std::vector<uint8_t>& bytes, bool withBsp, SbxFile& file)
{
    try
    {
        // Entries are appended to file, so it should arrive empty. After a failure it keeps what
        // was read up to that point.
        CCursor in(bytes);
        file.version = in.u32();
        const uint32_t materials = in.u32();
        const uint32_t objects = in.u32();
        file.flags = in.u32();
        // A count too large for the data ends at the first short read, because each entry consumes
        // bytes.
        for (uint32_t m = 0; m < materials; ++m)
        {
            file.materials.push_back(readMaterial(in));
        }
        for (uint32_t o = 0; o < objects; ++o)
        {
            file.objects.push_back(readObject(in, withBsp, file.flags));
        }
        // Left-over bytes count as failure, which also exposes a writer and reader that disagree
        // on the layout.
        return in.atEnd();
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
}

std::vector<std::string> objectNames(const SbxFile& file)
{
    std::vector<std::string> names;
    for (const SbxObject& o : file.objects)
    {
        names.push_back(o.name);
    }
    return names;
}
