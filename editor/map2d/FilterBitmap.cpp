/*
 * Moves terrain heights and roads between the editor and 24-bit bitmaps. On import, the headers
 * are checked, the user is asked for a height range and the grey values are scaled into terrain
 * samples. On export, heights are read directly, while roads are first stamped on a large canvas
 * that is then thinned out; both end in writeBitmap, which builds the file in memory before
 * replacing the one on disk. Pixel rows run from the highest z to the lowest in both directions,
 * so z 0 is at the top of the picture.
 */
#include "editor/map2d/FilterBitmap.h"

#include "editor/CDialogObject.h"
#include "editor/dialogs/ModelessDialogs.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/RoadTypes.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"
#include "terrain/CTerrain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

// Kept between imports: the dialog opens with this range and an accepted dialog replaces it.
FilterHeights gFilterHeights;

namespace
{

constexpr int FILE_HEADER_SIZE = 14;
constexpr int INFO_HEADER_SIZE = 40;
constexpr int HEADERS_SIZE = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
constexpr int SAMPLES = 256;
// At this limit the pixels take 16384 x 16384 x 3 = 805306368 bytes.
constexpr int MAX_FILTER_SIDE = 16384; // larger bitmaps are refused rather than read whole
constexpr const char* FILTER_REFUSED =
    "Bitmap needs to be a 24-bit uncompressed bitmap at least 256x256";

// Bitmap fields are little-endian. The top byte is widened to unsigned first, since shifting a
// value of 128 or more by 24 would overflow an int.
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
        // One decimal is shown and accept reads the text back, so a height of 12.34 becomes 12.3
        // once the dialog is accepted.
        std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(heights.minimum));
        dialog.addEdit(1008, "Minimum Height (Meters)", text).arrowId = 1193;
        std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(heights.maximum));
        dialog.addEdit(1007, "Maximum Height (Meters)", text).arrowId = 1005;
        // An arrow reads both heights as typed, moves its own and writes both back.
        dialog.arrow = [](DialogDescription& shown, int arrowId, int step)
        {
            float minimum = std::strtof(shown.text(1008, 31).c_str(), nullptr);
            float maximum = std::strtof(shown.text(1007, 31).c_str(), nullptr);
            adjustMinMaxPair(arrowId, &minimum, &maximum, step);
            char value[32];
            std::snprintf(value, sizeof value, "%3.1f", static_cast<double>(minimum));
            shown.field(1008)->text = value;
            std::snprintf(value, sizeof value, "%3.1f", static_cast<double>(maximum));
            shown.field(1007)->text = value;
        };
    }

    void accept(DialogDescription& dialog) override
    {
        // Text that does not start with a number reads as 0, and nothing here requires the minimum
        // to be below the maximum.
        heights.minimum = std::strtof(dialog.text(1008, 31).c_str(), nullptr);
        heights.maximum = std::strtof(dialog.text(1007, 31).c_str(), nullptr);
    }

    FilterHeights heights;
};

enum class FilterRead
{
    READ,
    UNOPENED,  // no such file, or one that may not be read
    REFUSED,   // not a bitmap the filter can use
    TRUNCATED, // its pixels end before the size its header gives
};

// The pixel bytes of a usable filter bitmap.
FilterRead
readFilterBitmap(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels)
{
    // Every return below closes the file; the deleter is not called when opening failed.
    std::unique_ptr<FILE, int (*)(FILE*)> file(openFile(path, "rb"), std::fclose);
    if (!file)
    {
        return FilterRead::UNOPENED;
    }
    uint8_t headers[HEADERS_SIZE];
    // A file shorter than the 54 header bytes is refused here, before any field is read.
    if (std::fread(headers, 1, sizeof headers, file.get()) != sizeof headers || headers[0] != 'B' ||
        headers[1] != 'M')
    {
        return FilterRead::REFUSED;
    }
    // Read as signed, so a top-down bitmap, which stores a negative height, fails the minimum size
    // test below. Both sides are bounded before they are multiplied into a buffer size.
    const int32_t w = static_cast<int32_t>(readU32(headers + 18));
    const int32_t h = static_cast<int32_t>(readU32(headers + 22));
    const uint16_t bits = readU16(headers + 28);
    const uint32_t compression = readU32(headers + 30);
    if (compression != 0 || bits != 24 || w < SAMPLES || h < SAMPLES || w > MAX_FILTER_SIDE ||
        h > MAX_FILTER_SIDE)
    {
        return FilterRead::REFUSED;
    }
    // The pixels follow the headers directly.
    pixels.resize(size_t(w) * size_t(h) * 3);
    if (std::fread(pixels.data(), 1, pixels.size(), file.get()) != pixels.size())
    {
        return FilterRead::TRUNCATED;
    }
    // The caller's width and height are set only on success; the pixel buffer may already have
    // been resized when the file turns out too short.
    width = w;
    height = h;
    return FilterRead::READ;
}

// The message of a bitmap that could not be used: what was wrong with it, and which file it was
// where the cause was not its format.
std::string filterFailure(FilterRead read, const std::string& path)
{
    switch (read)
    {
    case FilterRead::UNOPENED:
        return "Can't open the filter bitmap " + path;
    case FilterRead::TRUNCATED:
        return "The filter bitmap " + path + " ends before its last row of pixels";
    // Reached for a refused format and also for a missing terrain, which applyFilterBitmap reports
    // as REFUSED.
    default:
        return FILTER_REFUSED;
    }
}

constexpr int CANVAS_SIDE = 4096;           // one pixel a world unit
constexpr int CANVAS_ROW = CANVAS_SIDE * 3; // bytes: blue, green, red
constexpr int ROAD_BITMAP_SIDE = 1024;
constexpr uint8_t ROAD_VALUE = 0xFF;

// A square of lanes x 5 pixels centred on the pixel at the byte offset; what falls off the canvas
// is left out.
void stampSquare2D(int64_t offset, std::vector<uint8_t>& canvas, uint8_t value, int lanes)
{
    // Two lanes give a half of 5, so the offsets run from -5 to 4 and the square is 10 pixels
    // wide.
    const int half = lanes * 5 / 2;
    const int64_t column = offset % CANVAS_ROW / 3;
    for (int dz = -half; dz < half; ++dz)
    {
        for (int dx = -half; dx < half; ++dx)
        {
            const int64_t at = offset + int64_t(dz) * CANVAS_ROW + int64_t(dx) * 3;
            // The byte test catches rows above and below the canvas. The column test stops a
            // square from wrapping into the next row: from column 4094, dx = 2 would reach 4096,
            // which is the first pixel of the row after.
            if (at < 0 || at + 3 > int64_t(canvas.size()) || column + dx < 0 ||
                column + dx >= CANVAS_SIDE)
            {
                continue;
            }
            canvas[size_t(at)] = canvas[size_t(at) + 1] = canvas[size_t(at) + 2] = value;
        }
    }
}

// Both coordinates are cut to whole pixels before they are scaled, so the offset falls on a
// pixel's first byte: x 2.7, z 1.2 gives 12288 + 6 = 12294.
int64_t canvasOffset(double x, double z) { return int64_t(z) * CANVAS_ROW + int64_t(x) * 3; }

// Stamps along the segment in unit steps of its longer axis.
void drawThickLine2D(std::vector<uint8_t>& canvas, CVector3 a, CVector3 b, int lanes)
{
    if (a.x > b.x)
    {
        std::swap(a, b);
    }
    // Steps along z when the segment is vertical or at least as steep as 45 degrees, otherwise
    // along x; the other axis then moves at most one pixel a step, which leaves no gaps. From (0,
    // 0) to (10, 30) the quotient is 3, so z runs from 0 to 29 and x grows by a third each time.
    if (b.x - a.x == 0.0f || (b.z - a.z != 0.0f && std::abs(int((a.z - b.z) / (a.x - b.x))) >= 1))
    {
        // The swap above ordered the ends by x, but this loop counts z upwards and needs them
        // ordered by z.
        if (a.z > b.z)
        {
            std::swap(a, b);
        }
        const double slope = b.x - a.x == 0.0f ? 0.0 : double(a.x - b.x) / double(a.z - b.z);
        double x = a.x;
        for (int z = int(a.z); z < b.z; ++z, x += slope)
        {
            stampSquare2D(canvasOffset(x, z), canvas, ROAD_VALUE, lanes);
        }
        return;
    }
    // The ends differ in x here, as equal ones took the branch above, so the division is defined.
    const double slope = double(a.z - b.z) / double(a.x - b.x);
    double z = a.z;
    for (int x = int(a.x); x < b.x; ++x, z += slope)
    {
        stampSquare2D(canvasOffset(x, z), canvas, ROAD_VALUE, lanes);
    }
}

int lanesOf(const CEditCurve& curve)
{
    const int32_t type = curve.roadType;
    // A type outside the table counts as two lanes.
    return type >= 0 && type < int32_t(gRoadTypeLanes.size()) ? gRoadTypeLanes[size_t(type)] : 2;
}

void drawStraightRoadToCanvas(std::vector<uint8_t>& canvas, const CEditCurve& curve)
{
    const std::vector<CVector3>* points = curve.getPointList();
    // Starting at the second point means that a list with fewer than two points draws nothing.
    for (size_t i = 1; points != nullptr && i < points->size(); ++i)
    {
        drawThickLine2D(canvas, (*points)[i - 1], (*points)[i], lanesOf(curve));
    }
}

// Each span sampled at t = 0, 0.05, ... 0.95 in world units, the samples joined in order.
void drawCurvedRoadToCanvas(std::vector<uint8_t>& canvas, const CEditRoad& road)
{
    const std::vector<RoadKnot>* knots = road.getKnots();
    if (knots == nullptr)
    {
        return;
    }
    // Lasts across spans, so the 0.95 sample of one span is joined to the start of the next: three
    // knots give 40 samples and 39 lines.
    bool first = true;
    CVector3 previous;
    for (size_t i = 0; i + 1 < knots->size(); ++i)
    {
        for (int step = 0; step < 20; ++step)
        {
            const CVector3 sample = bezierPoint((*knots)[i], (*knots)[i + 1], step * 0.05);
            if (!first)
            {
                drawThickLine2D(canvas, previous, sample, lanesOf(road));
            }
            previous = sample;
            first = false;
        }
    }
}

bool writeBitmap(const std::string& path, int side, const std::vector<uint8_t>& pixels)
{
    // The pixels must be side x side x 3 bytes with the bottom row first, as they are copied
    // behind the headers unchanged.
    const std::vector<uint8_t> bytes = bitmapFileBytes(side, side, pixels);
    std::string error;
    if (!replaceFile(path, bytes.data(), bytes.size(), error))
    {
        showMessageBox(error, path, MessageButtons::OK);
        return false;
    }
    return true;
}

} // namespace

bool exportRoadBitmap(const std::string& path, const CurveList& roads)
{
    // About 50 MB, all black. Roads are drawn at one pixel a world unit so that their width in
    // lanes can be stamped before the picture is reduced.
    std::vector<uint8_t> canvas(size_t(CANVAS_ROW) * CANVAS_SIDE, 0);
    for (const auto& curve : roads)
    {
        if (curve->kind == CEditCurve::KIND_ROAD)
        {
            drawCurvedRoadToCanvas(canvas, static_cast<const CEditRoad&>(*curve));
        }
        else
        {
            drawStraightRoadToCanvas(canvas, *curve);
        }
    }
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(ROAD_BITMAP_SIDE) * ROAD_BITMAP_SIDE * 3);
    for (int r = ROAD_BITMAP_SIDE - 1; r >= 0; --r)
    {
        for (int k = 0; k < ROAD_BITMAP_SIDE; ++k)
        {
            // Takes one canvas pixel out of each 4 x 4 block without averaging, so the result
            // holds only 0 and 255. Row r = 2, column k = 3 reads the canvas at z 8, x 12.
            const uint8_t v = canvas[size_t(4 * r) * CANVAS_ROW + size_t(4 * k) * 3];
            pixels.insert(pixels.end(), {v, v, v});
        }
    }
    return writeBitmap(path, ROAD_BITMAP_SIDE, pixels);
}

std::vector<uint8_t> bitmapFileBytes(int width, int height, const std::vector<uint8_t>& pixels)
{
    // Fields not written below stay zero; at byte 30 that means uncompressed, which
    // readFilterBitmap requires.
    std::vector<uint8_t> bytes(HEADERS_SIZE + pixels.size(), 0);
    uint8_t* p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    putU32(p + 2, static_cast<uint32_t>(bytes.size()));
    // The pixels start right behind the two headers, at byte 54, where readFilterBitmap expects
    // them.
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
    const FilterRead read =
        terrain != nullptr ? readFilterBitmap(path, width, height, pixels) : FilterRead::REFUSED;
    // Everything that can fail has been checked by this point, before the dialog opens and before
    // the first height is set.
    if (read != FilterRead::READ)
    {
        showMessageBox(filterFailure(read, path), "Filter Error", MessageButtons::OK);
        return false;
    }
    CFilterDialog dialog;
    dialog.heights = gFilterHeights;
    // A result of 0 keeps the stored range; the bitmap is applied in either case, with the range
    // last accepted.
    if (dialog.runModal() != 0)
    {
        gFilterHeights = dialog.heights;
    }
    // Dividing by 256 keeps the top grey just under the maximum: for 10 to 50 the scale is
    // 0.15625, so 128 becomes 30 and 255 becomes 49.84.
    const double scale = (gFilterHeights.maximum - gFilterHeights.minimum) / 256.0;
    const double stepX = 256.0 / width;
    const double stepZ = 256.0 / height;
    // File order walks the rows from the bottom (z 255) up; a bitmap larger than 256 sets a
    // sample several times and the last value stays.
    size_t at = 0;
    for (double z = 255.0; z > 0.0 && at < pixels.size(); z -= stepZ)
    {
        // A bitmap 512 wide steps x by 0.5, so two neighbouring pixels land on each sample and the
        // second one stays. Testing the byte position as well keeps rounding in the steps from
        // reading past the pixels.
        for (double x = 0.0; static_cast<int>(x) < SAMPLES && at < pixels.size(); x += stepX)
        {
            const double value = pixels[at] * scale + gFilterHeights.minimum;
            // Samples lie 16 world units apart, so sample 255 is at 4080.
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
        // No message is shown for a missing terrain, unlike a failed write.
        return false;
    }
    std::vector<uint8_t> pixels;
    pixels.reserve(SAMPLES * SAMPLES * 3);
    for (int z = SAMPLES - 1; z >= 0; --z)
    {
        for (int x = 0; x < SAMPLES; ++x)
        {
            const int h = static_cast<int>(terrain->heightAt(16.0f * x, 16.0f * z));
            // The fraction is dropped and the height wraps at 256: 300 is written as 44.
            const uint8_t g = static_cast<uint8_t>(h & 0xFF);
            pixels.insert(pixels.end(), {g, g, g});
        }
    }
    return writeBitmap(path, SAMPLES, pixels);
}
