/*
 * Turns the bytes of an AI mesh record into point and node tables, and terrain texture names into
 * surface codes. The reader takes the version line, then the points, then the nodes; the order
 * matters because node records are checked against the finished point table and a node table
 * already at its full size. Counts are compared with the bytes left before memory is reserved. The
 * first failure writes the message and passes false up the calls, and parseAIMeshFile fills a
 * local set of tables, so its caller gets a whole mesh or an empty one.
 */
#include "ai/AIMeshFile.h"

#include "core/ArchiveStream.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Smallest node record: corner count, surface, plane, centre and one corner with its edge.
constexpr size_t MIN_NODE_BYTES = 4 + 4 + 16 + 12 + 4 + 16;
constexpr float COST_FACTOR_FLOOR = 1.01f; // factors up to this one count as exactly 1.0

// Works on its own copy of the cursor but writes errors straight into the caller's message. The
// file name is kept as a pointer, so the string must outlive the reader.
class CAIMeshReader
{
  public:
    CAIMeshReader(const char* fileName, CRecordCursor cursor, std::string& message)
        : m_fileName(fileName), m_cursor(cursor), m_message(message)
    {
    }

    bool read(AIMeshTables& tables)
    {
        const int32_t version = recParseVersion(m_cursor);
        if (version > AIM_FILE_VERSION)
        {
            return fail(
                "Can't read the Linked Mesh %s, because its fileversion (%d) is higher than "
                "the highest supported fileversion (%d)",
                version, AIM_FILE_VERSION);
        }
        m_start = m_cursor.position;
        // Below version 1 a node record has no cost factor: it is four bytes shorter and the node
        // keeps the default 1.0.
        m_hasCostFactor = version >= 1;
        return readPoints(tables) && readNodes(tables);
    }

  private:
    bool readPoints(AIMeshTables& tables)
    {
        // Taken before the read, so an error names the position of the count itself and not the
        // byte after it.
        const size_t at = offset();
        uint32_t count = 0;
        // Dividing the bytes left, rather than multiplying the count, cannot overflow on a huge
        // count. A point takes 12 bytes, so 100 bytes left allow at most 8 points.
        if (!readU32(count) || count > m_cursor.remaining() / 12)
        {
            return failAt(at, "a point count the file holds");
        }
        tables.points.resize(count);
        for (CVector3& point : tables.points)
        {
            readF32(point.x);
            readF32(point.y);
            readF32(point.z);
        }
        return true;
    }

    bool readNodes(AIMeshTables& tables)
    {
        const size_t at = offset();
        uint32_t count = 0;
        // The bound uses the smallest record, so 560 bytes allow 10 nodes. Larger nodes can still
        // run out of bytes; readNode checks that for its own record.
        if (!readU32(count) || count > AIM_MAX_NODES ||
            count > m_cursor.remaining() / MIN_NODE_BYTES)
        {
            return failAt(at, "a node count the file holds (at most 65536)");
        }
        // Sized in full before the first record is read, because checkIndices compares neighbours
        // with this size and a node may link to one further on.
        tables.nodes.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!readNode(tables, tables.nodes[i], i))
            {
                return false;
            }
        }
        return true;
    }

    bool readNode(const AIMeshTables& tables, AIMeshNode& node, uint32_t index)
    {
        uint32_t corners = 0;
        uint32_t surface = 0;
        if (!readU32(corners) || corners < 1 || corners > AIM_MAX_CORNERS)
        {
            return failNode(index, "a corner count of 1 to 7");
        }
        // Bytes still to come after the corner count: surface, plane, centre, 20 per corner and
        // the optional cost factor. Four corners with a cost factor make 32 + 80 + 4 = 116. This
        // check is the reason the reads below ignore their results.
        const size_t bytes = 4 + 16 + 12 + corners * (4 + 16) + (m_hasCostFactor ? 4 : 0);
        if (m_cursor.remaining() < bytes)
        {
            return failNode(index, "the rest of the node record");
        }
        readU32(surface);
        node.cornerCount = static_cast<int16_t>(corners);
        // The record holds 32 bits; the node keeps the low 16.
        node.surface = static_cast<uint16_t>(surface);
        for (float& value : node.plane)
        {
            readF32(value);
        }
        readF32(node.centre.x);
        readF32(node.centre.y);
        readF32(node.centre.z);
        for (uint32_t k = 0; k < corners; ++k)
        {
            readU32(node.corners[k]);
        }
        // The record lists the corner indices together before the first edge, so this loop cannot
        // be merged with the one above.
        for (uint32_t k = 0; k < corners; ++k)
        {
            AIMeshNodeEdge& edge = node.edges[k];
            uint32_t neighbour = 0;
            readU32(edge.pointA);
            readU32(edge.pointB);
            readU32(neighbour);
            readU32(edge.neighbourSurface);
            // A stored 0xFFFFFFFF becomes -1, the mark for an edge without a neighbour.
            edge.neighbour = static_cast<int32_t>(neighbour);
        }
        if (m_hasCostFactor)
        {
            readF32(node.costFactor);
        }
        // Written as a negated comparison so that a factor that is not a number also becomes 1.0.
        // A factor of 1.005 becomes 1.0 too, while 1.5 stays.
        if (!(node.costFactor > COST_FACTOR_FLOOR))
        {
            node.costFactor = 1.0f;
        }
        return checkIndices(tables, node, index);
    }

    // Lookups such as pointInNode and findNodeFromHint index the tables without checks of their
    // own and rely on this one. Slots past cornerCount are not checked, so loops over corners must
    // stop there.
    bool checkIndices(const AIMeshTables& tables, const AIMeshNode& node, uint32_t index)
    {
        const size_t points = tables.points.size();
        const int64_t nodes = static_cast<int64_t>(tables.nodes.size());
        for (int k = 0; k < node.cornerCount; ++k)
        {
            const AIMeshNodeEdge& edge = node.edges[k];
            if (node.corners[k] >= points || edge.pointA >= points || edge.pointB >= points)
            {
                return failNode(index, "point indices below the point count");
            }
            if (edge.neighbour < -1 || edge.neighbour >= nodes)
            {
                return failNode(index, "a neighbour of -1 or below the node count");
            }
        }
        return true;
    }

    bool readU32(uint32_t& value) { return recRead(&value, 4, 1, m_cursor) == 1; }
    bool readF32(float& value) { return recRead(&value, 4, 1, m_cursor) == 1; }

    size_t offset() const { return static_cast<size_t>(m_cursor.position - m_start); }

    // at: the field's offset after the version line
    bool failAt(size_t at, const char* expected)
    {
        char text[160];
        std::snprintf(text, sizeof text, "offset %zu: expected %s", at, expected);
        return fail("Can't read the Linked Mesh %s: %s", text);
    }

    bool failNode(uint32_t index, const char* expected)
    {
        char text[160];
        std::snprintf(text, sizeof text, "node %u: expected %s", index, expected);
        return fail("Can't read the Linked Mesh %s: %s", text);
    }

    // The format's first placeholder must be the file name; args fill the rest in order. Text
    // beyond 511 characters is cut. Returning false lets callers fail in one statement.
    template <typename... Args> bool fail(const char* format, Args... args)
    {
        char text[512];
        std::snprintf(text, sizeof text, format, m_fileName, args...);
        m_message = text;
        return false;
    }

    const char* m_fileName;
    CRecordCursor m_cursor;
    std::string& m_message;
    const uint8_t* m_start = nullptr; // after the version line: offsets count from here
    bool m_hasCostFactor = false;
};

// Names must be stored in lower case, since the lookup lowers just the name it is given. Codes are
// sums of the AIM_SURFACE bits: 33 is 0x20 + 0x01, a road of class 5.
struct SurfaceName
{
    const char* name;
    uint16_t code;
};

constexpr SurfaceName LVZ_NAMES[] = {{"lvz4lnrd.bmp", 33}, {"lvz2lnrd.bmp", 17},
                                     {"lvz0lnrd.bmp", 3},  {"lvz4lnxw.bmp", 35},
                                     {"lvzsdwk.bmp", 4},   {"lvzaslot.bmp", 1}};
constexpr SurfaceName TCE_NAMES[] = {{"tce_ce00.bmp", 1},
                                     {"tcecaw00.bmp", 4},
                                     {"tcedaw00.bmp", 4},
                                     {"tcecbe00.bmp", 4},
                                     {"tcedbe00.bmp", 4}};
constexpr SurfaceName LAZ_NAMES[] = {{"lazasrw5.bmp", 17}, {"lazddrt2.bmp", 1}, {"lazddrt3.bmp", 4},
                                     {"lazddrt6.bmp", 4},  {"lazddrt7.bmp", 4}, {"lazaspf1.bmp", 1},
                                     {"lazcmhg1.bmp", 11}};
constexpr SurfaceName TMR_NAMES[] = {
    {"tmr_mr00.bmp", 1}, {"tmr_mr01.bmp", 1}, {"tmr_mr02.bmp", 1}, {"tmr_mr03.bmp", 1}};
// Holds names outside the four prefixes above. An entry starting with lvz, tce, laz or tmr would
// not be found here.
constexpr SurfaceName OTHER_NAMES[] = {
    {"luzstg1.bmp", 9},   {"tas_as00.bmp", 9}, {"tlp_lp00.bmp", 1},  {"tcv_cv00.bmp", 9},
    {"tcg_cg00.bmp", 9},  {"tgycas00.bmp", 1}, {"tgy_gy00.bmp", 9},  {"tfw_fw00.bmp", 1},
    {"tdr_dr00.bmp", 9},  {"tdr_dr01.bmp", 9}, {"tac_ac00.bmp", 17}, {"taccac00.bmp", 17},
    {"tactac00.bmp", 19}, {"taw_aw00.bmp", 4}};

// No entry has the code 0, so 0 clearly means that the name is not listed.
template <size_t N> uint16_t findSurface(const SurfaceName (&names)[N], const char* name)
{
    for (const SurfaceName& entry : names)
    {
        if (std::strcmp(entry.name, name) == 0)
        {
            return entry.code;
        }
    }
    return 0;
}

} // namespace

bool parseAIMeshFile(const char* fileName,
                     CRecordCursor cursor,
                     AIMeshTables& tables,
                     std::string& message)
{
    AIMeshTables read;
    if (!CAIMeshReader(fileName, cursor, message).read(read))
    {
        tables = AIMeshTables();
        return false;
    }
    tables = std::move(read);
    return true;
}

uint16_t surfaceCodeForTexture(const char* name)
{
    // Zero filling and the limit of 31 characters keep the copy terminated. A longer name is cut,
    // and still matches nothing because the listed names have at most 12 characters.
    char lower[32] = {};
    for (size_t i = 0; i < sizeof lower - 1 && name[i] != '\0'; ++i)
    {
        // tolower is undefined for negative values, which a plain char above 127 can be.
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    // The prefix settles the table: an unlisted lvz name gives 0 without a look at the other
    // tables.
    if (std::strncmp(lower, "lvz", 3) == 0)
    {
        return findSurface(LVZ_NAMES, lower);
    }
    if (std::strncmp(lower, "tce", 3) == 0)
    {
        return findSurface(TCE_NAMES, lower);
    }
    if (std::strncmp(lower, "laz", 3) == 0)
    {
        return findSurface(LAZ_NAMES, lower);
    }
    if (std::strncmp(lower, "tmr", 3) == 0)
    {
        return findSurface(TMR_NAMES, lower);
    }
    return findSurface(OTHER_NAMES, lower);
}
