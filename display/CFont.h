#pragma once

#include "core/CRefCounted.h"
#include "display/CMaterial.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CCameraView;
class CRecord;

constexpr uint32_t FONT_GLYPHS = 256;       // one record per 8-bit character code
constexpr int FONT_TEXT_CHARS = 2048;       // what printf formats; longer texts are cut
constexpr float FONT_ADVANCE_LIMIT = 15.0f; // pixels at 640 x 480

// Where one character's quad sits relative to the pen and what part of the texture it shows.
struct GlyphMetrics
{
    float xOffset; // pen to the quad's left edge, pixels
    float yOffset; // pen to the quad's bottom edge, pixels
    float advance; // pen movement after the character, pixels
    float uLeft;   // texture rectangle, 0 to 1
    float vTop;
    float uRight;
    float vBottom;
};

static_assert(sizeof(GlyphMetrics) == 28, "a \".met\" record is seven floats");

// A bitmap font: a texture holding the character images and the metrics file ".met" of the same
// base name. Text is drawn into a camera view as one textured quad per character, in screen
// pixels (y down). Tabs, newlines and the escapes "\n" and "\t" are understood; any other
// backslash only makes the next character print as itself. Sizes are authored for 640 x 480 and
// scaled to the display once, when the font is made.
class CFont : public CRefCounted
{
  public:
    // Cell sizes in pixels of a 640 x 480 screen; textureSize is the texture's width in texels.
    // A missing ".met" file leaves every glyph empty; a malformed one (more than 256 records, or
    // fewer bytes than its count needs) is reported in a "CFont" message box and read as missing.
    CFont(const char* textureName, int authoredCellWidth, int authoredCellHeight, int textureSize);

    // The widest line's width; lineWidths (when given) receives every line's width, lineCount
    // the number of lines.
    float measureText(const char* text,
                      float scale,
                      std::vector<float>* lineWidths = nullptr,
                      int* lineCount = nullptr) const;
    // Cell height x scale x (1 + newline characters); the escape "\n" does not count.
    float textHeight(const char* text, float scale) const;

    // Formats (cut at FONT_TEXT_CHARS - 1 characters) and draws with drawText. Pass texts from
    // outside as "%s" arguments, never as the format. lineOffsets: {} for none.
    void printf(CCameraView& view,
                float x,
                float y,
                uint32_t colour,
                float scale,
                int priority,
                std::span<const float> lineOffsets,
                const char* format,
                ...) const __attribute__((format(printf, 9, 10)));
    void printfAtDepth(CCameraView& view,
                       float x,
                       float y,
                       uint32_t colour,
                       float scale,
                       float depth,
                       std::span<const float> lineOffsets,
                       const char* format,
                       ...) const __attribute__((format(printf, 9, 10)));

    // Lays out text from the screen point x, y: the pen starts a cell height above y and each
    // glyph's quad is placed from the pen by its offsets; a newline moves the pen down 1.5 cell
    // heights. A non-zero priority draws in the overlay (no depth test, by
    // priority); 0 sorts the glyphs by depth at the view's near distance. lineOffsets[k] is added
    // to x for line k; lines beyond the offsets given start at x. A null text draws nothing.
    void drawText(CCameraView& view,
                  float x,
                  float y,
                  uint32_t colour,
                  float scaleX,
                  float scaleY,
                  int priority,
                  std::span<const float> lineOffsets,
                  const char* text) const;
    // As drawText at the given view depth and priority 0.
    void drawTextAtDepth(CCameraView& view,
                         float x,
                         float y,
                         uint32_t colour,
                         float scaleX,
                         float scaleY,
                         float depth,
                         std::span<const float> lineOffsets,
                         const char* text) const;
    // One character quad; pen is screen x, y and view depth.
    void drawGlyph(CCameraView& view,
                   const float pen[3],
                   uint32_t colour,
                   float scaleX,
                   float scaleY,
                   int priority,
                   const GlyphMetrics& glyph) const;

    CRef<CMaterial> material; // its base texture is the font texture
    uint32_t glyphCount = 0;  // records read from the ".met" file
    int32_t cellWidth = 0;    // screen pixels
    int32_t cellHeight = 0;   // screen pixels
    GlyphMetrics glyphs[FONT_GLYPHS] = {};

  private:
    bool readMetrics(const std::string& name, const CRecord& record);
    void layOut(CCameraView& view,
                float x,
                float y,
                float depth,
                uint32_t colour,
                float scaleX,
                float scaleY,
                int priority,
                std::span<const float> lineOffsets,
                const char* text) const;
};

// The pixel size of the current camera view's display; 640 x 480 while there is none.
float getScreenWidth();
float getScreenHeight();

// The program's global font (labels and on-screen counts); null until the program makes it.
extern CFont* gFont;
