#pragma once

#include <cstdint>
#include <memory>

class CCameraView;
class CDisplayManager;
struct Vertex;

// The loading screen's pictures in the data folder.
constexpr const char* LOADING_LEFT_PICTURE = "loadleft.tga";
constexpr const char* LOADING_RIGHT_PICTURE = "loadright.tga";
constexpr const char* LOADING_BAR_TEXTURE = "loadbar.tga";
constexpr const char* LOADING_GLOW_TEXTURE = "loadglow.tga";
constexpr int LOADING_STEPS = 60;          // the screen is redrawn at most this many times per bar
constexpr int LOADING_UPLOAD_SHARE = 5000; // what uploading a range of textures adds in all

// A screen rectangle in pixels: left, top, right, bottom.
struct ScreenRect
{
    float left;
    float top;
    float right;
    float bottom;
};

// A full-screen loading display: a black ground, a picture in two halves, a bar growing from
// left to right and a glow at its tip. Each visible change redraws the whole screen and presents
// it at once, outside the main loop's frame. While installed in gProgressBar, texture uploads
// advance it; a long load may advance it between its own steps.
class CProgressBar
{
  public:
    // Loads the four pictures through the manager. maximum is the value of a full bar (at least
    // 1); a budget of 0 or more caps what advancing may add in all, a negative one caps nothing.
    CProgressBar(CCameraView& view, CDisplayManager& manager, int32_t maximum, int32_t budget = -1);

    // Adds amount (> 0), within the budget and the maximum, and redraws.
    void advance(int32_t amount);
    // Draws and presents the loading screen unless the bar is still in the sixtieth it was last
    // drawn in; brightness 256 keeps the colours, less darkens them.
    void draw(int32_t brightness);

    int32_t leftPicture = -1;
    int32_t rightPicture = -1;
    int32_t barTexture = -1;
    int32_t glowTexture = -1;
    int32_t budget;
    int32_t current = 0;
    int32_t lastDrawn = 0;
    int32_t maximum;
    CCameraView& view;
    CDisplayManager& displayManager;

  private:
    void drawQuad(
        const ScreenRect& rect, int textureSize, uint32_t colour, int32_t brightness, int repeats);
};

// Writes the positions and first texture pair of a quad over rect, corners from the top right
// anticlockwise on screen; textureSize > 0 insets the coordinates by half a texel.
void fillScreenQuad(Vertex* vertices, const ScreenRect& rect, int textureSize);

// The loading display that texture uploads advance; null when none is shown.
extern CProgressBar* gProgressBar;

// Installs a bar as gProgressBar for the life of a scope, then puts the previous one back.
class CProgressBarScope
{
  public:
    explicit CProgressBarScope(CProgressBar& bar) : m_previous(gProgressBar)
    {
        gProgressBar = &bar;
    }
    CProgressBarScope(const CProgressBarScope&) = delete;
    CProgressBarScope& operator=(const CProgressBarScope&) = delete;
    ~CProgressBarScope() { gProgressBar = m_previous; }

  private:
    CProgressBar* m_previous;
};

// The loading screen of a long load (a mission, a terrain), over the current camera view: the
// loader's own steps fill the first half of the bar, and the textures it loaded, uploaded when
// the screen goes, the second. Nothing is shown without a camera view and a display manager.
class CLoadingScreen
{
  public:
    static constexpr int32_t MAXIMUM = 2 * LOADING_UPLOAD_SHARE;

    CLoadingScreen();
    CLoadingScreen(const CLoadingScreen&) = delete;
    CLoadingScreen& operator=(const CLoadingScreen&) = delete;
    // Uploads the textures loaded meanwhile, advancing the bar, then removes it.
    ~CLoadingScreen();

    // amount of the loader's half (LOADING_UPLOAD_SHARE in all).
    void step(int32_t amount);

    const CProgressBar* bar() const { return m_bar.get(); }

  private:
    std::unique_ptr<CProgressBar> m_bar;
    std::unique_ptr<CProgressBarScope> m_scope;
};
