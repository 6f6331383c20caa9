// The eight-pixel fill (AVX2): a narrow triangle's rows share the eight lanes.
#include "platform/raster/RasterAvx2.h"

using namespace raster;

#if defined(__x86_64__)
namespace
{

// Four 16-bit values from x on rows `upper` and `lower`, a 32-bit lane each (lanes 0-3 and 4-7);
// only `count` of each are read where the rows end within the four (`whole` false), the rest 0.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
block8(const uint16_t* upper, const uint16_t* lower, int x, int count, bool whole)
{
    if (whole)
    {
        return _mm256_cvtepu16_epi32(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + x)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + x))));
    }
    alignas(16) uint16_t values[8] = {};
    std::memcpy(values, upper + x, static_cast<size_t>(count) * sizeof(uint16_t));
    std::memcpy(values + 4, lower + x, static_cast<size_t>(count) * sizeof(uint16_t));
    return _mm256_cvtepu16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(values)));
}

// Eight 16-bit values (four of row `upper` from x, then four of row `lower`) written where `keep`
// holds; the four of a row are read and written back where the row has them (`whole`), else only
// `count` are. Null `lower`: the block has no lower row.
[[gnu::target("avx2"), gnu::always_inline]] inline void storeBlock8(
    uint16_t* upper, uint16_t* lower, int x, int count, bool whole, __m128i values, __m128i keep)
{
    if (whole)
    {
        const __m128i old = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + x)),
            lower != nullptr ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + x))
                             : _mm_setzero_si128());
        const __m128i written = _mm_blendv_epi8(old, values, keep);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(upper + x), written);
        if (lower != nullptr)
        {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lower + x),
                             _mm_unpackhi_epi64(written, written));
        }
        return;
    }
    alignas(16) uint16_t newValues[8];
    alignas(16) uint16_t kept[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(newValues), values);
    _mm_store_si128(reinterpret_cast<__m128i*>(kept), keep);
    for (int i = 0; i < count; ++i)
    {
        if (kept[i] != 0)
        {
            upper[x + i] = newValues[i];
        }
        if (lower != nullptr && kept[4 + i] != 0)
        {
            lower[x + i] = newValues[4 + i];
        }
    }
}

} // namespace

// octSpan's single-level, wrapped, bilinear spans with no fog or blending, drawn a triangle at a
// time in blocks of four columns and two rows (lanes 0-3 a row, 4-7 the row below): a narrow
// triangle's short spans fill the lanes better so than a row at a time. The spans of eight rows
// and the values at their first pixels are worked out at once, a row a lane; each pair of rows
// takes its rows' values by lane permutes, and each lane its distance from its row's first pixel,
// and is drawn where that row's span covers it. A block's z test and texel coordinates are worked
// out a block ahead of its texels, blend and writing, so that the one's long chain of dependent
// instructions (the division) runs beside the other's (the loads and the blend).
template <bool ZTEST, bool MODULATE>
[[gnu::target("avx2")]] void CRasterizer::eightFill(const Setup& setup, int top, int bottom)
{
    const RowWalk& walk = setup.walk;
    const int rowStart = std::max(walk.rowStart, top);
    const int rowEnd = std::min(walk.rowEnd, bottom);
    if (rowStart >= rowEnd)
    {
        return;
    }
    const __m256i rowLanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
    const __m256i lowerRow = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256 dz = _mm256_set1_ps(setup.ddx[ATTR_Z]);
    const __m256 dq = _mm256_set1_ps(setup.ddx[ATTR_Q]);
    const __m256 ds = _mm256_set1_ps(setup.ddx[ATTR_S]);
    const __m256 dt = _mm256_set1_ps(setup.ddx[ATTR_T]);
    const __m256 scaleU = _mm256_set1_ps(setup.texWidth * 256.0f);
    const __m256 scaleV = _mm256_set1_ps(setup.texHeight * 256.0f);
    // Colours step in 16.16 fixed point, wrapping as the plain loop's steps would: a pixel's value
    // is its span's first plus its distance from there times the step.
    const __m256i stepR = _mm256_set1_epi32(colourFixed(setup.ddx[ATTR_R]));
    const __m256i stepG = _mm256_set1_epi32(colourFixed(setup.ddx[ATTR_G]));
    const __m256i stepB = _mm256_set1_epi32(colourFixed(setup.ddx[ATTR_B]));
    const bool writeDepth = ZTEST && setup.zWrite;
    const int width = m_target.width;
    const int widthLog2 = m_texture->widthLog2;
    const int heightLog2 = m_texture->heightLog2;
    const int* texels = reinterpret_cast<const int*>(m_texture->levels[0]);
    const __m256i zero = _mm256_setzero_si256();

    // A pair of rows: each lane's row's span and values at its first pixel, and the rows' places.
    struct Pair
    {
        __m256i first;
        __m256i last;
        __m256 z;
        __m256 q;
        __m256 s;
        __m256 t;
        __m256i r;
        __m256i g;
        __m256i b;
        uint16_t* upperPixels;
        uint16_t* lowerPixels; // null without a lower row
        uint16_t* upperDepths;
        uint16_t* lowerDepths;
    };
    // A block: its pair of rows and its first column. A chunk's are listed, then drawn.
    struct Block
    {
        int pair;
        int x;
    };
    // A block's z test and texel coordinates.
    struct Placed
    {
        __m256i u;
        __m256i v;
        __m256i k;
        __m256i pass;
        __m256i depth;
        bool live; // some pixel is covered and passes the z test
    };
    Pair pairs[4];
    // A triangle under EIGHT_FILL_WIDTH wide has some nine blocks a pair of rows, four pairs a
    // chunk; a fuller list is drawn before it takes more.
    Block blocks[64];
    RowChunk chunk;
    const auto place = [&](const Block& block, Placed& set)
        __attribute__((target("avx2"), always_inline))
    {
        const Pair& pair = pairs[block.pair];
        const int x = block.x;
        const int count = std::min(4, width - x);
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(x), columns);
        set.k = _mm256_sub_epi32(at, pair.first);
        const __m256 kf = _mm256_cvtepi32_ps(set.k);
        set.pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(pair.first, at),
                                       _mm256_cmpgt_epi32(pair.last, at));
        set.depth = zero;
        if constexpr (ZTEST)
        {
            set.depth = depth8(_mm256_add_ps(pair.z, _mm256_mul_ps(kf, dz)));
            const __m256i stored = block8(
                pair.upperDepths, pair.lowerPixels != nullptr ? pair.lowerDepths : pair.upperDepths,
                x, count, count == 4);
            set.pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(set.depth, stored), set.pass);
        }
        set.live = !_mm256_testz_si256(set.pass, set.pass);
        if (!set.live)
        {
            return;
        }
        const __m256 w =
            _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(pair.q, _mm256_mul_ps(kf, dq)));
        set.u = centredTexelFixed8(_mm256_add_ps(pair.s, _mm256_mul_ps(kf, ds)), w, scaleU);
        set.v = centredTexelFixed8(_mm256_add_ps(pair.t, _mm256_mul_ps(kf, dt)), w, scaleV);
    };
    const auto shade = [&](const Block& block, const Placed& set)
        __attribute__((target("avx2"), always_inline))
    {
        if (!set.live)
        {
            return;
        }
        const Pair& pair = pairs[block.pair];
        const int x = block.x;
        const int count = std::min(4, width - x);
        QuadLanes8 quad;
        quad.wu = set.u;
        quad.wv = set.v;
        blockTexels8(texels, set.u, set.v, widthLog2, heightLog2, set.pass, quad);
        __m256i redBlue;
        __m256i alphaGreen;
        bilinearPairs8(quad, redBlue, alphaGreen);
        if constexpr (MODULATE)
        {
            modulatePairs8(_mm256_add_epi32(pair.r, _mm256_mullo_epi32(set.k, stepR)),
                           _mm256_add_epi32(pair.g, _mm256_mullo_epi32(set.k, stepG)),
                           _mm256_add_epi32(pair.b, _mm256_mullo_epi32(set.k, stepB)), redBlue,
                           alphaGreen);
        }
        // One pack narrows both: the colours to the low half, the depths to the high one.
        const __m256i both = _mm256_permute4x64_epi64(
            _mm256_packus_epi32(pack565Pairs8(redBlue, alphaGreen), set.depth), 0xD8);
        const __m128i keep = narrow8(_mm256_srli_epi32(set.pass, 16));
        storeBlock8(pair.upperPixels, pair.lowerPixels, x, count, count == 4,
                    _mm256_castsi256_si128(both), keep);
        if (writeDepth)
        {
            storeBlock8(pair.upperDepths, pair.lowerPixels != nullptr ? pair.lowerDepths : nullptr,
                        x, count, count == 4, _mm256_extracti128_si256(both, 1), keep);
        }
    };

    // Draws the listed blocks, each placed a block ahead of its shading.
    const auto drawBlocks = [&](int& blockCount) __attribute__((target("avx2"), always_inline))
    {
        if (blockCount == 0)
        {
            return;
        }
        Placed even;
        Placed odd;
        place(blocks[0], even);
        for (int i = 0; i < blockCount; i += 2)
        {
            odd.live = false;
            if (i + 1 < blockCount)
            {
                place(blocks[i + 1], odd);
            }
            shade(blocks[i], even);
            even.live = false;
            if (i + 2 < blockCount)
            {
                place(blocks[i + 2], even);
            }
            shade(blocks[i + 1], odd);
        }
        blockCount = 0;
    };

    for (int chunkRow = rowStart; chunkRow < rowEnd; chunkRow += 8)
    {
        rowChunk(walk, chunkRow, width, setup.base, setup.ddx, setup.ddy, setup.originX,
                 setup.originY, false, chunk);
        // The chunk's rows, a row a lane; those past the triangle's last have no span.
        const __m256i firsts = _mm256_load_si256(reinterpret_cast<const __m256i*>(chunk.first));
        const __m256i lasts = _mm256_blendv_epi8(
            firsts, _mm256_load_si256(reinterpret_cast<const __m256i*>(chunk.last)),
            _mm256_cmpgt_epi32(_mm256_set1_epi32(rowEnd - chunkRow), rowLanes));
        _mm256_store_si256(reinterpret_cast<__m256i*>(chunk.last), lasts);
        int blockCount = 0;
        for (int slot = 0; slot < 8 && chunkRow + slot < rowEnd; slot += 2)
        {
            const int y = chunkRow + slot;
            const bool twoRows = y + 1 < rowEnd;
            const auto spanLeft = [&](int row)
            { return chunk.first[row] < chunk.last[row] ? chunk.first[row] : width; };
            const int left = std::min(spanLeft(slot), twoRows ? spanLeft(slot + 1) : width);
            const int right = std::max(chunk.last[slot], twoRows ? chunk.last[slot + 1] : 0);
            if (left >= right)
            {
                continue;
            }
            const int index = slot / 2;
            Pair& pair = pairs[index];
            const __m256i slots = _mm256_add_epi32(_mm256_set1_epi32(slot), lowerRow);
            pair.first = _mm256_permutevar8x32_epi32(firsts, slots);
            pair.last = _mm256_permutevar8x32_epi32(lasts, slots);
            pair.z = _mm256_permutevar8x32_ps(_mm256_load_ps(chunk.values[0]), slots);
            pair.q = _mm256_permutevar8x32_ps(_mm256_load_ps(chunk.values[1]), slots);
            pair.s = _mm256_permutevar8x32_ps(_mm256_load_ps(chunk.values[2]), slots);
            pair.t = _mm256_permutevar8x32_ps(_mm256_load_ps(chunk.values[3]), slots);
            const auto colours = [&](int i) __attribute__((target("avx2"), always_inline))
            {
                return _mm256_permutevar8x32_epi32(
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(chunk.colours[i])), slots);
            };
            pair.r = colours(0);
            pair.g = colours(1);
            pair.b = colours(2);
            pair.upperPixels = reinterpret_cast<uint16_t*>(m_target.bits +
                                                           static_cast<size_t>(y) * m_target.pitch);
            pair.lowerPixels =
                twoRows ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pair.upperPixels) +
                                                      m_target.pitch)
                        : nullptr;
            pair.upperDepths = ZTEST ? reinterpret_cast<uint16_t*>(
                                           m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
                                     : nullptr;
            pair.lowerDepths =
                ZTEST && twoRows ? reinterpret_cast<uint16_t*>(
                                       reinterpret_cast<uint8_t*>(pair.upperDepths) + m_depth.pitch)
                                 : nullptr;
            for (int x = left & ~3; x < right; x += 4)
            {
                if (blockCount == static_cast<int>(std::size(blocks)))
                {
                    drawBlocks(blockCount);
                }
                blocks[blockCount++] = {index, x};
            }
        }
        drawBlocks(blockCount);
    }
}

CRasterizer::FillFunction CRasterizer::eightFillOf(bool zTest, bool modulate)
{
    static constexpr FillFunction FILLS[] = {
        &CRasterizer::eightFill<false, false>, &CRasterizer::eightFill<true, false>,
        &CRasterizer::eightFill<false, true>, &CRasterizer::eightFill<true, true>};
    return FILLS[(zTest ? 1 : 0) | (modulate ? 2 : 0)];
}
#endif
