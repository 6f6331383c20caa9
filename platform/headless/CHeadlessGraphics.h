#pragma once

#include "platform/CGraphics.h"

#include <vector>

// The screen without a screen: a desktop of a fixed size in memory, the software driver (unless
// a test hands over other drivers), and a record of what the display code asked for.
class CHeadlessGraphics : public CGraphics
{
  public:
    CHeadlessGraphics();

    const std::vector<GraphicsDriver>& drivers() const override { return m_drivers; }
    ScreenSize screenSize() const override { return m_screen; }
    bool setCooperativeLevel(bool exclusive) override;
    bool setDisplayMode(int width, int height, int bitsPerPixel) override;
    void moveWindow(int x, int y, int width, int height) override;
    SurfacePixelFormat screenFormat() const override { return m_screenFormat; }
    void showPrimary(const CSurface& primary) override;

    void setDrivers(const std::vector<GraphicsDriver>& drivers) { m_drivers = drivers; }
    void setScreen(ScreenSize size, const SurfacePixelFormat& format);

    bool exclusive() const { return m_exclusive; }
    const SurfaceRect& windowRect() const { return m_window; }
    int framesShown() const { return m_framesShown; }
    // The primary surface last shown, null before the first frame; it belongs to the display.
    const CSurface* shownSurface() const { return m_shown; }
    void forgetShownSurface() { m_shown = nullptr; }

  private:
    std::vector<GraphicsDriver> m_drivers;
    ScreenSize m_screen{1024, 768};
    SurfacePixelFormat m_screenFormat;
    SurfacePixelFormat m_desktopFormat;
    bool m_exclusive = false;
    SurfaceRect m_window{};
    int m_framesShown = 0;
    const CSurface* m_shown = nullptr;
};
