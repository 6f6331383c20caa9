// The cluster chunks of the terrain file: payload, and the height data of height clusters.
#include "terrain/CByteStream.h"
#include "terrain/CHeightCluster.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t CLUSTER_CHUNK_SIZE = 108;
constexpr int WALL_ENTRY_VERSION = 3; // first version with firstWallEntry in the payload
constexpr int SPLIT_BITS_VERSION = 1; // first version with the split-bits word

int32_t signExtend4(uint32_t bits)
{
    return (bits & 0x8) != 0 ? int32_t(bits | ~0xFu) : int32_t(bits);
}

} // namespace

int32_t CCluster::writeChunkHeader(CByteWriter& file) const
{
    file.writeTag("CLST");
    file.writeI32(CLUSTER_CHUNK_SIZE);
    return CLUSTER_CHUNK_SIZE;
}

bool CCluster::writeChunk(CByteWriter& file) const
{
    writeChunkHeader(file);
    writePayload(file);
    return true;
}

bool CCluster::readChunk(CByteReader& file, int version) { return readPayload(file, version); }

// 120 bytes; the reserved words hold the copies the format has always carried.
void CCluster::writePayload(CByteWriter& file) const
{
    file.writeI32(originZ);
    file.writeI32(originX);
    for (int i = 0; i < 8; ++i)
    {
        file.writeI32(originX);
    }
    file.writeI32(level);
    file.writeI32(level);
    file.writeI32(gridSize);
    file.writeI32(gridSize);
    file.writeBytes(quadrantFlags, 4);
    file.writeI32(gridSize);
    file.writeI32(0);
    file.writeI32(signExtend4(flags & CLUSTER_FLIP_A));
    file.writeI32(signExtend4((flags & CLUSTER_FLIP_B) >> 4));
    file.writeBytes(quadrantRotation, 4);
    file.writeI32(0);
    file.writeI32(firstWallEntry);
    file.writeF64(boundCentre.x);
    file.writeF64(boundCentre.y);
    file.writeF64(boundCentre.z);
    file.writeF64(boundRadius);
}

bool CCluster::readPayload(CByteReader& file, int version)
{
    int32_t z = 0, x = 0, levelRead = 0, sizeRead = 0, flipA = 0, flipB = 0, wallEntry = 0;
    uint8_t flagBytes[4];
    int8_t rotations[4];
    double bound[4];
    const size_t start = file.offset();
    bool ok = file.readI32(z, "cluster origin z") && file.readI32(x, "cluster origin x") &&
              file.skip(32, "cluster payload") && file.readI32(levelRead, "cluster level") &&
              file.skip(4, "cluster payload") && file.readI32(sizeRead, "cluster grid size") &&
              file.skip(4, "cluster payload") && file.readBytes(flagBytes, 4, "quadrant flags") &&
              file.skip(8, "cluster payload") && file.readI32(flipA, "quadrant flips") &&
              file.readI32(flipB, "quadrant flips") &&
              file.readBytes(rotations, 4, "quadrant rotations") && file.skip(4, "cluster payload");
    if (ok && version >= WALL_ENTRY_VERSION)
    {
        ok = file.readI32(wallEntry, "first wall entry");
    }
    for (double& value : bound)
    {
        ok = ok && file.readF64(value, "cluster bounds");
    }
    if (!ok)
    {
        return false;
    }
    const uint8_t newLevel = uint8_t(levelRead);
    const uint8_t newSize = uint8_t(sizeRead);
    if (newLevel > 1 || newSize != (1 << newLevel) + 1)
    {
        char message[96];
        std::snprintf(message, sizeof message, "cluster grid size %d does not fit level %d",
                      newSize, newLevel);
        return file.failAt(start + 40, message);
    }
    for (const int8_t rotation : rotations)
    {
        if (rotation < 0 || rotation > 3)
        {
            return file.failAt(start + 76, "quadrant rotation outside 0..3");
        }
    }
    originZ = int16_t(z);
    originX = int16_t(x);
    level = newLevel;
    gridSize = newSize;
    // The steep flags are marked again after reading, the road flags when roads are linked.
    std::fill(quadrantFlags, quadrantFlags + 4, uint8_t(0));
    flags = (flags & ~(CLUSTER_FLIP_A | CLUSTER_FLIP_B)) | (uint32_t(flipA) & 0xF) |
            ((uint32_t(flipB) & 0xF) << 4);
    std::copy(rotations, rotations + 4, quadrantRotation);
    if (version >= WALL_ENTRY_VERSION)
    {
        firstWallEntry = wallEntry;
    }
    boundCentre.set(float(bound[0]), float(bound[1]), float(bound[2]));
    boundRadius = float(bound[3]);
    return true;
}

int32_t CHeightCluster::writeChunkHeader(CByteWriter& file) const
{
    const int32_t size = 97 + 34 * gridSize * gridSize;
    file.writeTag("CLHM");
    file.writeI32(size);
    return size;
}

bool CHeightCluster::writeChunk(CByteWriter& file) const
{
    CCluster::writeChunk(file);
    // Both grids at once: the file's 16-bit values are in the host's order.
    const size_t points = size_t(gridSize) * gridSize;
    file.writeBytes(heights, 2 * points);
    file.writeBytes(normalIndices, 2 * points);
    file.writeU16(uint16_t(signExtend4(splitBits & 0xF)));
    return true;
}

bool CHeightCluster::readChunk(CByteReader& file, int version)
{
    uint16_t newHeights[MAX_GRID_POINTS];
    uint16_t newIndices[MAX_GRID_POINTS];
    uint16_t split = 0;
    if (!CCluster::readChunk(file, version))
    {
        return false;
    }
    // The payload has checked the grid size: at most 3 x 3 points.
    const int points = gridSize * gridSize;
    bool ok = file.readU16s(newHeights, size_t(points), "cluster heights") &&
              file.readU16s(newIndices, size_t(points), "cluster normal indices");
    if (ok && version >= SPLIT_BITS_VERSION)
    {
        ok = file.readU16(split, "cluster split bits");
    }
    if (!ok)
    {
        return false;
    }
    splitBits = uint8_t(split & 0xF);
    // One pass over the points: heights, normal indices, the lowest point, the mean.
    uint16_t lowest = UINT16_MAX;
    double sum = 0.0;
    for (int i = 0; i < points; ++i)
    {
        heights[i] = newHeights[i];
        normalIndices[i] = newIndices[i];
        lowest = std::min(lowest, newHeights[i]);
        sum += newHeights[i] * 0.01f;
    }
    // Scaling by a positive constant keeps the order: the lowest point is under the water
    // exactly when any point is.
    if (lowest * 0.01f < gWaterLevel)
    {
        flags |= CLUSTER_UNDER_WATER;
    }
    const float mean = float(sum / points);
    boundCentre.y = mean;
    const int step = gCellSize[level];
    float largest = 0.0f;
    for (int row = 0, i = 0; row < gridSize; ++row)
    {
        const float dz = float(step * row - 16);
        for (int column = 0; column < gridSize; ++column, ++i)
        {
            const float dx = float(step * column - 16);
            const float dy = heights[i] * 0.01f - mean;
            largest = std::max(largest, dx * dx + dy * dy + dz * dz);
        }
    }
    boundRadius = std::sqrt(largest);
    return true;
}
