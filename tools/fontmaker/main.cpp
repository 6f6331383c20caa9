// fontmaker: renders the editor's label font and its loading-screen pictures from a TrueType
// font (DejaVu Sans Bold of the Debian package fonts-dejavu-core):
//   font.tga       256 x 256, white with coverage in alpha, code c in the 16 x 16 cell
//                  (c % 16, c / 16); codes 32-126 and 160-255 (Latin-1)
//   font.met       the metrics of the 256 codes
//   loadleft.tga, loadright.tga   the two 256 x 256 halves of the loading picture
//   loadbar.tga, loadglow.tga     the loading bar and the glow at its tip
// Usage: fontmaker FONT.ttf OUTPUT_FOLDER
#define STB_TRUETYPE_IMPLEMENTATION
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stb/stb_truetype.h>
#include <string>
#include <vector>

namespace
{

constexpr int CELL = 16;           // pixels of a character cell, at 640 x 480
constexpr int TEXTURE = 256;       // font texture side
constexpr float PIXEL_HEIGHT = 15; // ascent to descent
constexpr float W_NARROWING = 2;   // the font loader narrows 'W' by this much

struct Image
{
    int width;
    int height;
    std::vector<uint8_t> rgba; // top row first

    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w * h * 4), 0) {}
    uint8_t* at(int x, int y) { return &rgba[static_cast<size_t>((y * width + x) * 4)]; }
};

void putLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A run-length encoded true-colour TGA, 32 bits, top row first.
std::string encodeTga(const Image& image)
{
    std::string out;
    out += '\0';
    out += '\0';
    out += static_cast<char>(10);
    out.append(9, '\0');
    putLe(out, static_cast<uint32_t>(image.width), 2);
    putLe(out, static_cast<uint32_t>(image.height), 2);
    out += static_cast<char>(32);
    out += static_cast<char>(0x28); // top row first, 8 alpha bits
    const auto pixel = [&](size_t i)
    {
        const uint8_t* p = &image.rgba[i * 4];
        return std::string{static_cast<char>(p[2]), static_cast<char>(p[1]),
                           static_cast<char>(p[0]), static_cast<char>(p[3])};
    };
    const size_t count = static_cast<size_t>(image.width * image.height);
    for (size_t i = 0; i < count;)
    {
        size_t run = 1;
        while (i + run < count && run < 128 && pixel(i + run) == pixel(i))
        {
            ++run;
        }
        if (run > 1)
        {
            out += static_cast<char>(127 + run);
            out += pixel(i);
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && pixel(i + literal) == pixel(i + literal + 1)))
        {
            ++literal;
        }
        out += static_cast<char>(literal - 1);
        for (size_t k = 0; k < literal; ++k)
        {
            out += pixel(i + k);
        }
        i += literal;
    }
    return out;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
    {
        std::fprintf(stderr, "fontmaker: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Draws codepoint's coverage at (x, y) of its top-left bitmap corner into the clip rectangle,
// as white of that alpha, kept where something brighter is already drawn.
void drawCodepoint(const stbtt_fontinfo& font,
                   float scale,
                   int codepoint,
                   Image& image,
                   int x,
                   int y,
                   const int clip[4])
{
    int w = 0;
    int h = 0;
    int xoff = 0;
    int yoff = 0;
    unsigned char* bitmap =
        stbtt_GetCodepointBitmap(&font, scale, scale, codepoint, &w, &h, &xoff, &yoff);
    for (int row = 0; row < h; ++row)
    {
        for (int column = 0; column < w; ++column)
        {
            const int px = x + column;
            const int py = y + row;
            if (px < clip[0] || px >= clip[2] || py < clip[1] || py >= clip[3])
            {
                continue;
            }
            uint8_t* p = image.at(px, py);
            const uint8_t a = bitmap[row * w + column];
            p[0] = p[1] = p[2] = 255;
            p[3] = std::max(p[3], a);
        }
    }
    stbtt_FreeBitmap(bitmap, nullptr);
}

bool rendersCode(int code) { return (code >= 32 && code <= 126) || code >= 160; }

// The font texture and its metrics: every glyph sits on one baseline in its cell, the pen at the
// cell's left edge and a cell height above the cell's bottom.
bool makeFont(const stbtt_fontinfo& font, const std::string& folder)
{
    const float scale = stbtt_ScaleForPixelHeight(&font, PIXEL_HEIGHT);
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    const int baseline = static_cast<int>(std::lround(ascent * scale));
    Image texture(TEXTURE, TEXTURE);
    std::string met;
    putLe(met, 256, 4);
    for (int code = 0; code < 256; ++code)
    {
        const int cellX = (code % 16) * CELL;
        const int cellY = (code / 16) * CELL;
        float advance = 0.0f;
        float xOffset = 0.0f;
        if (rendersCode(code))
        {
            int advanceWidth = 0;
            int bearing = 0;
            stbtt_GetCodepointHMetrics(&font, code, &advanceWidth, &bearing);
            int x0 = 0;
            int y0 = 0;
            int x1 = 0;
            int y1 = 0;
            stbtt_GetCodepointBitmapBox(&font, code, scale, scale, &x0, &y0, &x1, &y1);
            // A glyph reaching left of the pen is moved into the cell and its quad moved back.
            const int shift = std::min(x0, 0);
            xOffset = static_cast<float>(shift);
            const int clip[4] = {cellX, cellY, cellX + CELL, cellY + CELL};
            drawCodepoint(font, scale, code, texture, cellX + x0 - shift, cellY + baseline + y0,
                          clip);
            advance = std::round(static_cast<float>(advanceWidth) * scale);
            if (code == 'W')
            {
                advance += W_NARROWING;
            }
        }
        const float u = static_cast<float>(cellX) / TEXTURE;
        const float v = static_cast<float>(cellY) / TEXTURE;
        const float step = static_cast<float>(CELL) / TEXTURE;
        for (const float f : {xOffset, static_cast<float>(CELL), advance, u, v, u + step, v + step})
        {
            uint32_t bits = 0;
            static_assert(sizeof bits == sizeof f);
            std::memcpy(&bits, &f, sizeof bits);
            putLe(met, bits, 4);
        }
    }
    return writeFile(folder + "/font.tga", encodeTga(texture)) &&
           writeFile(folder + "/font.met", met);
}

// The loading picture: the program's name in large letters above the bar (which crosses rows 102
// to 107) over a dark blue ground with a lighter horizon band, 512 x 256, cut into two halves.
bool makeLoadingPictures(const stbtt_fontinfo& font, const std::string& folder)
{
    Image picture(512, 256);
    for (int y = 0; y < 256; ++y)
    {
        const float band = std::exp(-std::pow((static_cast<float>(y) - 150.0f) / 40.0f, 2.0f));
        for (int x = 0; x < 512; ++x)
        {
            uint8_t* p = picture.at(x, y);
            p[0] = static_cast<uint8_t>(10 + 40 * band);
            p[1] = static_cast<uint8_t>(20 + 70 * band);
            p[2] = static_cast<uint8_t>(50 + 90 * band);
            p[3] = 255;
        }
    }
    Image letters(512, 256);
    const float scale = stbtt_ScaleForPixelHeight(&font, 72.0f);
    const std::string name = "groundsmith";
    int width = 0;
    for (const char c : name)
    {
        int advanceWidth = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&font, c, &advanceWidth, &bearing);
        width += static_cast<int>(std::lround(advanceWidth * scale));
    }
    int pen = (512 - width) / 2;
    const int clip[4] = {0, 0, 512, 256};
    for (const char c : name)
    {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetCodepointBitmapBox(&font, c, scale, scale, &x0, &y0, &x1, &y1);
        drawCodepoint(font, scale, c, letters, pen + x0, 78 + y0, clip);
        int advanceWidth = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&font, c, &advanceWidth, &bearing);
        pen += static_cast<int>(std::lround(advanceWidth * scale));
    }
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 512; ++x)
        {
            uint8_t* p = picture.at(x, y);
            const int a = letters.at(x, y)[3];
            const int gold[3] = {250, 200, 90};
            for (int k = 0; k < 3; ++k)
            {
                p[k] = static_cast<uint8_t>((p[k] * (255 - a) + gold[k] * a) / 255);
            }
        }
    }
    Image left(256, 256);
    Image right(256, 256);
    for (int y = 0; y < 256; ++y)
    {
        std::copy_n(picture.at(0, y), 256 * 4, left.at(0, y));
        std::copy_n(picture.at(256, y), 256 * 4, right.at(0, y));
    }
    return writeFile(folder + "/loadleft.tga", encodeTga(left)) &&
           writeFile(folder + "/loadright.tga", encodeTga(right));
}

// The bar: brightest along its middle row. The glow: a round spot fading to black (it adds).
bool makeBarAndGlow(const std::string& folder)
{
    Image bar(8, 8);
    Image glow(32, 32);
    for (int y = 0; y < 8; ++y)
    {
        const float across = 1.0f - std::abs(static_cast<float>(y) - 3.5f) / 4.0f;
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* p = bar.at(x, y);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(96 + 159 * across);
            p[3] = 255;
        }
    }
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
            const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
            const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            uint8_t* p = glow.at(x, y);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(255.0f * fall * fall);
            p[3] = 255;
        }
    }
    return writeFile(folder + "/loadbar.tga", encodeTga(bar)) &&
           writeFile(folder + "/loadglow.tga", encodeTga(glow));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: fontmaker FONT.ttf OUTPUT_FOLDER\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<unsigned char> ttf{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
    stbtt_fontinfo font;
    if (ttf.empty() ||
        stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)) == 0)
    {
        std::fprintf(stderr, "fontmaker: %s is not a TrueType font\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    return makeFont(font, folder) && makeLoadingPictures(font, folder) && makeBarAndGlow(folder)
               ? 0
               : 1;
}
