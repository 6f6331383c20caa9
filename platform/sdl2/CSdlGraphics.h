#pragma once

#include "platform/CGraphics.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The screen in a real window: SDL2 shows the primary surface as a streaming texture of its own
// pixel format (RGB565 for a 565 surface) at the mode's size, and Dear ImGui draws the menus and
// bars around it.
class CSdlGraphics : public CGraphics
{
  public:
    CSdlGraphics();
    CSdlGraphics(const CSdlGraphics&) = delete;
    CSdlGraphics& operator=(const CSdlGraphics&) = delete;
    ~CSdlGraphics() override;

    // False when SDL has no video (no display): main() then takes the headless backend.
    bool isOpen() const { return m_window != nullptr; }

    const std::vector<GraphicsDriver>& drivers() const override { return m_drivers; }
    ScreenSize screenSize() const override;
    bool setCooperativeLevel(bool exclusive) override;
    bool setDisplayMode(int width, int height, int bitsPerPixel) override;
    void moveWindow(int x, int y, int width, int height) override;
    SurfacePixelFormat screenFormat() const override { return m_screenFormat; }
    void showPrimary(const CSurface& primary) override;

    // Draws the chrome with Dear ImGui in every frame shown, after the picture.
    void setInterfaceDrawer(std::function<void()> drawer) { m_interfaceDrawer = std::move(drawer); }
    // Shows the last picture again with the chrome over it (a frame with nothing new to show).
    void presentInterface();
    // The end of one pass of the message loop: the chrome is shown (when asked) unless the pass
    // has already presented a frame, so each pass presents at most once.
    void finishPass(bool showChrome);
    // Whether the pass that ended last showed a picture of the program's.
    bool showedPictureLastPass() const { return m_pictureLastPass; }
    // Room above and below the picture for the menu bar and the status bar: the window grows by
    // it and the picture moves down by the top margin, so the drawing area keeps its size.
    void setChromeMargins(int top, int bottom);
    int pictureTop() const { return m_marginTop; }
    // A point of the window in the picture's pixels: the picture is scaled to fill the room
    // between the bars (its shape kept, centred), so a window made larger or smaller than the
    // picture still shows all of it.
    void windowToPicture(int windowX, int windowY, int& pictureX, int& pictureY) const;
    SDL_Window* window() const { return m_window; }

    // Whether the last two pictures shown were the same, pixel for pixel.
    bool pictureUnchanged() const { return m_samePictures > 0; }
    // Hidden or minimised: nothing is drawn.
    bool isHidden() const;

    // Keeps the window's pixels (0xAARRGGBB, rows top first) of the next frame shown. Any
    // thread may ask (a check's timer).
    void captureNextFrame() { m_captureNext = true; }
    const std::vector<uint32_t>& capturedPixels() const { return m_captured; }
    int capturedWidth() const { return m_capturedWidth; }
    int capturedHeight() const { return m_capturedHeight; }

  private:
    void drawInterface();
    // Where the picture goes in the window's pixels.
    struct PictureArea
    {
        int x, y, width, height;
    };
    PictureArea pictureArea() const;

    void present();

    std::function<void()> m_interfaceDrawer;
    int m_marginTop = 0;
    int m_marginBottom = 0;
    std::vector<GraphicsDriver> m_drivers;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    uint32_t m_textureFormat = 0;
    SurfacePixelFormat m_screenFormat;
    bool m_exclusive = false;
    std::atomic<bool> m_captureNext = false;
    bool m_presentedThisPass = false;
    bool m_pictureThisPass = false;
    bool m_pictureLastPass = false;
    uint64_t m_lastPresent = 0; // SDL ticks of the last present
    size_t m_pictureHash = 0;   // of the last picture shown
    int m_samePictures = 0;     // pictures shown in a row that were the same as the one before
    std::vector<uint32_t> m_captured;
    int m_capturedWidth = 0;
    int m_capturedHeight = 0;
};
