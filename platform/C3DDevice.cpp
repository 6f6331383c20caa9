/*
 * Keeps Direct3D-style state and hands triangles to a software rasterizer. The setters only store
 * values and pointers; a draw takes a snapshot of the stage 0 states and has the bound texture
 * converted to 32-bit texels. Each draw call is checked in drawIndexedPrimitive, turned into one
 * triangle list and rasterized between locking and unlocking the surfaces. beginScene must come
 * before drawing, while clear works outside a scene too. validateDevice judges the stored stage
 * states without drawing anything.
 */
#include "platform/C3DDevice.h"

#include <algorithm>

namespace
{

// The operations validateDevice accepts, for colour and alpha alike. setTextureStageState stores
// any other value without complaint, so a refusal shows up only in validation.
bool isStageOperation(uint32_t op)
{
    switch (op)
    {
    case D3DTOP_DISABLE:
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
    case D3DTOP_ADD:
    case D3DTOP_ADDSIGNED:
    case D3DTOP_SUBTRACT:
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
        return true;
    default:
        return false;
    }
}

// An argument is a source in the select bits plus the optional complement and alpha-replicate
// modifiers; any further bit, or a source above D3DTA_SPECULAR, fails. D3DTA_TEXTURE with
// D3DTA_COMPLEMENT passes.
bool isStageArgument(uint32_t arg)
{
    return (arg & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
           (arg & D3DTA_SELECTMASK) <= D3DTA_SPECULAR;
}

// The threads the rasterizer shares a clear or a draw among: no more than the process may run on
// (it may be pinned to fewer processors).
int rasterThreads()
{
    // Worked out at the first call and then kept, so a later change in the processors allowed is
    // not seen. With 16 usable threads the answer is 8.
    static const int threads = std::min(CRasterizer::usableThreads(), 8);
    return threads;
}

} // namespace

// States not set here keep the zero from their declaration, so blending, alpha test, fog and
// specular start switched off.
C3DDevice::C3DDevice(CSurface& target, CSurface* zBuffer) : m_target(target), m_zBuffer(zBuffer)
{
    // Direct3D's initial values.
    m_renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    m_renderStates[D3DRENDERSTATE_ZENABLE] = zBuffer != nullptr ? D3DZB_TRUE : D3DZB_FALSE;
    m_renderStates[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    m_renderStates[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    m_renderStates[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    m_renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    m_renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    m_renderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    m_renderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    m_renderStates[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    m_renderStates[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
    for (uint32_t stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage)
    {
        uint32_t* states = m_stageStates[stage];
        // Stages above 0 must keep D3DTOP_DISABLE as their colour operation for validateDevice to
        // accept the states.
        states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        states[D3DTSS_TEXCOORDINDEX] = stage;
        states[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        states[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        states[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        states[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        states[D3DTSS_MINFILTER] = D3DTFN_POINT;
        states[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    }
}

// Two bytes per pixel because clear hands the rasterizer 16-bit colours. The constructor does not
// repeat this test, so it belongs before construction.
bool C3DDevice::canRenderTo(const CSurface& target)
{
    return target.bytesPerPixel() == 2 && (target.format().flags & DDPF_RGB) != 0;
}

// Only the index is checked, since it addresses an array; the value is stored as given.
HRESULT32 C3DDevice::setRenderState(uint32_t state, uint32_t value)
{
    if (state >= D3DRENDERSTATE_COUNT)
    {
        return DDERR_INVALIDPARAMS;
    }
    m_renderStates[state] = value;
    return D3D_OK;
}

HRESULT32 C3DDevice::setTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= D3D_MAX_TEXTURE_STAGES || state >= D3DTSS_COUNT)
    {
        return DDERR_INVALIDPARAMS;
    }
    m_stageStates[stage][state] = value;
    // The one address state sets both directions, as Direct3D's does.
    if (state == D3DTSS_ADDRESS)
    {
        // A later D3DTSS_ADDRESSU or D3DTSS_ADDRESSV changes its own direction alone, so the order
        // of the calls matters.
        m_stageStates[stage][D3DTSS_ADDRESSU] = value;
        m_stageStates[stage][D3DTSS_ADDRESSV] = value;
    }
    return D3D_OK;
}

// An index out of range reads as 0, which a caller cannot tell from a state that holds 0.
uint32_t C3DDevice::renderState(uint32_t state) const
{
    return state < D3DRENDERSTATE_COUNT ? m_renderStates[state] : 0;
}

uint32_t C3DDevice::textureStageState(uint32_t stage, uint32_t state) const
{
    return stage < D3D_MAX_TEXTURE_STAGES && state < D3DTSS_COUNT ? m_stageStates[stage][state] : 0;
}

HRESULT32 C3DDevice::setTexture(uint32_t stage, const CSurface* texture)
{
    if (stage >= D3D_MAX_TEXTURE_STAGES)
    {
        return DDERR_INVALIDPARAMS;
    }
    // Only the pointer is kept. Texels are converted at draw time, so a change made to the surface
    // after binding is still picked up through its change count.
    m_textures[stage] = texture;
    return D3D_OK;
}

// A scene is no more than this flag, which the draws test. A nested begin fails and leaves the
// open scene open.
HRESULT32 C3DDevice::beginScene()
{
    if (m_inScene)
    {
        return D3DERR_SCENE_IN_SCENE;
    }
    m_inScene = true;
    return D3D_OK;
}

HRESULT32 C3DDevice::endScene()
{
    if (!m_inScene)
    {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    m_inScene = false;
    return D3D_OK;
}

HRESULT32 C3DDevice::clear(const SurfaceRect* rect, uint32_t flags, uint32_t colour, float z)
{
    // A lost z-buffer refuses the clear even when only the colour was asked for.
    if (m_target.isLost() || (m_zBuffer != nullptr && m_zBuffer->isLost()))
    {
        return DDERR_SURFACELOST;
    }
    const bool target = (flags & D3DCLEAR_TARGET) != 0;
    // Asking for a depth clear without a z-buffer is no error; that part is dropped.
    const bool depth = (flags & D3DCLEAR_ZBUFFER) != 0 && m_zBuffer != nullptr;
    if (!target && !depth)
    {
        return D3D_OK;
    }
    // Through the rasterizer, which shares the rows among its threads.
    aimRasterizer();
    // Clamping keeps the conversion below within 16 bits: 1 becomes 65535 and 0.5 becomes 32768.
    const float clamped = std::max(0.0f, std::min(z, 1.0f));
    m_rasterizer.clear(
        rect != nullptr ? *rect : SurfaceRect{0, 0, m_target.width(), m_target.height()},
        target ? std::optional(static_cast<uint16_t>(encodeArgb(m_target.layout(), colour)))
               : std::nullopt,
        depth ? std::optional(static_cast<uint16_t>(clamped * 65535.0f + 0.5f)) : std::nullopt,
        rasterThreads());
    // Unlocking counts a change: only the surfaces cleared.
    if (depth)
    {
        m_zBuffer->unlock();
    }
    if (target)
    {
        m_target.unlock();
    }
    return D3D_OK;
}

// Runs anew for each clear and draw, so the rasterizer works on the pointers and pitches of the
// latest lock. Callers must have refused lost surfaces beforehand. Without a z-buffer the depth
// description keeps its default values.
void C3DDevice::aimRasterizer()
{
    int pitch = 0;
    uint8_t* bits = m_target.lock(pitch);
    RasterDepth depth;
    if (m_zBuffer != nullptr)
    {
        depth.bits = m_zBuffer->lock(depth.pitch);
    }
    m_rasterizer.setTarget({bits, pitch, m_target.width(), m_target.height(), m_target.layout()},
                           depth);
}

// Copies the states into one value, so the rasterizer does not read the device's arrays.
// Texture-stage values come from stage 0 alone.
RasterState C3DDevice::rasterState() const
{
    const uint32_t* rs = m_renderStates;
    const uint32_t* ts = m_stageStates[0];
    RasterState state;
    state.zEnable = rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
    state.zWrite = rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    state.zFunc = rs[D3DRENDERSTATE_ZFUNC];
    state.fillMode = rs[D3DRENDERSTATE_FILLMODE];
    state.shadeMode = rs[D3DRENDERSTATE_SHADEMODE];
    state.cullMode = rs[D3DRENDERSTATE_CULLMODE];
    state.perspective = rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    state.colorOp = ts[D3DTSS_COLOROP];
    state.colorArg1 = ts[D3DTSS_COLORARG1];
    state.colorArg2 = ts[D3DTSS_COLORARG2];
    state.alphaOp = ts[D3DTSS_ALPHAOP];
    state.alphaArg1 = ts[D3DTSS_ALPHAARG1];
    state.alphaArg2 = ts[D3DTSS_ALPHAARG2];
    state.texCoordIndex = ts[D3DTSS_TEXCOORDINDEX];
    // There are eight wrap states, one per coordinate set. The mask keeps the lookup among them
    // whatever was stored: an index of 9 reads the state of set 1. texCoordIndex has to be filled
    // in first.
    state.wrap = rs[D3DRENDERSTATE_WRAP0 + (state.texCoordIndex & 7)];
    state.addressU = ts[D3DTSS_ADDRESSU];
    state.addressV = ts[D3DTSS_ADDRESSV];
    state.magFilter = ts[D3DTSS_MAGFILTER];
    state.minFilter = ts[D3DTSS_MINFILTER];
    state.mipFilter = ts[D3DTSS_MIPFILTER];
    state.alphaTest = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    state.alphaFunc = rs[D3DRENDERSTATE_ALPHAFUNC];
    state.alphaRef = rs[D3DRENDERSTATE_ALPHAREF];
    state.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    state.srcBlend = rs[D3DRENDERSTATE_SRCBLEND];
    state.destBlend = rs[D3DRENDERSTATE_DESTBLEND];
    state.fog = rs[D3DRENDERSTATE_FOGENABLE] != 0;
    state.fogColor = rs[D3DRENDERSTATE_FOGCOLOR];
    state.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    state.textureFactor = rs[D3DRENDERSTATE_TEXTUREFACTOR];
    return state;
}

// Fills the caller's texture with pointers to converted levels and returns it, or null when stage
// 0 has nothing usable. The texel memory belongs to m_converted, so the result serves the draw at
// hand and must not be kept across a later conversion.
const RasterTexture* C3DDevice::prepareTexture(RasterTexture& texture)
{
    // The sampler reads 32-bit texels: each bound surface is converted once per change, the way
    // a driver keeps textures in its own format.
    const CSurface* surface = m_textures[0];
    if (surface == nullptr || surface->isLost() || surface->bytesPerPixel() != 2)
    {
        return nullptr;
    }
    ConvertedTexture& converted = m_converted[surface->serial()];
    // The base surface's change count decides for the whole mip chain. An empty entry is one that
    // the lookup above has just created.
    const bool stale = converted.levels.empty() || converted.changeCount != surface->changeCount();
    int level = 0;
    for (const CSurface* s = surface; s != nullptr && level < MAX_RASTER_LEVELS;
         s = s->nextLevel(), ++level)
    {
        if (stale || level >= static_cast<int>(converted.levels.size()))
        {
            // On a stale entry the first pass cuts the list to one level, and later passes grow it
            // again. Growing may move the inner vectors, but a moved vector keeps its buffer, so
            // the level pointers already handed out stay valid.
            converted.levels.resize(static_cast<size_t>(level) + 1);
            std::vector<uint32_t>& texels = converted.levels[static_cast<size_t>(level)];
            texels.resize(static_cast<size_t>(s->width()) * static_cast<size_t>(s->height()));
            for (int y = 0; y < s->height(); ++y)
            {
                // The pitch is in bytes and may exceed the visible row, so each row is found
                // through it; the converted texels are packed without padding.
                const uint16_t* row = reinterpret_cast<const uint16_t*>(
                    s->bits() + static_cast<size_t>(y) * s->pitch());
                for (int x = 0; x < s->width(); ++x)
                {
                    texels[static_cast<size_t>(y) * s->width() + x] =
                        decodeArgb(s->layout(), row[x]);
                }
            }
        }
        texture.levels[level] = converted.levels[static_cast<size_t>(level)].data();
    }
    converted.changeCount = surface->changeCount();
    int widthLog2 = 0;
    int heightLog2 = 0;
    // Finds the smallest power of two that is not below the size: 256 gives 8, while 100 gives 7,
    // and 128 then fails the comparison with 100 below.
    while ((1 << widthLog2) < surface->width())
    {
        ++widthLog2;
    }
    while ((1 << heightLog2) < surface->height())
    {
        ++heightLog2;
    }
    // A surface whose sides are not both powers of two counts as no texture, since the sizes are
    // passed on only as logarithms.
    if ((1 << widthLog2) != surface->width() || (1 << heightLog2) != surface->height())
    {
        return nullptr;
    }
    texture.widthLog2 = widthLog2;
    texture.heightLog2 = heightLog2;
    texture.levelCount = level;
    return &texture;
}

// Copies vertices into m_batch, three per triangle, taking them in order when there are no
// indices. Leftover vertices that do not complete a triangle are dropped, and fewer than three
// give an empty batch. The loop tests add to i rather than subtract from count, which would wrap
// round for a count of 0.
void C3DDevice::unrollTriangles(uint32_t type,
                                const TLVertex* vertices,
                                const uint16_t* indices,
                                uint32_t count)
{
    auto vertex = [&](uint32_t i) -> const TLVertex&
    { return vertices[indices != nullptr ? indices[i] : i]; };
    m_batch.clear();
    const auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        m_batch.insert(m_batch.end(), {vertex(a), vertex(b), vertex(c)});
    };
    if (type == D3DPT_TRIANGLELIST)
    {
        for (uint32_t i = 0; i + 2 < count; i += 3)
        {
            add(i, i + 1, i + 2);
        }
    }
    else if (type == D3DPT_TRIANGLEFAN)
    {
        // Every triangle shares vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4).
        for (uint32_t i = 1; i + 1 < count; ++i)
        {
            add(0, i, i + 1);
        }
    }
    else
    {
        // Only a strip can get here, as drawIndexedPrimitive refuses other types. Five vertices
        // give (0,1,2), (2,1,3) and (2,3,4).
        for (uint32_t i = 0; i + 2 < count; ++i)
        {
            // Every other strip triangle swaps two vertices to keep the winding.
            if (i % 2 == 0)
            {
                add(i, i + 1, i + 2);
            }
            else
            {
                add(i + 1, i, i + 2);
            }
        }
    }
}

// Expects checked arguments and surfaces that are not lost. Target, state and texture must all be
// set before the list is drawn, and the local texture has to live until then because the
// rasterizer is given its address.
void C3DDevice::drawTriangles(uint32_t type,
                              const TLVertex* vertices,
                              const uint16_t* indices,
                              uint32_t count)
{
    aimRasterizer();
    m_rasterizer.setState(rasterState());
    RasterTexture texture;
    m_rasterizer.setTexture(prepareTexture(texture));

    // The triangles go to the rasterizer as one list; big batches share its rows among threads.
    // A plain triangle list already is one; the other kinds are unrolled into m_batch.
    const TLVertex* list = vertices;
    // Whole triangles only: 7 vertices make 2. A plain list is drawn straight from the caller's
    // memory, without a copy.
    size_t triangles = count / 3;
    if (type != D3DPT_TRIANGLELIST || indices != nullptr)
    {
        unrollTriangles(type, vertices, indices, count);
        // Taken after unrolling, because filling m_batch may move its storage.
        list = m_batch.data();
        triangles = m_batch.size() / 3;
    }
    m_rasterizer.drawTriangleList(list, triangles, rasterThreads());
    if (m_zBuffer != nullptr)
    {
        m_zBuffer->unlock();
    }
    m_target.unlock();
}

HRESULT32 C3DDevice::drawPrimitive(uint32_t type, const TLVertex* vertices, uint32_t count)
{
    // Naming the class bypasses virtual dispatch, so a derived device that overrides
    // drawIndexedPrimitive does not see this call a second time. With null indices the vertex
    // count also serves as the index count.
    return C3DDevice::drawIndexedPrimitive(type, vertices, count, nullptr, count);
}

HRESULT32 C3DDevice::drawIndexedPrimitive(uint32_t type,
                                          const TLVertex* vertices,
                                          uint32_t vertexCount,
                                          const uint16_t* indices,
                                          uint32_t indexCount)
{
    if (!m_inScene)
    {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    if (vertices == nullptr ||
        (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLEFAN && type != D3DPT_TRIANGLESTRIP))
    {
        return DDERR_INVALIDPARAMS;
    }
    // All indices are checked before anything is drawn, including those of an incomplete last
    // triangle, so a refused call leaves the target untouched.
    for (uint32_t i = 0; indices != nullptr && i < indexCount; ++i)
    {
        if (indices[i] >= vertexCount)
        {
            return DDERR_INVALIDPARAMS;
        }
    }
    if (m_target.isLost() || (m_zBuffer != nullptr && m_zBuffer->isLost()))
    {
        return DDERR_SURFACELOST;
    }
    drawTriangles(type, vertices, indices, indexCount);
    return D3D_OK;
}

HRESULT32 C3DDevice::validateDevice(uint32_t& passes)
{
    // A queued answer is used up by one call and replaces the checks entirely, whatever the states
    // are.
    if (!m_validationAnswers.empty())
    {
        const auto answer = m_validationAnswers.front();
        m_validationAnswers.pop_front();
        passes = answer.second;
        return answer.first;
    }
    // Set before the checks, so a refusal also reports one pass. The first check that fails
    // decides the error code.
    passes = 1;
    const uint32_t* ts = m_stageStates[0];
    if (!isStageOperation(ts[D3DTSS_COLOROP]))
    {
        return D3DERR_UNSUPPORTEDCOLOROPERATION;
    }
    // Both arguments are checked even if the operation uses just one: D3DTOP_SELECTARG1 with a bad
    // second argument is still refused.
    if (!isStageArgument(ts[D3DTSS_COLORARG1]) || !isStageArgument(ts[D3DTSS_COLORARG2]))
    {
        return D3DERR_UNSUPPORTEDCOLORARG;
    }
    if (!isStageOperation(ts[D3DTSS_ALPHAOP]))
    {
        return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    if (!isStageArgument(ts[D3DTSS_ALPHAARG1]) || !isStageArgument(ts[D3DTSS_ALPHAARG2]))
    {
        return D3DERR_UNSUPPORTEDALPHAARG;
    }
    const uint32_t mag = ts[D3DTSS_MAGFILTER];
    const uint32_t min = ts[D3DTSS_MINFILTER];
    const uint32_t mip = ts[D3DTSS_MIPFILTER];
    // The accepted filters are consecutive values, so a range test is enough. Anisotropic
    // filtering lies above the linear value and is refused, as is a magnification or minification
    // filter of 0.
    if (mag < D3DTFG_POINT || mag > D3DTFG_LINEAR || min < D3DTFN_POINT || min > D3DTFN_LINEAR ||
        mip < D3DTFP_NONE || mip > D3DTFP_LINEAR)
    {
        return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    // The colour operation alone tells whether a stage is on, so the alpha operation of a higher
    // stage is not looked at.
    for (uint32_t stage = 1; stage < D3D_MAX_TEXTURE_STAGES; ++stage)
    {
        if (m_stageStates[stage][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        {
            return D3DERR_TOOMANYOPERATIONS;
        }
    }
    return D3D_OK;
}

// Answers are added at the back and taken from the front; once they run out, validateDevice judges
// the states again.
void C3DDevice::queueValidationAnswer(HRESULT32 result, uint32_t passes)
{
    m_validationAnswers.emplace_back(result, passes);
}
