#include "meshes/COcclusionBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

constexpr uint32_t BITS_BYTES = OCCLUSION_HEIGHT * OCCLUSION_ROW_WORDS * 4;
constexpr uint32_t FILE_SIZE = OCCLUSION_BMP_HEADER_SIZE + BITS_BYTES + 2;
constexpr uint32_t PIXELS_PER_METRE = 2834;

void putU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

int floorToInt(float value) { return static_cast<int>(std::floor(value)); }

// Mask of bits first .. last (0 = the word's most significant bit), both included.
uint32_t spanMask(int first, int last)
{
    const uint32_t fromFirst = 0xFFFFFFFFu >> first;
    const uint32_t toLast = last >= 31 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> (last + 1));
    return fromFirst & toLast;
}

} // namespace

COcclusionBuffer::COcclusionBuffer()
{
    std::memset(bits, 0, sizeof(bits));
    std::memset(bmpHeader, 0, sizeof(bmpHeader));
    bmpHeader[0] = 'B';
    bmpHeader[1] = 'M';
    putU32(bmpHeader + 2, FILE_SIZE);
    putU32(bmpHeader + 10, OCCLUSION_BMP_HEADER_SIZE);
    putU32(bmpHeader + 14, 40);
    putU32(bmpHeader + 18, OCCLUSION_WIDTH);
    putU32(bmpHeader + 22, OCCLUSION_HEIGHT);
    putU16(bmpHeader + 26, 1);
    putU16(bmpHeader + 28, 1);
    putU32(bmpHeader + 38, PIXELS_PER_METRE);
    putU32(bmpHeader + 42, PIXELS_PER_METRE);
    putU32(bmpHeader + 58, 0x00FFFFFF); // palette entry 1 white: covered
}

void COcclusionBuffer::clear()
{
    if (debugFrame > 300 && debugFrame % 30 == 0)
    {
        char name[40];
        std::snprintf(name, sizeof(name), "OccFrame%d.bmp", debugFrame);
        writeBitmap(name);
    }
    std::memset(bits, 0, sizeof(bits));
}

void COcclusionBuffer::setViewportSize(float width, float height)
{
    scaleX = OCCLUSION_WIDTH / width;
    scaleY = OCCLUSION_HEIGHT / height;
}

bool COcclusionBuffer::isCovered(int x, int y) const
{
    return (bits[y * OCCLUSION_ROW_WORDS + x / 32] & (0x80000000u >> (x % 32))) != 0;
}

void COcclusionBuffer::fillSpan(int y, int xs, int xe)
{
    if (y < 0 || y >= OCCLUSION_HEIGHT || xs == xe)
    {
        return;
    }
    if (xs > xe)
    {
        std::swap(xs, xe);
    }
    xs = std::max(xs, 0);
    xe = std::min(xe, OCCLUSION_WIDTH - 1);
    if (xs > xe)
    {
        return;
    }
    uint32_t* row = bits + y * OCCLUSION_ROW_WORDS;
    const int firstWord = xs / 32;
    const int lastWord = xe / 32;
    if (firstWord == lastWord)
    {
        row[firstWord] |= spanMask(xs % 32, xe % 32);
        return;
    }
    row[firstWord] |= spanMask(xs % 32, 31);
    for (int w = firstWord + 1; w < lastWord; ++w)
    {
        row[w] = 0xFFFFFFFFu;
    }
    row[lastWord] |= spanMask(0, xe % 32);
}

// Two walkers go down from the top vertex, the left along increasing indices and the right along
// decreasing ones, until one reaches the other's current vertex.
void COcclusionBuffer::fillPolygon(OcclusionPolygon& polygon)
{
    const int n = polygon.count;
    if (n < 3 || n > OCCLUSION_MAX_CORNERS)
    {
        return;
    }
    float(*xy)[2] = polygon.xy;
    int top = 0;
    for (int i = 0; i < n; ++i)
    {
        xy[i][0] *= scaleX;
        xy[i][1] *= scaleY;
        if (!std::isfinite(xy[i][0]) || !std::isfinite(xy[i][1]))
        {
            return;
        }
        if (xy[i][1] <= xy[top][1])
        {
            top = i;
        }
    }
    const auto rowOf = [xy](int i) { return floorToInt(xy[i][1]); };
    const auto edgeStep = [xy](int upper, int lower)
    {
        const float dy = xy[lower][1] - xy[upper][1];
        return dy != 0.0f ? (xy[lower][0] - xy[upper][0]) / dy : 0.0f;
    };
    int leftUpper = top, leftLower = (top + 1) % n;
    int rightUpper = top, rightLower = (top + n - 1) % n;
    float leftX = xy[top][0], leftStep = edgeStep(top, leftLower);
    float rightX = xy[top][0], rightStep = edgeStep(top, rightLower);
    for (int row = rowOf(top); row < OCCLUSION_HEIGHT; ++row)
    {
        if (row >= rowOf(leftLower))
        {
            while (rowOf(leftLower) <= row)
            {
                leftUpper = leftLower;
                leftLower = (leftLower + 1) % n;
                if (leftUpper == rightUpper)
                {
                    return;
                }
            }
            leftX = xy[leftUpper][0];
            leftStep = edgeStep(leftUpper, leftLower);
        }
        if (row >= rowOf(rightLower))
        {
            while (rowOf(rightLower) <= row)
            {
                rightUpper = rightLower;
                rightLower = (rightLower + n - 1) % n;
                if (rightUpper == leftUpper)
                {
                    return;
                }
            }
            rightX = xy[rightUpper][0];
            rightStep = edgeStep(rightUpper, rightLower);
        }
        fillSpan(row, floorToInt(leftX), floorToInt(rightX));
        leftX += leftStep;
        rightX += rightStep;
    }
}

void COcclusionBuffer::writeBitmap(const std::string& fileName) const
{
    std::vector<uint8_t> file(FILE_SIZE, 0);
    std::memcpy(file.data(), bmpHeader, sizeof(bmpHeader));
    uint8_t* out = file.data() + OCCLUSION_BMP_HEADER_SIZE;
    for (int y = OCCLUSION_HEIGHT - 1; y >= 0; --y)
    {
        for (int w = 0; w < OCCLUSION_ROW_WORDS; ++w)
        {
            const uint32_t word = bits[y * OCCLUSION_ROW_WORDS + w];
            for (int b = 3; b >= 0; --b)
            {
                *out++ = static_cast<uint8_t>(word >> (8 * b));
            }
        }
    }
    std::memcpy(out, bmpTrailer, sizeof(bmpTrailer));
    FILE* stream = std::fopen(fileName.c_str(), "wb");
    if (stream == nullptr)
    {
        return;
    }
    std::fwrite(file.data(), 1, file.size(), stream);
    std::fclose(stream);
}
