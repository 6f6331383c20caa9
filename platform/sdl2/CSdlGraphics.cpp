#include "platform/sdl2/CSdlGraphics.h"

#include "platform/SoftwareDriver.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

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
    return layout.green.bits == 6 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
}

} // namespace

CSdlGraphics::CSdlGraphics() : m_drivers{softwareDriver()}, m_screenFormat(formatRgb565())
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return;
    }
    m_window = SDL_CreateWindow("groundsmith", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                480, 0);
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
    if (m_texture == nullptr || m_textureWidth != primary.width() ||
        m_textureHeight != primary.height() || m_textureFormat != format)
    {
        if (m_texture != nullptr)
        {
            SDL_DestroyTexture(m_texture);
        }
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
    present();
}

void CSdlGraphics::presentInterface()
{
    if (m_window != nullptr)
    {
        present();
    }
}

void CSdlGraphics::finishPass()
{
    if (m_window != nullptr && !m_presentedThisPass)
    {
        present();
    }
    m_presentedThisPass = false;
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
    SDL_SetWindowSize(m_window, width, height - m_marginTop - m_marginBottom + top + bottom);
    m_marginTop = top;
    m_marginBottom = bottom;
}

void CSdlGraphics::present()
{
    SDL_RenderClear(m_renderer);
    if (m_texture != nullptr)
    {
        const SDL_Rect area{0, m_marginTop, m_textureWidth, m_textureHeight};
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &area);
    }
    drawInterface();
    if (m_captureNext)
    {
        m_captureNext = false;
        SDL_GetRendererOutputSize(m_renderer, &m_capturedWidth, &m_capturedHeight);
        m_captured.assign(static_cast<size_t>(m_capturedWidth) * m_capturedHeight, 0);
        SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, m_captured.data(),
                             m_capturedWidth * 4);
    }
    // At most one present every 16 ms (about 60 a second), vsync or not.
    const uint64_t now = SDL_GetTicks64();
    if (m_lastPresent != 0 && now - m_lastPresent < MIN_PRESENT_INTERVAL)
    {
        SDL_Delay(static_cast<uint32_t>(MIN_PRESENT_INTERVAL - (now - m_lastPresent)));
    }
    SDL_RenderPresent(m_renderer);
    m_lastPresent = SDL_GetTicks64();
    m_presentedThisPass = true;
}

void CSdlGraphics::drawInterface()
{
    // Menus, tool bar and status bar draw here, outside the mode's area.
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (m_interfaceDrawer)
    {
        m_interfaceDrawer();
    }
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}
