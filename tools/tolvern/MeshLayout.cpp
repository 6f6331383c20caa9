/*
 * Checks that a buffer of bytes follows the mesh layout from its first byte to its last, keeping
 * nothing of the content but a few header values. checkMeshLayout runs one CLayoutWalk, whose walk
 * takes header, materials and objects in file order with m_at as the shared cursor. take and
 * readString bound each step and set m_field, so a range check made right after a read can point
 * at the value just read. The first failure throws CLayoutError past all the nested walks, and
 * checkMeshLayout turns it into a problem and false.
 */
#include "tools/tolvern/MeshLayout.h"

#include <algorithm>
#include <cstring>

namespace
{

// The messages in walk and readCount spell these limits out as text, so both must change together.
constexpr int32_t MIN_VERSION = 3;
constexpr int32_t MAX_VERSION = 9;
// The largest signed 16-bit value: a count read as a word can only fail by being too small, and
// sums and small multiples of counts stay within int32_t.
constexpr int32_t MAX_COUNT = 32767;
constexpr int32_t VERTEX_ANIMATIONS = 0x4; // header flag: objects carry vertex animations

struct CLayoutError
{
    size_t offset;
    std::string text;
};

// Walks the bytes field by field; every failure throws with the offset of the field and what
// was wrong, the item it belongs to first ("object 2: negative vertex count -1").
class CLayoutWalk
{
  public:
    explicit CLayoutWalk(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    // file -> header material* object*
    void walk()
    {
        if (m_bytes.empty())
        {
            fail("it holds no values");
        }
        const int32_t version = readLong("the header's version");
        if (version < MIN_VERSION || version > MAX_VERSION)
        {
            // m_at is already 4 bytes further on, so m_field is passed to report offset 0, where
            // the version starts.
            fail("version " + std::to_string(version) + ", where 3 to 9 are read", m_field);
        }
        m_version = version;
        const int32_t materials =
            readCount(readLong("the header's material count"), 0, "material count");
        const int32_t objects = readCount(readLong("the header's object count"), 1, "object count");
        // Files of versions 3 and 4 have no flags field; 0 makes their sequences walk as SRT ones.
        const int32_t flags = m_version >= 5 ? readLong("the header's flags") : 0;
        // Set before any object is walked, since siblings and children may name later objects and
        // triangles name materials.
        m_materials = materials;
        m_objects = objects;
        m_vertexAnimations = (flags & VERTEX_ANIMATIONS) != 0;
        for (int32_t m = 0; m < materials; ++m)
        {
            m_item = "material " + std::to_string(m) + ": ";
            walkMaterial();
        }
        for (int32_t o = 0; o < objects; ++o)
        {
            m_item = "object " + std::to_string(o) + ": ";
            walkObject();
        }
        // Without this, surplus bytes would be blamed on the last object.
        m_item.clear();
        if (m_at != m_bytes.size())
        {
            fail("the file goes on after its last object", m_at);
        }
    }

  private:
    [[noreturn]] void fail(const std::string& text, size_t offset)
    {
        throw CLayoutError{offset, m_item + text};
    }

    [[noreturn]] void fail(const std::string& text) { fail(text, m_at); }

    void take(size_t count, const char* what)
    {
        m_field = m_at;
        // m_at never passes the size, so the subtraction cannot wrap, while m_at + count could. A
        // count of 0 passes even at the end of the buffer.
        if (m_bytes.size() - m_at < count)
        {
            fail(std::string("the file ends in ") + what, m_bytes.size());
        }
        m_at += count;
    }

    int32_t readLong(const char* what)
    {
        take(4, what);
        int32_t value = 0;
        // Copied rather than cast because a name of any length may leave the field unaligned. take
        // has already moved the cursor, hence the - 4.
        std::memcpy(&value, m_bytes.data() + m_at - 4, 4);
        return value;
    }

    int32_t readWord(const char* what)
    {
        take(2, what);
        int16_t value = 0;
        std::memcpy(&value, m_bytes.data() + m_at - 2, 2);
        // Widening keeps the sign: bytes FF FF come back as -1, which the count and index checks
        // rely on.
        return value;
    }

    void readString(const char* what)
    {
        m_field = m_at;
        // The search stops at the end of the buffer, so an unterminated name fails instead of
        // running on. The cursor lands after the NUL: "abc" starting at 10 leaves it at 14.
        const void* end = std::memchr(m_bytes.data() + m_at, 0, m_bytes.size() - m_at);
        if (end == nullptr)
        {
            fail(std::string("the file ends in ") + what, m_bytes.size());
        }
        m_at = static_cast<size_t>(static_cast<const uint8_t*>(end) - m_bytes.data()) + 1;
    }

    int32_t readCount(int32_t count, int32_t least, const char* what)
    {
        // Must follow the read of count directly, because the failure reports m_field.
        if (count < least || count > MAX_COUNT)
        {
            fail(std::string(what) + " " + std::to_string(count) + " outside " +
                     std::to_string(least) + " to 32767",
                 m_field);
        }
        return count;
    }

    // An index read just before, of one of count items; -1 allowed where none is meant.
    void checkIndex(int32_t index, int32_t count, bool none, const char* what)
    {
        // With 5 items, 0 to 4 pass, and -1 too if none is set. With no items and none unset,
        // every index fails.
        if (index >= count || index < (none ? -1 : 0))
        {
            fail(std::string(what) + " " + std::to_string(index) + " out of range", m_field);
        }
    }

    // material -> colours textureName renderFlags [uvSequenceCount (flags start end keyCount
    //             (time uOffset vOffset uScale vScale)*)*]
    void walkMaterial()
    {
        // 40 bytes before version 6, 44 from then on.
        take((m_version < 6 ? 10 : 11) * 4, "its colours");
        readString("its texture name");
        readLong("its render flags");
        const int32_t sequences =
            m_version >= 4 ? readCount(readLong("its UV sequence count"), 0, "UV sequence count")
                           : 0;
        for (int32_t s = 0; s < sequences; ++s)
        {
            take(12, "a UV sequence");
            const int32_t keys = readCount(readWord("a UV sequence"), 0, "UV key count");
            take(static_cast<size_t>(keys) * 20, "the UV keys");
        }
    }

    // object -> name parent sibling child transform counts vertices normals UVs colours
    //           triangles bspNode* sequence*
    void walkObject()
    {
        readString("its name");
        readWord("its parent"); // not kept by the editor
        checkIndex(readWord("its sibling"), m_objects, true, "sibling");
        checkIndex(readWord("its child"), m_objects, true, "child");
        take(64, "its transform");
        // All counts precede the data they size, so they are read together here; the version
        // decides whether the colour and BSP counts are present at all.
        const int32_t vertices = readCount(readWord("its counts"), 0, "vertex count");
        const int32_t normals = readCount(readWord("its counts"), 0, "normal count");
        const int32_t uvs = readCount(readWord("its counts"), 0, "UV count");
        const int32_t colours =
            m_version >= 9 ? readCount(readWord("its counts"), 0, "vertex colour count") : 0;
        const int32_t triangles = readCount(readWord("its counts"), 0, "triangle count");
        const int32_t bspNodes =
            m_version >= 8 ? readCount(readWord("its counts"), 0, "BSP node count") : 0;
        const int32_t sequences = readCount(readWord("its counts"), 0, "animation sequence count");
        take(static_cast<size_t>(vertices) * 12, "its vertices");
        take(static_cast<size_t>(normals) * 12, "its normals");
        take(static_cast<size_t>(uvs) * 8, "its UVs");
        take(static_cast<size_t>(colours) * 3, "its vertex colours");
        // Corners use UVs and colours 3t to 3t + 2: lists that are there cover every triangle.
        if ((uvs > 0 && uvs < 3 * triangles) || (colours > 0 && colours < 3 * triangles))
        {
            // No single field is at fault, so the offset is the cursor's, where the triangles
            // would start.
            fail("fewer UVs or vertex colours than triangle corners");
        }
        for (int32_t t = 0; t < triangles; ++t)
        {
            // Without materials every triangle names material 0, the editor's default one.
            checkIndex(readWord("its triangles"), std::max(m_materials, 1), false, "material");
            for (int k = 0; k < 3; ++k)
            {
                // A corner must lie within both lists when normals exist: 10 vertices and 8
                // normals allow 0 to 7.
                checkIndex(readWord("its triangles"),
                           normals > 0 ? std::min(vertices, normals) : vertices, false, "vertex");
            }
        }
        walkBspNodes(bspNodes, triangles);
        for (int32_t s = 0; s < sequences; ++s)
        {
            // The flag comes from the header, so one file never mixes the two kinds of sequence.
            if (m_vertexAnimations)
            {
                walkVertexSequence(vertices);
            }
            else
            {
                walkSrtSequence();
            }
        }
    }

    // bspNode -> left right faceCount face*
    void walkBspNodes(int32_t count, int32_t triangles)
    {
        for (int32_t n = 0; n < count; ++n)
        {
            // A negative link stands for no child.
            for (int side = 0; side < 2; ++side)
            {
                const int32_t link = readWord("its BSP nodes");
                // Any negative link is folded to -1 first, so -7 passes like -1.
                checkIndex(link < 0 ? -1 : link, count, true, "BSP node link");
            }
            const int32_t faces = readCount(readWord("its BSP nodes"), 1, "BSP node face count");
            for (int32_t f = 0; f < faces; ++f)
            {
                checkIndex(readWord("its BSP nodes"), triangles, false, "BSP node face");
            }
        }
    }

    // srtSequence -> start end rotationCount scaleCount translationCount rotationKey*
    //                scaleKey* translationKey*
    void walkSrtSequence()
    {
        take(8, "an animation sequence");
        const int32_t rotations = readCount(readWord("an animation sequence"), 0, "key count");
        const int32_t scales = readCount(readWord("an animation sequence"), 0, "key count");
        const int32_t translations = readCount(readWord("an animation sequence"), 0, "key count");
        // One check covers the three runs of keys: 2 rotations, 1 scale and 3 translations take 40
        // + 64 = 104 bytes.
        take(static_cast<size_t>(rotations) * 20 + static_cast<size_t>(scales + translations) * 16,
             "the animation keys");
    }

    // vertexSequence -> start end keyCount (time vertexCount (x y z)*)*
    void walkVertexSequence(int32_t vertices)
    {
        take(8, "a vertex animation");
        const int32_t keys = readCount(readWord("a vertex animation"), 0, "key count");
        for (int32_t k = 0; k < keys; ++k)
        {
            take(4, "a vertex animation key");
            const int32_t moved = readLong("a vertex animation key");
            // Checked before the size is computed, since a negative value cast to size_t would
            // become huge. A key may move fewer vertices than the object has, even none.
            if (moved < 0 || moved > vertices)
            {
                fail("vertex animation key moves " + std::to_string(moved) + " of " +
                         std::to_string(vertices) + " vertices",
                     m_field);
            }
            take(static_cast<size_t>(moved) * 12, "a vertex animation key");
        }
    }

    // Held by reference, so the buffer must outlive the walk and stay unchanged during it.
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
    size_t m_field = 0; // where the field read last starts
    std::string m_item; // "object 2: " while an object is walked
    int32_t m_version = 0;
    int32_t m_materials = 0;
    int32_t m_objects = 0;
    bool m_vertexAnimations = false;
};

} // namespace

// problem is written only on failure and keeps its old content on success. Exceptions other than
// CLayoutError, such as a failed allocation, pass through to the caller.
bool checkMeshLayout(const std::vector<uint8_t>& bytes, MeshLayoutProblem& problem)
{
    try
    {
        CLayoutWalk(bytes).walk();
        return true;
    }
    catch (const CLayoutError& error)
    {
        problem = {error.offset, error.text};
        return false;
    }
}
