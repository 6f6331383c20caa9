#pragma once

#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "display/CDisplayManager.h"
#include "platform/SoftwareDriver.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <cstdint>
#include <string>
#include <vector>

// Little-endian bytes of our own small image files.
inline void putLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The RGBA colour of a test picture's pixel: every pixel differs from its neighbours.
inline uint32_t pictureRgba(int x, int y)
{
    return static_cast<uint32_t>(x * 16 + 3) | (static_cast<uint32_t>(y * 16 + 5) << 8) |
           (static_cast<uint32_t>((x + y) * 8) << 16) | 0xFF000000u;
}

// A 24-bit bitmap as the exporter writes it, of pictureRgba or a given colour function.
template <typename Colour> std::string makeBmp(int width, int height, Colour colour)
{
    const int pad = (4 - (3 * width) % 4) % 4;
    std::string out = "BM";
    putLe(out, 54 + static_cast<uint32_t>((3 * width + pad) * height), 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<uint32_t>(width), 4);
    putLe(out, static_cast<uint32_t>(height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    out.append(24, '\0');
    for (int y = height - 1; y >= 0; --y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t rgba = colour(x, y);
            out += static_cast<char>((rgba >> 16) & 0xFF);
            out += static_cast<char>((rgba >> 8) & 0xFF);
            out += static_cast<char>(rgba & 0xFF);
        }
        out.append(static_cast<size_t>(pad), '\0');
    }
    return out;
}

inline std::string makeBmp(int width, int height) { return makeBmp(width, height, pictureRgba); }

struct TgaOptions
{
    int depth = 32;
    bool rle = false;
    bool topFirst = false;
    bool rightToLeft = false;
    std::string id; // image-identification field
};

// A true-colour TGA of a colour function. Run-length packets: runs of equal pixels become repeat
// packets, the rest literal packets, and packets run across row ends.
template <typename Colour>
std::string makeTga(int width, int height, const TgaOptions& options, Colour colour)
{
    std::string out;
    out += static_cast<char>(options.id.size());
    out += '\0';
    out += static_cast<char>(options.rle ? 10 : 2);
    out.append(9, '\0');
    putLe(out, static_cast<uint32_t>(width), 2);
    putLe(out, static_cast<uint32_t>(height), 2);
    out += static_cast<char>(options.depth);
    out += static_cast<char>((options.topFirst ? 0x20 : 0) | (options.rightToLeft ? 0x10 : 0));
    out += options.id;
    std::vector<std::string> pixels;
    for (int row = 0; row < height; ++row)
    {
        const int y = options.topFirst ? row : height - 1 - row;
        for (int column = 0; column < width; ++column)
        {
            const int x = options.rightToLeft ? width - 1 - column : column;
            const uint32_t rgba = colour(x, y);
            std::string p;
            p += static_cast<char>((rgba >> 16) & 0xFF);
            p += static_cast<char>((rgba >> 8) & 0xFF);
            p += static_cast<char>(rgba & 0xFF);
            if (options.depth == 32)
            {
                p += static_cast<char>(rgba >> 24);
            }
            pixels.push_back(p);
        }
    }
    if (!options.rle)
    {
        for (const std::string& p : pixels)
        {
            out += p;
        }
        return out;
    }
    for (size_t i = 0; i < pixels.size();)
    {
        size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
        {
            ++run;
        }
        if (run > 1)
        {
            out += static_cast<char>(127 + run);
            out += pixels[i];
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < pixels.size() && literal < 128 &&
               !(i + literal + 1 < pixels.size() && pixels[i + literal] == pixels[i + literal + 1]))
        {
            ++literal;
        }
        out += static_cast<char>(literal - 1);
        for (size_t k = 0; k < literal; ++k)
        {
            out += pixels[i + k];
        }
        i += literal;
    }
    return out;
}

// The headless backend, a temporary working folder with the resource file system over it, and
// the display manager with its one display.
class DisplayScene
{
  public:
    DisplayScene() { m_folder.cd(); }
    ~DisplayScene()
    {
        manager.reset();
        shutdownFileSystem();
    }

    // Writes the data files, then starts the file system and the manager.
    void start(const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        for (const auto& file : files)
        {
            m_folder.write(file.first, file.second);
        }
        initFileSystem("cache.ini");
        manager = std::make_unique<CDisplayManager>(platform.graphics());
    }

    CDisplay& display() { return *manager->displays[0]; }

    // The 3D mode of the given size, or -1.
    int mode3D(uint32_t width, uint32_t height)
    {
        for (uint32_t i = 0; i < display().mode3DCount; ++i)
        {
            if (display().modes3D[i].width == width && display().modes3D[i].height == height)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    bool open640() { return display().create(static_cast<uint32_t>(mode3D(640, 480)), DISPLAY_3D); }

    const CTempFolder& folder() const { return m_folder; }

    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    std::unique_ptr<CDisplayManager> manager;

  private:
    CTempFolder m_folder;
};
