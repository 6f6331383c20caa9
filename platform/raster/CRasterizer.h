#pragma once

#include "platform/CSurface.h"
#include "platform/D3DTypes.h"
#include "platform/SurfaceFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CWorkerThreads;

// The 16-bit colour buffer a frame is drawn into: 565, 555, 1555 or 4444.
struct RasterTarget
{
    uint8_t* bits = nullptr;
    int pitch = 0; // bytes from one row to the next
    int width = 0;
    int height = 0;
    PixelLayout layout;
};

// A 16-bit z-buffer of the target's size; null bits means none.
struct RasterDepth
{
    uint8_t* bits = nullptr;
    int pitch = 0;
};

constexpr int MAX_RASTER_LEVELS = 12;

// A texture as the rasterizer samples it: 0xAARRGGBB texels, the top level first, each level
// half the previous one's sides (power-of-two sizes).
struct RasterTexture
{
    const uint32_t* levels[MAX_RASTER_LEVELS] = {};
    int widthLog2 = 0;
    int heightLog2 = 0;
    int levelCount = 0;
};

// The states the pixel pipeline obeys, in the device's own values (D3DTypes.h).
struct RasterState
{
    bool zEnable = true;
    bool zWrite = true;
    uint32_t zFunc = D3DCMP_LESSEQUAL;
    uint32_t fillMode = D3DFILL_SOLID;
    uint32_t shadeMode = D3DSHADE_GOURAUD;
    uint32_t cullMode = D3DCULL_NONE;
    bool perspective = true;
    uint32_t wrap = 0; // D3DWRAP_U and D3DWRAP_V: coordinates take the short way round
    uint32_t colorOp = D3DTOP_MODULATE;
    uint32_t colorArg1 = D3DTA_TEXTURE;
    uint32_t colorArg2 = D3DTA_DIFFUSE;
    uint32_t alphaOp = D3DTOP_SELECTARG1;
    uint32_t alphaArg1 = D3DTA_TEXTURE;
    uint32_t alphaArg2 = D3DTA_DIFFUSE;
    uint32_t texCoordIndex = 0;
    uint32_t addressU = D3DTADDRESS_WRAP;
    uint32_t addressV = D3DTADDRESS_WRAP;
    uint32_t magFilter = D3DTFG_POINT;
    uint32_t minFilter = D3DTFN_POINT;
    uint32_t mipFilter = D3DTFP_NONE;
    bool alphaTest = false;
    uint32_t alphaFunc = D3DCMP_ALWAYS;
    uint32_t alphaRef = 0;
    bool blend = false;
    uint32_t srcBlend = D3DBLEND_ONE;
    uint32_t destBlend = D3DBLEND_ZERO;
    bool fog = false;
    uint32_t fogColor = 0;
    bool specular = false;
    uint32_t textureFactor = 0xFFFFFFFF;
};

// How the pixels are worked out: one at a time by the loop that handles every state, or with the
// common cases on four (SSE2), eight (AVX2) or sixteen (AVX-512: F, BW, DQ and VL) pixels at once.
// Each path takes what the one before it takes where it has nothing faster. Every path gives the
// same picture.
enum class RasterPath
{
    PLAIN,
    SSE2,
    AVX2,
    AVX512,
};

// Draws pre-transformed triangles into a 16-bit target with a 16-bit z-buffer.
//
// Fill rule: a pixel is covered when its centre (x + 0.5, y + 0.5) lies inside the triangle;
// a centre exactly on a left or top edge is covered, one on a right or bottom edge is not
// (the top-left rule), so triangles sharing an edge cover each of its pixels once.
// Z, colours, fog and u/w, v/w, 1/w are interpolated linearly across the screen, so texturing is
// perspective-correct; flat shading takes the colours of the triangle's first vertex. A missing
// texture samples as opaque white. Mip levels are chosen per pixel from the texture-coordinate
// derivatives.
class CRasterizer
{
  public:
    CRasterizer();
    ~CRasterizer();

    void setTarget(const RasterTarget& target, const RasterDepth& depth);
    void setState(const RasterState& state) { m_state = state; }
    // Null draws untextured (white texels).
    void setTexture(const RasterTexture* texture) { m_texture = texture; }
    // The fastest path the processor offers unless told otherwise; a path it lacks must not be
    // set.
    void setPath(RasterPath path) { m_path = path; }
    static RasterPath bestPath();
    // The processors this process may run on (its affinity mask), at least one: the most threads
    // worth starting.
    static int usableThreads();

    // Sets the rectangle's pixels, clipped to the target, to `colour` (a raw pixel value) and its
    // depths to `depth`, each where given. Its rows are shared among up to `threads` threads by
    // bands, as a list's, where it holds THREADED_PIXELS pixels or more.
    void clear(const SurfaceRect& rect,
               std::optional<uint16_t> colour,
               std::optional<uint16_t> depth,
               int threads);
    void drawTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c);
    // A triangle list, three vertices a triangle, drawn band by band (BAND_ROWS rows each), the
    // bands shared among up to `threads` threads; the picture is the same whatever the count.
    // The triangles are set up on those threads too, SETUP_CHUNK at a time, where the list has
    // more than that. A list too small to be worth waking the threads for is drawn on the calling
    // thread alone: fewer than THREADED_TRIANGLES drawn triangles whose bounding boxes within the
    // target cover fewer than THREADED_PIXELS pixels.
    void drawTriangleList(const TLVertex* vertices, size_t triangles, int threads);

    static constexpr int BAND_ROWS = 8;
    static constexpr size_t SETUP_CHUNK = 64;
    static constexpr size_t THREADED_TRIANGLES = 32;
    // A pair of triangles filling a third of a 640 x 480 window (the sky) is worth the threads.
    static constexpr float THREADED_PIXELS = 32768.0f;
    // Where only the nearest triangle shows (z LESSEQUAL with z write, no alpha test or
    // blending), a band whose triangles' bounding boxes cover it at least this many times over
    // is drawn depth first: the triangles' depths alone, then the triangles shaded against them,
    // so that each pixel is shaded by the triangles at its final depth only. The picture and the
    // z-buffer are those of the one-pass draw. Drawn depth first, layers of quads (their boxes
    // twice their area) draw about an eighth slower one layer deep, 1.5 times as fast two deep.
    static constexpr float DEPTH_FIRST_COVER = 4.0f;
    // The bands of the last list that were drawn depth first.
    int depthFirstBands() const;

  private:
    struct Setup;
    // What the depth pass found of a triangle within a band: its nearest depth (0x10000 for no
    // pixel) and the columns its spans reach, left to right (exclusive).
    struct DepthReach
    {
        uint32_t nearest = 0x10000;
        int left = 0;
        int right = 0;
    };
    // A band's depth pass: each of its setups' reach, and the farthest stored depth of each run
    // of DEPTH_TILE columns once every depth is in.
    struct BandDepths
    {
        std::vector<DepthReach> reach;
        std::vector<uint32_t> farthest;
    };
    static constexpr int DEPTH_TILE = 16;
    // A run of SETUP_CHUNK triangles of a list set up: for each band, the indices of the drawn
    // ones in it, in list order; how many are drawn and their bounding boxes' pixels.
    struct SetupChunk
    {
        std::vector<std::vector<uint32_t>> bins;
        size_t drawn = 0;
        float covered = 0.0f;
    };

    // The triangle's set-up from the state's (`prepared`, worked out once a draw); false for a
    // triangle not drawn.
    bool setUp(Setup& setup,
               const Setup& prepared,
               const TLVertex& a,
               const TLVertex& b,
               const TLVertex& c) const;
    // The rows of the triangle from top to bottom (exclusive).
    void fill(const Setup& setup, int top, int bottom);
    void drawEdge(const Setup& setup, float x0, float y0, float x1, float y1);
    void prepare(Setup& setup) const;
    // The list's workers, started at the first list that needs that many threads.
    CWorkerThreads& workers(int threads);
    // Sets up the triangles of chunk `chunk` of the list into m_setups and lists them in its
    // bands.
    void
    setUpChunk(size_t chunk, const Setup& prepared, const TLVertex* vertices, size_t triangles);
    // The width of the triangle's bounding box within the target, in pixels.
    float acrossOf(const Setup& setup) const;
    // The band's triangles in list order; depth first, as DEPTH_FIRST_COVER says.
    void drawBand(int band);
    bool drawsDepthFirst(int band) const;
    // The triangle's depths over its rows from top to bottom (exclusive) kept where they are not
    // above the stored ones, without shading.
    DepthReach depthFill(const Setup& setup, int top, int bottom);
    DepthReach depthFill8(const Setup& setup, int top, int bottom);
    void shadeSpan(const Setup& setup, int y, int x0, int x1);
    template <bool TEXTURED, bool ZTEST, bool FOG, bool GENERAL>
    void spanLoop(const Setup& setup, int y, int x0, int x1);
    template <bool ZTEST, bool LINEAR, bool MODULATE>
    void quadSpan(const Setup& setup, int y, int x0, int x1);
    template <bool ZTEST, bool LINEAR, bool MODULATE, bool MIPPED, bool FOG, bool BLEND>
    void octSpan(const Setup& setup, int y, int x0, int x1);
    using SpanFunction = void (CRasterizer::*)(const Setup&, int, int, int);
    using FillFunction = void (CRasterizer::*)(const Setup&, int, int);
    // The span and the wide fill (null for none) the prepared state takes, from what the path
    // offers.
    SpanFunction spanOf(const Setup& setup) const;
    FillFunction wideFillOf(const Setup& setup) const;
    // Each path's variants, chosen by the state's choices; each is defined beside its path.
    static SpanFunction spanLoopOf(bool textured, bool zTest, bool fog, bool general);
    static SpanFunction quadSpanOf(bool zTest, bool linear, bool modulate);
    // Choices as bits: z test 1, bilinear 2, modulated 4, trilinear 8, fogged 16, blended 32.
    static SpanFunction octSpanOf(size_t choices);
    static SpanFunction colourSpanOf(bool zTest, bool fog);
    static FillFunction eightFillOf(bool zTest, bool modulate);
    // Choices as bits: z test 1, modulated 2, trilinear 4, fogged 8.
    static FillFunction sixteenFillOf(bool textured, size_t choices);
    // The eight-pixel span of the choices given as bits (as octSpanOf's); null for none.
    template <size_t CHOICES> static constexpr SpanFunction octSpanAt();
    template <bool ZTEST, bool FOG> void colourSpan(const Setup& setup, int y, int x0, int x1);
    template <bool ZTEST, bool MODULATE> void eightFill(const Setup& setup, int top, int bottom);
    template <bool ZTEST, bool MODULATE, bool MIPPED, bool FOG, bool TEXTURED>
    void sixteenFill(const Setup& setup, int top, int bottom);

    RasterTarget m_target;
    RasterDepth m_depth;
    RasterState m_state;
    const RasterTexture* m_texture = nullptr;
    RasterPath m_path = bestPath();
    bool m_depthFirst = false;      // the last list's state lets its overdrawn bands go depth first
    std::vector<float> m_bandCover; // for each band, its setups' bounding boxes' pixels in it
    std::vector<BandDepths> m_bandDepths;
    std::vector<Setup> m_setups;      // by triangle of the list; those not drawn hold anything
    std::vector<SetupChunk> m_chunks; // the list's first m_chunkCount hold its set-ups' bins
    size_t m_chunkCount = 0;
    std::vector<std::vector<uint32_t>> m_bins; // for each band, the indices of its setups
    std::unique_ptr<CWorkerThreads> m_workers;
};
