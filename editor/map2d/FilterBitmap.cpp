#include "editor/map2d/FilterBitmap.h"

#include "editor/CDialogObject.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"
#include "terrain/CTerrain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

FilterHeights gFilterHeights;

namespace
{

constexpr int FILE_HEADER_SIZE = 14;
constexpr int INFO_HEADER_SIZE = 40;
constexpr int HEADERS_SIZE = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
constexpr int SAMPLES = 256;
constexpr int MAX_FILTER_SIDE = 16384; // larger bitmaps are refused rather than read whole
constexpr const char* FILTER_REFUSED =
    "Bitmap needs to be a 24-bit uncompressed bitmap at least 256x256";

uint32_t readU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void putU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void putU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The heights the filter's grey range is spread over, typed in meters.
class CFilterDialog : public CDialogObject
{
  public:
    int templateId() const override { return 137; }

    void describe(DialogDescription& dialog) override
    {
        char text[32];
        dialog.title = "Filter Settings";
        std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(heights.minimum));
        dialog.addEdit(1008, "Minimum Height (Meters)", text);
        std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(heights.maximum));
        dialog.addEdit(1007, "Maximum Height (Meters)", text);
    }

    void accept(DialogDescription& dialog) override
    {
        heights.minimum = std::strtof(dialog.text(1008, 31).c_str(), nullptr);
        heights.maximum = std::strtof(dialog.text(1007, 31).c_str(), nullptr);
    }

    FilterHeights heights;
};

// The pixel bytes of a usable filter bitmap, or false.
bool readFilterBitmap(const std::string& path,
                      int& width,
                      int& height,
                      std::vector<uint8_t>& pixels)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(openFile(path, "rb"), std::fclose);
    uint8_t headers[HEADERS_SIZE];
    if (!file || std::fread(headers, 1, sizeof headers, file.get()) != sizeof headers ||
        headers[0] != 'B' || headers[1] != 'M')
    {
        return false;
    }
    const int32_t w = static_cast<int32_t>(readU32(headers + 18));
    const int32_t h = static_cast<int32_t>(readU32(headers + 22));
    const uint16_t bits = readU16(headers + 28);
    const uint32_t compression = readU32(headers + 30);
    if (compression != 0 || bits != 24 || w < SAMPLES || h < SAMPLES || w > MAX_FILTER_SIDE ||
        h > MAX_FILTER_SIDE)
    {
        return false;
    }
    // The pixels follow the headers directly.
    pixels.resize(size_t(w) * size_t(h) * 3);
    if (std::fread(pixels.data(), 1, pixels.size(), file.get()) != pixels.size())
    {
        return false;
    }
    width = w;
    height = h;
    return true;
}

} // namespace

std::vector<uint8_t> bitmapFileBytes(int width, int height, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> bytes(HEADERS_SIZE + pixels.size(), 0);
    uint8_t* p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    putU32(p + 2, static_cast<uint32_t>(bytes.size()));
    putU32(p + 10, HEADERS_SIZE);
    putU32(p + 14, INFO_HEADER_SIZE);
    putU32(p + 18, static_cast<uint32_t>(width));
    putU32(p + 22, static_cast<uint32_t>(height));
    putU16(p + 26, 1);
    putU16(p + 28, 24);
    putU32(p + 38, 2834);
    putU32(p + 42, 2834);
    std::memcpy(p + HEADERS_SIZE, pixels.data(), pixels.size());
    return bytes;
}

bool applyFilterBitmap(const std::string& path, CTerrain* terrain)
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    if (terrain == nullptr || !readFilterBitmap(path, width, height, pixels))
    {
        showMessageBox(FILTER_REFUSED, "Filter Error", MessageButtons::OK);
        return false;
    }
    CFilterDialog dialog;
    dialog.heights = gFilterHeights;
    if (dialog.runModal() != 0)
    {
        gFilterHeights = dialog.heights;
    }
    const double scale = (gFilterHeights.maximum - gFilterHeights.minimum) / 256.0;
    const double stepX = 256.0 / width;
    const double stepZ = 256.0 / height;
    // File order walks the rows from the bottom (z 255) up; a bitmap larger than 256 sets a
    // sample several times and the last value stays.
    size_t at = 0;
    for (double z = 255.0; z > 0.0 && at < pixels.size(); z -= stepZ)
    {
        for (double x = 0.0; static_cast<int>(x) < SAMPLES && at < pixels.size(); x += stepX)
        {
            const double value = pixels[at] * scale + gFilterHeights.minimum;
            terrain->setHeightAt(static_cast<float>(static_cast<int>(x) * 16),
                                 static_cast<float>(static_cast<int>(z) * 16),
                                 static_cast<float>(value));
            at += 3;
        }
    }
    return true;
}

bool exportHeightBitmap(const std::string& path, CTerrain* terrain)
{
    if (terrain == nullptr)
    {
        return false;
    }
    std::vector<uint8_t> pixels;
    pixels.reserve(SAMPLES * SAMPLES * 3);
    for (int z = SAMPLES - 1; z >= 0; --z)
    {
        for (int x = 0; x < SAMPLES; ++x)
        {
            const int h = static_cast<int>(terrain->heightAt(16.0f * x, 16.0f * z));
            const uint8_t g = static_cast<uint8_t>(h & 0xFF);
            pixels.insert(pixels.end(), {g, g, g});
        }
    }
    const std::vector<uint8_t> bytes = bitmapFileBytes(SAMPLES, SAMPLES, pixels);
    std::string error;
    if (!replaceFile(path, bytes.data(), bytes.size(), error))
    {
        showMessageBox(error, path, MessageButtons::OK);
        return false;
    }
    return true;
}
