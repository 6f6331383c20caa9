/*
 * Builds a PIC picture in memory from RGBA pixels, four bytes each. encodePic writes the header
 * and the packet list, then goes row by row and, within a row, packet by packet in list order.
 * Each packet takes just the channels of its mask through pixelBytes, either plain or by way of
 * encodeRow. The caller must supply width * height * 4 bytes, as the size is not checked.
 */
#include "tests/exporter/PicEncoder.h"

#include <cstring>

namespace
{

void putBig(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Most significant byte first: the value 16 in two bytes becomes 0x00 0x10. Bits above the
    // requested bytes are dropped.
    for (int i = bytes - 1; i >= 0; --i)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::vector<uint8_t> pixelBytes(const uint8_t* pixel, uint8_t mask)
{
    std::vector<uint8_t> bytes;
    const uint8_t channels[4] = {0x80, 0x40, 0x20, 0x10};
    for (int c = 0; c < 4; ++c)
    {
        if ((mask & channels[c]) != 0)
        {
            bytes.push_back(pixel[c]);
        }
    }
    return bytes;
}

// One row of one packet as mixed run-length data: repeats for runs of two or more equal pixels,
// literals otherwise.
void encodeRow(std::vector<uint8_t>& out, const uint8_t* row, int width, uint8_t mask)
{
    int x = 0;
    while (x < width)
    {
        const std::vector<uint8_t> first = pixelBytes(row + x * 4, mask);
        int run = 1;
        // Only masked channels are compared, so pixels that differ just in alpha still form a run
        // under mask 0xE0.
        while (x + run < width && run < 127 && pixelBytes(row + (x + run) * 4, mask) == first)
        {
            ++run;
        }
        if (run >= 2)
        {
            // Repeat counts 2 to 127 become 129 to 254, while literals use 0 to 127, so the first
            // byte tells the two apart.
            out.push_back(static_cast<uint8_t>(run + 127));
            out.insert(out.end(), first.begin(), first.end());
            x += run;
            continue;
        }
        // A literal ends before a pixel equal to its predecessor. A B B B therefore gives the
        // literal A B, then a repeat of two B.
        int literal = 1;
        while (x + literal < width && literal < 128 &&
               pixelBytes(row + (x + literal) * 4, mask) !=
                   pixelBytes(row + (x + literal - 1) * 4, mask))
        {
            ++literal;
        }
        out.push_back(static_cast<uint8_t>(literal - 1));
        for (int i = 0; i < literal; ++i)
        {
            const std::vector<uint8_t> bytes = pixelBytes(row + (x + i) * 4, mask);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        x += literal;
    }
}

} // namespace

std::vector<uint8_t> encodePic(int width,
                               int height,
                               const std::vector<uint8_t>& rgba,
                               const std::vector<PicPacketSpec>& packets)
{
    std::vector<uint8_t> out;
    putBig(out, 0x5380F634, 4);
    putBig(out, 0x40000000, 4); // version 2.0
    out.resize(out.size() + 80, 0);
    out.insert(out.end(), {'P', 'I', 'C', 'T'});
    putBig(out, static_cast<uint32_t>(width), 2);
    putBig(out, static_cast<uint32_t>(height), 2);
    putBig(out, 0x3F800000, 4); // ratio 1.0
    putBig(out, 3, 2);          // both fields
    putBig(out, 0, 2);
    for (size_t p = 0; p < packets.size(); ++p)
    {
        // 1 announces another packet entry and 0 marks the last one.
        out.push_back(p + 1 < packets.size() ? 1 : 0);
        out.push_back(8);
        out.push_back(packets[p].runLength ? 2 : 0);
        out.push_back(packets[p].mask);
    }
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = rgba.data() + static_cast<size_t>(y) * width * 4;
        for (const PicPacketSpec& packet : packets)
        {
            if (packet.runLength)
            {
                encodeRow(out, row, width, packet.mask);
                continue;
            }
            for (int x = 0; x < width; ++x)
            {
                const std::vector<uint8_t> bytes = pixelBytes(row + x * 4, packet.mask);
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
        }
    }
    return out;
}
