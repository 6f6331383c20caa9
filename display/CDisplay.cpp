/*
 * Represents one graphics driver and runs its screen, surfaces and 3D device. The constructor
 * finds the driver, collects its display modes and lowers the feature flags to what the hardware
 * offers. After that, create opens a chosen mode in three dependent steps, openScreen,
 * createSurfaces and initDirect3D, and undoes them all through releaseSurfaces if one fails. Once
 * created, present shows the back surface, clears it and draws the view tree for the next call.
 * The mode enumeration passes through global lists, so two displays must not be constructed at the
 * same time.
 */
#include "display/CDisplay.h"

#include "core/CGameConfig.h"
#include "display/CDisplayManager.h"
#include "platform/CPlatform.h"

#include <cstring>

CGraphics* gDisplayWindow = nullptr;

namespace
{

// One run of device ids, both ends included, that share a vendor and a code.
struct ChipsetEntry
{
    uint32_t vendorId;
    uint32_t firstDevice;
    uint32_t lastDevice;
    int32_t code;
    bool clearsAlphaGouraud;
};

const ChipsetEntry CHIPSETS[] = {
    {0x121A, 0x0001, 0x0001, 1, true},   {0x121A, 0x0002, 0x0002, 3, false},
    {0x121A, 0x0003, 0x0003, 4, false},  {0x121A, 0x0005, 0x0005, 5, false},
    {0x10D9, 0x8626, 0x8626, 2, true},   {0x1142, 0x643D, 0x643D, 2, true},
    {0x12D2, 0x0018, 0x0019, 6, true},   {0x10DE, 0x0020, 0x0020, 7, false},
    {0x10DE, 0x0028, 0x00FF, 8, false},  {0x5333, 0x8A22, 0x8A22, 12, false},
    {0x104C, 0x3D07, 0x3D07, 14, false}, {0x3D3D, 0x000A, 0x000A, 15, false},
    {0x102B, 0x0519, 0x0519, 18, false}, {0x102B, 0x051A, 0x051A, 19, false},
    {0x102B, 0x051B, 0x051B, 20, false}, {0x102B, 0x051F, 0x051F, 20, false},
    {0x102B, 0x1000, 0x1001, 21, false}, {0x102B, 0x0520, 0x0521, 22, false},
    {0x102B, 0x0525, 0x0525, 23, false},
};

void copyText(char (&to)[512], const std::string& from)
{
    // strncpy adds no terminator when the source fills the buffer, so the last byte is set by
    // hand. Text beyond 511 characters is cut off.
    std::strncpy(to, from.c_str(), sizeof to - 1);
    to[sizeof to - 1] = '\0';
}

} // namespace

int32_t chipsetCodeOf(uint32_t vendorId, uint32_t deviceId, bool& clearsAlphaGouraud)
{
    // Reset first, so that a card missing from the table leaves the caller with false and code 0.
    clearsAlphaGouraud = false;
    for (const ChipsetEntry& entry : CHIPSETS)
    {
        if (entry.vendorId == vendorId && deviceId >= entry.firstDevice &&
            deviceId <= entry.lastDevice)
        {
            clearsAlphaGouraud = entry.clearsAlphaGouraud;
            return entry.code;
        }
    }
    return 0;
}

CDisplay::CDisplay(const DriverGuid* guid)
{
    if (guid != nullptr)
    {
        // The display keeps its own copy, so the caller's guid need not live on. Without a guid
        // the display stands for the primary driver.
        driverGuid = std::make_unique<DriverGuid>(*guid);
    }
    const GraphicsDriver* driver = findDriver();
    if (driver == nullptr)
    {
        return;
    }
    fullScreenOnly = (driver->caps2 & DDCAPS2_CANRENDERWINDOWED) == 0;
    // These globals receive the modes found below. They are emptied before use, so nothing left
    // from an earlier display gets in, and again once their contents have been moved out.
    gModeList.clear();
    gModeCount = 0;
    gDeviceModeList.clear();
    gDeviceModeCount = 0;
    if ((driver->caps & DDCAPS_3D) != 0)
    {
        probeDevice(*driver);
    }
    else
    {
        for (const DriverDisplayMode& mode : driver->displayModes)
        {
            collectDisplayMode(mode, nullptr);
        }
    }
    modes = std::move(gModeList);
    modeCount = gModeCount;
    // A vector that has been moved from has unspecified contents, hence the explicit clear.
    gModeList.clear();
    gModeCount = 0;

    copyText(driverName, driver->driverName);
    copyText(driverDescription, driver->description);
    bool clearsAlphaGouraud = false;
    chipsetCode = chipsetCodeOf(driver->vendorId, driver->deviceId, clearsAlphaGouraud);
    // The table can only take the ability away; it never restores one that probeDevice found
    // missing.
    if (clearsAlphaGouraud)
    {
        canAlphaGouraud = false;
    }
}

CDisplay::~CDisplay() { releaseSurfaces(); }

const GraphicsDriver* CDisplay::findDriver() const
{
    if (gDisplayWindow == nullptr)
    {
        return nullptr;
    }
    for (const GraphicsDriver& driver : gDisplayWindow->drivers())
    {
        // A guid matches secondary drivers only, and no guid matches the primary one only. A guid
        // that belongs to the primary driver therefore finds nothing.
        if (driverGuid ? (!driver.primary && driver.guid == *driverGuid) : driver.primary)
        {
            return &driver;
        }
    }
    return nullptr;
}

void CDisplay::probeDevice(const GraphicsDriver& driver)
{
    DeviceDescription description; // zeroed: a driver without hardware leaves no capability
    for (const DriverDevice& candidate : driver.devices)
    {
        if (pickHardwareDevice(candidate, &description) == ENUM_STOP)
        {
            break;
        }
    }
    // The device must be chosen first, because its description is passed along with every mode.
    for (const DriverDisplayMode& mode : driver.displayModes)
    {
        collectDisplayMode(mode, &description);
    }
    const PrimitiveCaps& caps = description.triCaps;
    if ((caps.textureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) != 0)
    {
        bestMipFilter = D3DTFP_LINEAR;
    }
    if ((caps.shadeCaps & D3DPSHADECAPS_ALPHAGOURAUDBLEND) == 0)
    {
        canAlphaGouraud = false;
    }
    // Alpha Gouraud shading depends on alpha modulation here, so losing the latter switches off
    // both, even if the shading capability itself is present.
    if ((caps.textureBlendCaps & D3DPTBLENDCAPS_MODULATEALPHA) == 0)
    {
        canModulateAlpha = false;
        canAlphaGouraud = false;
    }
    if ((caps.alphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL) == 0)
    {
        canAlphaTestGreaterEqual = false;
    }
    // This changes the game-wide configuration, not just this display. The options are only
    // switched off, so probing a weak driver affects whatever reads the configuration afterwards.
    if (gGameConfig != nullptr)
    {
        if ((caps.srcBlendCaps & D3DPBLENDCAPS_ONE) == 0 ||
            (caps.destBlendCaps & D3DPBLENDCAPS_SRCALPHA) == 0)
        {
            gGameConfig->environmentMaps = false;
        }
        if ((caps.srcBlendCaps & D3DPBLENDCAPS_DESTCOLOR) == 0 ||
            (caps.destBlendCaps & D3DPBLENDCAPS_ZERO) == 0)
        {
            gGameConfig->lightMaps = false;
        }
    }
    modes3D = std::move(gDeviceModeList);
    mode3DCount = gDeviceModeCount;
    gDeviceModeList.clear();
    gDeviceModeCount = 0;
    // With an empty list, create refuses any index for a 3D display. A description left zeroed,
    // with no hardware found, ends up here too.
    if ((description.devCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX) == 0)
    {
        modes3D.clear();
        mode3DCount = 0;
    }
}

bool CDisplay::create(uint32_t modeIndex, uint32_t flags)
{
    // This must precede the new createFlags, because releaseSurfaces uses the old ones to decide
    // whether to leave full-screen mode. It also means that a refused mode index still closes the
    // display that was open.
    releaseSurfaces();
    if ((flags & DISPLAY_FULL_SCREEN) == 0 && fullScreenOnly)
    {
        flags |= DISPLAY_FULL_SCREEN;
    }
    // 2D and 3D modes are separate lists, so the same index can mean different sizes depending on
    // this flag.
    const bool with3D = (flags & DISPLAY_3D) != 0;
    const std::vector<DisplayMode>& list = with3D ? modes3D : modes;
    if (modeIndex >= (with3D ? mode3DCount : modeCount) || modeIndex >= list.size())
    {
        return false;
    }
    width = list[modeIndex].width;
    height = list[modeIndex].height;
    bitsPerPixel = list[modeIndex].bitDepth;
    // Set before the steps have succeeded because initDirect3D ends with present, which does
    // nothing unless the display counts as created. releaseSurfaces clears it again on failure.
    isCreated = true;
    createFlags = flags;
    // The order matters: openScreen sets directDraw, which initDirect3D reads, and createSurfaces
    // makes the back surface that the device draws to. The first failure skips the rest.
    const bool opened = openScreen() && createSurfaces() && (!with3D || initDirect3D());
    if (!opened)
    {
        releaseSurfaces();
    }
    return opened;
}

bool CDisplay::openScreen()
{
    // Borrowed from the window's driver list, not owned. A non-null result also shows that
    // gDisplayWindow is set, which the next lines rely on.
    directDraw = findDriver();
    if (directDraw == nullptr)
    {
        return false;
    }
    CGraphics& screen = *gDisplayWindow;
    if ((createFlags & DISPLAY_FULL_SCREEN) == 0)
    {
        if (!screen.setCooperativeLevel(false))
        {
            return false;
        }
        stateFlags &= ~DISPLAY_STATE_EXCLUSIVE;
        const ScreenSize size = screen.screenSize();
        // A window larger than the screen is refused. Otherwise it is centred: 640 x 480 on a 1024
        // x 768 screen goes to 192, 144.
        if (width > static_cast<uint32_t>(size.width) ||
            height > static_cast<uint32_t>(size.height))
        {
            return false;
        }
        screen.moveWindow((size.width - static_cast<int>(width)) / 2,
                          (size.height - static_cast<int>(height)) / 2, static_cast<int>(width),
                          static_cast<int>(height));
        return true;
    }
    if (!screen.setCooperativeLevel(true))
    {
        return false;
    }
    // If the mode change below fails, create calls releaseSurfaces, which gives up the exclusive
    // level again.
    stateFlags |= DISPLAY_STATE_EXCLUSIVE;
    return screen.setDisplayMode(static_cast<int>(width), static_cast<int>(height),
                                 static_cast<int>(bitsPerPixel));
}

bool CDisplay::createSurfaces()
{
    // The primary surface is the window's client area in the screen's format; the back surface
    // shares its format. A full-screen 3D display flips between the two.
    const SurfacePixelFormat format = gDisplayWindow->screenFormat();
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    primarySurface = std::make_unique<CSurface>(w, h, format);
    backSurface = std::make_unique<CSurface>(w, h, format);
    if ((createFlags & DISPLAY_3D) != 0)
    {
        if ((createFlags & DISPLAY_FULL_SCREEN) != 0)
        {
            stateFlags |= DISPLAY_STATE_FLIP_CHAIN;
        }
        else
        {
            stateFlags &= ~DISPLAY_STATE_FLIP_CHAIN;
        }
    }
    rootView = CRef<CView>::adopt(new CView());
    // A bytesPerPixel of 0 marks a free slot for pickTextureFormats, so formats from an earlier
    // create must not remain. Slot 0 takes the screen's format; the others are filled only for 3D.
    for (PixelFormatInfo& slot : pixelFormats)
    {
        slot = PixelFormatInfo{};
    }
    const std::optional<PixelFormatInfo> primary = describePixelFormat(format);
    if (!primary)
    {
        return false;
    }
    pixelFormats[0] = *primary;
    return true;
}

bool CDisplay::initDirect3D()
{
    if ((directDraw->caps & DDCAPS_3D) == 0 || !createZBuffer())
    {
        return false;
    }
    // The first device that reports any hardware flags is taken.
    const DriverDevice* hardware = nullptr;
    for (const DriverDevice& candidate : directDraw->devices)
    {
        if (candidate.hardware.flags != 0)
        {
            hardware = &candidate;
            break;
        }
    }
    if (hardware == nullptr || !C3DDevice::canRenderTo(*backSurface))
    {
        return false;
    }
    // The device is built on the back surface and the optional z-buffer, so both have to exist by
    // now and outlive it.
    device = std::make_unique<C3DDevice>(*backSurface, zBufferSurface.get());
    // The driver's figures are capped at the number of stages the program handles.
    // setInitialStates loops over these limits, so they are set before it runs.
    maxTextureStages = std::min(hardware->hardware.maxSimultaneousTextures, D3D_MAX_TEXTURE_STAGES);
    maxBlendStages = std::min(hardware->hardware.maxTextureBlendStages, D3D_MAX_TEXTURE_STAGES);
    setInitialStates();
    stateFlags |= DISPLAY_STATE_DEVICE;
    if ((stateFlags & DISPLAY_STATE_ZBUFFER) != 0)
    {
        // Depth 1.0 is the farthest value, so with the less-or-equal test the first drawing at
        // each pixel passes.
        device->clear(nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f);
    }
    else
    {
        device->clear(nullptr, D3DCLEAR_TARGET, 0, 0.0f);
    }
    if (!pickTextureFormats())
    {
        return false;
    }
    present();
    return true;
}

bool CDisplay::createZBuffer()
{
    stateFlags &= ~DISPLAY_STATE_ZBUFFER;
    if ((directDraw->surfaceCaps & DDSCAPS_ZBUFFER) == 0)
    {
        return true; // drawing goes on without one
    }
    // The wanted depth reaches pickZBufferFormat through this global, so it has to be set before
    // the loop.
    gWantedZDepth = bitsPerPixel;
    SurfacePixelFormat zFormat;
    // Cleared so that a search without a match fails the test after the loop.
    zFormat.size = 0;
    zFormat.bitCount = 0;
    for (const SurfacePixelFormat& candidate : directDraw->zBufferFormats)
    {
        if (pickZBufferFormat(candidate, &zFormat) == ENUM_STOP)
        {
            break;
        }
    }
    // The rasterizer keeps 16-bit depths.
    if (zFormat.redMask == 0 || zFormat.bitCount != 16)
    {
        // A driver that claims z-buffers but offers no usable format makes create fail, unlike one
        // that has no z-buffer at all.
        return false;
    }
    zBufferSurface =
        std::make_unique<CSurface>(static_cast<int>(width), static_cast<int>(height), zFormat);
    stateFlags |= DISPLAY_STATE_ZBUFFER;
    return true;
}

void CDisplay::setInitialStates()
{
    for (uint32_t stage = 0; stage < maxTextureStages; ++stage)
    {
        device->setTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->setTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->setTextureStageState(stage, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
        // Each stage starts out reading the coordinate set with its own number. The wrap states
        // are consecutive, so adding the stage selects the matching one.
        device->setTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        device->setRenderState(D3DRENDERSTATE_WRAP0 + stage, 0);
    }
    device->setRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device->setRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    device->setRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device->setRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    // Equal depth passes, so a second layer drawn over the same polygon is not rejected.
    device->setRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    device->setRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->setRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    device->setRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
    device->setRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    device->setRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    device->setRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
    device->setRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    // Without a configuration, antialiasing defaults to off but mip mapping and trilinear
    // filtering to on.
    setAntialias(gGameConfig != nullptr && gGameConfig->antialiasing);
    setTextureFiltering(gGameConfig == nullptr || gGameConfig->mipMapping,
                        gGameConfig == nullptr || gGameConfig->trilinearFiltering);
}

bool CDisplay::pickTextureFormats()
{
    for (const SurfacePixelFormat& format : directDraw->textureFormats)
    {
        if (pickTextureFormat(format, this) == ENUM_STOP)
        {
            break;
        }
    }
    // Slots 2 and 3 stand in for each other, and slot 1 falls back to slot 2. If only slot 3 was
    // found, it is copied to 2 and from there to 1, which is why slot 1 comes last. With both 2
    // and 3 empty the display fails, even if slot 1 was found.
    if (pixelFormats[3].bytesPerPixel == 0)
    {
        if (pixelFormats[2].bytesPerPixel == 0)
        {
            return false;
        }
        pixelFormats[3] = pixelFormats[2];
    }
    if (pixelFormats[2].bytesPerPixel == 0)
    {
        pixelFormats[2] = pixelFormats[3];
    }
    if (pixelFormats[1].bytesPerPixel == 0)
    {
        pixelFormats[1] = pixelFormats[2];
    }
    return true;
}

void CDisplay::releaseSurfaces()
{
    isCreated = false;
    rootView.reset();
    // The device goes before the surfaces it was built on.
    device.reset();
    primarySurface.reset();
    backSurface.reset();
    zBufferSurface.reset();
    // createFlags still describes the display being closed. A null directDraw means that no screen
    // was opened, or that it was already released, so a repeated call leaves the cooperative level
    // alone. The window may be gone by the time the destructor gets here.
    if ((createFlags & DISPLAY_FULL_SCREEN) != 0 && directDraw != nullptr &&
        gDisplayWindow != nullptr)
    {
        gDisplayWindow->setCooperativeLevel(false);
    }
    directDraw = nullptr;
    stateFlags = 0;
}

void CDisplay::present()
{
    if (!isCreated)
    {
        return;
    }
    // Lost surfaces are restored before the copy below uses them, and the manager is then asked to
    // bring back the textures.
    if (primarySurface->isLost())
    {
        restoreSurfaces();
        if (gDisplayManager != nullptr)
        {
            gDisplayManager->restoreLostTextures();
        }
    }
    // Flip, full-screen copy and windowed copy all put the back surface's pixels into the
    // window's client area unstretched.
    primarySurface->blit(0, 0, *backSurface,
                         SurfaceRect{0, 0, static_cast<int>(width), static_cast<int>(height)});
    gDisplayWindow->showPrimary(*primarySurface);
    if ((stateFlags & DISPLAY_STATE_DEVICE) != 0)
    {
        const bool withZ = (stateFlags & DISPLAY_STATE_ZBUFFER) != 0;
        device->clear(nullptr, D3DCLEAR_TARGET | (withZ ? D3DCLEAR_ZBUFFER : 0), clearColour,
                      withZ ? 1.0f : 0.0f);
    }
    // A clear colour holds for one frame; a caller who wants it again must set it before the next
    // present.
    clearColour = 0;
    if (device && rootView && rootView->firstChild)
    {
        // The scene is drawn after the copy and the clear, so it becomes visible at the next
        // present.
        device->beginScene();
        if (CView* view = dynamic_cast<CView*>(rootView->firstChild.get()))
        {
            view->flush();
        }
        device->endScene();
    }
}

void CDisplay::restoreSurfaces()
{
    // A failure is reported, but the remaining surfaces are still tried.
    if (!primarySurface->restore())
    {
        showMessageBox("Cannot restore primary surface", "CDisplay::restoreSurfaces");
    }
    // A windowed back surface is not part of the primary's flip chain and is lost with it.
    backSurface->restore();
    if (zBufferSurface && !zBufferSurface->restore())
    {
        showMessageBox("Cannot restore z-buffer", "CDisplay::restoreSurfaces");
    }
}

void CDisplay::setAntialias(bool)
{
    // The display reports no anti-aliasing capability, so the setting never switches it on.
    if (device)
    {
        device->setRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE);
    }
}

void CDisplay::setTextureFiltering(bool mipMapping, bool trilinear)
{
    // Trilinear filtering only has an effect with mip mapping on, and it goes no further than the
    // best filter probeDevice found. Without a device just the choice is stored and the loop does
    // nothing.
    mipFilter = !mipMapping ? D3DTFP_NONE : (!trilinear ? D3DTFP_POINT : bestMipFilter);
    for (uint32_t stage = 0; device && stage < maxBlendStages; ++stage)
    {
        device->setTextureStageState(stage, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->setTextureStageState(stage, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device->setTextureStageState(stage, D3DTSS_MIPFILTER, mipFilter);
    }
}

const DisplayMode* CDisplay::getFullScreenMode(uint32_t index) const
{
    // The index refers to the 3D list, not to modes. The pointer leads into that vector and is
    // valid only as long as the display.
    return index < mode3DCount && index < modes3D.size() ? &modes3D[index] : nullptr;
}

CDeviceTexture* CDisplay::createDeviceTexture(
    uint32_t slot, int textureWidth, int, int formatIndex, bool mipMapped, int textureStage, bool)
{
    // An empty format slot is refused as well, which covers a display created without 3D, where
    // only slot 0 is filled.
    if (!isCreated || slot >= MAX_DEVICE_TEXTURES || formatIndex < 0 || formatIndex > 3 ||
        pixelFormats[formatIndex].bytesPerPixel == 0)
    {
        return nullptr;
    }
    // The texture keeps a pointer to this display's pixelFormats entry, so it must not be used
    // after the display is gone. The new texture replaces the slot's previous reference. The
    // height is ignored because textures are square.
    deviceTextures[slot] = CRef<CDeviceTexture>::adopt(
        new CDeviceTexture(textureWidth, pixelFormats[formatIndex], mipMapped, textureStage));
    // The slot keeps the reference; the caller gets a borrowed pointer.
    return deviceTextures[slot].get();
}
