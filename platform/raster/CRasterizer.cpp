#include "platform/raster/CRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

enum Attribute
{
    ATTR_Z,
    ATTR_Q, // 1/w
    ATTR_S, // u/w
    ATTR_T, // v/w
    ATTR_R,
    ATTR_G,
    ATTR_B,
    ATTR_A,
    ATTR_FOG,
    ATTR_SR,
    ATTR_SG,
    ATTR_SB,
    ATTR_COUNT,
};

// Vertices further out than this are refused rather than walked.
constexpr float COORDINATE_LIMIT = 1.0e6f;
// Texel coordinates are kept inside this range before they become integers.
constexpr float TEXEL_LIMIT = 1.0e7f;

struct Rgba
{
    int r;
    int g;
    int b;
    int a;
};

inline int mul255(int a, int b)
{
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline int floorToInt(float f)
{
    f = f < -TEXEL_LIMIT ? -TEXEL_LIMIT : (f > TEXEL_LIMIT ? TEXEL_LIMIT : f);
    if (!(f == f))
    {
        return 0;
    }
    const int i = static_cast<int>(f);
    return i - (f < static_cast<float>(i) ? 1 : 0);
}

inline float fastLog2(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<float>(static_cast<int>(bits >> 23) - 127) +
           static_cast<float>(bits & 0x7FFFFF) * (1.0f / 8388608.0f);
}

inline bool compare(uint32_t func, uint32_t value, uint32_t reference)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < reference;
    case D3DCMP_EQUAL:
        return value == reference;
    case D3DCMP_LESSEQUAL:
        return value <= reference;
    case D3DCMP_GREATER:
        return value > reference;
    case D3DCMP_NOTEQUAL:
        return value != reference;
    case D3DCMP_GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

inline Rgba unpack(uint32_t argb)
{
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
            static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
}

inline uint32_t lerpArgb(uint32_t a, uint32_t b, uint32_t weight) // weight 0..256 toward b
{
    const uint32_t inverse = 256 - weight;
    const uint32_t rb = ((a & 0x00FF00FF) * inverse + (b & 0x00FF00FF) * weight) >> 8;
    const uint32_t ag = ((a >> 8) & 0x00FF00FF) * inverse + ((b >> 8) & 0x00FF00FF) * weight;
    return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

inline int wrapCoordinate(int i, int size, uint32_t mode)
{
    switch (mode)
    {
    case D3DTADDRESS_CLAMP:
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    case D3DTADDRESS_MIRROR:
    {
        const int m = i & (2 * size - 1);
        return m >= size ? 2 * size - 1 - m : m;
    }
    default:
        return i & (size - 1);
    }
}

struct Sampler
{
    const RasterTexture* texture;
    uint32_t addressU;
    uint32_t addressV;

    uint32_t point(int level, float u, float v) const
    {
        const int wl = std::max(texture->widthLog2 - level, 0);
        const int hl = std::max(texture->heightLog2 - level, 0);
        const int iu =
            wrapCoordinate(floorToInt(u * static_cast<float>(1 << wl)), 1 << wl, addressU);
        const int iv =
            wrapCoordinate(floorToInt(v * static_cast<float>(1 << hl)), 1 << hl, addressV);
        return texture->levels[level][(iv << wl) + iu];
    }

    uint32_t linear(int level, float u, float v) const
    {
        const int wl = std::max(texture->widthLog2 - level, 0);
        const int hl = std::max(texture->heightLog2 - level, 0);
        const int w = 1 << wl;
        const int h = 1 << hl;
        const float fu = u * static_cast<float>(w) - 0.5f;
        const float fv = v * static_cast<float>(h) - 0.5f;
        const int iu = floorToInt(fu);
        const int iv = floorToInt(fv);
        const uint32_t wu =
            static_cast<uint32_t>(std::clamp(fu - static_cast<float>(iu), 0.0f, 1.0f) * 256.0f);
        const uint32_t wv =
            static_cast<uint32_t>(std::clamp(fv - static_cast<float>(iv), 0.0f, 1.0f) * 256.0f);
        const int u0 = wrapCoordinate(iu, w, addressU);
        const int u1 = wrapCoordinate(iu + 1, w, addressU);
        const uint32_t* row0 = texture->levels[level] + (wrapCoordinate(iv, h, addressV) << wl);
        const uint32_t* row1 = texture->levels[level] + (wrapCoordinate(iv + 1, h, addressV) << wl);
        return lerpArgb(lerpArgb(row0[u0], row0[u1], wu), lerpArgb(row1[u0], row1[u1], wu), wv);
    }

    uint32_t level(int level, float u, float v, bool filtered) const
    {
        return filtered ? linear(level, u, v) : point(level, u, v);
    }
};

int blendFactor(uint32_t factor, int source, int sourceAlpha, int dest, int destAlpha, bool alpha)
{
    switch (factor)
    {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return source;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - source;
    case D3DBLEND_SRCALPHA:
        return sourceAlpha;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sourceAlpha;
    case D3DBLEND_DESTALPHA:
        return destAlpha;
    case D3DBLEND_INVDESTALPHA:
        return 255 - destAlpha;
    case D3DBLEND_DESTCOLOR:
        return dest;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - dest;
    case D3DBLEND_SRCALPHASAT:
        return alpha ? 255 : std::min(sourceAlpha, 255 - destAlpha);
    default:
        return 0;
    }
}

inline int combineArgument(uint32_t arg,
                           const Rgba& diffuse,
                           const Rgba& texel,
                           const Rgba& specular,
                           const Rgba& factor,
                           int channel)
{
    const Rgba* from = &diffuse;
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_TEXTURE:
        from = &texel;
        break;
    case D3DTA_TFACTOR:
        from = &factor;
        break;
    case D3DTA_SPECULAR:
        from = &specular;
        break;
    default:
        break;
    }
    const int values[4] = {from->r, from->g, from->b, from->a};
    const int value = (arg & D3DTA_ALPHAREPLICATE) != 0 ? from->a : values[channel];
    return (arg & D3DTA_COMPLEMENT) != 0 ? 255 - value : value;
}

inline int combine(uint32_t op, int arg1, int arg2, int diffuseAlpha, int textureAlpha, int current)
{
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return arg1;
    case D3DTOP_SELECTARG2:
        return arg2;
    case D3DTOP_MODULATE:
        return mul255(arg1, arg2);
    case D3DTOP_MODULATE2X:
        return clamp255(2 * mul255(arg1, arg2));
    case D3DTOP_MODULATE4X:
        return clamp255(4 * mul255(arg1, arg2));
    case D3DTOP_ADD:
        return clamp255(arg1 + arg2);
    case D3DTOP_ADDSIGNED:
        return clamp255(arg1 + arg2 - 128);
    case D3DTOP_SUBTRACT:
        return clamp255(arg1 - arg2);
    case D3DTOP_BLENDDIFFUSEALPHA:
        return mul255(arg1, diffuseAlpha) + mul255(arg2, 255 - diffuseAlpha);
    case D3DTOP_BLENDTEXTUREALPHA:
        return mul255(arg1, textureAlpha) + mul255(arg2, 255 - textureAlpha);
    default: // disabled: the stage passes the colour it was given
        return current;
    }
}

// The common stage set-ups, combined without the general argument fetch.
enum class StageKind
{
    GENERAL,
    MODULATE_TEXTURE_DIFFUSE,
    SELECT_TEXTURE,
    SELECT_DIFFUSE,
};

StageKind colourKind(const RasterState& s)
{
    if (s.colorOp == D3DTOP_MODULATE && s.colorArg1 == D3DTA_TEXTURE &&
        (s.colorArg2 == D3DTA_DIFFUSE || s.colorArg2 == D3DTA_CURRENT))
    {
        return StageKind::MODULATE_TEXTURE_DIFFUSE;
    }
    if (s.colorOp == D3DTOP_SELECTARG1 && s.colorArg1 == D3DTA_TEXTURE)
    {
        return StageKind::SELECT_TEXTURE;
    }
    if (s.colorOp == D3DTOP_DISABLE ||
        (s.colorOp == D3DTOP_SELECTARG2 &&
         (s.colorArg2 == D3DTA_DIFFUSE || s.colorArg2 == D3DTA_CURRENT)))
    {
        return StageKind::SELECT_DIFFUSE;
    }
    return StageKind::GENERAL;
}

StageKind alphaKind(const RasterState& s)
{
    if (s.alphaOp == D3DTOP_MODULATE && s.alphaArg1 == D3DTA_TEXTURE &&
        (s.alphaArg2 == D3DTA_DIFFUSE || s.alphaArg2 == D3DTA_CURRENT))
    {
        return StageKind::MODULATE_TEXTURE_DIFFUSE;
    }
    if (s.alphaOp == D3DTOP_SELECTARG1 && s.alphaArg1 == D3DTA_TEXTURE)
    {
        return StageKind::SELECT_TEXTURE;
    }
    if (s.alphaOp == D3DTOP_DISABLE ||
        (s.alphaOp == D3DTOP_SELECTARG2 &&
         (s.alphaArg2 == D3DTA_DIFFUSE || s.alphaArg2 == D3DTA_CURRENT)))
    {
        return StageKind::SELECT_DIFFUSE;
    }
    return StageKind::GENERAL;
}

bool usesTexture(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    if (op == D3DTOP_DISABLE)
    {
        return false;
    }
    return (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE ||
           ((arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && op != D3DTOP_SELECTARG1) ||
           op == D3DTOP_BLENDTEXTUREALPHA;
}

} // namespace

struct CRasterizer::Setup
{
    float originX;
    float originY;
    float base[ATTR_COUNT];
    float ddx[ATTR_COUNT];
    float ddy[ATTR_COUNT];
    float x[3];
    float y[3];

    float at(int attribute, float px, float py) const
    {
        return base[attribute] + ddx[attribute] * (px - originX) + ddy[attribute] * (py - originY);
    }
};

void CRasterizer::setTarget(const RasterTarget& target, const RasterDepth& depth)
{
    m_target = target;
    m_depth = depth;
}

void CRasterizer::drawTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c)
{
    const TLVertex* v[3] = {&a, &b, &c};
    for (const TLVertex* vertex : v)
    {
        if (!(std::fabs(vertex->sx) < COORDINATE_LIMIT &&
              std::fabs(vertex->sy) < COORDINATE_LIMIT && std::isfinite(vertex->sz) &&
              std::isfinite(vertex->rhw) && std::isfinite(vertex->tu0) &&
              std::isfinite(vertex->tv0) && std::isfinite(vertex->tu1) &&
              std::isfinite(vertex->tv1)))
        {
            return;
        }
    }
    const float area = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
    if (area == 0.0f || (m_state.cullMode == D3DCULL_CCW && area < 0.0f) ||
        (m_state.cullMode == D3DCULL_CW && area > 0.0f))
    {
        return;
    }

    Setup setup{};
    setup.originX = a.sx;
    setup.originY = a.sy;
    float values[3][ATTR_COUNT];
    const bool flat = m_state.shadeMode == D3DSHADE_FLAT;
    for (int i = 0; i < 3; ++i)
    {
        const TLVertex& vertex = *v[i];
        const TLVertex& lit = flat ? a : vertex;
        const float q = m_state.perspective ? vertex.rhw : 1.0f;
        const bool second = m_state.texCoordIndex == 1;
        float u = second ? vertex.tu1 : vertex.tu0;
        float w = second ? vertex.tv1 : vertex.tv0;
        if (i > 0)
        {
            // Wrapped coordinates take the shorter way round the unit square.
            const float u0 = second ? a.tu1 : a.tu0;
            const float w0 = second ? a.tv1 : a.tv0;
            if ((m_state.wrap & D3DWRAP_U) != 0)
            {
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
        values[i][ATTR_FOG] = static_cast<float>(vertex.specular >> 24);
        values[i][ATTR_SR] = static_cast<float>((lit.specular >> 16) & 0xFF);
        values[i][ATTR_SG] = static_cast<float>((lit.specular >> 8) & 0xFF);
        values[i][ATTR_SB] = static_cast<float>(lit.specular & 0xFF);
        setup.x[i] = vertex.sx;
        setup.y[i] = vertex.sy;
    }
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
        setup.ddx[k] = (d1 * dy2 - d2 * dy1) * inverseArea;
        setup.ddy[k] = (d2 * dx1 - d1 * dx2) * inverseArea;
    }

    if (m_state.fillMode == D3DFILL_WIREFRAME || m_state.fillMode == D3DFILL_POINT)
    {
        for (int i = 0; i < 3; ++i)
        {
            drawEdge(setup, setup.x[i], setup.y[i], setup.x[(i + 1) % 3], setup.y[(i + 1) % 3]);
        }
        return;
    }
    fill(setup);
}

void CRasterizer::fill(const Setup& setup)
{
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int i, int j) { return setup.y[i] < setup.y[j]; });
    const float x0 = setup.x[order[0]], y0 = setup.y[order[0]];
    const float x1 = setup.x[order[1]], y1 = setup.y[order[1]];
    const float x2 = setup.x[order[2]], y2 = setup.y[order[2]];
    const bool longEdgeLeft = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0) > 0.0f;
    const float slopeLong = (x2 - x0) / (y2 - y0);
    const float slopeTop = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0f;
    const float slopeBottom = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0.0f;

    const int rowStart = std::max(static_cast<int>(std::ceil(y0 - 0.5f)), 0);
    const int rowMiddle = static_cast<int>(std::ceil(y1 - 0.5f));
    const int rowEnd = std::min(static_cast<int>(std::ceil(y2 - 0.5f)), m_target.height);
    for (int row = rowStart; row < rowEnd; ++row)
    {
        const float yc = static_cast<float>(row) + 0.5f;
        const float xLong = x0 + (yc - y0) * slopeLong;
        const float xShort =
            row < rowMiddle ? x0 + (yc - y0) * slopeTop : x1 + (yc - y1) * slopeBottom;
        const float left = longEdgeLeft ? xLong : xShort;
        const float right = longEdgeLeft ? xShort : xLong;
        const int first = std::max(static_cast<int>(std::ceil(left - 0.5f)), 0);
        const int last = std::min(static_cast<int>(std::ceil(right - 0.5f)), m_target.width);
        if (first < last)
        {
            shadeSpan(setup, row, first, last);
        }
    }
}

void CRasterizer::drawEdge(const Setup& setup, float x0, float y0, float x1, float y1)
{
    // Steps the longer axis one pixel centre at a time; the end point is left to the next edge.
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const float from = alongX ? x0 : y0;
    const float to = alongX ? x1 : y1;
    const float step = alongX ? (dx != 0.0f ? dy / dx : 0.0f) : dx / dy;
    const int first = static_cast<int>(std::ceil(std::min(from, to) - 0.5f));
    const int last = static_cast<int>(std::ceil(std::max(from, to) - 0.5f));
    for (int i = first; i < last; ++i)
    {
        const float major = static_cast<float>(i) + 0.5f;
        const float minor = (alongX ? y0 : x0) + (major - from) * step;
        const int px = alongX ? i : static_cast<int>(std::floor(minor));
        const int py = alongX ? static_cast<int>(std::floor(minor)) : i;
        if (px >= 0 && py >= 0 && px < m_target.width && py < m_target.height)
        {
            shadeSpan(setup, py, px, px + 1);
        }
    }
}

void CRasterizer::shadeSpan(const Setup& setup, int y, int x0, int x1)
{
    const RasterState& s = m_state;
    const float px = static_cast<float>(x0) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;

    float z = setup.at(ATTR_Z, px, py);
    float q = setup.at(ATTR_Q, px, py);
    float sq = setup.at(ATTR_S, px, py);
    float tq = setup.at(ATTR_T, px, py);
    const float dz = setup.ddx[ATTR_Z];
    const float dq = setup.ddx[ATTR_Q];
    const float ds = setup.ddx[ATTR_S];
    const float dt = setup.ddx[ATTR_T];

    // Colours and fog step in 16.16 fixed point.
    auto fixed = [](float f) { return static_cast<int>(f * 65536.0f); };
    int colour[8] = {fixed(setup.at(ATTR_R, px, py)),   fixed(setup.at(ATTR_G, px, py)),
                     fixed(setup.at(ATTR_B, px, py)),   fixed(setup.at(ATTR_A, px, py)),
                     fixed(setup.at(ATTR_FOG, px, py)), fixed(setup.at(ATTR_SR, px, py)),
                     fixed(setup.at(ATTR_SG, px, py)),  fixed(setup.at(ATTR_SB, px, py))};
    const int colourStep[8] = {fixed(setup.ddx[ATTR_R]),   fixed(setup.ddx[ATTR_G]),
                               fixed(setup.ddx[ATTR_B]),   fixed(setup.ddx[ATTR_A]),
                               fixed(setup.ddx[ATTR_FOG]), fixed(setup.ddx[ATTR_SR]),
                               fixed(setup.ddx[ATTR_SG]),  fixed(setup.ddx[ATTR_SB])};

    uint16_t* pixels =
        reinterpret_cast<uint16_t*>(m_target.bits + static_cast<size_t>(y) * m_target.pitch);
    uint16_t* depths =
        m_depth.bits != nullptr
            ? reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
            : nullptr;
    const bool zTest = s.zEnable && depths != nullptr;
    const bool zWrite = zTest && s.zWrite;

    const bool textured = m_texture != nullptr && m_texture->levelCount > 0 &&
                          (usesTexture(s.colorOp, s.colorArg1, s.colorArg2) ||
                           usesTexture(s.alphaOp, s.alphaArg1, s.alphaArg2));
    const Sampler sampler{m_texture, s.addressU, s.addressV};
    const bool mipped = textured && m_texture->levelCount > 1 && s.mipFilter != D3DTFP_NONE;
    const bool needLod = textured && (mipped || s.magFilter != s.minFilter);
    const float texWidth = textured ? static_cast<float>(1 << m_texture->widthLog2) : 0.0f;
    const float texHeight = textured ? static_cast<float>(1 << m_texture->heightLog2) : 0.0f;
    const float dsy = setup.ddy[ATTR_S];
    const float dty = setup.ddy[ATTR_T];
    const float dqy = setup.ddy[ATTR_Q];

    const StageKind colourStage = colourKind(s);
    const StageKind alphaStage = alphaKind(s);
    const Rgba factor = unpack(s.textureFactor);
    const Rgba fogColour = unpack(s.fogColor);
    const PixelLayout& out = m_target.layout;
    const bool destHasAlpha = out.alpha.bits != 0;

    for (int x = x0; x < x1; ++x)
    {
        uint32_t depth = 0;
        if (zTest)
        {
            const float zc = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
            depth = static_cast<uint32_t>(zc * 65535.0f + 0.5f);
            if (!compare(s.zFunc, depth, depths[x]))
            {
                goto next;
            }
        }
        {
            const Rgba diffuse{clamp255(colour[0] >> 16), clamp255(colour[1] >> 16),
                               clamp255(colour[2] >> 16), clamp255(colour[3] >> 16)};
            Rgba texel{255, 255, 255, 255};
            if (textured)
            {
                const float w = 1.0f / q;
                const float u = sq * w;
                const float v = tq * w;
                uint32_t argb = 0;
                float lod = 0.0f;
                if (needLod)
                {
                    const float ux = (ds - u * dq) * w * texWidth;
                    const float vx = (dt - v * dq) * w * texHeight;
                    const float uy = (dsy - u * dqy) * w * texWidth;
                    const float vy = (dty - v * dqy) * w * texHeight;
                    lod = 0.5f * fastLog2(std::max(ux * ux + vx * vx, uy * uy + vy * vy));
                }
                if (lod <= 0.0f)
                {
                    argb = sampler.level(0, u, v, s.magFilter == D3DTFG_LINEAR);
                }
                else
                {
                    const bool filtered = s.minFilter == D3DTFN_LINEAR;
                    const int top = m_texture->levelCount - 1;
                    if (!mipped)
                    {
                        argb = sampler.level(0, u, v, filtered);
                    }
                    else if (s.mipFilter == D3DTFP_POINT)
                    {
                        argb = sampler.level(std::min(static_cast<int>(lod + 0.5f), top), u, v,
                                             filtered);
                    }
                    else
                    {
                        const int level = std::min(static_cast<int>(lod), top);
                        argb = sampler.level(level, u, v, filtered);
                        if (level < top)
                        {
                            const uint32_t weight =
                                static_cast<uint32_t>((lod - static_cast<float>(level)) * 256.0f);
                            argb = lerpArgb(argb, sampler.level(level + 1, u, v, filtered),
                                            std::min(weight, 256u));
                        }
                    }
                }
                texel = unpack(argb);
            }

            Rgba result;
            switch (colourStage)
            {
            case StageKind::MODULATE_TEXTURE_DIFFUSE:
                result.r = mul255(texel.r, diffuse.r);
                result.g = mul255(texel.g, diffuse.g);
                result.b = mul255(texel.b, diffuse.b);
                break;
            case StageKind::SELECT_TEXTURE:
                result.r = texel.r;
                result.g = texel.g;
                result.b = texel.b;
                break;
            case StageKind::SELECT_DIFFUSE:
                result.r = diffuse.r;
                result.g = diffuse.g;
                result.b = diffuse.b;
                break;
            default:
            {
                const Rgba specularColour{clamp255(colour[5] >> 16), clamp255(colour[6] >> 16),
                                          clamp255(colour[7] >> 16), 255};
                int* channels[3] = {&result.r, &result.g, &result.b};
                const int current[3] = {diffuse.r, diffuse.g, diffuse.b};
                for (int c = 0; c < 3; ++c)
                {
                    *channels[c] = combine(
                        s.colorOp,
                        combineArgument(s.colorArg1, diffuse, texel, specularColour, factor, c),
                        combineArgument(s.colorArg2, diffuse, texel, specularColour, factor, c),
                        diffuse.a, texel.a, current[c]);
                }
                break;
            }
            }
            switch (alphaStage)
            {
            case StageKind::MODULATE_TEXTURE_DIFFUSE:
                result.a = mul255(texel.a, diffuse.a);
                break;
            case StageKind::SELECT_TEXTURE:
                result.a = texel.a;
                break;
            case StageKind::SELECT_DIFFUSE:
                result.a = diffuse.a;
                break;
            default:
            {
                const Rgba specularColour{clamp255(colour[5] >> 16), clamp255(colour[6] >> 16),
                                          clamp255(colour[7] >> 16), 255};
                result.a =
                    combine(s.alphaOp,
                            combineArgument(s.alphaArg1, diffuse, texel, specularColour, factor, 3),
                            combineArgument(s.alphaArg2, diffuse, texel, specularColour, factor, 3),
                            diffuse.a, texel.a, diffuse.a);
                break;
            }
            }

            if (s.alphaTest && !compare(s.alphaFunc, static_cast<uint32_t>(result.a), s.alphaRef))
            {
                goto next;
            }
            if (s.specular)
            {
                result.r = clamp255(result.r + (colour[5] >> 16));
                result.g = clamp255(result.g + (colour[6] >> 16));
                result.b = clamp255(result.b + (colour[7] >> 16));
            }
            if (s.fog)
            {
                const int f = clamp255(colour[4] >> 16);
                result.r = mul255(result.r, f) + mul255(fogColour.r, 255 - f);
                result.g = mul255(result.g, f) + mul255(fogColour.g, 255 - f);
                result.b = mul255(result.b, f) + mul255(fogColour.b, 255 - f);
            }
            if (s.blend)
            {
                const uint32_t destArgb = decodeArgb(out, pixels[x]);
                const Rgba d = unpack(destHasAlpha ? destArgb : (destArgb | 0xFF000000));
                const int srcR = result.r, srcG = result.g, srcB = result.b, srcA = result.a;
                auto mix = [&](int src, int dst, bool alpha)
                {
                    const int fs = blendFactor(s.srcBlend, src, srcA, dst, d.a, alpha);
                    const int fd = blendFactor(s.destBlend, src, srcA, dst, d.a, alpha);
                    return std::min(255, mul255(src, fs) + mul255(dst, fd));
                };
                result.r = mix(srcR, d.r, false);
                result.g = mix(srcG, d.g, false);
                result.b = mix(srcB, d.b, false);
                result.a = mix(srcA, d.a, true);
            }
            pixels[x] = static_cast<uint16_t>(encodeArgb(
                out, (static_cast<uint32_t>(result.a) << 24) |
                         (static_cast<uint32_t>(result.r) << 16) |
                         (static_cast<uint32_t>(result.g) << 8) | static_cast<uint32_t>(result.b)));
            if (zWrite)
            {
                depths[x] = static_cast<uint16_t>(depth);
            }
        }
    next:
        z += dz;
        q += dq;
        sq += ds;
        tq += dt;
        for (int c = 0; c < 8; ++c)
        {
            colour[c] += colourStep[c];
        }
    }
}
