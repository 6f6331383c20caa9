/*
 * Gives fixed numeric values to result codes, state numbers, enumerated settings and capability
 * flags, and lays out the vertex used for batches. The state numbers name what is set, and the
 * groups after them hold the values to set. Flags are bits that can be combined, while values such
 * as blend factors or comparisons exclude each other.
 */
#pragma once

#include <cstdint>

// The Direct3D 6 and DirectDraw names and values the game code was written against. The 3D
// device (C3DDevice) and the driver descriptions (CGraphics) speak in these, so the display code
// keeps its original shape.

using HRESULT32 = int32_t;

constexpr HRESULT32 DD_OK = 0;
constexpr HRESULT32 D3D_OK = 0;
// The failure codes have the top bit set, so the cast makes them negative: 0x80070057 becomes
// -2147024809. A test for a value below zero catches each of them, while the two OK codes are 0.
constexpr HRESULT32 DDERR_INVALIDPARAMS = static_cast<int32_t>(0x80070057);
constexpr HRESULT32 DDERR_SURFACELOST = static_cast<int32_t>(0x887601C2);
constexpr HRESULT32 D3DERR_SCENE_IN_SCENE = static_cast<int32_t>(0x887602F8);
constexpr HRESULT32 D3DERR_SCENE_NOT_IN_SCENE = static_cast<int32_t>(0x887602F9);
constexpr HRESULT32 D3DERR_WRONGTEXTUREFORMAT = static_cast<int32_t>(0x88760818);
constexpr HRESULT32 D3DERR_UNSUPPORTEDCOLOROPERATION = static_cast<int32_t>(0x88760819);
constexpr HRESULT32 D3DERR_UNSUPPORTEDCOLORARG = static_cast<int32_t>(0x8876081A);
constexpr HRESULT32 D3DERR_UNSUPPORTEDALPHAOPERATION = static_cast<int32_t>(0x8876081B);
constexpr HRESULT32 D3DERR_UNSUPPORTEDALPHAARG = static_cast<int32_t>(0x8876081C);
constexpr HRESULT32 D3DERR_TOOMANYOPERATIONS = static_cast<int32_t>(0x8876081D);
constexpr HRESULT32 D3DERR_CONFLICTINGTEXTUREFILTER = static_cast<int32_t>(0x8876081E);
constexpr HRESULT32 D3DERR_UNSUPPORTEDFACTORVALUE = static_cast<int32_t>(0x8876081F);
constexpr HRESULT32 D3DERR_CONFLICTINGRENDERSTATE = static_cast<int32_t>(0x88760821);
constexpr HRESULT32 D3DERR_UNSUPPORTEDTEXTUREFILTER = static_cast<int32_t>(0x88760822);

// Render states (D3DRENDERSTATETYPE).
constexpr uint32_t D3DRENDERSTATE_ANTIALIAS = 2;
constexpr uint32_t D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
constexpr uint32_t D3DRENDERSTATE_ZENABLE = 7;
constexpr uint32_t D3DRENDERSTATE_FILLMODE = 8;
constexpr uint32_t D3DRENDERSTATE_SHADEMODE = 9;
constexpr uint32_t D3DRENDERSTATE_ZWRITEENABLE = 14;
constexpr uint32_t D3DRENDERSTATE_ALPHATESTENABLE = 15;
constexpr uint32_t D3DRENDERSTATE_SRCBLEND = 19;
constexpr uint32_t D3DRENDERSTATE_DESTBLEND = 20;
constexpr uint32_t D3DRENDERSTATE_CULLMODE = 22;
constexpr uint32_t D3DRENDERSTATE_ZFUNC = 23;
constexpr uint32_t D3DRENDERSTATE_ALPHAREF = 24;
constexpr uint32_t D3DRENDERSTATE_ALPHAFUNC = 25;
constexpr uint32_t D3DRENDERSTATE_DITHERENABLE = 26;
constexpr uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRENDERSTATE_FOGENABLE = 28;
constexpr uint32_t D3DRENDERSTATE_SPECULARENABLE = 29;
constexpr uint32_t D3DRENDERSTATE_FOGCOLOR = 34;
constexpr uint32_t D3DRENDERSTATE_FOGTABLEMODE = 35;
constexpr uint32_t D3DRENDERSTATE_TEXTUREFACTOR = 60;
// The first of eight wrap states, one per texture stage: stage n uses 128 + n, so stage 7 uses
// 135.
constexpr uint32_t D3DRENDERSTATE_WRAP0 = 128;
// One past the last wrap state, not the number of states named here: a table indexed by state
// needs this many entries, gaps included.
constexpr uint32_t D3DRENDERSTATE_COUNT = 136;

// Texture-stage states (D3DTEXTURESTAGESTATETYPE).
constexpr uint32_t D3DTSS_COLOROP = 1;
constexpr uint32_t D3DTSS_COLORARG1 = 2;
constexpr uint32_t D3DTSS_COLORARG2 = 3;
constexpr uint32_t D3DTSS_ALPHAOP = 4;
constexpr uint32_t D3DTSS_ALPHAARG1 = 5;
constexpr uint32_t D3DTSS_ALPHAARG2 = 6;
constexpr uint32_t D3DTSS_TEXCOORDINDEX = 11;
constexpr uint32_t D3DTSS_ADDRESS = 12;
constexpr uint32_t D3DTSS_ADDRESSU = 13;
constexpr uint32_t D3DTSS_ADDRESSV = 14;
constexpr uint32_t D3DTSS_MAGFILTER = 16;
constexpr uint32_t D3DTSS_MINFILTER = 17;
constexpr uint32_t D3DTSS_MIPFILTER = 18;
constexpr uint32_t D3DTSS_COUNT = 24;

constexpr uint32_t D3D_MAX_TEXTURE_STAGES = 8;

constexpr uint32_t D3DTOP_DISABLE = 1;
constexpr uint32_t D3DTOP_SELECTARG1 = 2;
constexpr uint32_t D3DTOP_SELECTARG2 = 3;
constexpr uint32_t D3DTOP_MODULATE = 4;
// The 2X and 4X forms scale the product: 0.5 times 0.5 gives 0.25 with MODULATE, 0.5 with
// MODULATE2X and 1 with MODULATE4X.
constexpr uint32_t D3DTOP_MODULATE2X = 5;
constexpr uint32_t D3DTOP_MODULATE4X = 6;
constexpr uint32_t D3DTOP_ADD = 7;
constexpr uint32_t D3DTOP_ADDSIGNED = 8;
constexpr uint32_t D3DTOP_SUBTRACT = 10;
constexpr uint32_t D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr uint32_t D3DTOP_BLENDTEXTUREALPHA = 13;

constexpr uint32_t D3DTA_DIFFUSE = 0;
constexpr uint32_t D3DTA_CURRENT = 1;
constexpr uint32_t D3DTA_TEXTURE = 2;
constexpr uint32_t D3DTA_TFACTOR = 3;
constexpr uint32_t D3DTA_SPECULAR = 4;
// An argument is a source in the low four bits plus optional modifier bits, so mask before
// comparing: 0x12 & 0x0F is 2, the texture, and the remaining 0x10 asks for its complement.
constexpr uint32_t D3DTA_SELECTMASK = 0x0F;
constexpr uint32_t D3DTA_COMPLEMENT = 0x10;
constexpr uint32_t D3DTA_ALPHAREPLICATE = 0x20;

constexpr uint32_t D3DTADDRESS_WRAP = 1;
constexpr uint32_t D3DTADDRESS_MIRROR = 2;
constexpr uint32_t D3DTADDRESS_CLAMP = 3;

constexpr uint32_t D3DTFG_POINT = 1;
constexpr uint32_t D3DTFG_LINEAR = 2;
constexpr uint32_t D3DTFN_POINT = 1;
constexpr uint32_t D3DTFN_LINEAR = 2;
// Mip filters start with NONE, so LINEAR is 3 here but 2 for magnifying and minifying;
// D3DTFN_LINEAR given as a mip filter would select point.
constexpr uint32_t D3DTFP_NONE = 1;
constexpr uint32_t D3DTFP_POINT = 2;
constexpr uint32_t D3DTFP_LINEAR = 3;

constexpr uint32_t D3DBLEND_ZERO = 1;
constexpr uint32_t D3DBLEND_ONE = 2;
constexpr uint32_t D3DBLEND_SRCCOLOR = 3;
constexpr uint32_t D3DBLEND_INVSRCCOLOR = 4;
constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
constexpr uint32_t D3DBLEND_DESTALPHA = 7;
constexpr uint32_t D3DBLEND_INVDESTALPHA = 8;
constexpr uint32_t D3DBLEND_DESTCOLOR = 9;
constexpr uint32_t D3DBLEND_INVDESTCOLOR = 10;
constexpr uint32_t D3DBLEND_SRCALPHASAT = 11;

// Less 1, each value is a set of bits for the outcomes that pass: 1 less, 2 equal, 4 greater.
// LESSEQUAL is 4 - 1 = 3, or 1 + 2, and NOTEQUAL is 6 - 1 = 5, or 1 + 4.
constexpr uint32_t D3DCMP_NEVER = 1;
constexpr uint32_t D3DCMP_LESS = 2;
constexpr uint32_t D3DCMP_EQUAL = 3;
constexpr uint32_t D3DCMP_LESSEQUAL = 4;
constexpr uint32_t D3DCMP_GREATER = 5;
constexpr uint32_t D3DCMP_NOTEQUAL = 6;
constexpr uint32_t D3DCMP_GREATEREQUAL = 7;
constexpr uint32_t D3DCMP_ALWAYS = 8;

constexpr uint32_t D3DZB_FALSE = 0;
constexpr uint32_t D3DZB_TRUE = 1;
constexpr uint32_t D3DFILL_POINT = 1;
constexpr uint32_t D3DFILL_WIREFRAME = 2;
constexpr uint32_t D3DFILL_SOLID = 3;
constexpr uint32_t D3DSHADE_FLAT = 1;
constexpr uint32_t D3DSHADE_GOURAUD = 2;
constexpr uint32_t D3DCULL_NONE = 1;
constexpr uint32_t D3DCULL_CW = 2;
constexpr uint32_t D3DCULL_CCW = 3;
constexpr uint32_t D3DFOG_NONE = 0;
constexpr uint32_t D3DANTIALIAS_NONE = 0;
constexpr uint32_t D3DWRAP_U = 1;
constexpr uint32_t D3DWRAP_V = 2;

// Six vertices make two triangles as a list, but four as a strip or a fan, where each triangle
// after the first needs one new vertex.
constexpr uint32_t D3DPT_TRIANGLELIST = 4;
constexpr uint32_t D3DPT_TRIANGLESTRIP = 5;
constexpr uint32_t D3DPT_TRIANGLEFAN = 6;

constexpr uint32_t D3DCLEAR_TARGET = 1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 2;

// Capability bits of the driver and device descriptions.
constexpr uint32_t DDCAPS_3D = 0x00000001;
constexpr uint32_t DDCAPS2_CANRENDERWINDOWED = 0x00080000;
constexpr uint32_t DDSCAPS_ZBUFFER = 0x00020000;
// The bits fall as the depth grows, so their values do not order the depths. 0x400 is also
// D3DDEVCAPS_DRAWPRIMTLVERTEX and DDPF_ZBUFFER: a bit has meaning only in its own field.
constexpr uint32_t DDBD_16 = 0x00000400;
constexpr uint32_t DDBD_24 = 0x00000200;
constexpr uint32_t DDBD_32 = 0x00000100;
constexpr uint32_t D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x00000400;
constexpr uint32_t D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
constexpr uint32_t D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
constexpr uint32_t D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x00004000;
constexpr uint32_t D3DPTBLENDCAPS_MODULATEALPHA = 0x00000008;
// Comparison and blend capabilities are 1 shifted left by the enumerated value less 1:
// D3DCMP_GREATEREQUAL is 7, giving 0x40, and D3DBLEND_DESTCOLOR is 9, giving 0x100.
constexpr uint32_t D3DPCMPCAPS_GREATEREQUAL = 0x00000040;
constexpr uint32_t D3DPBLENDCAPS_ZERO = 0x00000001;
constexpr uint32_t D3DPBLENDCAPS_ONE = 0x00000002;
constexpr uint32_t D3DPBLENDCAPS_SRCALPHA = 0x00000010;
constexpr uint32_t D3DPBLENDCAPS_DESTCOLOR = 0x00000100;

// Pixel-format flags of a surface description.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x00000001;
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr uint32_t DDPF_RGB = 0x00000040;
constexpr uint32_t DDPF_ZBUFFER = 0x00000400;

// A pre-transformed, lit vertex with two texture-coordinate pairs: screen x and y in pixels, z in
// 0..1, the reciprocal of w, diffuse ARGB and specular ARGB whose alpha is the fog factor (255 no
// fog, 0 all fog).
struct TLVertex
{
    float sx = 0.0f;
    float sy = 0.0f;
    float sz = 0.0f;
    float rhw = 1.0f;
    uint32_t diffuse = 0xFFFFFFFF;
    // Black, so it adds no highlight; a plain 0 here would mean full fog.
    uint32_t specular = 0xFF000000;
    float tu0 = 0.0f;
    float tv0 = 0.0f;
    float tu1 = 0.0f;
    float tv1 = 0.0f;
};
// Eight floats and two 32-bit colours, 10 times 4 bytes. The check catches a changed size but not
// reordered members, which would change the layout as well.
static_assert(sizeof(TLVertex) == 40, "the batch vertex layout is 40 bytes");
