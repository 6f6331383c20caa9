// The render-state blocks: each sets its fixed list of states in a fixed order, every time, and
// then lets the device validate the result when asked.
#include "core/CGameConfig.h"
#include "display/CDisplay.h"

#include <cstdio>

namespace
{

// Names only the errors that say why a set of stage states was refused. Null for everything else,
// success included, which lets logValidation go on to the pass count.
const char* resultName(HRESULT32 result)
{
    switch (result)
    {
    case D3DERR_WRONGTEXTUREFORMAT:
        return "D3DERR_WRONGTEXTUREFORMAT";
    case D3DERR_UNSUPPORTEDCOLOROPERATION:
        return "D3DERR_UNSUPPORTEDCOLOROPERATION";
    case D3DERR_UNSUPPORTEDCOLORARG:
        return "D3DERR_UNSUPPORTEDCOLORARG";
    case D3DERR_UNSUPPORTEDALPHAOPERATION:
        return "D3DERR_UNSUPPORTEDALPHAOPERATION";
    case D3DERR_UNSUPPORTEDALPHAARG:
        return "D3DERR_UNSUPPORTEDALPHAARG";
    case D3DERR_TOOMANYOPERATIONS:
        return "D3DERR_TOOMANYOPERATIONS";
    case D3DERR_CONFLICTINGTEXTUREFILTER:
        return "D3DERR_CONFLICTINGTEXTUREFILTER";
    case D3DERR_UNSUPPORTEDFACTORVALUE:
        return "D3DERR_UNSUPPORTEDFACTORVALUE";
    case D3DERR_CONFLICTINGRENDERSTATE:
        return "D3DERR_CONFLICTINGRENDERSTATE";
    case D3DERR_UNSUPPORTEDTEXTUREFILTER:
        return "D3DERR_UNSUPPORTEDTEXTUREFILTER";
    default:
        return nullptr;
    }
}

} // namespace

void logValidation(const char* blockName, bool multipass, HRESULT32 result, uint32_t passes)
{
    // Opened for appending and closed again on each call, so entries add up and each is on disk
    // even if the program stops soon after. If the file cannot be opened the message is dropped.
    FILE* file = std::fopen("validate.txt", "a+");
    if (file == nullptr)
    {
        return;
    }
    char text[64];
    // A named error wins over the pass count; the bare number is written only when neither
    // applies.
    if (const char* name = resultName(result))
    {
        std::snprintf(text, sizeof text, "%s", name);
    }
    else if (passes > 1)
    {
        std::snprintf(text, sizeof text, "Passes required %d", static_cast<int>(passes));
    }
    else
    {
        std::snprintf(text, sizeof text, "Unknown D3D Error %d", static_cast<int>(result));
    }
    std::fprintf(
        file, multipass ? "Error in multipass operation %s: %s\n" : "Error in operation %s: %s\n",
        blockName, text);
    std::fclose(file);
}

// Asks the device whether the states now set can be drawn, so it has to come after the last state
// of a block. A success that needs more than one pass is logged as well, because each block is
// meant to be drawn in a single pass.
void CDisplay::validate(const char* blockName, bool multipass)
{
    uint32_t passes = 0;
    const HRESULT32 result = device->validateDevice(passes);
    if (result != D3D_OK || passes > 1)
    {
        logValidation(blockName, multipass, result, passes);
    }
}

void CDisplay::setState(uint32_t state, uint32_t value) { device->setRenderState(state, value); }

void CDisplay::setStage(uint32_t stage, uint32_t state, uint32_t value)
{
    device->setTextureStageState(stage, state, value);
}

// Linear within a level, while the filter between mip levels is the member mipFilter, so a change
// to that member takes effect when a block is next applied.
void CDisplay::filters()
{
    setStage(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    setStage(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    setStage(0, D3DTSS_MIPFILTER, mipFilter);
}

// Leaves stage 0 as the only one that counts, so nothing set earlier in stages 1 and 2 can alter
// its result.
void CDisplay::stagesOff()
{
    setStage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    setStage(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    setStage(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    setStage(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Texture colour times vertex colour: a texel of 0.8 under a light of 0.5 gives 0.4.
void CDisplay::modulatedColour()
{
    setStage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    setStage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    setStage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

// With texture alpha 0.5 and vertex alpha 0.5 the result is 0.25 where the chip can multiply them.
// Otherwise the texture's 0.5 is used alone and the vertex alpha has no effect.
void CDisplay::alphaByCapability()
{
    if (canModulateAlpha)
    {
        setStage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        setStage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        setStage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    else
    {
        setStage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        setStage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    }
}

// Vertex colour and alpha are ignored. SELECTARG1 reads only the first argument, so the second may
// keep an old value.
void CDisplay::textureOnly()
{
    setStage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    setStage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    setStage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    setStage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

void CDisplay::noAlphaTest()
{
    setState(D3DRENDERSTATE_ALPHAREF, 0);
    setState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
}

// The usual mix by alpha: at alpha 0.25 a quarter of the new colour is added to three quarters of
// what is there.
void CDisplay::alphaBlend()
{
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    setState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    setState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Multiplies the frame by the texture: the source is scaled by the destination and the old
// destination by zero, so 0.5 drawn over 0.8 leaves 0.4. Depth is not written, as the first pass
// over the same polygons has done so. Callers must not set z-write or blending after it.
void CDisplay::multiplyPass()
{
    textureOnly();
    setState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    setState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTCOLOR);
    setState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
}

// Draws edges in the vertex colour alone. The other blocks set the fill mode back to solid
// themselves, so no clean-up is needed after it.
void CDisplay::rsWireframe(bool validateStates)
{
    setState(D3DRENDERSTATE_ZENABLE, 1);
    setState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    // SELECTARG2 reads only the second argument, so the first is left unset here and for alpha.
    setStage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    setStage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    setStage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    setStage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    filters();
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    noAlphaTest();
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    if (validateStates)
    {
        validate("RS_WIREFRAME", false);
    }
}

// Neither tests nor writes depth, so whatever is drawn later covers the sky at any distance. It
// therefore has to be drawn before the scene.
void CDisplay::rsSky(bool validateStates)
{
    setState(D3DRENDERSTATE_ZENABLE, 0);
    setState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    modulatedColour();
    alphaByCapability();
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    filters();
    stagesOff();
    // Render states persist between blocks, so the wrap that rsEnvironment may turn on must be
    // cleared here, as the other blocks also do.
    setState(D3DRENDERSTATE_WRAP0, 0);
    noAlphaTest();
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    if (validateStates)
    {
        validate("RS_SKY", false);
    }
}

// Like the sky it leaves depth alone, but it blends by the texture's alpha over what is already
// drawn, so it has to follow the sky. Vertex colours have no effect.
void CDisplay::rsHorizon(bool validateStates)
{
    setState(D3DRENDERSTATE_ZENABLE, 0);
    setState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    textureOnly();
    // Clamping stops linear filtering from mixing in texels of the opposite edge at the border.
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    filters();
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    noAlphaTest();
    alphaBlend();
    if (validateStates)
    {
        validate("RS_HORIZON", false);
    }
}

// The first pass draws lit, opaque polygons; the second multiplies another texture into them.
// Stage 0's address mode and coordinate index are not set here, so they stay as the block before
// left them.
void CDisplay::rsDiffuse(bool secondPass, bool validateStates)
{
    setState(D3DRENDERSTATE_ZENABLE, 1);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    noAlphaTest();
    setState(D3DRENDERSTATE_WRAP0, 0);
    filters();
    stagesOff();
    if (secondPass)
    {
        multiplyPass();
    }
    else
    {
        modulatedColour();
        alphaByCapability();
        setState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        setState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    }
    if (validateStates)
    {
        validate("RS_DIFFUSE", secondPass);
    }
}

// Adds light to the frame: both blend factors are one, so 0.3 over 0.5 gives 0.8, and sums above 1
// are held at 1. Depth is tested but not written, so lights that overlap all add up and do not
// hide one another.
void CDisplay::rsLight(bool validateStates)
{
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    filters();
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    noAlphaTest();
    setState(D3DRENDERSTATE_ZENABLE, 1);
    modulatedColour();
    alphaByCapability();
    setState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    setState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    setState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    if (validateStates)
    {
        validate("RS_LIGHT", false);
    }
}

void CDisplay::rsInteriorLight(bool validateStates)
{
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    textureOnly();
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    // Sets nearest-texel sampling without mip levels in place of filters(), so no texel is mixed
    // with its neighbours. Blocks that follow go back to linear by calling filters().
    setStage(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    setStage(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    setStage(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    setState(D3DRENDERSTATE_ZENABLE, 1);
    setState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    noAlphaTest();
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    if (validateStates)
    {
        validate("RS_INTERIOR_LIGHT", false);
    }
}

void CDisplay::rsEnvironment(bool validateStates)
{
    setState(D3DRENDERSTATE_ZENABLE, 1);
    setState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    modulatedColour();
    // The alpha comes from the texture alone, whatever canModulateAlpha says; with blending and
    // the alpha test off it does not change the colour drawn.
    setStage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    setStage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    filters();
    stagesOff();
    // With wrapping on, coordinates are interpolated the short way round: from 0.9 to 0.1 they
    // cross the seam over a distance of 0.2 and do not run back over 0.8. The one chipset that
    // cannot do this gets plain interpolation.
    setState(D3DRENDERSTATE_WRAP0,
             chipsetCode == CHIPSET_NO_ENVIRONMENT_WRAP ? 0 : D3DWRAP_U | D3DWRAP_V);
    noAlphaTest();
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    if (validateStates)
    {
        validate("RS_ENVIRONMENT", false);
    }
}

// The general block for repeating textures. Both passes share the sampling states; the branch then
// decides colour, z-write and blending, so each of those is set whichever pass ran before.
void CDisplay::rsTexture(bool secondPass, bool validateStates)
{
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    filters();
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    noAlphaTest();
    setState(D3DRENDERSTATE_ZENABLE, 1);
    if (secondPass)
    {
        multiplyPass();
    }
    else
    {
        modulatedColour();
        alphaByCapability();
        setState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        setState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    }
    if (validateStates)
    {
        validate("RS_TEXTURE", secondPass);
    }
}

// Differs from rsTexture only in clamping the coordinates, so a change to one normally belongs in
// the other too.
void CDisplay::rsTextureClamp(bool secondPass, bool validateStates)
{
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    filters();
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    noAlphaTest();
    setState(D3DRENDERSTATE_ZENABLE, 1);
    if (secondPass)
    {
        multiplyPass();
    }
    else
    {
        modulatedColour();
        alphaByCapability();
        setState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        setState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    }
    if (validateStates)
    {
        validate("RS_TEXTURE_CLAMP", secondPass);
    }
}

// Blends by texture alpha times vertex alpha, so vertex alpha can fade a whole polygon. Unlike
// rsTextureAlpha it writes depth, so what is drawn behind it afterwards is hidden.
void CDisplay::rsTextureAlphaFade(bool validateStates)
{
    modulatedColour();
    // The product is asked for directly and not through alphaByCapability, since taking the
    // texture's alpha alone would lose the fade.
    setStage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    setStage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    setStage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    filters();
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    noAlphaTest();
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    setState(D3DRENDERSTATE_ZENABLE, 1);
    setState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    setState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    setState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (validateStates)
    {
        validate("RS_TEXTURE_ALPHA_FADE", false);
    }
}

void CDisplay::rsTextureAlphaFadeClamp(bool validateStates)
{
    // The same states as the unclamped block, wrap addressing included.
    rsTextureAlphaFade(false);
    // The shared block was called with false, so a problem is logged once and under this block's
    // name.
    if (validateStates)
    {
        validate("RS_TEXTURE_ALPHA_FADE_CLAMP", false);
    }
}

void CDisplay::rsTextureMask(bool validateStates)
{
    setState(D3DRENDERSTATE_ZENABLE, 1);
    setState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    modulatedColour();
    setStage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    setStage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    filters();
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    noAlphaTest();
    setState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // The new colour is added in full and the alpha says how much of the frame stays. With colour
    // 0.2 and alpha 0.5 over 0.8 the result is 0.2 + 0.4 = 0.6; alpha 0 replaces the frame and
    // alpha 1 purely adds.
    setState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    setState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA);
    if (validateStates)
    {
        validate("RS_TEXTURE_MASK", false);
    }
}

void CDisplay::rsTextureTransparent(bool validateStates)
{
    filters();
    modulatedColour();
    alphaByCapability();
    setState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    setState(D3DRENDERSTATE_ZENABLE, 1);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    setState(D3DRENDERSTATE_WRAP0, 0);
    // Chips with the greater-or-equal test drop see-through pixels outright and need no blending;
    // the others get the same look by blending with the alpha.
    if (canAlphaTestGreaterEqual)
    {
        // No block here sets the comparison itself. Under greater-or-equal, a reference of 1
        // rejects only pixels whose alpha is 0.
        setState(D3DRENDERSTATE_ALPHAREF, 1);
        setState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        setState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    }
    else
    {
        setState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
        alphaBlend();
    }
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    stagesOff();
    if (validateStates)
    {
        validate("RS_TEXTURE_TRANSPARENT", false);
    }
}

// Blended surfaces are tested against depth but do not write it, so they should be drawn after the
// solid ones, from back to front. rsTextureAdd and rsTextureAlphaClamp build on these states.
void CDisplay::rsTextureAlpha(bool validateStates)
{
    setState(D3DRENDERSTATE_ZENABLE, 1);
    setState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    setState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    setStage(0, D3DTSS_TEXCOORDINDEX, 0);
    modulatedColour();
    alphaByCapability();
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    filters();
    stagesOff();
    setState(D3DRENDERSTATE_WRAP0, 0);
    noAlphaTest();
    alphaBlend();
    if (validateStates)
    {
        validate("RS_TEXTURE_ALPHA", true);
    }
}

void CDisplay::rsTextureAdd(bool validateStates)
{
    rsTextureAlpha(false);
    // These must follow rsTextureAlpha, which has just set the blend factors for alpha mixing.
    // With both at one, alpha no longer weighs the colour.
    setState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    setState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    if (validateStates)
    {
        validate("RS_TEXTURE_ADD", true);
    }
}

void CDisplay::rsTextureAlphaClamp(bool validateStates)
{
    rsTextureAlpha(false);
    // Replaces the wrap mode that rsTextureAlpha has just set, so the order matters.
    setStage(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    if (validateStates)
    {
        validate("RS_TEXTURE_ALPHA", true);
    }
}

void CDisplay::applyRenderStateCode(int32_t code, bool validateStates)
{
    // The blocks use the device without checking it, so this is the guard for calls made by code.
    if (!device)
    {
        return;
    }
    // Second passes are the same blocks shifted by 17: code 24 becomes 7, rsTexture with
    // secondPass true. Only blocks 3, 7 and 8 take the flag; for the rest the higher code sets the
    // same states, so 18 does what 1 does.
    const bool secondPass = code >= 17;
    switch (secondPass ? code - 17 : code)
    {
    case 0:
        return rsWireframe(validateStates);
    case 1:
        return rsSky(validateStates);
    case 2:
        return rsHorizon(validateStates);
    case 3:
        return rsDiffuse(secondPass, validateStates);
    case 4:
        return rsLight(validateStates);
    case 5:
        return rsInteriorLight(validateStates);
    case 6:
        return rsEnvironment(validateStates);
    case 7:
        return rsTexture(secondPass, validateStates);
    case 8:
        return rsTextureClamp(secondPass, validateStates);
    case 9:
        return rsTextureAlphaFade(validateStates);
    case 10:
        return rsTextureAlphaFadeClamp(validateStates);
    case 11:
        return rsTextureMask(validateStates);
    case 12:
        return rsTextureTransparent(validateStates);
    case 13:
        return rsTextureAlpha(validateStates);
    case 14:
        return rsTextureAdd(validateStates);
    case 15:
        return rsTextureAlphaClamp(validateStates);
    // Negative codes and those above 33 also end here and leave the previous block's states in
    // force.
    default: // 16 and 33 set nothing
        return;
    }
}
