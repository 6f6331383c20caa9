#include "platform/raster/CRasterizer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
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
    int depthFirstBands = 0; // over all the lists
};

// The lists drawn in turn; threads 0: one triangle at a time, otherwise each list shared among
// that many threads.
Picture drawLists(const std::vector<std::vector<TLVertex>>& lists,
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
    for (const std::vector<TLVertex>& vertices : lists)
    {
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
            picture.depthFirstBands += rasterizer.depthFirstBands();
        }
    }
    return picture;
}

Picture drawVertices(const std::vector<TLVertex>& vertices,
                     const RasterState& state,
                     RasterPath path,
                     int threads,
                     const PixelLayout& layout,
                     const RasterTexture* texture)
{
    return drawLists({vertices}, state, path, threads, layout, texture);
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
                           const std::vector<std::vector<TLVertex>>& lists = {sceneVertices()})
{
    const Picture plain = drawLists(lists, state, RasterPath::PLAIN, 0, layout, texture);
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
        const Picture other = drawLists(lists, state, v.path, v.threads, layout, texture);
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
            expectThePlainPicture(state, layoutOf(formatRgb565()), &texture.raster, {vertices});
        }
    }
}

// A vertex of its own colours, fog and coordinates at x, y and depth z.
TLVertex vertexAt(float x, float y, float z, uint32_t& state)
{
    TLVertex v;
    v.sx = x;
    v.sy = y;
    v.sz = z;
    v.rhw = uniform(state, 0.5f, 1.5f);
    v.diffuse = nextRandom(state) | (nextRandom(state) << 24);
    v.specular = nextRandom(state) << 8;
    v.tu0 = 0.05f * x + uniform(state, -0.5f, 0.5f);
    v.tv0 = 0.05f * y + uniform(state, -0.5f, 0.5f);
    return v;
}

// Layers of quads over the whole target, back to front or front to back, their depths varying
// enough that neighbouring layers cross. With gaps, every layer but the first has its quads
// shrunk by random amounts, so that their edges fall anywhere and what lies below shows there.
std::vector<TLVertex> layeredScene(int layers, int columns, int rows, bool backToFront, bool gaps)
{
    std::vector<TLVertex> vertices;
    uint32_t state = 31 + static_cast<uint32_t>(layers * columns * rows);
    const float cellWidth = static_cast<float>(WIDTH) / static_cast<float>(columns);
    const float cellHeight = static_cast<float>(HEIGHT) / static_cast<float>(rows);
    for (int layer = 0; layer < layers; ++layer)
    {
        const int depthRank = backToFront ? layers - 1 - layer : layer;
        const float z = 0.1f + 0.8f * static_cast<float>(depthRank) / static_cast<float>(layers);
        for (int j = 0; j < rows; ++j)
        {
            for (int i = 0; i < columns; ++i)
            {
                const float shrink = gaps && layer > 0 ? uniform(state, 0.0f, 0.3f) : 0.0f;
                const float x0 = cellWidth * (static_cast<float>(i) + shrink);
                const float x1 = cellWidth * (static_cast<float>(i + 1) - shrink);
                const float y0 = cellHeight * (static_cast<float>(j) + shrink);
                const float y1 = cellHeight * (static_cast<float>(j + 1) - shrink);
                const auto corner = [&](float x, float y)
                { return vertexAt(x, y, z + uniform(state, -0.15f, 0.15f), state); };
                const TLVertex a = corner(x0, y0);
                const TLVertex b = corner(x1, y0);
                const TLVertex c = corner(x1, y1);
                const TLVertex d = corner(x0, y1);
                vertices.insert(vertices.end(), {a, b, c, a, c, d});
            }
        }
    }
    return vertices;
}

// Coplanar copies of triangles in other colours, exactly as given (equal depths: the last copy
// wins) and with their vertices turned round (depths worked out from another corner, which may
// round otherwise). The quad over the whole target lies at one depth, the others slope through
// it.
std::vector<TLVertex> coplanarScene()
{
    uint32_t state = 17;
    std::vector<TLVertex> shapes;
    const float quads[][5] = {{0.0f, 0.0f, 71.0f, 45.0f, 0.0f},
                              {3.5f, 2.25f, 40.0f, 30.0f, 1.0f},
                              {20.0f, 9.0f, 29.0f, 17.0f, -1.0f},
                              {50.0f, 30.0f, 90.0f, 60.0f, 1.0f}};
    for (const auto& q : quads)
    {
        const float xs[] = {q[0], q[2], q[2], q[0], q[2], q[0]};
        const float ys[] = {q[1], q[1], q[3], q[1], q[3], q[3]};
        for (int k = 0; k < 6; ++k)
        {
            const float z = 0.5f + q[4] * (0.007f * (xs[k] - 30.0f) + 0.004f * (ys[k] - 20.0f));
            shapes.push_back(vertexAt(xs[k], ys[k], z, state));
        }
    }
    std::vector<TLVertex> vertices;
    for (int copy = 0; copy < 6; ++copy)
    {
        for (size_t i = 0; i < shapes.size(); i += 3)
        {
            const int turn = copy % 2 == 0 ? 0 : copy / 2 + 1;
            for (int k = 0; k < 3; ++k)
            {
                TLVertex v = shapes[i + static_cast<size_t>((k + turn) % 3)];
                v.diffuse = nextRandom(state) | (nextRandom(state) << 24);
                v.tu0 += static_cast<float>(copy) * 0.3f;
                vertices.push_back(v);
            }
        }
    }
    return vertices;
}

// A far quad over the target, then nearer triangles whose edges run through pixel centres, along
// band boundaries and beyond the target's sides, tiny ones, slivers, and huge ones reaching far
// out; each of their edges shows against what lies behind it.
std::vector<TLVertex> edgeScene()
{
    uint32_t state = 23;
    std::vector<TLVertex> vertices;
    const auto triangle = [&](float x0, float y0, float x1, float y1, float x2, float y2, float z)
    {
        vertices.push_back(vertexAt(x0, y0, z, state));
        vertices.push_back(vertexAt(x1, y1, z + 0.05f, state));
        vertices.push_back(vertexAt(x2, y2, z - 0.05f, state));
    };
    triangle(-1.0f, -1.0f, 80.0f, -1.0f, 80.0f, 50.0f, 0.95f);
    triangle(-1.0f, -1.0f, 80.0f, 50.0f, -1.0f, 50.0f, 0.95f);
    triangle(10.5f, 0.5f, 30.5f, 8.0f, 10.5f, 16.0f, 0.5f);         // centres on the left edge
    triangle(30.0f, 8.0f, 50.0f, 8.0f, 40.0f, 24.0f, 0.4f);         // the top along a band boundary
    triangle(40.0f, 24.0f, 30.0f, 8.0f, 20.0f, 24.0f, 0.45f);       // sharing an edge with the last
    triangle(-20.0f, 30.0f, 15.0f, 33.5f, -5.0f, 60.0f, 0.3f);      // past the left and the bottom
    triangle(60.0f, -9.0f, 90.0f, 5.5f, 66.5f, 20.5f, 0.3f);        // past the right and the top
    triangle(5.2f, 40.1f, 5.6f, 40.3f, 5.3f, 40.7f, 0.1f);          // under a pixel
    triangle(7.0f, 7.5f, 8.0f, 7.5f, 7.5f, 8.5f, 0.1f);             // one pixel centre
    triangle(0.0f, 23.7f, 71.0f, 23.9f, 0.0f, 24.4f, 0.2f);         // a sliver across the target
    triangle(33.3f, 0.0f, 33.9f, 0.0f, 34.1f, 45.0f, 0.2f);         // a sliver down it
    triangle(-4.0e5f, -3.0e5f, 3.0e5f, 12.5f, 35.5f, 4.0e5f, 0.6f); // huge, over everything
    triangle(20.25f, 40.75f, 60.75f, 41.25f, 45.5f, 3.5f, 0.05f);
    // A huge triangle whose depth falls steeply across the target, in front at one side only.
    vertices.push_back(vertexAt(-1.0e4f, -10.0f, -50.0f, state));
    vertices.push_back(vertexAt(1.0e4f, -10.0f, 50.0f, state));
    vertices.push_back(vertexAt(0.0f, 1.0e4f, 0.0f, state));
    return vertices;
}

// Overdrawn lists whose states let a band's depths be found before it is shaded, and states that
// do not: every path and thread count draws them as the plain loop draws their triangles one by
// one, picture and z-buffer. A pixel the depth pass covered but the shading does not, or a depth
// the two work out apart, leaves the pixel to a triangle behind it or to no triangle at all.
// States for overdrawn lists: those that let an overdrawn band go depth first (only the nearest
// triangle shows), then those that must not.
const struct
{
    PathCase state;
    bool depthFirst;
} OVERDRAW_STATES[] = {
    {{"bilinear, modulated, z LESSEQUAL", [](RasterState&) {}, formatRgb565}, true},
    {{"point, texture only",
      [](RasterState& s)
      {
          s.magFilter = D3DTFG_POINT;
          s.minFilter = D3DTFN_POINT;
          s.colorOp = D3DTOP_SELECTARG1;
      },
      formatRgb565},
     true},
    {{"fog, trilinear mip levels",
      [](RasterState& s)
      {
          s.fog = true;
          s.fogColor = 0xFF8040C0;
          s.mipFilter = D3DTFP_LINEAR;
      },
      formatRgb565},
     true},
    {{"specular, 4444 target", [](RasterState& s) { s.specular = true; }, formatArgb4444}, true},
    {{"no texture, fog",
      [](RasterState& s)
      {
          s.fog = true;
          s.fogColor = 0xFF8040C0;
      },
      formatRgb565, false},
     true},
    {{"z LESS", [](RasterState& s) { s.zFunc = D3DCMP_LESS; }, formatRgb565}, false},
    {{"no z write", [](RasterState& s) { s.zWrite = false; }, formatRgb565}, false},
    {{"alpha test",
      [](RasterState& s)
      {
          s.alphaTest = true;
          s.alphaFunc = D3DCMP_GREATER;
          s.alphaRef = 0x20;
      },
      formatRgb565},
     false},
    {{"blended",
      [](RasterState& s)
      {
          s.blend = true;
          s.srcBlend = D3DBLEND_SRCALPHA;
          s.destBlend = D3DBLEND_INVSRCALPHA;
      },
      formatRgb565},
     false},
};

TEST(CRasterizer, OverdrawnListsDrawAsTheirTrianglesOneByOne)
{
    struct SceneCase
    {
        const char* name;
        std::vector<std::vector<TLVertex>> lists;
    };
    const SceneCase scenes[] = {
        {"small quads back to front, with gaps", {layeredScene(6, 5, 3, true, true)}},
        {"small quads front to back, with gaps", {layeredScene(6, 5, 3, false, true)}},
        {"wide quads back to front, with gaps", {layeredScene(5, 2, 1, true, true)}},
        {"wide quads front to back", {layeredScene(4, 2, 2, false, false)}},
        {"coplanar copies", {coplanarScene()}},
        {"edges", {edgeScene()}},
        {"random triangles over layers drawn before",
         {layeredScene(3, 3, 2, true, true), sceneVertices()}},
    };
    static const Texture texture;
    for (const SceneCase& scene : scenes)
    {
        for (const auto& overdraw : OVERDRAW_STATES)
        {
            const PathCase& c = overdraw.state;
            SCOPED_TRACE(std::string(scene.name) + ", " + c.name);
            RasterState state = bilinearModulated();
            c.change(state);
            expectThePlainPicture(state, layoutOf(c.format()),
                                  c.textured ? &texture.raster : nullptr, scene.lists);
        }
    }
}

// A list is set up in runs of triangles shared among the threads: lists ending short of, on and
// past a run's end, with triangles culled, refused (a coordinate not finite) and outside the
// target's rows scattered over the runs, draw as their triangles one by one on every thread count.
TEST(CRasterizer, ListsWithDroppedTrianglesDrawAsTheirTrianglesOneByOne)
{
    static const Texture texture;
    std::vector<TLVertex> dropping = sceneVertices();
    for (size_t i = 0; i < dropping.size(); i += 3 * 7)
    {
        dropping[i].sx = std::numeric_limits<float>::quiet_NaN();
    }
    for (size_t i = 3 * 5; i < dropping.size(); i += 3 * 11)
    {
        for (size_t k = i; k < i + 3; ++k)
        {
            dropping[k].sy = -50.0f - static_cast<float>(k);
        }
    }
    for (const size_t triangles : {1, 63, 64, 65, 129, 300})
    {
        for (const uint32_t cull : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW})
        {
            SCOPED_TRACE(std::to_string(triangles) + " triangles, cull " + std::to_string(cull));
            ASSERT_LE(3 * triangles, dropping.size());
            const std::vector<TLVertex> list(dropping.begin(),
                                             dropping.begin() + static_cast<long>(3 * triangles));
            RasterState state = bilinearModulated();
            state.cullMode = cull;
            const auto draw = [&](int threads)
            {
                return drawVertices(list, state, CRasterizer::bestPath(), threads,
                                    layoutOf(formatRgb565()), &texture.raster);
            };
            const Picture one = draw(0);
            for (const int threads : {1, 3, 8})
            {
                SCOPED_TRACE("threads " + std::to_string(threads));
                const Picture other = draw(threads);
                EXPECT_EQ(other.pixels, one.pixels);
                EXPECT_EQ(other.depths, one.depths);
            }
        }
    }
}

// A clear sets the rectangle's pixels within the target and nothing else, on one thread and
// shared among threads (a rectangle of THREADED_PIXELS or more), each buffer only where given.
TEST(CRasterizer, ClearsTheRectangleWithinTheTargetOnEveryThreadCount)
{
    constexpr int SIDE = 200; // a whole target holds more than THREADED_PIXELS
    static_assert(SIDE * SIDE >= CRasterizer::THREADED_PIXELS);
    const SurfaceRect rects[] = {{0, 0, SIDE, SIDE}, {-5, -7, SIDE + 9, SIDE + 3},
                                 {3, 13, 190, 197},  {17, 5, 18, 6},
                                 {50, 60, 50, 90},   {SIDE + 1, 0, SIDE + 9, SIDE}};
    const struct
    {
        std::optional<uint16_t> colour;
        std::optional<uint16_t> depth;
    } values[] = {{0x1234, 0xFFFF}, {0x0000, std::nullopt}, {std::nullopt, 0x8001}};
    for (const SurfaceRect& rect : rects)
    {
        for (const auto& value : values)
        {
            for (const int threads : {1, 3, 8})
            {
                SCOPED_TRACE(std::to_string(rect.left) + "," + std::to_string(rect.top) + " to " +
                             std::to_string(rect.right) + "," + std::to_string(rect.bottom) +
                             ", threads " + std::to_string(threads));
                std::vector<uint16_t> pixels(SIDE * SIDE, 0x5555);
                std::vector<uint16_t> depths(SIDE * SIDE, 0x6666);
                CRasterizer rasterizer;
                rasterizer.setTarget({reinterpret_cast<uint8_t*>(pixels.data()), SIDE * 2, SIDE,
                                      SIDE, layoutOf(formatRgb565())},
                                     {reinterpret_cast<uint8_t*>(depths.data()), SIDE * 2});
                rasterizer.clear(rect, value.colour, value.depth, threads);
                std::vector<uint16_t> expectedPixels(SIDE * SIDE, 0x5555);
                std::vector<uint16_t> expectedDepths(SIDE * SIDE, 0x6666);
                for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, SIDE); ++y)
                {
                    for (int x = std::max(rect.left, 0); x < std::min(rect.right, SIDE); ++x)
                    {
                        const size_t at = static_cast<size_t>(y * SIDE + x);
                        expectedPixels[at] = value.colour.value_or(expectedPixels[at]);
                        expectedDepths[at] = value.depth.value_or(expectedDepths[at]);
                    }
                }
                EXPECT_EQ(pixels, expectedPixels);
                EXPECT_EQ(depths, expectedDepths);
            }
        }
    }
}

// The comparisons above hold for the depth-first draw only if it is taken: it is, in the states
// where only the nearest triangle shows, for bands covered many times over and not for a single
// layer.
TEST(CRasterizer, OverdrawnBandsOfTheNearestShowingStatesGoDepthFirst)
{
    static const Texture texture;
    for (const auto& overdraw : OVERDRAW_STATES)
    {
        SCOPED_TRACE(overdraw.state.name);
        RasterState state = bilinearModulated();
        overdraw.state.change(state);
        const RasterTexture* raster = overdraw.state.textured ? &texture.raster : nullptr;
        const PixelLayout layout = layoutOf(overdraw.state.format());
        const int bands = (HEIGHT + CRasterizer::BAND_ROWS - 1) / CRasterizer::BAND_ROWS;
        EXPECT_EQ(drawLists({layeredScene(6, 5, 3, true, false)}, state, CRasterizer::bestPath(), 1,
                            layout, raster)
                      .depthFirstBands,
                  overdraw.depthFirst ? bands : 0);
        EXPECT_EQ(drawLists({layeredScene(1, 5, 3, true, false)}, state, CRasterizer::bestPath(), 1,
                            layout, raster)
                      .depthFirstBands,
                  0);
    }
}

// A target narrower than the depth pass's sets of sixteen, its rows padded apart: drawn depth
// first on every path and thread count, it holds what its triangles drawn one by one leave, and
// the padding is left alone.
TEST(CRasterizer, ANarrowPaddedTargetDrawsDepthFirstAsOneByOne)
{
    constexpr int NARROW = 13;
    constexpr int TALL = 20;
    constexpr int ROW = 24; // the pixels a row of either buffer takes
    static const Texture texture;
    uint32_t random = 7;
    std::vector<TLVertex> vertices; // eight layers over the whole target, back to front
    for (int layer = 0; layer < 8; ++layer)
    {
        const float z = 0.9f - 0.1f * static_cast<float>(layer);
        const auto corner = [&](float x, float y)
        { return vertexAt(x, y, z + uniform(random, -0.08f, 0.08f), random); };
        const TLVertex a = corner(-1.0f, -1.0f);
        const TLVertex b = corner(NARROW + 1.0f, -1.0f);
        const TLVertex c = corner(NARROW + 1.0f, TALL + 1.0f);
        const TLVertex d = corner(-1.0f, TALL + 1.0f);
        for (const TLVertex& v : {a, b, c, a, c, d})
        {
            vertices.push_back(v);
        }
    }
    struct Drawn
    {
        std::vector<uint16_t> pixels = std::vector<uint16_t>(ROW * TALL, 0x1234);
        std::vector<uint16_t> depths = std::vector<uint16_t>(ROW * TALL, 0xFFFF);
        int depthFirstBands = 0;
    };
    const auto draw = [&](RasterPath path, int threads)
    {
        Drawn drawn;
        CRasterizer rasterizer;
        rasterizer.setTarget({reinterpret_cast<uint8_t*>(drawn.pixels.data()), ROW * 2, NARROW,
                              TALL, layoutOf(formatRgb565())},
                             {reinterpret_cast<uint8_t*>(drawn.depths.data()), ROW * 2});
        rasterizer.setState(bilinearModulated());
        rasterizer.setTexture(&texture.raster);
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
            drawn.depthFirstBands = rasterizer.depthFirstBands();
        }
        return drawn;
    };
    const Drawn plain = draw(RasterPath::PLAIN, 0);
    for (const RasterPath path : paths())
    {
        for (const int threads : {1, 3})
        {
            SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)) + ", threads " +
                         std::to_string(threads));
            const Drawn other = draw(path, threads);
            EXPECT_EQ(other.depthFirstBands, 3);
            EXPECT_EQ(other.pixels, plain.pixels);
            EXPECT_EQ(other.depths, plain.depths);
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

// A process pinned to fewer processors than the machine has starts no more threads than it may
// run on: the count follows the affinity mask, not the machine.
TEST(CRasterizer, UsableThreadsFollowTheAffinityMask)
{
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(CRasterizer::usableThreads(), CPU_COUNT(&original));
    int first = 0;
    while (!CPU_ISSET(first, &original))
    {
        ++first;
    }
    int pinned = 0;
    std::thread(
        [&]
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            if (sched_setaffinity(0, sizeof one, &one) == 0)
            {
                pinned = CRasterizer::usableThreads();
            }
        })
        .join();
    EXPECT_EQ(pinned, 1);
}

} // namespace
