// The terrain file: zone names, bounds, 16384 cluster chunks, zone indices, the normal palette
// and the map-wall tail.
#include "core/CRecord.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "platform/CPlatform.h"
#include "platform/CWorkerThreads.h"
#include "platform/Files.h"
#include "terrain/CByteStream.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"
#include "terrain/CTerrainSaveState.h"
#include "terrain/ClusterLinks.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <typeinfo>

namespace
{

constexpr int32_t FILE_VERSION = 3;
constexpr int ZONE_NAME_BYTES = 128;
constexpr int ZONE_HEADER_BYTES = 16;
constexpr int32_t ZONE_CHUNK_SIZE = 24;
constexpr int MAP_WALL_VERSION = 2; // first version with the map-wall tail
constexpr int MAX_LOAD_THREADS = 8;
// Cells per task of a load's shared work: a few hundred clusters, so that waking the threads and
// sharing the tasks cost little beside them.
constexpr int32_t CELLS_PER_TASK = 256;
// Height chunks below which a file is read on the calling thread alone.
constexpr int32_t MIN_SHARED_HEIGHT_CHUNKS = 1024;

const ClusterRect WHOLE_GRID{0, 0, GRID_CLUSTERS - 1, GRID_CLUSTERS - 1};

// The smallest rectangle holding the grid cells; with none, one with no cells.
ClusterRect boundsOf(const std::vector<int32_t>& cells)
{
    ClusterRect rect{GRID_CLUSTERS, GRID_CLUSTERS, -1, -1};
    for (const int32_t cell : cells)
    {
        const int column = cell % GRID_CLUSTERS;
        const int row = cell / GRID_CLUSTERS;
        rect = {std::min(rect.firstColumn, column), std::min(rect.firstRow, row),
                std::max(rect.lastColumn, column), std::max(rect.lastRow, row)};
    }
    return rect;
}

// The rectangle grown by the cells on every side, within the grid; an empty one stays empty.
ClusterRect grownBy(const ClusterRect& rect, int cells)
{
    if (rect.lastColumn < rect.firstColumn || rect.lastRow < rect.firstRow)
    {
        return ClusterRect{};
    }
    return {std::max(rect.firstColumn - cells, 0), std::max(rect.firstRow - cells, 0),
            std::min(rect.lastColumn + cells, GRID_CLUSTERS - 1),
            std::min(rect.lastRow + cells, GRID_CLUSTERS - 1)};
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The map-wall tail in the save stream's text form.
bool writeMapWalls(CMapWallSet& walls, std::vector<uint8_t>& out)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr)
    {
        return false;
    }
    const bool written = walls.transfer(stream, true, true, FILE_VERSION);
    const bool closed = std::fclose(stream) == 0;
    if (written && closed)
    {
        out.insert(out.end(), text, text + size);
    }
    std::free(text);
    return written && closed;
}

enum class ChunkKind : uint8_t
{
    HEIGHTS, // "CLHM": a height cluster's payload and grids
    EMPTY,   // "CLMS": a height cluster made as new
    KEPT,    // "CLST": a plain cluster's payload, passed over; the cell keeps its cluster
};

// A grid cell's chunk as the check found it.
struct CellChunk
{
    uint32_t body = 0; // a height chunk's body, as an offset from the first chunk
    ChunkKind kind = ChunkKind::KEPT;
};

// The cells' chunks as the last load's check found them, kept for the next load: a new array
// would be mapped and faulted in page by page at every load. Terrains load one at a time.
std::vector<CellChunk>& keptCells()
{
    static std::vector<CellChunk> cells = std::vector<CellChunk>(size_t(OUTSIDE_INDEX));
    return cells;
}

// What the ordered pass does for a cell, in cell order: place a kept cluster (or list the cell
// as unfilled), replace a cluster that could not be made again in place, or give back the zones
// of one that was.
struct CellEvent
{
    enum Kind : uint8_t
    {
        KEEP,
        REPLACE,
        GIVE_BACK,
    };
    int32_t cell;
    Kind kind;
    CMaterial* zones[4]; // GIVE_BACK: in quadrant order
};

// What a task over consecutive cells leaves the ordered pass. Written by one task and read after
// all of them, on lines of its own.
struct alignas(64) TaskCells
{
    std::vector<CellEvent> events; // in cell order
    std::vector<int32_t> zoneUses; // the references its clusters' new zones need, by position
};

// A slice of the cluster chunks as a thread of a shared check walked it.
struct CheckSlice
{
    size_t start = 0; // offset of its first chunk, 0 when it found no tag
    size_t end = 0;   // offset past the last chunk it took
    bool refused = false;
    int32_t heightChunks = 0;      // among its chunks
    int32_t firstCell = 0;         // the cell of its first chunk, once the slices are joined
    std::vector<CellChunk> chunks; // those the check took, in turn

    // Empty, as a slice the check has not walked, with the chunks' room kept.
    void clear()
    {
        start = 0;
        end = 0;
        refused = false;
        heightChunks = 0;
        firstCell = 0;
        chunks.clear();
    }
};

// The slices of the last load's shared check, kept for the next with their chunks' room: a load's
// own would be made on the threads and freed on the calling one, some 21 KB each.
std::vector<CheckSlice>& keptSlices()
{
    static std::vector<CheckSlice> slices;
    return slices;
}

// The slices of a shared check: the kept ones, `count` of them, each empty.
std::vector<CheckSlice>& emptySlices(size_t count)
{
    std::vector<CheckSlice>& slices = keptSlices();
    slices.resize(count);
    for (CheckSlice& slice : slices)
    {
        slice.clear();
    }
    return slices;
}

// The tasks' results, kept from load to load with their room, as the slices are.
std::vector<TaskCells>& keptTasks(size_t count)
{
    static std::vector<TaskCells> tasks;
    tasks.resize(count);
    return tasks;
}

// A file's content before it is taken into the terrain: everything is read and checked first,
// so a damaged file leaves the terrain as it was. The cluster chunks and the zone indices stay in
// the file's bytes, to be read from there straight into the clusters.
struct TerrainFileContent
{
    int32_t version = 0;
    std::vector<std::string> zoneNames;
    int32_t bounds[4] = {};
    size_t clustersAt = 0;                       // offset of the first cluster chunk
    std::vector<CellChunk>& cells = keptCells(); // one per grid cell
    // When the check was shared, the cells' chunks lie in its slices (the kept ones) until the
    // tasks that read the cells take them into `cells`; otherwise the check set `cells`.
    const std::vector<CheckSlice>* slices = nullptr;
    ChunkCheck check = ChunkCheck::ONE_THREAD;
    int32_t heightChunks = 0;
    const uint8_t* zoneIndices = nullptr; // four int32 per cell
    int32_t paletteCount = 0;
    CVector3 palette[PALETTE_ENTRIES];
    CMapWallSet walls;
};

bool readZones(CByteReader& file, TerrainFileContent& content)
{
    char tag[4];
    int32_t sectionSize = 0;
    int32_t zoneCount = 0;
    if (!file.readBytes(tag, 4, "zone section tag"))
    {
        return false;
    }
    if (std::memcmp(tag, "ZONV", 4) == 0 && !file.readI32(content.version, "file version"))
    {
        return false;
    }
    if (content.version < 0 || content.version > FILE_VERSION)
    {
        return file.fail("unknown file version");
    }
    if (!file.readI32(sectionSize, "zone section size") || !file.readI32(zoneCount, "zone count"))
    {
        return false;
    }
    if (zoneCount < 0 || size_t(zoneCount) > file.remaining() / ZONE_NAME_BYTES)
    {
        return file.fail("zone count out of range");
    }
    for (int32_t i = 0; i < zoneCount; ++i)
    {
        char name[ZONE_NAME_BYTES + 1] = {};
        file.readBytes(name, ZONE_NAME_BYTES, "zone name");
        content.zoneNames.emplace_back(name);
    }
    return !file.failed();
}

// chunk -> "CLHM" size payload grids | "CLMS" size | "CLST" size payload
// take(kind) is called at the chunk's body; it reads or skips a height cluster's body and answers
// whether it could.
template <typename Take>
[[gnu::always_inline]] inline bool walkChunk(CByteReader& file, int version, Take take)
{
    char tag[4];
    int32_t size = 0;
    if (file.remaining() >= 8 && !file.failed())
    {
        // Both at once: the reader's offset moves one step.
        std::memcpy(tag, file.position(), 4);
        file.skip(8, "");
    }
    else if (!file.readBytes(tag, 4, "cluster tag") || !file.readI32(size, "cluster size"))
    {
        return false;
    }
    if (std::memcmp(tag, "CLHM", 4) == 0)
    {
        return take(ChunkKind::HEIGHTS);
    }
    if (std::memcmp(tag, "CLMS", 4) == 0)
    {
        take(ChunkKind::EMPTY);
        return true;
    }
    if (std::memcmp(tag, "CLST", 4) == 0)
    {
        if (!file.skip(CCluster::payloadBytes(version), "cluster payload"))
        {
            return false;
        }
        take(ChunkKind::KEPT);
        return true;
    }
    return file.fail("expected a cluster chunk (CLHM, CLMS or CLST)");
}

// A chunk as the check finds it at the reader: its cell's entry, with a height chunk's body
// checked and passed over; false, with the reader's error, for one it cannot take.
[[gnu::always_inline]] inline bool
checkChunk(CByteReader& file, int version, size_t clustersAt, CellChunk& chunk)
{
    return walkChunk(file, version,
                     [&](ChunkKind kind)
                     {
                         // A chunk is under 200 bytes: the offsets of 16,384 fit.
                         chunk = {uint32_t(file.offset() - clustersAt), kind};
                         return kind != ChunkKind::HEIGHTS ||
                                CHeightCluster::skipChunk(file, version);
                     });
}

// clusters -> chunk{16384}
bool checkClusters(CByteReader& file, TerrainFileContent& content)
{
    for (CellChunk& cell : content.cells)
    {
        if (!checkChunk(file, content.version, content.clustersAt, cell))
        {
            return false;
        }
        content.heightChunks += cell.kind == ChunkKind::HEIGHTS ? 1 : 0;
    }
    return true;
}

// The load's threads: made on the first load that shares its work out, again when a load asks
// for another count. Terrains load on one thread at a time (the heaps and reference counts ask
// that anyway), so neither these nor the kept bytes below are locked.
CWorkerThreads& loadWorkers(int threads)
{
    static std::unique_ptr<CWorkerThreads> workers;
    if (!workers || workers->threads() != threads)
    {
        // A load's read, check and cluster runs follow one another closely.
        workers = std::make_unique<CWorkerThreads>(threads, std::chrono::microseconds(100));
    }
    return *workers;
}

// The check of the chunks shared among threads: the bytes where the chunks can lie are cut into
// slices, and each slice is walked from the first tag in it to the first chunk past its end (or,
// in a slice read on its own, as far as its bytes reach). Walks from true chunk starts find the
// true chunks, so where each slice starts just where the one before it ended (after the chunks
// between them are walked), the slices' chunks in turn are the file's. Anything else (a slice
// whose first tag lies in a chunk's data, a chunk the check refuses before the last cell's)
// leaves the answer to the walk of the chunks in turn, which names the fault as it always does.
// A slice's chunk bodies are offsets in the file.
constexpr size_t CHECK_SLICE_BYTES = 65536;
constexpr size_t LARGEST_CHUNK_BYTES = 8 + 120 + 2 * 2 * 9 + 2;
// What follows the chunks at least: the zone indices, the palette count and the palette.
constexpr size_t TAIL_BYTES = size_t(OUTSIDE_INDEX) * 16 + 4 + 12 * PALETTE_ENTRIES;
constexpr size_t ZONE_HEADER_AND_BOUNDS_BYTES = 16 + 8 + 16;

// Where the cells' chunks can end at the latest in a file of the size, whose first lies at
// `clustersAt`; 0 when the file is too short to share their check, or too long for the offsets.
size_t chunksLimit(size_t size, size_t clustersAt)
{
    const size_t limit =
        size < TAIL_BYTES
            ? 0
            : std::min(size - TAIL_BYTES, clustersAt + size_t(OUTSIDE_INDEX) * LARGEST_CHUNK_BYTES);
    return limit >= clustersAt + 2 * CHECK_SLICE_BYTES && limit <= UINT32_MAX ? limit : 0;
}

// The offset of a chunk tag in the bytes from `from`, up to a chunk's length on; 0 if none.
size_t findTag(const uint8_t* data, size_t size, size_t from)
{
    const size_t last = std::min(from + LARGEST_CHUNK_BYTES, size - 4);
    for (size_t at = from; at <= last; ++at)
    {
        if (data[at] == 'C' && data[at + 1] == 'L' &&
            (std::memcmp(data + at, "CLHM", 4) == 0 || std::memcmp(data + at, "CLMS", 4) == 0 ||
             std::memcmp(data + at, "CLST", 4) == 0))
        {
            return at;
        }
    }
    return 0;
}

// The chunks the check accepts, taken into the slice while `more()` holds; a chunk it refuses
// marks the slice refused.
template <typename More>
void takeChunks(CByteReader& file, int version, CheckSlice& slice, More more)
{
    while (more())
    {
        CellChunk chunk;
        if (!checkChunk(file, version, 0, chunk))
        {
            slice.refused = true;
            return;
        }
        slice.chunks.push_back(chunk);
        slice.heightChunks += chunk.kind == ChunkKind::HEIGHTS ? 1 : 0;
        slice.end = file.offset();
    }
}

// The chunks from `start` (the first tag from `begin` when 0) while they start before `end` and
// a whole chunk's bytes are there before `landed`, the end of the bytes it may read.
void checkSlice(const uint8_t* data,
                size_t landed,
                int version,
                size_t start,
                size_t begin,
                size_t end,
                CheckSlice& slice)
{
    // Filled here and moved into the slice at the end: the slices lie side by side, each written
    // by its own thread. It takes the slice's room for the chunks.
    CheckSlice walked;
    walked.chunks.swap(slice.chunks);
    walked.chunks.clear();
    walked.start = start != 0 ? start : findTag(data, landed, begin);
    const size_t room = (end - begin) / 146 + 2;
    if (walked.start != 0 && walked.chunks.capacity() < room)
    {
        // New room for the chunks is filled once before the walk: new memory meets the walk's
        // stores cold, one line in eight of them, each amid the chunk's reads, where one sweep
        // of stores takes the lines far faster.
        walked.chunks.resize(room);
        walked.chunks.clear();
    }
    if (walked.start != 0)
    {
        CByteReader file("", data, landed);
        file.skip(walked.start, "");
        walked.end = walked.start;
        takeChunks(file, version, walked,
                   [&] { return file.offset() < end && file.remaining() >= LARGEST_CHUNK_BYTES; });
    }
    slice = std::move(walked);
}

// The offset of a checked chunk's tag, from its body's offset in the file.
size_t chunkStart(const CellChunk& chunk, int version)
{
    const size_t body = chunk.body - 8;
    return chunk.kind == ChunkKind::KEPT ? body - CCluster::payloadBytes(version) : body;
}

// The slice's chunks walked on, in the whole file, up to `next`, where the next slice starts; a
// chunk the check refuses marks the slice refused.
void walkTo(CheckSlice& slice, size_t next, const uint8_t* data, size_t size, int version)
{
    CByteReader file("", data, size);
    file.skip(slice.end, "");
    takeChunks(file, version, slice, [&] { return file.offset() < next; });
}

// The slices numbered by the cells of their chunks and the reader moved past the cells' chunks,
// when the slices join up and hold the chunks of every cell; false, with nothing read, otherwise.
bool joinSlices(std::vector<CheckSlice>& slices,
                const uint8_t* data,
                size_t size,
                CByteReader& file,
                TerrainFileContent& content)
{
    size_t expected = content.clustersAt;
    int32_t cell = 0;
    for (size_t k = 0; k < slices.size(); ++k)
    {
        CheckSlice& slice = slices[k];
        if (slice.start != expected)
        {
            return false;
        }
        if (!slice.refused && k + 1 < slices.size())
        {
            walkTo(slice, slices[k + 1].start, data, size, content.version);
        }
        slice.firstCell = cell;
        const auto left = size_t(OUTSIDE_INDEX - cell);
        if (slice.chunks.size() >= left)
        {
            for (size_t c = 0; c < left; ++c)
            {
                content.heightChunks += slice.chunks[c].kind == ChunkKind::HEIGHTS ? 1 : 0;
            }
            const size_t end = left < slice.chunks.size()
                                   ? chunkStart(slice.chunks[left], content.version)
                                   : slice.end;
            // The slices after it hold no cell's chunk.
            for (size_t after = k + 1; after < slices.size(); ++after)
            {
                slices[after].firstCell = OUTSIDE_INDEX;
            }
            return file.skip(end - file.offset(), "cluster chunks");
        }
        if (slice.refused)
        {
            return false;
        }
        content.heightChunks += slice.heightChunks;
        cell += int32_t(slice.chunks.size());
        expected = slice.end;
    }
    return false;
}

// The chunks of the cells from first to end taken from the shared check's slices into `cells`;
// nothing to do when the check was not shared.
void takeCellChunks(TerrainFileContent& content, int32_t first, int32_t end)
{
    if (content.slices == nullptr)
    {
        return;
    }
    auto slice =
        std::upper_bound(content.slices->begin(), content.slices->end(), first,
                         [](int32_t cell, const CheckSlice& s) { return cell < s.firstCell; }) -
        1;
    const auto base = uint32_t(content.clustersAt);
    for (int32_t cell = first; cell < end; ++slice)
    {
        const int32_t last = std::min(end, slice->firstCell + int32_t(slice->chunks.size()));
        for (int32_t c = cell; c < last; ++c)
        {
            const CellChunk& chunk = slice->chunks[size_t(c - slice->firstCell)];
            content.cells[size_t(c)] = {chunk.body - base, chunk.kind};
        }
        cell = last;
    }
}

// The cluster chunks checked on the threads, when the file is large enough to share them out:
// from the slices checked as the file was read when there are any, else over slices of the
// bytes now; false, with the reader where it was, when that cannot settle them.
bool checkClustersShared(CByteReader& file,
                         const uint8_t* data,
                         size_t size,
                         TerrainFileContent& content,
                         int threads,
                         std::vector<CheckSlice>* landed)
{
    const size_t begin = content.clustersAt;
    const size_t limit = chunksLimit(size, begin);
    if (threads <= 1 || limit == 0)
    {
        return false;
    }
    if (landed != nullptr && content.version == FILE_VERSION &&
        joinSlices(*landed, data, size, file, content))
    {
        content.slices = landed;
        content.check = ChunkCheck::AS_READ;
        return true;
    }
    content.heightChunks = 0;
    std::vector<CheckSlice>& slices =
        emptySlices((limit - begin + CHECK_SLICE_BYTES - 1) / CHECK_SLICE_BYTES);
    loadWorkers(threads).run(int(slices.size()),
                             [&](int k)
                             {
                                 const size_t first = begin + size_t(k) * CHECK_SLICE_BYTES;
                                 checkSlice(data, size, content.version, k == 0 ? begin : 0, first,
                                            std::min(first + CHECK_SLICE_BYTES, limit),
                                            slices[size_t(k)]);
                             });
    if (joinSlices(slices, data, size, file, content))
    {
        content.slices = &slices;
        content.check = ChunkCheck::SHARED;
        return true;
    }
    content.heightChunks = 0;
    return false;
}

// The chunks of a slice of a file of the latest version, checked as the slice is read: the
// first slice's from the first chunk, which it finds from the file's own header.
void checkLandedSlice(
    const uint8_t* bytes, size_t begin, size_t end, size_t total, CheckSlice& slice)
{
    size_t start = 0;
    if (begin == 0)
    {
        int32_t version = 0;
        int32_t zoneCount = 0;
        std::memcpy(&version, bytes + 4, 4);
        std::memcpy(&zoneCount, bytes + 12, 4);
        start = std::memcmp(bytes, "ZONV", 4) == 0 && version == FILE_VERSION && zoneCount >= 0
                    ? ZONE_HEADER_AND_BOUNDS_BYTES + ZONE_NAME_BYTES * size_t(zoneCount)
                    : 0;
        if (start == 0 || start + LARGEST_CHUNK_BYTES > end)
        {
            return;
        }
    }
    // The cells' chunks end before the file's tail; their offsets are kept in 32 bits.
    const size_t limit = total >= TAIL_BYTES ? total - TAIL_BYTES : 0;
    if (limit > begin && total <= UINT32_MAX)
    {
        checkSlice(bytes, end, FILE_VERSION, start, begin, std::min(end, limit), slice);
    }
}

} // namespace

// The check of a file's cluster chunks begun on its slices as a folder load read them, one entry
// per slice read, in turn; the slices past the entries are left to the check of the bytes.
struct LandedCheck
{
    std::vector<CheckSlice>& slices = emptySlices(64);
};

namespace
{

// The file checked whole, the cluster chunks on up to `threads` threads, from the slices checked
// as the file was read when there are any.
bool readContent(CByteReader& file,
                 const uint8_t* data,
                 size_t size,
                 TerrainFileContent& content,
                 std::string& error,
                 int threads,
                 LandedCheck* landed)
{
    bool ok = readZones(file, content) && file.skip(8, "ZONE chunk header");
    for (int32_t& bound : content.bounds)
    {
        ok = ok && file.readI32(bound, "terrain bounds");
    }
    content.clustersAt = file.offset();
    ok = ok && (checkClustersShared(file, data, size, content, threads,
                                    landed != nullptr ? &landed->slices : nullptr) ||
                checkClusters(file, content));
    content.zoneIndices = file.position();
    constexpr size_t ZONE_INDEX_BYTES = size_t(OUTSIDE_INDEX) * 4 * 4;
    if (ok && file.remaining() < ZONE_INDEX_BYTES)
    {
        // The report names the index cut short: the whole ones before it are there.
        ok = file.skip(file.remaining() / 4 * 4, "zone index") && file.skip(4, "zone index");
    }
    ok = ok && file.skip(ZONE_INDEX_BYTES, "zone index");
    ok = ok && file.readI32(content.paletteCount, "palette count");
    if (ok && (content.paletteCount < 0 || content.paletteCount > PALETTE_ENTRIES))
    {
        ok = file.fail("palette count out of range");
    }
    for (CVector3& entry : content.palette)
    {
        ok = ok && file.readF32(entry.x, "palette") && file.readF32(entry.y, "palette") &&
             file.readF32(entry.z, "palette");
    }
    if (!ok)
    {
        error = file.error();
        return false;
    }
    if (content.version >= MAP_WALL_VERSION)
    {
        CRecordCursor cursor(file.position(), file.remaining());
        std::string wallError;
        if (!content.walls.read(cursor, content.version, wallError))
        {
            file.fail(wallError.c_str());
            error = file.error();
            return false;
        }
    }
    return true;
}

// A plain height cluster destroyed and made again as new in its own block.
CHeightCluster* remakeInPlace(CCluster* slot)
{
    auto* const block = static_cast<CHeightCluster*>(slot);
    block->~CHeightCluster();
    return ::new (static_cast<void*>(block)) CHeightCluster(0, 0);
}

// A height cluster as new in the slot. A plain height cluster that only the terrain holds is
// made again in its own block, so that a load fills the memory of one grid rather than filling a
// second one and freeing the first; anything else is released for a new one, and `moved` set.
CHeightCluster* remade(CCluster*& slot, bool& moved)
{
    if (slot != nullptr && slot->refCount() == 1 && typeid(*slot) == typeid(CHeightCluster))
    {
        CHeightCluster* const cluster = remakeInPlace(slot);
        slot = cluster;
        return cluster;
    }
    auto* const cluster = new CHeightCluster(0, 0);
    if (slot != nullptr)
    {
        slot->release();
    }
    slot = cluster;
    moved = true;
    return cluster;
}

// The zones the file names, each with its texture and surface when they can be found.
void addZones(CZoneList& zones, const std::vector<std::string>& names)
{
    for (const std::string& zoneName : names)
    {
        auto* zone = new CMaterial();
        // A texture name needs at least a letter and an extension to be looked up.
        const bool named = zoneName.size() > 4;
        zone->textures[ZONE_TEXTURE_SLOT] =
            gDisplayManager != nullptr && named
                ? gDisplayManager->findTexture(zoneName.c_str(), 11, 0)
                : -1;
        zone->surface = gSurfaceQualityTerrain != nullptr
                            ? gSurfaceQualityTerrain->findByName(zoneName.c_str())
                            : nullptr;
        zones.addZone(zone, zoneName);
    }
}

// The zones the file gives the cell's quadrants (four indices per cell), null where it gives none.
void zonesOf(const CZoneList& zones,
             const uint8_t* zoneIndices,
             int32_t cell,
             CMaterial* (&zone)[4])
{
    int32_t indices[4];
    std::memcpy(indices, zoneIndices + sizeof indices * size_t(cell), sizeof indices);
    for (int q = 0; q < 4; ++q)
    {
        zone[q] = zones.zoneAt(indices[q]);
    }
}

void placeAt(CCluster& cluster, int32_t cell)
{
    cluster.originX = int16_t(32 * (cell % GRID_CLUSTERS));
    cluster.originZ = int16_t(32 * (cell / GRID_CLUSTERS));
}

// The cell's cluster at its place in the grid with the zones the file gives its quadrants, at
// level 1.
void placeCluster(CCluster& cluster,
                  int32_t cell,
                  const CZoneList& zones,
                  const uint8_t* zoneIndices)
{
    placeAt(cluster, cell);
    CMaterial* zone[4];
    zonesOf(zones, zoneIndices, cell, zone);
    for (int q = 0; q < 4; ++q)
    {
        if (zone[q] != nullptr)
        {
            zone[q]->addRef();
            if (cluster.quadrantZone[q] != nullptr)
            {
                cluster.quadrantZone[q]->release();
                --cluster.zoneCount;
            }
            cluster.quadrantZone[q] = zone[q];
            ++cluster.zoneCount;
        }
    }
    if (cluster.level == 0)
    {
        cluster.refine(1);
    }
}

// A plain height cluster that only the terrain holds and that holds nothing but its zones: with
// its zones set aside, making it again where it lies touches nothing beyond its own memory.
bool remakesInPlace(const CCluster* slot)
{
    return slot != nullptr && slot->refCount() == 1 && typeid(*slot) == typeid(CHeightCluster) &&
           slot->isBare();
}

// Height clusters read at level 1 whose heights are yet to be summarised and marked steep: nothing
// before that needs them, and the work runs faster over several clusters in a row. Eight at most,
// two runs of the four-grid summary, so that their lines are still in the first-level cache when
// the queue finishes: a whole task's 256 clusters (80 KB) are not.
struct SummaryQueue
{
    static constexpr int LENGTH = 8;
    int count = 0;
    CHeightCluster* clusters[LENGTH];

    void finish()
    {
        CHeightCluster::summariseHeights(clusters, count);
        for (int k = 0; k < count; ++k)
        {
            clusters[k]->classifySteepness();
        }
        count = 0;
    }
};

// A cell's new cluster read from its chunk, summarised, marked steep and placed, at level 1, with
// the zones the file gives it, counted in `zoneUses` when there is one: their references are the
// ordered pass's to take. With a queue, a cluster read at level 1 leaves its summary and marks to
// the queue's finish, which runs here once the queue is full.
void readCell(CHeightCluster& cluster,
              int32_t cell,
              const CZoneList& zones,
              const TerrainFileContent& content,
              CByteReader& chunks,
              std::vector<int32_t>* zoneUses,
              SummaryQueue* queue)
{
    const CellChunk& chunk = content.cells[size_t(cell)];
    if (chunk.kind == ChunkKind::HEIGHTS)
    {
        chunks.skip(content.clustersAt + chunk.body - chunks.offset(), "cluster chunks");
        [[maybe_unused]] const bool read = cluster.readChunkGrids(chunks, content.version);
        assert(read);
        if (queue != nullptr && cluster.level == 1)
        {
            queue->clusters[queue->count++] = &cluster;
            if (queue->count == SummaryQueue::LENGTH)
            {
                queue->finish();
            }
        }
        else
        {
            // Before a coarse cluster is refined below.
            cluster.summariseHeights();
            cluster.classifySteepness();
        }
    }
    placeAt(cluster, cell);
    int32_t indices[4];
    std::memcpy(indices, content.zoneIndices + sizeof indices * size_t(cell), sizeof indices);
    for (int q = 0; q < 4; ++q)
    {
        if (CMaterial* const zone = zones.zoneAt(indices[q]))
        {
            cluster.quadrantZone[q] = zone;
            ++cluster.zoneCount;
            if (zoneUses != nullptr)
            {
                ++(*zoneUses)[size_t(indices[q])];
            }
        }
    }
    if (cluster.level == 0)
    {
        cluster.refine(1);
    }
}

// The work of the task's cells that touches only their own clusters, before the ordered pass: a
// cluster that can be made again in place sets its zones aside and is made again, read and
// placed; every cluster is linked to the ones now beside it (the grid is linked again if the
// ordered pass changes a slot). Tasks over other cells run beside it.
void remakeCells(const std::vector<CCluster*>& clusters,
                 const CZoneList& zones,
                 const TerrainFileContent& content,
                 CByteReader& chunks,
                 int32_t first,
                 int32_t end,
                 TaskCells& out)
{
    assert(end - first <= CELLS_PER_TASK);
    out.zoneUses.assign(size_t(zones.listCount), 0);
    // An event per cell at most, and one for every cell that held zones.
    out.events.clear();
    out.events.reserve(size_t(end - first));
    SummaryQueue queue;
    for (int32_t i = first; i < end; ++i)
    {
        CCluster* const slot = clusters[size_t(i)];
        const bool kept = content.cells[size_t(i)].kind == ChunkKind::KEPT;
        if (!kept && !remakesInPlace(slot))
        {
            out.events.push_back({i, CellEvent::REPLACE, {}});
            continue;
        }
        if (kept)
        {
            out.events.push_back({i, CellEvent::KEEP, {}});
        }
        else
        {
            if (std::any_of(slot->quadrantZone, slot->quadrantZone + 4,
                            [](const CMaterial* zone) { return zone != nullptr; }))
            {
                CellEvent& event = out.events.emplace_back(CellEvent{i, CellEvent::GIVE_BACK, {}});
                std::copy(slot->quadrantZone, slot->quadrantZone + 4, event.zones);
                std::fill(slot->quadrantZone, slot->quadrantZone + 4, nullptr);
            }
            // In its own block, so that a load fills the memory of one grid.
            auto* const cluster = static_cast<CHeightCluster*>(slot);
            cluster->resetBare();
            readCell(*cluster, i, zones, content, chunks, &out.zoneUses, &queue);
        }
        if (slot != nullptr)
        {
            linkCell(clusters, i);
        }
    }
    queue.finish();
}

// The part of a load that touches what the cells share (references, the heaps, the slots), in
// cell order as the chunks lie, as a walk reading each cluster in turn would do it: a cell that
// keeps its cluster gives it the file's zones; a cell whose cluster is made again gives back the
// zones that held, or has it replaced now where it could not be made again in place. Then the
// references the tasks counted: each zone in the list keeps the list's own reference all along,
// so taking them after the others leaves every count, and every zone's life, as taking them cell
// by cell does. Cells left without a cluster are listed in `unfilled`, cells given a cluster to
// read in `replaced`. Answers whether any slot changed.
bool takeCells(std::vector<CCluster*>& clusters,
               const CZoneList& zones,
               const TerrainFileContent& content,
               const std::vector<TaskCells>& tasks,
               std::vector<int32_t>& unfilled,
               std::vector<int32_t>& replaced)
{
    bool moved = false;
    for (const TaskCells& task : tasks)
    {
        for (const CellEvent& event : task.events)
        {
            CCluster*& slot = clusters[size_t(event.cell)];
            if (event.kind == CellEvent::KEEP && slot == nullptr)
            {
                unfilled.push_back(event.cell);
                moved = true;
            }
            else if (event.kind == CellEvent::KEEP)
            {
                placeCluster(*slot, event.cell, zones, content.zoneIndices);
            }
            else if (event.kind == CellEvent::REPLACE)
            {
                remade(slot, moved);
                replaced.push_back(event.cell);
                CMaterial* zone[4];
                zonesOf(zones, content.zoneIndices, event.cell, zone);
                for (CMaterial* taken : zone)
                {
                    if (taken != nullptr)
                    {
                        taken->addRef();
                    }
                }
            }
            else
            {
                for (CMaterial* zone : event.zones)
                {
                    if (zone != nullptr)
                    {
                        zone->release();
                    }
                }
            }
        }
    }
    for (int32_t k = 0; k < zones.listCount; ++k)
    {
        for (const TaskCells& task : tasks)
        {
            for (int32_t n = 0; n < task.zoneUses[size_t(k)]; ++n)
            {
                zones.zoneAt(k)->addRef();
            }
        }
    }
    return moved;
}

// The bytes of the last file a load read from a folder, kept for the next load: the same room
// again takes no allocation, and its pages are in memory already.
FileBytes& loadBytes()
{
    static FileBytes bytes;
    return bytes;
}

} // namespace

void CTerrain::prepareForSave()
{
    // Both steps give the same terrain again when run on their own result, so a terrain that is
    // as they left it needs neither, and one changed since needs them only where the changes
    // reach.
    std::vector<int32_t> changed;
    if (m_saveState != nullptr && m_saveState->findChanged(*this, WHOLE_GRID, changed) &&
        (changed.empty() || prepareAround(changed)))
    {
        return;
    }
    refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
    buildNormalPalette();
    m_saveState = std::make_unique<CTerrainSaveState>();
    if (!m_saveState->capture(*this))
    {
        m_saveState.reset();
    }
}

// The refresh's work on a cluster reads and writes the points it shares with its +x and +z
// neighbours and the one beyond both; on a terrain that it left as it is, only the work that
// touches a changed cluster changes anything. That is the work over the changed clusters grown
// by one, which refreshRect does, in the order the whole refresh does it.
bool CTerrain::prepareAround(const std::vector<int32_t>& changed)
{
    const ClusterRect edited = boundsOf(changed);
    refreshRect(minX + 32 * edited.firstColumn, minZ + 32 * edited.firstRow,
                minX + 32 * edited.lastColumn, minZ + 32 * edited.lastRow);
    std::vector<int32_t> refreshed;
    bool paletteKept = true;
    if (!m_saveState->findChanged(*this, grownBy(edited, 1), refreshed) ||
        !rebuildNormalPalette(refreshed, paletteKept))
    {
        return false;
    }
    // The assignments write into the clusters one row and one column before the ones counted
    // again, which lie one before the changed ones.
    m_saveState->update(*this, paletteKept ? grownBy(boundsOf(refreshed), 2) : WHOLE_GRID);
    return true;
}

bool CTerrain::saveFile() { return saveFileIn(""); }

bool CTerrain::saveFileIn(const std::string& folder)
{
    std::string error;
    return saveFileIn(folder, error);
}

bool CTerrain::saveFileIn(const std::string& folder, std::string& error)
{
    CPendingFile pending;
    return writeFileIn(folder, pending, error) && pending.commit(error);
}

bool CTerrain::writeFileIn(const std::string& folder, CPendingFile& pending, std::string& error)
{
    prepareForSave();
    CByteWriter file;
    file.bytes.swap(m_saveBytes);
    file.bytes.clear();
    // Room for the usual file: chunks of level-1 clusters and the zone indices.
    file.bytes.reserve(
        size_t(OUTSIDE_INDEX) * (8 + CCluster::payloadBytes(FILE_VERSION) + 38 + 16) + 65536);
    file.writeTag("ZONV");
    file.writeI32(FILE_VERSION);
    file.writeI32(ZONE_HEADER_BYTES + ZONE_NAME_BYTES * zones->listCount);
    file.writeI32(zones->listCount);
    std::vector<std::string> names;
    for (CMaterial* zone = zones->materials.first(); zone != nullptr;
         zone = zones->materials.next())
    {
        names.push_back(baseName(zones->textureNameOf(zone)));
        char field[ZONE_NAME_BYTES] = {};
        std::strncpy(field, names.back().c_str(), ZONE_NAME_BYTES - 1);
        file.writeBytes(field, ZONE_NAME_BYTES);
    }
    file.writeTag("ZONE");
    file.writeI32(ZONE_CHUNK_SIZE);
    for (const int32_t bound : {minZ, endZ, minX, endX})
    {
        file.writeI32(bound);
    }
    for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
    {
        clusters[size_t(i)]->writeChunk(file);
    }
    // Each zone's position in the list by its name, looked up once per zone met.
    std::vector<std::pair<const CMaterial*, int32_t>> positions{{nullptr, -1}};
    const auto positionOf = [&](const CMaterial* zone)
    {
        for (const auto& [known, position] : positions)
        {
            if (known == zone)
            {
                return position;
            }
        }
        const std::string name = baseName(zones->textureNameOf(zone));
        int32_t position = -1;
        for (size_t k = 0; k < names.size() && position < 0; ++k)
        {
            position = names[k] == name ? int32_t(k) : -1;
        }
        positions.emplace_back(zone, position);
        return position;
    };
    for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
    {
        int32_t quadrants[4];
        for (int q = 0; q < 4; ++q)
        {
            quadrants[q] = positionOf(clusters[size_t(i)]->quadrantZone[q]);
        }
        file.writeBytes(quadrants, sizeof quadrants);
    }
    file.writeI32(paletteCount);
    for (const CVector3& entry : palette)
    {
        file.writeF32(entry.x);
        file.writeF32(entry.y);
        file.writeF32(entry.z);
    }
    const bool walled = writeMapWalls(*mapWalls, file.bytes);
    if (!walled)
    {
        error = "no memory for the map walls of " + folder + name();
    }
    const bool saved =
        walled && pending.write(folder + name(), file.bytes.data(), file.bytes.size(), error);
    m_saveBytes.swap(file.bytes);
    return saved;
}

bool CTerrain::loadFile() { return loadFileFrom(""); }

bool CTerrain::loadFileFrom(const std::string& folder, int threads)
{
    // The file by its name, else its twin named with a '~' after it.
    std::string reason; // why a file that is there was not read
    for (const std::string& fileName : {std::string(name()), std::string(name()) + "~"})
    {
        FileBytes& bytes = loadBytes();
        size_t size = 0;
        std::string error;
        LandedCheck landed;
        const SliceLanded check =
            [&landed](int slice, const uint8_t* data, size_t begin, size_t end, size_t total)
        {
            if (slice < int(landed.slices.size()))
            {
                checkLandedSlice(data, begin, end, total, landed.slices[size_t(slice)]);
            }
        };
        bool sliced = false;
        const FileRead read = folder.empty() ? FileRead::MISSING
                                             : readWholeFile(folder + fileName, bytes, size, error,
                                                             loadWorkers(threads), check, sliced);
        if (read == FileRead::READ)
        {
            return readTerrainFile(fileName, bytes.data(), size, threads,
                                   sliced ? &landed : nullptr);
        }
        if (read != FileRead::MISSING && reason.empty())
        {
            reason = error;
        }
        if (const CRecord record(fileName); record)
        {
            return readTerrainFile(fileName, record.data(), record.size(), threads);
        }
    }
    // A name in the folder that is no regular file (a pipe, a device) is refused by every read:
    // say so rather than that nothing is there.
    struct stat info;
    if (reason.empty() && stat((folder + name()).c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    {
        reason = "\"" + folder + name() + "\" is not a regular file, so it is not read";
    }
    char message[96];
    std::snprintf(message, sizeof message, "I can't find the terrain file %s", name());
    showMessageBox(reason.empty() ? std::string(message) : std::string(message) + "\n\n" + reason,
                   "Error", MessageButtons::OK, MessageIcon::NONE);
    return false;
}

int terrainLoadThreads()
{
    // Asked once: the system reads the count from its files, some 10 us a time.
    static const int threads =
        std::clamp(int(std::thread::hardware_concurrency()), 1, MAX_LOAD_THREADS);
    return threads;
}

bool CTerrain::readTerrainFile(const std::string& fileName,
                               const uint8_t* data,
                               size_t size,
                               int threads)
{
    return readTerrainFile(fileName, data, size, threads, nullptr);
}

bool CTerrain::readTerrainFile(
    const std::string& fileName, const uint8_t* data, size_t size, int threads, LandedCheck* landed)
{
    CByteReader file(fileName, data, size);
    TerrainFileContent content;
    std::string error;
    const bool checked = readContent(file, data, size, content, error, threads, landed);
    m_chunkCheck = content.check;
    if (!checked)
    {
        showMessageBox(error, "CTerrain::loadFile", MessageButtons::OK, MessageIcon::ERROR);
        return false;
    }
    // The file's zone numbers count from its own first zone: its zones replace the terrain's (the
    // clusters hold their own references to the zones they keep).
    zones = CRef<CZoneList>::adopt(new CZoneList());
    addZones(*zones, content.zoneNames);
    minZ = content.bounds[0];
    endZ = content.bounds[1];
    minX = content.bounds[2];
    endX = content.bounds[3];
    // The chunks again, checked whole by now, each read straight into its cell's cluster. The
    // cells are shared out in tasks of consecutive cells: first the work on each cluster alone,
    // then what touches shared state in cell order, then the clusters that pass made.
    const CByteReader chunks(fileName, data, size);
    const bool shared = threads > 1 && content.heightChunks >= MIN_SHARED_HEIGHT_CHUNKS;
    std::vector<TaskCells>& tasks =
        keptTasks(size_t(OUTSIDE_INDEX + CELLS_PER_TASK - 1) / CELLS_PER_TASK);
    const auto share = [&](const auto& work)
    {
        const std::function<void(int)> task = [&](int k)
        {
            CByteReader reader = chunks;
            const int32_t first = k * CELLS_PER_TASK;
            work(reader, first, std::min(first + CELLS_PER_TASK, OUTSIDE_INDEX), tasks[size_t(k)]);
        };
        if (shared)
        {
            loadWorkers(threads).run(int(tasks.size()), task);
            return;
        }
        for (int k = 0; k < int(tasks.size()); ++k)
        {
            task(k);
        }
    };
    share(
        [&](CByteReader& reader, int32_t first, int32_t end, TaskCells& out)
        {
            takeCellChunks(content, first, end);
            remakeCells(clusters, *zones, content, reader, first, end, out);
        });
    std::vector<int32_t> unfilled;
    std::vector<int32_t> replaced;
    bool moved = takeCells(clusters, *zones, content, tasks, unfilled, replaced);
    if (!replaced.empty())
    {
        // Each task reads the clusters made for its own cells.
        share(
            [&](CByteReader& reader, int32_t first, int32_t end, TaskCells&)
            {
                auto cell = std::lower_bound(replaced.begin(), replaced.end(), first);
                for (; cell != replaced.end() && *cell < end; ++cell)
                {
                    readCell(*static_cast<CHeightCluster*>(clusters[size_t(*cell)]), *cell, *zones,
                             content, reader, nullptr, nullptr);
                    linkCell(clusters, *cell);
                }
            });
    }
    remade(clusters[OUTSIDE_INDEX], moved)->setFlatHeight(10);
    outsideIndex = OUTSIDE_INDEX;
    if (moved)
    {
        completeGrid();
    }
    for (const int32_t i : unfilled)
    {
        placeCluster(*clusters[size_t(i)], i, *zones, content.zoneIndices);
    }
    paletteCount = content.paletteCount;
    std::copy(content.palette, content.palette + PALETTE_ENTRIES, palette);
    if (content.version >= MAP_WALL_VERSION)
    {
        std::swap(*mapWalls, content.walls);
        if (content.version == MAP_WALL_VERSION)
        {
            mapWalls->buildCellIndex(this);
        }
    }
    return true;
}
