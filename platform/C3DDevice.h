#pragma once

#include "platform/CSurface.h"
#include "platform/D3DTypes.h"
#include "platform/raster/CRasterizer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// The 3D device (Direct3D's): render states and texture-stage states that stay set until
// changed, a texture per stage, clear, scenes and triangles of pre-transformed vertices, drawn
// into a 16-bit render target with an optional 16-bit z-buffer by our rasterizer. Only stage 0
// draws; validation says so when more stages are switched on.
class C3DDevice
{
  public:
    // The target must be a 16-bit RGB surface; the z-buffer may be null.
    C3DDevice(CSurface& target, CSurface* zBuffer);
    C3DDevice(const C3DDevice&) = delete;
    C3DDevice& operator=(const C3DDevice&) = delete;
    // Virtual so that tests can stand in a device that records what it is asked to do.
    virtual ~C3DDevice() = default;

    static bool canRenderTo(const CSurface& target);

    virtual HRESULT32 setRenderState(uint32_t state, uint32_t value);
    virtual HRESULT32 setTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    uint32_t renderState(uint32_t state) const;
    uint32_t textureStageState(uint32_t stage, uint32_t state) const;
    // Null unbinds. The surface must outlive its binding.
    virtual HRESULT32 setTexture(uint32_t stage, const CSurface* texture);

    HRESULT32 beginScene();
    HRESULT32 endScene();

    // Clears the rectangles (null for the whole target) with an 0xAARRGGBB colour and a z in
    // 0..1, as flags ask (D3DCLEAR_TARGET, D3DCLEAR_ZBUFFER).
    HRESULT32 clear(const SurfaceRect* rect, uint32_t flags, uint32_t colour, float z);

    // Lists, strips and fans; draws only inside a scene.
    virtual HRESULT32 drawPrimitive(uint32_t type, const TLVertex* vertices, uint32_t count);
    // Indexed lists; an index beyond the vertices refuses the whole call.
    virtual HRESULT32 drawIndexedPrimitive(uint32_t type,
                                           const TLVertex* vertices,
                                           uint32_t vertexCount,
                                           const uint16_t* indices,
                                           uint32_t indexCount);

    // Whether the current states can be drawn, and in how many passes (always 1 here).
    HRESULT32 validateDevice(uint32_t& passes);
    // The next validations answer these instead, in order; tests use it to stand for a device
    // that cannot draw everything.
    void queueValidationAnswer(HRESULT32 result, uint32_t passes);

  private:
    struct ConvertedTexture
    {
        uint32_t changeCount = 0;
        std::vector<std::vector<uint32_t>> levels;
    };

    // Locks the target and the z-buffer and points the rasterizer at them.
    void aimRasterizer();
    RasterState rasterState() const;
    const RasterTexture* prepareTexture(RasterTexture& texture);
    void
    drawTriangles(uint32_t type, const TLVertex* vertices, const uint16_t* indices, uint32_t count);
    // Fills m_batch with the triangles of an indexed list, a fan or a strip.
    void unrollTriangles(uint32_t type,
                         const TLVertex* vertices,
                         const uint16_t* indices,
                         uint32_t count);

    CSurface& m_target;
    CSurface* m_zBuffer;
    uint32_t m_renderStates[D3DRENDERSTATE_COUNT] = {};
    uint32_t m_stageStates[D3D_MAX_TEXTURE_STAGES][D3DTSS_COUNT] = {};
    const CSurface* m_textures[D3D_MAX_TEXTURE_STAGES] = {};
    std::map<uint64_t, ConvertedTexture> m_converted; // by surface serial
    bool m_inScene = false;
    std::deque<std::pair<HRESULT32, uint32_t>> m_validationAnswers;
    CRasterizer m_rasterizer;
    std::vector<TLVertex> m_batch; // an unrolled draw call's triangles, three vertices each
};
