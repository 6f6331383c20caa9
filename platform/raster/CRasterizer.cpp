// A triangle's set-up, and the choice of the path that draws its spans.
#include "platform/CWorkerThreads.h"
#include "platform/raster/RasterCommon.h"

#include <sched.h>
#include <thread>

using namespace raster;

// Both are defined here because the header only declares CWorkerThreads and Setup, and the members
// that own them need the complete types.
CRasterizer::CRasterizer() = default;
CRasterizer::~CRasterizer() = default;

RasterPath CRasterizer::bestPath()
{
#if defined(__x86_64__)
    // All four AVX-512 subsets are needed; a processor with only some of them goes on to the AVX2
    // test.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
    {
        return RasterPath::AVX512;
    }
    return __builtin_cpu_supports("avx2") ? RasterPath::AVX2 : RasterPath::SSE2;
#elif defined(__SSE2__)
    return RasterPath::SSE2;
#else
    return RasterPath::PLAIN;
#endif
}

int CRasterizer::usableThreads()
{
    cpu_set_t usable;
    CPU_ZERO(&usable);
    // The call fails where the machine's processor mask does not fit a cpu_set_t. The fallback may
    // report 0 for unknown, hence its own lower bound of one.
    if (sched_getaffinity(0, sizeof usable, &usable) == 0)
    {
        return std::max(1, CPU_COUNT(&usable));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void CRasterizer::setTarget(const RasterTarget& target, const RasterDepth& depth)
{
    // Only the descriptions are copied, not the pixels: the buffers behind bits must stay valid
    // while drawing goes on.
    m_target = target;
    m_depth = depth;
}

void CRasterizer::drawTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c)
{
    Setup prepared{};
    // Reads the target, depth, state and texture as they are now, so all of them must be set
    // before the draw.
    prepare(prepared);
    Setup setup;
    if (!setUp(setup, prepared, a, b, c))
    {
        return;
    }
    // Point mode draws outlines too. Culling and the zero-area test in setUp have already been
    // applied to them.
    if (m_state.fillMode == D3DFILL_WIREFRAME || m_state.fillMode == D3DFILL_POINT)
    {
        for (int i = 0; i < 3; ++i)
        {
            drawEdge(setup, setup.x[i], setup.y[i], setup.x[(i + 1) % 3], setup.y[(i + 1) % 3]);
        }
        return;
    }
    fill(setup, 0, m_target.height);
}

bool CRasterizer::setUp(Setup& setup,
                        const Setup& prepared,
                        const TLVertex& a,
                        const TLVertex& b,
                        const TLVertex& c) const
{
    const TLVertex* v[3] = {&a, &b, &c};
    // Only the coordinate pair the state reads counts: the other may hold anything.
    const bool second = m_state.texCoordIndex == 1;
    for (const TLVertex* vertex : v)
    {
        // Written as a negated conjunction so that a NaN position is rejected as well: every <
        // with NaN is false.
        if (!(std::fabs(vertex->sx) < COORDINATE_LIMIT &&
              std::fabs(vertex->sy) < COORDINATE_LIMIT && std::isfinite(vertex->sz) &&
              std::isfinite(vertex->rhw) && std::isfinite(second ? vertex->tu1 : vertex->tu0) &&
              std::isfinite(second ? vertex->tv1 : vertex->tv0)))
        {
            return false;
        }
    }
    // Twice the signed area. With y pointing down, (0,0), (4,0), (0,4) runs clockwise and gives 4
    // * 4 - 0 * 0 = 16, so D3DCULL_CW drops it and D3DCULL_CCW keeps it. Zero area is refused in
    // every mode, as the gradients below divide by it.
    const float area = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
    if (area == 0.0f || (m_state.cullMode == D3DCULL_CCW && area < 0.0f) ||
        (m_state.cullMode == D3DCULL_CW && area > 0.0f))
    {
        return false;
    }

    // Overwrites the whole set-up, so it must come before any of the triangle's own fields are
    // filled in.
    setup = prepared;
    setup.originX = a.sx;
    setup.originY = a.sy;
    float values[3][ATTR_COUNT];
    const bool flat = m_state.shadeMode == D3DSHADE_FLAT;
    for (int i = 0; i < 3; ++i)
    {
        const TLVertex& vertex = *v[i];
        const TLVertex& lit = flat ? a : vertex;
        // Without perspective q is 1 at every vertex, which leaves the texture coordinates linear
        // across the screen.
        const float q = m_state.perspective ? vertex.rhw : 1.0f;
        float u = second ? vertex.tu1 : vertex.tu0;
        float w = second ? vertex.tv1 : vertex.tv0;
        if (i > 0)
        {
            // Wrapped coordinates take the shorter way round the unit square.
            const float u0 = second ? a.tu1 : a.tu0;
            const float w0 = second ? a.tv1 : a.tv0;
            if ((m_state.wrap & D3DWRAP_U) != 0)
            {
                // Moves u by whole turns to within half a turn of the first vertex's. With u0 =
                // 0.9 and u = 0.1 the difference is -0.8, which rounds to -1, so u becomes 1.1 and
                // the triangle spans 0.2 instead of 0.8.
                u -= std::round(u - u0);
            }
            if ((m_state.wrap & D3DWRAP_V) != 0)
            {
                w -= std::round(w - w0);
            }
        }
        values[i][ATTR_Z] = vertex.sz;
        values[i][ATTR_Q] = q;
        values[i][ATTR_S] = u * q;
        values[i][ATTR_T] = w * q;
        values[i][ATTR_R] = static_cast<float>((lit.diffuse >> 16) & 0xFF);
        values[i][ATTR_G] = static_cast<float>((lit.diffuse >> 8) & 0xFF);
        values[i][ATTR_B] = static_cast<float>(lit.diffuse & 0xFF);
        values[i][ATTR_A] = static_cast<float>(lit.diffuse >> 24);
        // Fog comes from each vertex's own specular alpha, even in flat shading, where the colours
        // all come from the first vertex.
        values[i][ATTR_FOG] = static_cast<float>(vertex.specular >> 24);
        values[i][ATTR_SR] = static_cast<float>((lit.specular >> 16) & 0xFF);
        values[i][ATTR_SG] = static_cast<float>((lit.specular >> 8) & 0xFF);
        values[i][ATTR_SB] = static_cast<float>(lit.specular & 0xFF);
        setup.x[i] = vertex.sx;
        setup.y[i] = vertex.sy;
    }
    setup.walk = RowWalk(setup.x, setup.y);
    const float dx1 = b.sx - a.sx;
    const float dy1 = b.sy - a.sy;
    const float dx2 = c.sx - a.sx;
    const float dy2 = c.sy - a.sy;
    const float inverseArea = 1.0f / area;
    for (int k = 0; k < ATTR_COUNT; ++k)
    {
        const float d1 = values[1][k] - values[0][k];
        const float d2 = values[2][k] - values[0][k];
        setup.base[k] = values[0][k];
        // Solves the attribute's plane from its differences along two edges. For (0,0), (4,0),
        // (0,4) with values 0, 8, 4 the area is 16, so ddx = (8 * 4 - 4 * 0) / 16 = 2 and ddy = (4
        // * 4 - 8 * 0) / 16 = 1. base is the value at the origin, the first vertex, not at pixel
        // (0,0).
        setup.ddx[k] = (d1 * dy2 - d2 * dy1) * inverseArea;
        setup.ddy[k] = (d2 * dx1 - d1 * dx2) * inverseArea;
    }
    return true;
}

void CRasterizer::drawEdge(const Setup& setup, float x0, float y0, float x1, float y1)
{
    // Steps the longer axis one pixel centre at a time; the end point is left to
    // the next edge.
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const float from = alongX ? x0 : y0;
    const float to = alongX ? x1 : y1;
    // dx / dy is reached only where |dy| is the greater, so dy is not zero there. An edge of no
    // length counts as alongX, hence the test of dx.
    const float step = alongX ? (dx != 0.0f ? dy / dx : 0.0f) : dx / dy;
    const int limit = alongX ? m_target.width : m_target.height;
    // Keeps the pixels whose centres lie from the smaller end up to, but not including, the
    // larger. From 1.2 to 4.5 this gives first = 1 and last = 4: centres 1.5, 2.5 and 3.5.
    const int first = std::max(ceilToInt(std::min(from, to) - 0.5f), 0);
    const int last = std::min(ceilToInt(std::max(from, to) - 0.5f), limit);
    for (int i = first; i < last; ++i)
    {
        const float major = static_cast<float>(i) + 0.5f;
        // Measured from the edge's starting point, not from the smaller end, so the line is right
        // in either direction.
        const float minor = (alongX ? y0 : x0) + (major - from) * step;
        const int px = alongX ? i : floorToInt(minor);
        const int py = alongX ? floorToInt(minor) : i;
        // The loop's range clips the longer axis only; the shorter one can still leave the target
        // at any step.
        if (px >= 0 && py >= 0 && px < m_target.width && py < m_target.height)
        {
            shadeSpan(setup, py, px, px + 1);
        }
    }
}

void CRasterizer::prepare(Setup& setup) const
{
    const RasterState& s = m_state;
    setup.zTest = s.zEnable && m_depth.bits != nullptr;
    // Follows zTest, so turning the z test off stops depth writes too, whatever zWrite says.
    setup.zWrite = setup.zTest && s.zWrite;
    // A bound texture that neither stage reads counts as untextured, which opens the cheaper
    // colour paths.
    setup.textured = m_texture != nullptr && m_texture->levelCount > 0 &&
                     (usesTexture(s.colorOp, s.colorArg1, s.colorArg2) ||
                      usesTexture(s.alphaOp, s.alphaArg1, s.alphaArg2));
    setup.mipped = setup.textured && m_texture->levelCount > 1 && s.mipFilter != D3DTFP_NONE;
    // Even a single level needs the level of detail where the two filters differ, since it tells
    // magnified pixels from minified ones.
    setup.needLod = setup.textured && (setup.mipped || s.magFilter != s.minFilter);
    setup.texWidth = setup.textured ? static_cast<float>(1 << m_texture->widthLog2) : 0.0f;
    setup.texHeight = setup.textured ? static_cast<float>(1 << m_texture->heightLog2) : 0.0f;
    setup.post = s.alphaTest || s.specular || s.blend;
    const PixelLayout& out = m_target.layout;
    setup.target565 = out.red.shift == 11 && out.red.bits == 5 && out.green.shift == 5 &&
                      out.green.bits == 6 && out.blue.shift == 0 && out.blue.bits == 5 &&
                      out.alpha.bits == 0;
    setup.colourStage = colourKind(s);
    setup.alphaStage = alphaKind(s);
    // Source alpha over the target, the one blend that the eight-pixel loops take. It is worked
    // out before simpleSpans, which reads it.
    setup.alphaOver = s.blend && !s.alphaTest && !s.specular && s.srcBlend == D3DBLEND_SRCALPHA &&
                      s.destBlend == D3DBLEND_INVSRCALPHA &&
                      setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE &&
                      (setup.alphaStage == StageKind::MODULATE_TEXTURE_DIFFUSE ||
                       setup.alphaStage == StageKind::SELECT_TEXTURE);
    // The four-pixel loops leave fog and blending to spanLoop; the eight-pixel
    // ones fog, and blend the common way.
    const bool avx2 = m_path >= RasterPath::AVX2;
    // avx2 holds for AVX512 as well, through the order of RasterPath's enumerators; that order
    // must be kept.
    const bool simpleSpans = setup.textured && (!setup.zTest || s.zFunc == D3DCMP_LESSEQUAL) &&
                             (avx2 ? !setup.post || setup.alphaOver : !s.fog && !setup.post) &&
                             setup.target565 &&
                             (setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE ||
                              setup.colourStage == StageKind::SELECT_TEXTURE);
    // Not for four pixels alone: spanOf sends these spans to the eight-pixel loops from AVX2 up.
    // Without needLod both filters are equal, so magFilter alone decides between point and linear.
    setup.quadSpans = m_path != RasterPath::PLAIN && simpleSpans && !setup.needLod &&
                      s.addressU == D3DTADDRESS_WRAP && s.addressV == D3DTADDRESS_WRAP;
    const auto wrapOrClamp = [](uint32_t mode)
    { return mode == D3DTADDRESS_WRAP || mode == D3DTADDRESS_CLAMP; };
    // Cannot hold together with quadSpans, since mipped implies needLod. Unlike those spans, these
    // also take clamped addresses.
    setup.mipSpans = avx2 && simpleSpans && setup.mipped && s.magFilter == D3DTFG_LINEAR &&
                     s.minFilter == D3DTFN_LINEAR && s.mipFilter == D3DTFP_LINEAR &&
                     wrapOrClamp(s.addressU) && wrapOrClamp(s.addressV);
    // Modulating is allowed here because a missing texture is white, and white times diffuse is
    // diffuse.
    setup.colourSpans = avx2 && !setup.textured && (!setup.zTest || s.zFunc == D3DCMP_LESSEQUAL) &&
                        !setup.post && setup.target565 &&
                        (setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE ||
                         setup.colourStage == StageKind::SELECT_DIFFUSE);
    // Blended textured spans are left to the eight-pixel loops; colourSpans already rules out
    // blending through post.
    setup.sixteenSpans =
        m_path == RasterPath::AVX512 &&
        ((!s.blend && (setup.mipSpans || (setup.quadSpans && s.magFilter == D3DTFG_LINEAR))) ||
         setup.colourSpans);
    // Fogged or blended spans still go eight at a time, but row by row through setup.span.
    setup.eightSpans = avx2 && !setup.sixteenSpans && setup.quadSpans &&
                       s.magFilter == D3DTFG_LINEAR && !s.fog && !s.blend;
    // The paths the state takes, chosen once a draw.
    setup.span = spanOf(setup);
    // spanOf and wideFillOf read the flags set above, so they come last. The result is null unless
    // sixteenSpans or eightSpans is set.
    setup.wideFill = wideFillOf(setup);
}

// The width below which a triangle's rows share eight lanes (eightFill).
constexpr float EIGHT_FILL_WIDTH = 32.0f;

void CRasterizer::fill(const Setup& setup, int top, int bottom)
{
#if defined(__x86_64__)
    // Must let through only set-ups for which wideFillOf returns a function, as the pointer is
    // called unchecked. Eight-lane filling also depends on the triangle's width, so it is decided
    // here for each triangle and not in prepare.
    if (setup.sixteenSpans ||
        (setup.eightSpans && std::max({setup.x[0], setup.x[1], setup.x[2]}) -
                                     std::min({setup.x[0], setup.x[1], setup.x[2]}) <
                                 EIGHT_FILL_WIDTH))
    {
        return (this->*setup.wideFill)(setup, top, bottom);
    }
#endif
    const RowWalk& walk = setup.walk;
    // Cut to the caller's rows, so a triangle can be drawn in parts; where the ranges do not meet,
    // the loop does not run.
    for (int row = std::max(walk.rowStart, top); row < std::min(walk.rowEnd, bottom); ++row)
    {
        int first = 0;
        int last = 0;
        if (walk.span(row, m_target.width, first, last))
        {
            shadeSpan(setup, row, first, last);
        }
    }
}

CRasterizer::FillFunction CRasterizer::wideFillOf(const Setup& setup) const
{
#if defined(__x86_64__)
    if (setup.sixteenSpans)
    {
        // The bits must agree with those that sixteenFillOf expects: z-tested, modulated and
        // trilinear without fog is 1 + 2 + 4 = 7.
        const size_t choices = (setup.zTest ? 1 : 0) |
                               (setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE ? 2 : 0) |
                               (setup.mipSpans ? 4 : 0) | (m_state.fog ? 8 : 0);
        return sixteenFillOf(setup.textured, choices);
    }
    if (setup.eightSpans)
    {
        return eightFillOf(setup.zTest, setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE);
    }
#else
    (void)setup;
#endif
    return nullptr;
}

CRasterizer::SpanFunction CRasterizer::spanOf(const Setup& setup) const
{
#if defined(__x86_64__)
    if (setup.mipSpans || (setup.quadSpans && m_path >= RasterPath::AVX2))
    {
        const bool linear = setup.mipSpans || m_state.magFilter == D3DTFG_LINEAR;
        const bool modulate = setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE;
        // The blend bit can stand for source alpha over the target alone, because with blending
        // on, simpleSpans requires alphaOver. A z-tested, bilinear, modulated span is 1 + 2 + 4 =
        // 7, and 39 when blended.
        const size_t choices = (setup.zTest ? 1 : 0) | (linear ? 2 : 0) | (modulate ? 4 : 0) |
                               (setup.mipSpans ? 8 : 0) | (m_state.fog ? 16 : 0) |
                               (m_state.blend ? 32 : 0);
        return octSpanOf(choices);
    }
#endif
#if defined(__SSE2__)
    // On x86-64 only the SSE2 path gets here, as AVX2 and up returned above. No fog choice is
    // passed because simpleSpans refuses fog below AVX2.
    if (setup.quadSpans)
    {
        return quadSpanOf(setup.zTest, m_state.magFilter == D3DTFG_LINEAR,
                          setup.colourStage == StageKind::MODULATE_TEXTURE_DIFFUSE);
    }
#if defined(__x86_64__)
    if (setup.colourSpans)
    {
        return colourSpanOf(setup.zTest, m_state.fog);
    }
#endif
    // The other common cases get loops of their own, free of the tests they do
    // not need, with the colour arithmetic on four channels at once.
    const bool general = setup.post || !setup.target565 || setup.colourStage == StageKind::GENERAL;
    // Reached by states the wider loops turned down, such as another z function or, on SSE2, fog.
    if (m_path != RasterPath::PLAIN && !general)
    {
        return spanLoopOf(setup.textured, setup.zTest, m_state.fog, false);
    }
#endif
    // The loop that handles every state, and the only one the PLAIN path uses.
    return spanLoopOf(true, true, true, true);
}
