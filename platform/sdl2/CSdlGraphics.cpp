/*
 * Shows the program's primary surface in an SDL window, with Dear ImGui's interface drawn over it.
 * showPrimary() copies the surface into a streaming texture, and present() draws that texture, the
 * interface and, when asked, a capture before it flips. presentInterface() and finishPass() use
 * the same present() to show the last picture again. pictureArea() decides where the picture lies,
 * and windowToPicture() inverts that placement for the mouse. A null m_window means that the
 * constructor failed.
 */
#include "platform/sdl2/CSdlGraphics.h"

#include "platform/SoftwareDriver.h"

#include <SDL.h>
#include <algorithm>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <string_view>

namespace
{

constexpr uint64_t MIN_PRESENT_INTERVAL = 16; // milliseconds

uint32_t sdlFormatOf(const CSurface& surface)
{
    const PixelLayout& layout = surface.layout();
    if (surface.bytesPerPixel() == 4)
    {
        return SDL_PIXELFORMAT_XRGB8888;
    }
    // The width of the green field tells the two 16-bit layouts apart: six bits in 565, five in
    // 555.
    return layout.green.bits == 6 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
}

} // namespace

// Each failure undoes the steps that had worked and leaves m_window null, which is the one sign of
// failure the other methods test. A window that is not null therefore implies a renderer and a
// Dear ImGui context.
CSdlGraphics::CSdlGraphics() : m_drivers{softwareDriver()}, m_screenFormat(formatRgb565())
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return;
    }
    // A window made larger or smaller shows the whole picture scaled into it.
    m_window = SDL_CreateWindow("groundsmith", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                480, SDL_WINDOW_RESIZABLE);
    if (m_window == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    // Presents wait for the display's refresh where the driver can; present() also caps the
    // rate, so an idle editor does not spin.
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (m_renderer == nullptr)
    {
        // A second try without the vsync flag, for drivers that cannot wait for the refresh.
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    }
    if (m_renderer == nullptr)
    {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Keeps Dear ImGui from loading and saving its window layout in a file.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForSDLRenderer(m_window);
    ImGui_ImplSDLRenderer_Init(m_renderer);
}

CSdlGraphics::~CSdlGraphics()
{
    if (m_window == nullptr)
    {
        return;
    }
    // Taken down in reverse order: the backends need the context, and the texture belongs to the
    // renderer.
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    if (m_texture != nullptr)
    {
        SDL_DestroyTexture(m_texture);
    }
    SDL_DestroyRenderer(m_renderer);
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ScreenSize CSdlGraphics::screenSize() const
{
    SDL_DisplayMode mode;
    if (m_window == nullptr || SDL_GetDesktopDisplayMode(0, &mode) != 0)
    {
        return {};
    }
    return {mode.w, mode.h};
}

bool CSdlGraphics::setCooperativeLevel(bool exclusive)
{
    if (m_window == nullptr)
    {
        return false;
    }
    if (exclusive != m_exclusive)
    {
        // This kind of full screen keeps the desktop's own mode, so setDisplayMode() only has to
        // scale the picture.
        SDL_SetWindowFullscreen(m_window, exclusive ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        m_exclusive = exclusive;
    }
    if (!exclusive)
    {
        m_screenFormat = formatRgb565(); // the window shows a 16-bit desktop's pixels
    }
    return true;
}

bool CSdlGraphics::setDisplayMode(int width, int height, int bitsPerPixel)
{
    // A mode can only be set after setCooperativeLevel(true), and only at 16 or 32 bits per pixel.
    if (m_window == nullptr || !m_exclusive || (bitsPerPixel != 16 && bitsPerPixel != 32))
    {
        return false;
    }
    // The mode's pixels are scaled to the whole screen.
    SDL_RenderSetLogicalSize(m_renderer, width, height);
    m_screenFormat = bitsPerPixel == 16 ? formatRgb565() : formatXrgb8888();
    return true;
}

void CSdlGraphics::moveWindow(int x, int y, int width, int height)
{
    if (m_window == nullptr)
    {
        return;
    }
    // Zero by zero turns off the logical size an earlier setDisplayMode() left, so drawing is in
    // the window's own pixels again.
    SDL_RenderSetLogicalSize(m_renderer, 0, 0);
    SDL_SetWindowSize(m_window, width, height);
    SDL_SetWindowPosition(m_window, x, y);
}

void CSdlGraphics::showPrimary(const CSurface& primary)
{
    if (m_window == nullptr || primary.isLost())
    {
        return;
    }
    const uint32_t format = sdlFormatOf(primary);
    // The texture is kept from one picture to the next and only made anew when the size or format
    // changes.
    if (m_texture == nullptr || m_textureWidth != primary.width() ||
        m_textureHeight != primary.height() || m_textureFormat != format)
    {
        if (m_texture != nullptr)
        {
            SDL_DestroyTexture(m_texture);
        }
        // Should this fail, the size and format are still recorded, but the null texture makes the
        // next call try again.
        m_texture = SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                      primary.width(), primary.height());
        m_textureWidth = primary.width();
        m_textureHeight = primary.height();
        m_textureFormat = format;
    }
    if (m_texture == nullptr)
    {
        return;
    }
    // Keeps the window answering; the events themselves are the main loop's to take.
    SDL_PumpEvents();
    SDL_UpdateTexture(m_texture, nullptr, primary.bits(), primary.pitch());
    // The picture's rows without the pitch's padding tell whether it changed.
    size_t hash = 0;
    const size_t rowBytes = size_t(primary.width()) * size_t(primary.bytesPerPixel());
    const auto* bits = reinterpret_cast<const char*>(primary.bits());
    for (int row = 0; row < primary.height(); ++row)
    {
        const std::string_view pixels(bits + size_t(row) * size_t(primary.pitch()), rowBytes);
        hash = hash * 1099511628211u ^ std::hash<std::string_view>()(pixels);
    }
    // Counts repeats by comparing hashes: pictures A, A, A, B give 0, 1, 2, 0.
    m_samePictures = hash == m_pictureHash ? m_samePictures + 1 : 0;
    m_pictureHash = hash;
    m_pictureThisPass = true;
    present();
}

void CSdlGraphics::presentInterface()
{
    if (m_window != nullptr)
    {
        present();
    }
}

void CSdlGraphics::finishPass(bool showChrome)
{
    if (m_window != nullptr && !m_presentedThisPass && showChrome)
    {
        present();
    }
    // Cleared only after the present above, which sets it. The picture flag moves to
    // m_pictureLastPass so that it can still be asked for during the next pass.
    m_presentedThisPass = false;
    m_pictureLastPass = m_pictureThisPass;
    m_pictureThisPass = false;
}

void CSdlGraphics::setChromeMargins(int top, int bottom)
{
    if (m_window == nullptr || m_exclusive || (top == m_marginTop && bottom == m_marginBottom))
    {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    // The old margins come off before the new ones go on. A window 480 high becomes 524 with
    // margins of 20 and 24, and 500 when the lower one then goes to 0.
    SDL_SetWindowSize(m_window, width, height - m_marginTop - m_marginBottom + top + bottom);
    m_marginTop = top;
    m_marginBottom = bottom;
}

bool CSdlGraphics::isHidden() const
{
    return m_window != nullptr &&
           (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

CSdlGraphics::PictureArea CSdlGraphics::pictureArea() const
{
    int width = 0;
    int height = 0;
    if (m_exclusive)
    {
        // A display mode's logical size is the picture's; SDL scales it to the screen.
        return {0, m_marginTop, m_textureWidth, m_textureHeight};
    }
    SDL_GetRendererOutputSize(m_renderer, &width, &height);
    // Stays at least 1 even when the bars take up the whole window, so the scale below is never
    // zero or negative.
    const int roomHeight = std::max(1, height - m_marginTop - m_marginBottom);
    if (m_textureWidth <= 0 || m_textureHeight <= 0 || width <= 0)
    {
        return {0, m_marginTop, m_textureWidth, m_textureHeight};
    }
    // The largest picture of the same shape the room holds, centred in it.
    const double scale =
        std::min(double(width) / m_textureWidth, double(roomHeight) / m_textureHeight);
    // A 640 x 480 picture in a 1000 x 644 window with margins 20 and 24 has a room 600 high. The
    // scale is min(1.5625, 1.25) = 1.25, so it is shown at 800 x 600 from (100, 20).
    const int shownWidth = std::max(1, int(m_textureWidth * scale + 0.5));
    const int shownHeight = std::max(1, int(m_textureHeight * scale + 0.5));
    return {(width - shownWidth) / 2, m_marginTop + (roomHeight - shownHeight) / 2, shownWidth,
            shownHeight};
}

void CSdlGraphics::windowToPicture(int windowX, int windowY, int& pictureX, int& pictureY) const
{
    const PictureArea area = pictureArea();
    // Before the first picture the area is empty, so there is nothing to scale by and only the top
    // margin is taken off.
    if (m_window == nullptr || area.width <= 0 || area.height <= 0)
    {
        pictureX = windowX;
        pictureY = windowY - m_marginTop;
        return;
    }
    // Floor division keeps points left of or above the picture negative.
    const auto scaled = [](int offset, int picture, int shown)
    {
        // With 640 picture pixels shown on 800, an offset of 400 gives 320. An offset of -1 gives
        // -1, where plain division would give 0 and place the point inside the picture. The 64-bit
        // product cannot overflow.
        const long long product = static_cast<long long>(offset) * picture;
        return static_cast<int>(product >= 0 ? product / shown : -((-product + shown - 1) / shown));
    };
    pictureX = scaled(windowX - area.x, m_textureWidth, area.width);
    pictureY = scaled(windowY - area.y, m_textureHeight, area.height);
}

void CSdlGraphics::present()
{
    if (isHidden())
    {
        // A hidden window counts as presented, so finishPass() does not try again. A requested
        // capture stays pending until a frame is really drawn.
        m_presentedThisPass = true;
        return;
    }
    SDL_RenderClear(m_renderer);
    if (m_texture != nullptr)
    {
        const PictureArea shown = pictureArea();
        const SDL_Rect area{shown.x, shown.y, shown.width, shown.height};
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &area);
    }
    drawInterface();
    if (m_captureNext)
    {
        m_captureNext = false;
        // Read back after the interface is drawn but before the flip, as the back buffer's
        // contents are not dependable after SDL_RenderPresent.
        SDL_GetRendererOutputSize(m_renderer, &m_capturedWidth, &m_capturedHeight);
        m_captured.assign(static_cast<size_t>(m_capturedWidth) * m_capturedHeight, 0);
        SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, m_captured.data(),
                             m_capturedWidth * 4);
    }
    // At most one present every 16 ms (about 60 a second), vsync or not.
    const uint64_t now = SDL_GetTicks64();
    // A zero m_lastPresent means nothing was shown yet, so the first frame does not wait. When 10
    // ms have passed, the delay is the other 6.
    if (m_lastPresent != 0 && now - m_lastPresent < MIN_PRESENT_INTERVAL)
    {
        SDL_Delay(static_cast<uint32_t>(MIN_PRESENT_INTERVAL - (now - m_lastPresent)));
    }
    SDL_RenderPresent(m_renderer);
    // Taken again after the flip, since that may itself have waited for the refresh.
    m_lastPresent = SDL_GetTicks64();
    m_presentedThisPass = true;
}

void CSdlGraphics::drawInterface()
{
    // Menus, tool bar and status bar draw here, outside the mode's area.
    ImGui_ImplSDLRenderer_NewFrame();
    // Both backends must start their frame before ImGui::NewFrame(), and the draw data is only
    // valid after Render(). The frame is completed even when no drawer is set.
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (m_interfaceDrawer)
    {
        m_interfaceDrawer();
    }
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}
