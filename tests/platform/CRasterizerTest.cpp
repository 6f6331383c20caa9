#include "platform/raster/CRasterizer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Odd sides, so that spans end short of a group of four and at the target's right edge.
constexpr int WIDTH = 71;
constexpr int HEIGHT = 45;
constexpr int TEXTURE_WIDTH_LOG2 = 5;
constexpr int TEXTURE_HEIGHT_LOG2 = 4;

uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

float uniform(uint32_t& state, float low, float high)
{
    return low + (high - low) * static_cast<float>(nextRandom(state) & 0xFFFF) / 65535.0f;
}

// A noisy texture with all its mip levels (or the top one alone), so that any sampling slip shows.
struct Texture
{
    std::vector<std::vector<uint32_t>> levels;
    RasterTexture raster;

    explicit Texture(int widthLog2 = TEXTURE_WIDTH_LOG2,
                     int heightLog2 = TEXTURE_HEIGHT_LOG2,
                     bool mipped = true)
    {
        uint32_t state = 7;
        for (int level = 0; level <= (mipped ? std::max(widthLog2, heightLog2) : 0); ++level)
        {
            const int w = std::max(1, (1 << widthLog2) >> level);
            const int h = std::max(1, (1 << heightLog2) >> level);
            levels.emplace_back(static_cast<size_t>(w) * h);
            for (uint32_t& texel : levels.back())
            {
                texel = nextRandom(state) | (nextRandom(state) << 24);
            }
        }
        for (size_t i = 0; i < levels.size(); ++i)
        {
            raster.levels[i] = levels[i].data();
        }
        raster.widthLog2 = widthLog2;
        raster.heightLog2 = heightLog2;
        raster.levelCount = static_cast<int>(levels.size());
    }
};

// Overlapping triangles of every size, some reaching past the target, with their own z, rhw,
// colours, fog and coordinates beyond the unit square.
std::vector<TLVertex> scene()
{
    std::vector<TLVertex> vertices;
    uint32_t state = 99;
    for (int i = 0; i < 300; ++i)
    {
        const float size = i % 10 == 0 ? 90.0f : uniform(state, 2.0f, 30.0f);
        const float cx = uniform(state, -10.0f, WIDTH + 10.0f);
        const float cy = uniform(state, -10.0f, HEIGHT + 10.0f);
        for (int k = 0; k < 3; ++k)
        {
            TLVertex v;
            v.sx = cx + uniform(state, -size, size);
            v.sy = cy + uniform(state, -size, size);
            v.sz = uniform(state, 0.0f, 1.0f);
            v.rhw = uniform(state, 0.05f, 2.0f);
            v.diffuse = nextRandom(state) | (nextRandom(state) << 24);
            v.specular = nextRandom(state) << 8;
            v.tu0 = uniform(state, -3.0f, 3.0f);
            v.tv0 = uniform(state, -3.0f, 3.0f);
            vertices.push_back(v);
        }
    }
    return vertices;
}

// Layers of quads over the whole target with their textures magnified or nearly (from a tenth of a
// texel a pixel to a few texels on the widest texture), turned so that texel rows cross the pixel
// rows and some run right to left, and crossing the texture's edges: the spans whose texels lie
// within a few neighbouring columns and rows, and those just beyond.
std::vector<TLVertex> magnifiedScene()
{
    constexpr int COLUMNS = 4;
    constexpr int ROWS = 3;
    const float scales[] = {0.0004f, 0.002f, 0.005f, 0.02f, 0.08f}; // textures a pixel
    std::vector<TLVertex> vertices;
    uint32_t state = 5;
    for (const float scale : scales)
    {
        const float angle = uniform(state, -3.14159f, 3.14159f);
        const float u0 = uniform(state, -3.0f, 3.0f);
        const float v0 = uniform(state, -3.0f, 3.0f);
        std::vector<TLVertex> corners;
        for (int j = 0; j <= ROWS; ++j)
        {
            for (int i = 0; i <= COLUMNS; ++i)
            {
                TLVertex v;
                v.sx = static_cast<float>(WIDTH * i) / COLUMNS;
                v.sy = static_cast<float>(HEIGHT * j) / ROWS;
                v.sz = uniform(state, 0.0f, 1.0f);
                v.rhw = uniform(state, 0.5f, 1.5f);
                v.diffuse = nextRandom(state) | (nextRandom(state) << 24);
                v.specular = nextRandom(state) << 8;
                v.tu0 = u0 + scale * (std::cos(angle) * v.sx - std::sin(angle) * v.sy);
                v.tv0 = v0 + scale * (std::sin(angle) * v.sx + std::cos(angle) * v.sy);
                corners.push_back(v);
            }
        }
        const auto corner = [&](int i, int j) { return corners[j * (COLUMNS + 1) + i]; };
        for (int j = 0; j < ROWS; ++j)
        {
            for (int i = 0; i < COLUMNS; ++i)
            {
                for (const TLVertex& v : {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1),
                                          corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)})
                {
                    vertices.push_back(v);
                }
            }
        }
    }
    return vertices;
}

struct Picture
{
    std::vector<uint16_t> pixels = std::vector<uint16_t>(WIDTH * HEIGHT, 0x1234);
    std::vector<uint16_t> depths = std::vector<uint16_t>(WIDTH * HEIGHT, 0xFFFF);
};

// threads 0: one triangle at a time; otherwise the list shared among that many threads.
Picture drawVertices(const std::vector<TLVertex>& vertices,
                     const RasterState& state,
                     RasterPath path,
                     int threads,
                     const PixelLayout& layout,
                     const RasterTexture* texture)
{
    Picture picture;
    CRasterizer rasterizer;
    rasterizer.setTarget(
        {reinterpret_cast<uint8_t*>(picture.pixels.data()), WIDTH * 2, WIDTH, HEIGHT, layout},
        {reinterpret_cast<uint8_t*>(picture.depths.data()), WIDTH * 2});
    rasterizer.setState(state);
    rasterizer.setTexture(texture);
    rasterizer.setPath(path);
    if (threads == 0)
    {
        for (size_t i = 0; i + 2 < vertices.size(); i += 3)
        {
            rasterizer.drawTriangle(vertices[i], vertices[i + 1], vertices[i + 2]);
        }
    }
    else
    {
        rasterizer.drawTriangleList(vertices.data(), vertices.size() / 3, threads);
    }
    return picture;
}

const std::vector<TLVertex>& sceneVertices()
{
    static const std::vector<TLVertex> vertices = scene();
    return vertices;
}

struct PathCase
{
    const char* name;
    void (*change)(RasterState&);
    SurfacePixelFormat (*format)();
    bool textured = true;
};

RasterState bilinearModulated()
{
    RasterState s;
    s.magFilter = D3DTFG_LINEAR;
    s.minFilter = D3DTFN_LINEAR;
    return s;
}

const PathCase PATH_CASES[] = {
    {"bilinear, modulated, z LESSEQUAL", [](RasterState&) {}, formatRgb565},
    {"point",
     [](RasterState& s)
     {
         s.magFilter = D3DTFG_POINT;
         s.minFilter = D3DTFN_POINT;
     },
     formatRgb565},
    {"texture only", [](RasterState& s) { s.colorOp = D3DTOP_SELECTARG1; }, formatRgb565},
    {"no z test", [](RasterState& s) { s.zEnable = false; }, formatRgb565},
    {"no z write", [](RasterState& s) { s.zWrite = false; }, formatRgb565},
    {"z NOTEQUAL", [](RasterState& s) { s.zFunc = D3DCMP_NOTEQUAL; }, formatRgb565},
    {"fog",
     [](RasterState& s)
     {
         s.fog = true;
         s.fogColor = 0xFF8040C0;
     },
     formatRgb565},
    {"trilinear mip levels", [](RasterState& s) { s.mipFilter = D3DTFP_LINEAR; }, formatRgb565},
    {"fog, trilinear mip levels",
     [](RasterState& s)
     {
         s.fog = true;
         s.fogColor = 0xFF8040C0;
         s.mipFilter = D3DTFP_LINEAR;
     },
     formatRgb565},
    {"fog, point, texture only, no z test",
     [](RasterState& s)
     {
         s.fog = true;
         s.fogColor = 0x00FF10E0;
         s.magFilter = D3DTFG_POINT;
         s.minFilter = D3DTFN_POINT;
         s.colorOp = D3DTOP_SELECTARG1;
         s.zEnable = false;
     },
     formatRgb565},
    {"trilinear mip levels, clamped",
     [](RasterState& s)
     {
         s.mipFilter = D3DTFP_LINEAR;
         s.addressU = s.addressV = D3DTADDRESS_CLAMP;
     },
     formatRgb565},
    {"trilinear mip levels, clamped across only",
     [](RasterState& s)
     {
         s.mipFilter = D3DTFP_LINEAR;
         s.addressU = D3DTADDRESS_CLAMP;
     },
     formatRgb565},
    {"min point, mag linear", [](RasterState& s) { s.minFilter = D3DTFN_POINT; }, formatRgb565},
    {"clamped", [](RasterState& s) { s.addressU = s.addressV = D3DTADDRESS_CLAMP; }, formatRgb565},
    {"diffuse only", [](RasterState& s) { s.colorOp = D3DTOP_SELECTARG2; }, formatRgb565},
    {"blended",
     [](RasterState& s)
     {
         s.blend = true;
         s.srcBlend = D3DBLEND_SRCALPHA;
         s.destBlend = D3DBLEND_INVSRCALPHA;
     },
     formatRgb565},
    {"blended, fog, trilinear mip levels",
     [](RasterState& s)
     {
         s.blend = true;
         s.srcBlend = D3DBLEND_SRCALPHA;
         s.destBlend = D3DBLEND_INVSRCALPHA;
         s.fog = true;
         s.fogColor = 0xFF8040C0;
         s.mipFilter = D3DTFP_LINEAR;
         s.alphaOp = D3DTOP_MODULATE;
     },
     formatRgb565},
    {"blended, alpha modulated",
     [](RasterState& s)
     {
         s.blend = true;
         s.srcBlend = D3DBLEND_SRCALPHA;
         s.destBlend = D3DBLEND_INVSRCALPHA;
         s.alphaOp = D3DTOP_MODULATE;
     },
     formatRgb565},
    {"blended, point, no z test",
     [](RasterState& s)
     {
         s.blend = true;
         s.srcBlend = D3DBLEND_SRCALPHA;
         s.destBlend = D3DBLEND_INVSRCALPHA;
         s.magFilter = D3DTFG_POINT;
         s.minFilter = D3DTFN_POINT;
         s.zEnable = false;
     },
     formatRgb565},
    {"555 target", [](RasterState&) {}, formatRgb555},
    {"no texture, modulated", [](RasterState&) {}, formatRgb565, false},
    {"no texture, diffuse only", [](RasterState& s) { s.colorOp = D3DTOP_SELECTARG2; },
     formatRgb565, false},
    {"no texture, texture only", [](RasterState& s) { s.colorOp = D3DTOP_SELECTARG1; },
     formatRgb565, false},
    {"no texture, no z test", [](RasterState& s) { s.zEnable = false; }, formatRgb565, false},
    {"no texture, no z write", [](RasterState& s) { s.zWrite = false; }, formatRgb565, false},
    {"no texture, z NOTEQUAL", [](RasterState& s) { s.zFunc = D3DCMP_NOTEQUAL; }, formatRgb565,
     false},
    {"no texture, fog",
     [](RasterState& s)
     {
         s.fog = true;
         s.fogColor = 0xFF8040C0;
     },
     formatRgb565, false},
    {"no texture, fog, no z test",
     [](RasterState& s)
     {
         s.fog = true;
         s.fogColor = 0xFFFFFFFF;
         s.zEnable = false;
     },
     formatRgb565, false},
};

// The paths this processor offers beyond the plain one.
std::vector<RasterPath> paths()
{
    switch (CRasterizer::bestPath())
    {
    case RasterPath::AVX512:
        return {RasterPath::SSE2, RasterPath::AVX2, RasterPath::AVX512};
    case RasterPath::AVX2:
        return {RasterPath::SSE2, RasterPath::AVX2};
    case RasterPath::SSE2:
        return {RasterPath::SSE2};
    default:
        return {};
    }
}

// Every path and every thread count give the plain, one-at-a-time loop's picture bit for bit.
void expectThePlainPicture(const RasterState& state,
                           const PixelLayout& layout,
                           const RasterTexture* texture,
                           const std::vector<TLVertex>& vertices = sceneVertices())
{
    const Picture plain = drawVertices(vertices, state, RasterPath::PLAIN, 0, layout, texture);
    size_t drawn = 0;
    for (uint16_t p : plain.pixels)
    {
        drawn += p != 0x1234 ? 1 : 0;
    }
    EXPECT_GT(drawn, plain.pixels.size() * 9 / 10);
    struct Variant
    {
        RasterPath path;
        int threads;
    };
    std::vector<Variant> variants = {{RasterPath::PLAIN, 4}};
    for (const RasterPath path : paths())
    {
        for (const int threads : {0, 1, 3, 8})
        {
            variants.push_back({path, threads});
        }
    }
    for (const auto& v : variants)
    {
        SCOPED_TRACE("path " + std::to_string(static_cast<int>(v.path)) + ", threads " +
                     std::to_string(v.threads));
        const Picture other = drawVertices(vertices, state, v.path, v.threads, layout, texture);
        EXPECT_EQ(other.pixels, plain.pixels);
        EXPECT_EQ(other.depths, plain.depths);
    }
}

TEST(CRasterizer, EveryPathAndThreadCountDrawsThePlainPicture)
{
    static const Texture texture;
    for (const PathCase& c : PATH_CASES)
    {
        SCOPED_TRACE(c.name);
        RasterState state = bilinearModulated();
        c.change(state);
        expectThePlainPicture(state, layoutOf(c.format()), c.textured ? &texture.raster : nullptr);
    }
}

// Textures from narrower than sixteen texels to far wider than a span reaches: the wide paths
// read a row's texels in runs, which must stop at the row's end and fall back to texel-by-texel
// reads where a run cannot hold a span's texels.
TEST(CRasterizer, TexturesOfEveryWidthDrawThePlainPicture)
{
    struct Case
    {
        const char* name;
        void (*change)(RasterState&);
        bool mipped = false;
    };
    const Case cases[] = {
        {"bilinear, modulated, z LESSEQUAL", [](RasterState&) {}},
        {"texture only, no z write",
         [](RasterState& s)
         {
             s.colorOp = D3DTOP_SELECTARG1;
             s.zWrite = false;
         }},
        {"no z test, no perspective",
         [](RasterState& s)
         {
             s.zEnable = false;
             s.perspective = false;
         }},
        {"fog",
         [](RasterState& s)
         {
             s.fog = true;
             s.fogColor = 0xFF8040C0;
         }},
        {"trilinear mip levels, fog",
         [](RasterState& s)
         {
             s.mipFilter = D3DTFP_LINEAR;
             s.fog = true;
             s.fogColor = 0xFF8040C0;
         },
         true},
        {"trilinear mip levels, clamped down",
         [](RasterState& s)
         {
             s.mipFilter = D3DTFP_LINEAR;
             s.addressV = D3DTADDRESS_CLAMP;
         },
         true},
        {"trilinear mip levels, clamped across",
         [](RasterState& s)
         {
             s.mipFilter = D3DTFP_LINEAR;
             s.addressU = D3DTADDRESS_CLAMP;
         },
         true},
    };
    for (const int widthLog2 : {3, 4, 8})
    {
        for (const Case& c : cases)
        {
            const Texture texture(widthLog2, 5, c.mipped);
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(1 << widthLog2) +
                         " texels across");
            RasterState state = bilinearModulated();
            c.change(state);
            expectThePlainPicture(state, layoutOf(formatRgb565()), &texture.raster);
        }
    }
}

// Magnified textures: the wide paths read the texel rows a set of pixels uses in runs where its
// texels lie close together, which must hold at a texture's right edge, on a texture a single
// texel tall, and where the texels lie on more rows or columns than a run holds.
TEST(CRasterizer, MagnifiedTexturesDrawThePlainPicture)
{
    struct Case
    {
        const char* name;
        void (*change)(RasterState&);
    };
    const Case cases[] = {
        {"bilinear, modulated, z LESSEQUAL", [](RasterState&) {}},
        {"texture only, no z write",
         [](RasterState& s)
         {
             s.colorOp = D3DTOP_SELECTARG1;
             s.zWrite = false;
         }},
        {"no z test", [](RasterState& s) { s.zEnable = false; }},
        {"fog",
         [](RasterState& s)
         {
             s.fog = true;
             s.fogColor = 0xFF8040C0;
         }},
        {"blended",
         [](RasterState& s)
         {
             s.blend = true;
             s.srcBlend = D3DBLEND_SRCALPHA;
             s.destBlend = D3DBLEND_INVSRCALPHA;
         }},
    };
    struct Size
    {
        int widthLog2;
        int heightLog2;
    };
    static const std::vector<TLVertex> vertices = magnifiedScene();
    for (const Size size : {Size{3, 4}, Size{5, 5}, Size{8, 8}, Size{8, 0}})
    {
        const Texture texture(size.widthLog2, size.heightLog2, false);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(1 << size.widthLog2) + " x " +
                         std::to_string(1 << size.heightLog2) + " texels");
            RasterState state = bilinearModulated();
            c.change(state);
            expectThePlainPicture(state, layoutOf(formatRgb565()), &texture.raster, vertices);
        }
    }
}

// A vertex carries two coordinate pairs and a state reads one of them: a pair that is not finite
// drops the triangle only where the state reads it (the other pair may hold anything, as the
// vertex pool's slots do where a mesh writes one pair only).
TEST(CRasterizer, OnlyTheCoordinatePairTheStateReadsMustBeFinite)
{
    static const Texture texture;
    const std::vector<TLVertex> clean = scene();
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        std::vector<TLVertex> secondBad = clean; // pair 0 holds the coordinates
        std::vector<TLVertex> firstBad = clean;  // pair 1 holds them
        for (TLVertex& v : secondBad)
        {
            v.tu1 = bad;
            v.tv1 = bad;
        }
        for (TLVertex& v : firstBad)
        {
            v.tu1 = v.tu0;
            v.tv1 = v.tv0;
            v.tu0 = bad;
            v.tv0 = bad;
        }
        const auto picture = [&](const std::vector<TLVertex>& vertices, uint32_t pair)
        {
            RasterState state = bilinearModulated();
            state.texCoordIndex = pair;
            return drawVertices(vertices, state, CRasterizer::bestPath(), 1,
                                layoutOf(formatRgb565()), &texture.raster)
                .pixels;
        };
        const std::vector<uint16_t> expected = picture(clean, 0);
        EXPECT_EQ(picture(secondBad, 0), expected);
        EXPECT_EQ(picture(firstBad, 1), expected);
        EXPECT_EQ(picture(secondBad, 1), Picture().pixels); // read, it drops every triangle
    }
}

} // namespace
