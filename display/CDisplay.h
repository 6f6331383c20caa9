#pragma once

#include "core/CRefCounted.h"
#include "display/CDeviceTexture.h"
#include "display/CView.h"
#include "display/DisplayEnumeration.h"
#include "platform/C3DDevice.h"
#include "platform/CGraphics.h"
#include "platform/CSurface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

constexpr uint32_t MAX_DEVICE_TEXTURES = 1024;

// CDisplay::create flags.
constexpr uint32_t DISPLAY_3D = 0x1;
constexpr uint32_t DISPLAY_FULL_SCREEN = 0x4;

// stateFlags bits.
constexpr uint32_t DISPLAY_STATE_DEVICE = 0x1;
constexpr uint32_t DISPLAY_STATE_ZBUFFER = 0x2;
constexpr uint32_t DISPLAY_STATE_EXCLUSIVE = 0x4;
constexpr uint32_t DISPLAY_STATE_FLIP_CHAIN = 0x8;

// The chipset code whose environment maps cannot wrap.
constexpr int32_t CHIPSET_NO_ENVIRONMENT_WRAP = 22;

// The window the displays draw into, published by the display manager.
extern CGraphics* gDisplayWindow;

// The graphics-chip code of a PCI vendor and device; clearsAlphaGouraud tells chips that
// cannot blend Gouraud alpha whatever they claim.
int32_t chipsetCodeOf(uint32_t vendorId, uint32_t deviceId, bool& clearsAlphaGouraud);

// "Error in ... operation NAME: TEXT" appended to "validate.txt".
void logValidation(const char* blockName, bool multipass, HRESULT32 result, uint32_t passes);

// One display driver's output: the window's primary surface, a back surface the frame is drawn
// into, an optional z-buffer, the 3D device, and the per-display copies of the textures.
// Construction probes the driver; create opens a mode; present shows the back surface, clears it,
// then draws what the views collected, so a frame's polygons appear one present later.
class CDisplay
{
  public:
    // Null for the primary display driver.
    explicit CDisplay(const DriverGuid* guid);
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;
    ~CDisplay();

    // flags DISPLAY_3D (index into modes3D, else into modes) and DISPLAY_FULL_SCREEN. A failure
    // releases whatever it had made.
    bool create(uint32_t modeIndex, uint32_t flags);
    void releaseSurfaces();
    void present();
    void restoreSurfaces();
    void setAntialias(bool on);
    void setTextureFiltering(bool mipMapping, bool trilinear);
    const DisplayMode* getFullScreenMode(uint32_t index) const;
    // The eighth argument of the manager's call is passed on unused.
    CDeviceTexture* createDeviceTexture(uint32_t slot,
                                        int width,
                                        int height,
                                        int formatIndex,
                                        bool mipMapped,
                                        int textureStage,
                                        bool unused);

    // The render-state blocks, one per render-state code 0 to 15; they need the 3D device.
    void rsWireframe(bool validate);
    void rsSky(bool validate);
    void rsHorizon(bool validate);
    void rsDiffuse(bool secondPass, bool validate);
    void rsLight(bool validate);
    void rsInteriorLight(bool validate);
    void rsEnvironment(bool validate);
    void rsTexture(bool secondPass, bool validate);
    void rsTextureClamp(bool secondPass, bool validate);
    void rsTextureAlphaFade(bool validate);
    void rsTextureAlphaFadeClamp(bool validate);
    void rsTextureMask(bool validate);
    void rsTextureTransparent(bool validate);
    void rsTextureAlpha(bool validate);
    void rsTextureAdd(bool validate);
    void rsTextureAlphaClamp(bool validate);
    // Calls the block of a render-state code 0 to 33 (17 to 32 as second passes; 16, 33 none);
    // nothing without a 3D device.
    void applyRenderStateCode(int32_t code, bool validate);

    bool isCreated = false;
    char driverName[512] = {};
    char driverDescription[512] = {};
    std::unique_ptr<DriverGuid> driverGuid;
    const GraphicsDriver* directDraw = nullptr; // the driver of the open mode
    std::unique_ptr<C3DDevice> device;
    std::unique_ptr<CSurface> primarySurface;
    std::unique_ptr<CSurface> backSurface;
    std::unique_ptr<CSurface> zBufferSurface;
    bool fullScreenOnly = false;
    uint32_t bestMipFilter = D3DTFP_POINT;
    uint32_t mipFilter = D3DTFP_POINT;
    int32_t chipsetCode = 0;
    bool canAlphaGouraud = true;
    bool canModulateAlpha = true;
    bool canAlphaTestGreaterEqual = true;
    std::vector<DisplayMode> modes;
    std::vector<DisplayMode> modes3D;
    uint32_t modeCount = 0;
    uint32_t mode3DCount = 0;
    uint32_t stateFlags = 0;
    uint32_t createFlags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    PixelFormatInfo pixelFormats[4];
    CRef<CDeviceTexture> deviceTextures[MAX_DEVICE_TEXTURES];
    CRef<CView> rootView;
    // The 0xAARRGGBB colour of the next present's clear, black again after it: a view whose
    // background is one colour asks for it each frame instead of drawing it.
    uint32_t clearColour = 0;
    uint32_t maxTextureStages = 0;
    uint32_t maxBlendStages = 0;

  private:
    const GraphicsDriver* findDriver() const;
    void probeDevice(const GraphicsDriver& driver);
    bool openScreen();
    bool createSurfaces();
    bool initDirect3D();
    bool createZBuffer();
    void setInitialStates();
    bool pickTextureFormats();
    void validate(const char* blockName, bool multipass);

    void setState(uint32_t state, uint32_t value);
    void setStage(uint32_t stage, uint32_t state, uint32_t value);
    void filters();
    void stagesOff();
    void modulatedColour();
    void alphaByCapability();
    void textureOnly();
    void noAlphaTest();
    void alphaBlend();
    void multiplyPass();
};
