// The depth pass sixteen pixels at a time (AVX2).
#include "platform/raster/RasterAvx2.h"

using namespace raster;

#if defined(__x86_64__)
// depthFill sixteen pixels at a time, the spans and their first depths worked out as rowChunk
// works them out, eight rows at once. A span's last one to sixteen pixels go in one set whatever
// their number, which spares short spans a branch on their length. The distances from a span's
// first pixel are stepped in floats, exactly while below 2^24, so they equal the spans'
// converted ones.
[[gnu::target("avx2")]] CRasterizer::DepthReach
CRasterizer::depthFill8(const Setup& setup, int top, int bottom)
{
    const RowWalk& walk = setup.walk;
    const int rowStart = std::max(walk.rowStart, top);
    const int rowEnd = std::min(walk.rowEnd, bottom);
    const int width = m_target.width;
    const __m256 steps = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const __m256 eight = _mm256_set1_ps(8.0f);
    const __m256 dz = _mm256_set1_ps(setup.ddx[ATTR_Z]);
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i none = _mm256_set1_epi16(-1);
    __m256i nearest = none;
    int left = width;
    int right = 0;
    RowChunk chunk;
    for (int chunkRow = rowStart; chunkRow < rowEnd; chunkRow += 8)
    {
        __m256 across;
        __m256 down;
        rowSpans(walk, chunkRow, width, setup.originX, setup.originY, chunk, across, down);
        _mm256_store_ps(chunk.values[0], attributeAt8(setup.base[ATTR_Z], setup.ddx[ATTR_Z],
                                                      setup.ddy[ATTR_Z], across, down));
        for (int slot = 0; slot < std::min(8, rowEnd - chunkRow); ++slot)
        {
            const int last = chunk.last[slot];
            int x = chunk.first[slot];
            if (x >= last)
            {
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, last);
            auto* depths = reinterpret_cast<uint16_t*>(
                m_depth.bits + static_cast<size_t>(chunkRow + slot) * m_depth.pitch);
            const __m256 z0 = _mm256_set1_ps(chunk.values[0][slot]);
            __m256 k = steps;
            // The depths of the next sixteen pixels, in order.
            const auto sixteenDepths = [&]() __attribute__((target("avx2"), always_inline))
            {
                const __m256i low = depth8(_mm256_add_ps(z0, _mm256_mul_ps(k, dz)));
                k = _mm256_add_ps(k, eight);
                const __m256i high = depth8(_mm256_add_ps(z0, _mm256_mul_ps(k, dz)));
                k = _mm256_add_ps(k, eight);
                return _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
            };
            for (; last - x > 16; x += 16)
            {
                const __m256i depth = sixteenDepths();
                nearest = _mm256_min_epu16(nearest, depth);
                auto* p = reinterpret_cast<__m256i*>(depths + x);
                _mm256_storeu_si256(p, _mm256_min_epu16(_mm256_loadu_si256(p), depth));
            }
            // Lanes past the span's end hold 0xFFFF, which changes no stored depth.
            const __m256i depth = _mm256_or_si256(
                sixteenDepths(),
                _mm256_andnot_si256(
                    _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(last - x)), lanes),
                    none));
            nearest = _mm256_min_epu16(nearest, depth);
            if (x + 16 <= width)
            {
                auto* p = reinterpret_cast<__m256i*>(depths + x);
                _mm256_storeu_si256(p, _mm256_min_epu16(_mm256_loadu_si256(p), depth));
                continue;
            }
            const auto count = static_cast<size_t>(width - x);
            alignas(32) uint16_t stored[16] = {};
            std::memcpy(stored, depths + x, count * sizeof(uint16_t));
            _mm256_store_si256(
                reinterpret_cast<__m256i*>(stored),
                _mm256_min_epu16(_mm256_load_si256(reinterpret_cast<__m256i*>(stored)), depth));
            std::memcpy(depths + x, stored, count * sizeof(uint16_t));
        }
    }
    const __m128i halves =
        _mm_min_epu16(_mm256_castsi256_si128(nearest), _mm256_extracti128_si256(nearest, 1));
    if (right == 0)
    {
        return {};
    }
    return {static_cast<uint32_t>(_mm_extract_epi16(_mm_minpos_epu16(halves), 0)), left, right};
}
#endif
