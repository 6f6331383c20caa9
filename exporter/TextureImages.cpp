/*
 * Decodes uncompressed or run-length PIC bytes into four-byte pixels and encodes such pixels as
 * BMP or TGA bytes. readPicFile loads the file for decodePic, which checks the header, collects
 * the channel packets and has decodeRow pull the pixels out of one CPicStream. The stream's
 * position and its pending run are shared by the packets and rows, so these must be read in file
 * order. The encoders build the whole image in memory, and writeImage puts it on disk with one
 * commit.
 */
#include "exporter/TextureImages.h"

#include "exporter/CAtomicFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

namespace
{

constexpr uint8_t CHANNEL_RED = 0x80;
constexpr uint8_t CHANNEL_GREEN = 0x40;
constexpr uint8_t CHANNEL_BLUE = 0x20;
constexpr uint8_t CHANNEL_ALPHA = 0x10;
constexpr uint32_t ALPHA_BLEND = 0x4;
constexpr uint32_t ALPHA_TEST = 0x200 | 0x400;
// The most pixel bytes one byte of run-length data can stand for: a run of 65535 pixels of four
// channels costs seven bytes (the count 128, two bytes of length, one pixel).
constexpr uint64_t MAX_BYTES_PER_RUN_BYTE = 65535 * 4 / 7 + 1;

struct ChannelPacket
{
    uint8_t chained = 0;
    uint8_t size = 0;
    uint8_t type = 0;
    uint8_t mask = 0;
};

// The file stores its numbers high byte first: the bytes 1 and 0 give 256.
uint16_t swapWord(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t swapLong(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The picture's data after the header, with the one run of mixed run-length packets that is
// pending between calls (it carries over pixels, rows and packets).
class CPicStream
{
  public:
    CPicStream(const uint8_t* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at)
    {
    }

    size_t remaining() const { return m_size - m_at; }

    bool readRaw(uint8_t& value)
    {
        if (m_at >= m_size)
        {
            return false;
        }
        value = m_data[m_at++];
        return true;
    }

    // The next byte of a packet of this type with this many channels.
    bool readPicByte(uint8_t type, int channels, uint8_t& value)
    {
        if (type == 0)
        {
            return readRaw(value);
        }
        // A loop rather than a single test, because a long run can state a length of zero; it
        // leaves nothing to hand out, and the next run is started at once.
        while (m_runLeft == 0)
        {
            if (!startRun(channels))
            {
                return false;
            }
        }
        --m_runLeft;
        if (m_repeat)
        {
            // With three channels the index cycles 0, 1, 2, 0 and so on. A run counts whole
            // pixels, so one that crosses into the next row resumes there with the right channel.
            value = m_pixel[m_runIndex++ % m_runChannels];
        }
        else
        {
            value = m_data[m_literal++];
        }
        return true;
    }

  private:
    bool startRun(int channels)
    {
        uint8_t count = 0;
        if (!readRaw(count))
        {
            return false;
        }
        const size_t c = static_cast<size_t>(channels);
        if (count < 128)
        {
            // A count byte of 2 with three channels means 3 pixels, 9 bytes. m_at skips them all
            // here while m_literal walks through them later, so this one bounds test covers the
            // unchecked reads in readPicByte.
            const size_t bytes = c * (count + 1u);
            if (bytes > remaining())
            {
                return false;
            }
            m_repeat = false;
            m_literal = m_at;
            m_at += bytes;
            m_runLeft = bytes;
            return true;
        }
        // Count bytes 129 to 255 give 2 to 128 pixels; 128 itself is replaced below by a two-byte
        // length.
        size_t pixels = count - 127u;
        if (count == 128)
        {
            uint8_t high = 0;
            uint8_t low = 0;
            if (!readRaw(high) || !readRaw(low))
            {
                return false;
            }
            pixels = static_cast<size_t>((high << 8) | low);
        }
        // decodeRow counts at most the four channel bits of the mask, so the pixel fits m_pixel.
        for (size_t i = 0; i < c; ++i)
        {
            if (!readRaw(m_pixel[i]))
            {
                return false;
            }
        }
        m_repeat = true;
        m_runChannels = c;
        m_runIndex = 0;
        m_runLeft = c * pixels;
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at;
    size_t m_runLeft = 0;
    bool m_repeat = false;
    size_t m_literal = 0;
    uint8_t m_pixel[4] = {0, 0, 0, 0};
    size_t m_runChannels = 1;
    size_t m_runIndex = 0;
};

int channelCount(uint8_t mask)
{
    int count = 0;
    for (const uint8_t bit : {CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE, CHANNEL_ALPHA})
    {
        count += (mask & bit) != 0 ? 1 : 0;
    }
    return count;
}

bool decodeRow(CPicStream& in,
               const std::vector<ChannelPacket>& packets,
               uint8_t* row,
               int width,
               uint32_t& flags)
{
    const uint8_t channels[4] = {CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE, CHANNEL_ALPHA};
    // The packet loop is the outer one because a packet stores its channels for the whole row
    // before the next packet starts: a colour packet and an alpha packet give three bytes per
    // pixel for the row, then one per pixel.
    for (const ChannelPacket& packet : packets)
    {
        const int count = channelCount(packet.mask);
        for (int x = 0; x < width; ++x)
        {
            for (int c = 0; c < 4; ++c)
            {
                if ((packet.mask & channels[c]) == 0)
                {
                    continue;
                }
                uint8_t value = 0;
                if (!in.readPicByte(packet.type, count, value))
                {
                    return false;
                }
                row[x * 4 + c] = value;
                if (channels[c] == CHANNEL_ALPHA)
                {
                    flags |= value != 0 && value != 255 ? ALPHA_BLEND : ALPHA_TEST;
                }
            }
        }
    }
    return true;
}

// Whether the data left can describe this many pixels: an uncompressed packet takes one byte per
// channel of every pixel, run-length data no fewer than its runs' counts allow.
bool canHold(size_t remaining, const std::vector<ChannelPacket>& packets, uint64_t pixels)
{
    uint64_t rawBytes = 0;
    uint64_t runBytes = 0;
    for (const ChannelPacket& packet : packets)
    {
        const uint64_t bytes = pixels * static_cast<uint64_t>(channelCount(packet.mask));
        (packet.type == 0 ? rawBytes : runBytes) += bytes;
    }
    // Rounded up, so that a small picture still needs a byte. A 256 x 256 picture with three
    // channels has 196608 bytes: uncompressed it needs all of them, as run-length data at least 6.
    const uint64_t least =
        rawBytes + (runBytes + MAX_BYTES_PER_RUN_BYTE - 1) / MAX_BYTES_PER_RUN_BYTE;
    return least <= remaining;
}

bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason)
{
    CAtomicFile file;
    // The chain stops at the first step that fails, so commit is reached only after a complete
    // write.
    if (!bytes.empty() && file.open(path) && file.write(bytes.data(), bytes.size()) &&
        file.commit())
    {
        return true;
    }
    reason = file.reason();
    return false;
}

// Low byte first: 0x4D42 in two bytes comes out as 0x42, 0x4D, the letters BM that open a BMP
// file.
void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

bool decodePic(const uint8_t* data, size_t size, PicPicture& picture, uint32_t& flags)
{
    if (size < PIC_HEADER_SIZE || swapLong(data) != PIC_MAGIC)
    {
        return false;
    }
    // Read as signed, so a stored size of 0x8000 or more turns negative and is refused below.
    const int width = static_cast<int16_t>(swapWord(data + 92));
    const int height = static_cast<int16_t>(swapWord(data + 94));
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    CPicStream in(data, size, PIC_HEADER_SIZE);
    std::vector<ChannelPacket> packets;
    ChannelPacket packet;
    // A non-zero chained byte announces another packet. The loop cannot outrun the data, as a pass
    // takes four bytes and a failed read ends it.
    do
    {
        if (!in.readRaw(packet.chained) || !in.readRaw(packet.size) || !in.readRaw(packet.type) ||
            !in.readRaw(packet.mask) || packet.size != 8)
        {
            return false;
        }
        packets.push_back(packet);
    } while (packet.chained != 0);
    // Tested after the packets, so tooLarge is set only for a picture whose header and packet list
    // were accepted, and before any pixel memory is taken.
    if (width > PIC_MAX_SIZE || height > PIC_MAX_SIZE)
    {
        picture.tooLarge = true;
        return false;
    }
    if (!canHold(in.remaining(), packets, static_cast<uint64_t>(width) * height))
    {
        return false;
    }
    // Rows are decoded one at a time into the buffer, so it grows only with the data read.
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    uint32_t found = 0;
    for (int y = 0; y < height; ++y)
    {
        // A channel that no packet carries keeps 255, so a picture without alpha comes out opaque.
        std::fill(row.begin(), row.end(), 255);
        if (!decodeRow(in, packets, row.data(), width, found))
        {
            return false;
        }
        buffer.insert(buffer.end(), row.begin(), row.end());
    }
    // The caller's bits are kept and joined with the picture's; blending from either side then
    // drops both test bits: 0x600 joined with 0x4 is 0x604, which becomes 0x4. A failed decode
    // returns earlier and leaves flags as they were.
    flags |= found;
    if ((flags & ALPHA_BLEND) != 0)
    {
        flags &= ~ALPHA_TEST;
    }
    picture.width = width;
    picture.height = height;
    picture.pixels = std::move(buffer);
    return true;
}

bool readPicFile(const std::string& path, PicPicture& picture, uint32_t& flags)
{
    // Only a regular file has a size to check the picture against.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    try
    {
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        return decodePic(bytes.data(), bytes.size(), picture, flags);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

std::vector<uint8_t> encodeBmp(int width, int height, const std::vector<uint8_t>& pixels)
{
    // BMP rows are padded to a multiple of four bytes. A width of 5 takes 15 bytes and 1 of
    // padding; a width of 4 takes 12, and the outer remainder turns the 4 into 0.
    const size_t padding = (4 - (3 * static_cast<size_t>(width)) % 4) % 4;
    const size_t dataSize = (3 * static_cast<size_t>(width) + padding) * height;
    std::vector<uint8_t> out;
    out.reserve(54 + dataSize);
    putLe(out, 0x4D42, 2);
    putLe(out, static_cast<uint32_t>(dataSize + 54), 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<uint32_t>(width), 4);
    putLe(out, static_cast<uint32_t>(height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, static_cast<uint32_t>(dataSize), 4);
    out.insert(out.end(), 16, 0); // resolutions, colours used, important colours
    // A positive height in a BMP means the bottom row is stored first, so the rows go out last to
    // first, with the colours as blue, green, red.
    for (int y = height - 1; y >= 0; --y)
    {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x)
        {
            out.insert(out.end(), {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]});
        }
        out.insert(out.end(), padding, 0);
    }
    return out;
}

std::vector<uint8_t> encodeTga(int width, int height, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLe(out, static_cast<uint32_t>(width), 2);
    putLe(out, static_cast<uint32_t>(height), 2);
    // 32 bits a pixel, and a descriptor of 0, which places the first stored row at the bottom; the
    // loop below runs backwards for that reason.
    out.insert(out.end(), {32, 0});
    for (int y = height - 1; y >= 0; --y)
    {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x)
        {
            out.insert(out.end(), {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]});
        }
    }
    return out;
}

bool writeBmpFile(const std::string& path,
                  int width,
                  int height,
                  const std::vector<uint8_t>& pixels,
                  std::string& reason)
{
    return writeImage(path, encodeBmp(width, height, pixels), reason);
}

bool writeTgaFile(const std::string& path,
                  int width,
                  int height,
                  const std::vector<uint8_t>& pixels,
                  std::string& reason)
{
    return writeImage(path, encodeTga(width, height, pixels), reason);
}
