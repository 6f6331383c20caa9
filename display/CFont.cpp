/*
 * Loads a bitmap font's metrics, measures text with them and draws it as textured quads. The
 * constructor turns a metrics file into glyph values already scaled to the display, or copies them
 * from a single kept set that fonts share. The text methods then work from those values:
 * measureText adds up advances, while printf and drawText lead through layOut, which walks a pen
 * over the characters and hands each visible one to drawGlyph. measureText and layOut decode
 * escapes separately, so a change to one has to be made in the other or measured widths stop
 * matching what is drawn.
 */
#include "display/CFont.h"

#include "core/CRecord.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CameraGlobals.h"
#include "platform/CPlatform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr int32_t RS_TEXTURE_ALPHA = 13;
constexpr uint8_t TAB = 9;
constexpr uint8_t NEWLINE = 10;
constexpr uint8_t SPACE = 32;
constexpr uint8_t LETTER_W = 87;
// A tab is a fixed jump of eight space advances from wherever the pen is, not a move to the next
// column stop.
constexpr float TAB_SPACES = 8.0f;
constexpr float LINE_SPACING = 1.5f; // cell heights from one line to the next
constexpr size_t MET_RECORD_BYTES = 28;

// Each byte is widened to unsigned before its shift; a plain byte would promote to signed int, and
// a top byte of 0x80 or more shifted by 24 would not fit.
uint32_t readLe32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The bits are copied rather than read through a cast pointer, which would break aliasing and
// alignment rules. Example: bytes 00 00 80 3F give the word 0x3F800000, which is 1.0.
float readFloat(const uint8_t* bytes)
{
    const uint32_t word = readLe32(bytes);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// "font.tga" and "fonts/font.tga" are measured by "font.met".
std::string metricsNameOf(const char* textureName)
{
    std::string name = textureName;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
    {
        // Directories go before the extension is sought, so a dot in a directory name is not taken
        // for one: "a.b/font" becomes "font.met".
        name.erase(0, slash + 1);
    }
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
    {
        name.erase(dot);
    }
    return name + ".met";
}

// Points exactly on an edge count as inside, since the comparisons are strict. A point can be
// outside on both axes: above and to the left gives CLIP_LEFT | CLIP_TOP.
uint8_t clipCodeOf(const CClipRect& rect, float x, float y)
{
    uint8_t code = 0;
    if (x < rect.left)
    {
        code |= CLIP_LEFT;
    }
    else if (x > rect.right)
    {
        code |= CLIP_RIGHT;
    }
    if (y < rect.top)
    {
        code |= CLIP_TOP;
    }
    else if (y > rect.bottom)
    {
        code |= CLIP_BOTTOM;
    }
    return code;
}

// The glyphs last made from a whole metrics file, with what they were made from: the bytes, the
// texture size and the screen scale. Fonts of the same file are made again and again (each
// hot potato makes one, the actors' label font goes with the last actor), and a font made from
// the same inputs takes a copy instead of reading and adjusting every record. Changed bytes, or
// another file, size or screen, read afresh; a file that is missing or malformed is never kept,
// so it is reported as often as before.
struct MadeGlyphs
{
    bool madeFrom(const std::string& metricsName,
                  const CRecord& record,
                  int madeTextureSize,
                  float madeSx,
                  float madeSy) const
    {
        // The sizes are compared before memcmp so that it cannot run past the shorter buffer.
        // Exact float comparison works here because equal display sizes give identical quotients.
        // Cell sizes are not part of the match, as no glyph value depends on them.
        return kept && madeTextureSize == textureSize && madeSx == sx && madeSy == sy &&
               metricsName == name && record.size() == bytes.size() &&
               std::memcmp(record.data(), bytes.data(), bytes.size()) == 0;
    }

    void keep(const std::string& metricsName,
              const CRecord& record,
              int madeTextureSize,
              float madeSx,
              float madeSy,
              uint32_t madeCount,
              const GlyphMetrics (&madeGlyphs)[FONT_GLYPHS])
    {
        name = metricsName;
        bytes.assign(reinterpret_cast<const char*>(record.data()), record.size());
        textureSize = madeTextureSize;
        sx = madeSx;
        sy = madeSy;
        glyphCount = madeCount;
        std::memcpy(glyphs, madeGlyphs, sizeof glyphs);
        // Set last, once all the inputs and glyphs are in place, because madeFrom trusts the other
        // fields as soon as this is true.
        kept = true;
    }

    bool kept = false;
    std::string name;
    std::string bytes;
    int textureSize = 0;
    float sx = 0.0f;
    float sy = 0.0f;
    uint32_t glyphCount = 0;
    GlyphMetrics glyphs[FONT_GLYPHS] = {};
};

// Holds one set for all fonts, built on the first call; keeping another font's glyphs replaces the
// previous ones.
MadeGlyphs& lastMadeGlyphs()
{
    static MadeGlyphs made;
    return made;
}

} // namespace

CFont* gFont = nullptr;

float getScreenWidth()
{
    if (gCameraView == nullptr || gCameraView->display == nullptr)
    {
        // Falls back to the authored width, so a font made before there is a display gets a
        // horizontal scale of 1 and keeps it.
        return 640.0f;
    }
    return static_cast<float>(gCameraView->display->width);
}

float getScreenHeight()
{
    if (gCameraView == nullptr || gCameraView->display == nullptr)
    {
        return 480.0f;
    }
    return static_cast<float>(gCameraView->display->height);
}

CFont::CFont(const char* textureName,
             int authoredCellWidth,
             int authoredCellHeight,
             int textureSize)
    : material(CRef<CMaterial>::adopt(new CMaterial))
{
    if (material && gDisplayManager != nullptr)
    {
        material->textures[MATERIAL_BASE_SLOT] =
            gDisplayManager->findTexture(textureName, TEXTURE_LOAD, 0);
    }
    const float sx = getScreenWidth() / 640.0f;
    const float sy = getScreenHeight() / 480.0f;
    // Truncates to whole pixels: an authored width of 15 on an 800-pixel display gives 15 x 1.25 =
    // 18.75, stored as 18. This runs before the early return below, since kept glyphs carry no
    // cell size.
    cellWidth = static_cast<int32_t>(static_cast<float>(authoredCellWidth) * sx);
    cellHeight = static_cast<int32_t>(static_cast<float>(authoredCellHeight) * sy);
    const std::string name = metricsNameOf(textureName);
    const CRecord record(name);
    MadeGlyphs& made = lastMadeGlyphs();
    if (record && made.madeFrom(name, record, textureSize, sx, sy))
    {
        glyphCount = made.glyphCount;
        std::memcpy(glyphs, made.glyphs, sizeof glyphs);
        // The copied glyphs have already been through the loop below; running it on them again
        // would inset and scale them twice.
        return;
    }
    const bool read = readMetrics(name, record);
    // Inset by half a texel so that bilinear filtering stays inside each character's cell.
    const float h = textureSize > 0 ? 1.0f / (2.0f * static_cast<float>(textureSize)) : 0.0f;
    for (uint32_t code = 0; code < FONT_GLYPHS; ++code)
    {
        GlyphMetrics& g = glyphs[code];
        g.vTop += h;
        g.uRight -= h;
        // The limit and the W correction are in authored pixels, so both must come before scaling.
        // Example: a W with advance 18 is cut to 15, reduced to 13 and becomes 26 on a 1280-pixel
        // display.
        g.advance = std::min(g.advance, FONT_ADVANCE_LIMIT);
        if (code == LETTER_W)
        {
            g.advance -= 2.0f;
        }
        g.xOffset *= sx;
        g.yOffset *= sy;
        g.advance *= sx;
    }
    if (read)
    {
        // Stored after the loop, so what later fonts copy is the adjusted values, not the raw
        // records.
        made.keep(name, record, textureSize, sx, sy, glyphCount, glyphs);
    }
}

// met -> u32 count, count x {x offset, y offset, advance, u left, v top, u right, v bottom}
// A missing file leaves every glyph zero and says nothing; a malformed one is reported and read
// as missing.
bool CFont::readMetrics(const std::string& name, const CRecord& record)
{
    if (!record)
    {
        return false;
    }
    char message[256];
    const uint32_t count = record.size() >= 4 ? readLe32(record.data()) : 0;
    if (record.size() < 4 || count > FONT_GLYPHS)
    {
        std::snprintf(message, sizeof message, "%s: glyph count %s (at most %u)", name.c_str(),
                      record.size() < 4 ? "missing" : std::to_string(count).c_str(), FONT_GLYPHS);
        showMessageBox(message, "CFont");
        return false;
    }
    // The count has been limited to 256 by now, so this is at most 4 + 28 x 256 = 7172 bytes.
    // Bytes beyond the needed size are ignored.
    const size_t needed = 4 + MET_RECORD_BYTES * count;
    if (record.size() < needed)
    {
        std::snprintf(message, sizeof message, "%s: %u glyph records need %zu bytes, found %u",
                      name.c_str(), count, needed, record.size());
        showMessageBox(message, "CFont");
        return false;
    }
    for (uint32_t code = 0; code < count; ++code)
    {
        // The record's position is the character code: code 65 starts at byte 4 + 28 x 65 = 1824.
        // Codes at or above the count keep their zero glyphs.
        const uint8_t* r = record.data() + 4 + MET_RECORD_BYTES * code;
        glyphs[code] = {readFloat(r),      readFloat(r + 4),  readFloat(r + 8), readFloat(r + 12),
                        readFloat(r + 16), readFloat(r + 20), readFloat(r + 24)};
    }
    glyphCount = count;
    return true;
}

// Advances are summed unscaled and multiplied by scale as each line ends. Example: advances 10 and
// 6, a newline, then 12, at scale 2, give line widths 32 and 24, a result of 32 and a count of 2.
float CFont::measureText(const char* text,
                         float scale,
                         std::vector<float>* lineWidths,
                         int* lineCount) const
{
    if (lineWidths != nullptr)
    {
        lineWidths->clear();
    }
    float widest = 0.0f;
    int lines = 0;
    float w = 0.0f;
    const auto endLine = [&]
    {
        if (lineWidths != nullptr)
        {
            lineWidths->push_back(w * scale);
        }
        widest = std::max(widest, w * scale);
        ++lines;
        w = 0.0f;
    };
    const float tab = TAB_SPACES * glyphs[SPACE].advance;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p)
    {
        uint8_t c = static_cast<uint8_t>(*p);
        if (c == '\\')
        {
            if (p[1] == '\0')
            {
                break; // a trailing backslash is not drawn
            }
            // Steps over the backslash so that the pair counts as one character; a doubled
            // backslash measures as a single one.
            c = static_cast<uint8_t>(*++p);
            c = c == 'n' ? NEWLINE : c == 't' ? TAB : c;
        }
        if (c == NEWLINE)
        {
            endLine();
        }
        else
        {
            w += c == TAB ? tab : glyphs[c].advance;
        }
    }
    // The last line has no newline to close it. Null or empty text therefore still gives one line
    // of width 0, and text ending in a newline gives an extra empty one.
    endLine();
    if (lineCount != nullptr)
    {
        *lineCount = lines;
    }
    return widest;
}

float CFont::textHeight(const char* text, float scale) const
{
    const size_t newlines = text != nullptr ? std::count(text, text + std::strlen(text), '\n') : 0;
    return static_cast<float>(cellHeight) * scale * static_cast<float>(1 + newlines);
}

void CFont::printf(CCameraView& view,
                   float x,
                   float y,
                   uint32_t colour,
                   float scale,
                   int priority,
                   std::span<const float> lineOffsets,
                   const char* format,
                   ...) const
{
    char text[FONT_TEXT_CHARS];
    va_list arguments;
    va_start(arguments, format);
    // Escapes are decoded later, in layOut, so a backslash that arrives through an argument is
    // still interpreted there.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    drawText(view, x, y, colour, scale, scale, priority, lineOffsets, text);
}

void CFont::printfAtDepth(CCameraView& view,
                          float x,
                          float y,
                          uint32_t colour,
                          float scale,
                          float depth,
                          std::span<const float> lineOffsets,
                          const char* format,
                          ...) const
{
    char text[FONT_TEXT_CHARS];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    drawTextAtDepth(view, x, y, colour, scale, scale, depth, lineOffsets, text);
}

void CFont::drawText(CCameraView& view,
                     float x,
                     float y,
                     uint32_t colour,
                     float scaleX,
                     float scaleY,
                     int priority,
                     std::span<const float> lineOffsets,
                     const char* text) const
{
    if (view.clipRect != nullptr)
    {
        // Passing the near distance itself gets the glyphs through drawGlyph's near test, which
        // rejects only smaller depths.
        layOut(view, x, y, view.clipRect->near, colour, scaleX, scaleY, priority, lineOffsets,
               text);
    }
}

void CFont::drawTextAtDepth(CCameraView& view,
                            float x,
                            float y,
                            uint32_t colour,
                            float scaleX,
                            float scaleY,
                            float depth,
                            std::span<const float> lineOffsets,
                            const char* text) const
{
    // Needs no clip rectangle check of its own, because drawGlyph makes one for each character.
    layOut(view, x, y, depth, colour, scaleX, scaleY, 0, lineOffsets, text);
}

void CFont::layOut(CCameraView& view,
                   float x,
                   float y,
                   float depth,
                   uint32_t colour,
                   float scaleX,
                   float scaleY,
                   int priority,
                   std::span<const float> lineOffsets,
                   const char* text) const
{
    if (text == nullptr)
    {
        return;
    }
    size_t line = 0;
    // Captures line by reference, so line must be advanced before this is called for a new line.
    const auto lineStart = [&]
    { return x + (line < lineOffsets.size() ? lineOffsets[line] : 0.0f); };
    // Example: y 100 with a 16-pixel cell at scale 1 starts the pen at 84. A glyph with y offset
    // 16 then spans 84 to 100, and the next line's pen is at 84 + 24 = 108.
    float pen[3] = {lineStart(), y - static_cast<float>(cellHeight) * scaleY, depth};
    const float tab = glyphs[SPACE].advance * scaleX * TAB_SPACES;
    // Remembers a backslash until the next character. If the text ends first, the backslash is
    // simply not drawn, as in measureText.
    bool escaped = false;
    for (const char* p = text; *p != '\0'; ++p)
    {
        uint8_t c = static_cast<uint8_t>(*p);
        if (escaped)
        {
            c = c == 'n' ? NEWLINE : c == 't' ? TAB : c;
        }
        else if (c == '\\')
        {
            escaped = true;
            continue;
        }
        escaped = false;
        if (c == TAB)
        {
            pen[0] += tab;
        }
        else if (c == NEWLINE)
        {
            ++line;
            pen[0] = lineStart();
            pen[1] += static_cast<float>(cellHeight) * scaleY * LINE_SPACING;
        }
        else
        {
            // The code is an unsigned byte and there are 256 glyphs, so characters above 127 index
            // correctly without a range check. The pen advances even when drawGlyph draws nothing,
            // which leaves the rest of the line in place.
            drawGlyph(view, pen, colour, scaleX, scaleY, priority, glyphs[c]);
            pen[0] += glyphs[c].advance * scaleX;
        }
    }
}

void CFont::drawGlyph(CCameraView& view,
                      const float pen[3],
                      uint32_t colour,
                      float scaleX,
                      float scaleY,
                      int priority,
                      const GlyphMetrics& glyph) const
{
    if (!material || view.clipRect == nullptr || view.vertexPool == nullptr)
    {
        return;
    }
    const CClipRect& rect = *view.clipRect;
    const float x0 = pen[0] + glyph.xOffset * scaleX;
    // The quad is a full cell for every character; only the advance varies, so neighbouring quads
    // may overlap.
    const float x1 = x0 + static_cast<float>(cellWidth) * scaleX;
    const float yBottom = pen[1] + glyph.yOffset * scaleY;
    const float yTop = yBottom - static_cast<float>(cellHeight) * scaleY;
    const float z = pen[2];
    const int32_t texture = material->textures[MATERIAL_BASE_SLOT];
    if (priority != 0)
    {
        view.setRenderState(RS_TEXTURE_ALPHA | RENDER_OVERLAY, texture, -1, priority);
    }
    else
    {
        view.setRenderState(RS_TEXTURE_ALPHA, texture, -1, 0);
        // Applies to depth-sorted text alone; overlay text is drawn whatever its depth.
        if (z < rect.near)
        {
            return;
        }
    }
    CVertexPool& pool = *view.vertexPool;
    const std::optional<uint16_t> first = pool.alloc(4);
    if (!first)
    {
        return;
    }
    // Corners run clockwise on screen from the top left, each paired with the matching corner of
    // the texture rectangle.
    const float corners[4][4] = {{x0, yTop, glyph.uLeft, glyph.vTop},
                                 {x1, yTop, glyph.uRight, glyph.vTop},
                                 {x1, yBottom, glyph.uRight, glyph.vBottom},
                                 {x0, yBottom, glyph.uLeft, glyph.vBottom}};
    PolygonRecord quad{4, {}};
    for (uint16_t k = 0; k < 4; ++k)
    {
        Vertex& v = pool[static_cast<uint16_t>(*first + k)];
        // Clears whatever the pool slot held before, so fields not set below start from their
        // defaults.
        v = Vertex{};
        v.x = corners[k][0];
        v.y = corners[k][1];
        v.z = z;
        v.rhw = 1.0f / z;
        v.colour = colour;
        // The position is already in screen pixels, hence the projected state and the reciprocal
        // depth filled in by hand.
        v.state = VERTEX_PROJECTED;
        // Reads the position just stored, so x and y have to be set first.
        v.clipCode = clipCodeOf(rect, v.x, v.y);
        v.fog = 255;
        v.texCoords[0] = {corners[k][2], corners[k][3]};
        quad.indices[k] = static_cast<uint16_t>(*first + k);
    }
    view.finishPolygons(&quad, 1, true);
    // The quad refers to its vertices by pool index, so the reset must come after finishPolygons
    // has used them.
    pool.reset();
}
