/*
 * Turns a packed block stream back into plain bytes, appended to one output vector. decodeBlocks
 * checks each block's head and length and hands the block to decodeBlock, which copies a stored
 * payload or runs a packed one through a CPackedPayload made for that block alone. The output is
 * shared by the whole stream, so a back reference may reach into earlier blocks. Limits are tested
 * before bytes are added, and after a fault the bytes decoded so far stay in the output.
 */
#include "core/BlockDecoder.h"

#include <cstdio>

namespace
{

constexpr size_t HEAD_BYTES = 3;

enum BlockKind : uint8_t
{
    STORED = 0,
    PACKED = 1,
};

// A message longer than 159 characters is cut. A text with a single %zu leaves b unused, which
// printf allows.
std::string format(const char* text, size_t a, size_t b = 0)
{
    char line[160];
    std::snprintf(line, sizeof(line), text, a, b);
    return line;
}

// Walks one packed payload, checking every operand against the payload and every write against
// what exists and the limits.
class CPackedPayload
{
  public:
    CPackedPayload(const uint8_t* payload, size_t length, std::vector<uint8_t>& output)
        : m_payload(payload), m_length(length), m_output(output), m_blockStart(output.size())
    {
    }

    bool decode(std::string& error);

  private:
    bool take(size_t count, std::string& error);
    bool grow(size_t count, std::string& error);
    bool literal(size_t count, std::string& error);
    bool fill(size_t count, uint8_t byte, std::string& error);
    bool copyBack(size_t count, size_t distance, std::string& error);

    const uint8_t* m_payload;
    size_t m_length;
    std::vector<uint8_t>& m_output;
    // Output size when the block began; grow measures the block's own output from here.
    size_t m_blockStart;
    size_t m_at = 0; // next payload byte
};

bool CPackedPayload::take(size_t count, std::string& error)
{
    // The room left is taken as a difference, which cannot wrap because m_at never passes
    // m_length.
    if (count > m_length - m_at)
    {
        error = format("instruction at payload offset %zu needs %zu bytes past the block's end",
                       m_at, count - (m_length - m_at));
        return false;
    }
    return true;
}

bool CPackedPayload::grow(size_t count, std::string& error)
{
    // The limit is inclusive and counts this block only: one that began at 1000 may bring the
    // output to 66535 bytes.
    if (m_output.size() + count - m_blockStart > MAX_BLOCK_OUTPUT)
    {
        error = format("block decodes to more than %zu bytes", MAX_BLOCK_OUTPUT);
        return false;
    }
    if (m_output.size() + count > MAX_DECODED_BYTES)
    {
        error = format("file decodes to more than %zu bytes", MAX_DECODED_BYTES);
        return false;
    }
    return true;
}

bool CPackedPayload::literal(size_t count, std::string& error)
{
    if (!take(count, error) || !grow(count, error))
    {
        return false;
    }
    m_output.insert(m_output.end(), m_payload + m_at, m_payload + m_at + count);
    m_at += count;
    return true;
}

bool CPackedPayload::fill(size_t count, uint8_t byte, std::string& error)
{
    if (!grow(count, error))
    {
        return false;
    }
    m_output.insert(m_output.end(), count, byte);
    return true;
}

bool CPackedPayload::copyBack(size_t count, size_t distance, std::string& error)
{
    // Distance 1 names the last byte written, and a distance equal to the output's size names its
    // first byte.
    if (distance > m_output.size())
    {
        error = format("back reference of %zu bytes at payload offset %zu reaches before the start",
                       distance, m_at);
        return false;
    }
    if (!grow(count, error))
    {
        return false;
    }
    // Forward, byte by byte: a copy longer than its distance repeats what it has just written.
    size_t from = m_output.size() - distance;
    // With the output ending in A B, distance 2 and count 5 append A B A B A. An index is used
    // because push_back may move the storage.
    for (size_t i = 0; i < count; ++i)
    {
        m_output.push_back(m_output[from++]);
    }
    return true;
}

// The tests go from the shortest prefix to the longest, and 01010nnn is the one pattern left for
// the last branch. Operands may be read only after take has confirmed them.
bool CPackedPayload::decode(std::string& error)
{
    while (m_at < m_length)
    {
        const uint8_t control = m_payload[m_at++];
        const size_t low3 = control & 0x07;
        if ((control & 0x80) != 0) // 1cccc ddd, e: short back copy
        {
            if (!take(1, error))
            {
                return false;
            }
            // Distances run from 1 to 2048 and counts from 3 to 18: bytes 0x8A 0x05 give distance
            // 2 * 256 + 5 + 1 = 518 and count 1 + 3 = 4.
            const size_t distance = low3 * 256 + m_payload[m_at++] + 1;
            if (!copyBack(((control >> 3) & 0x0F) + 3, distance, error))
            {
                return false;
            }
        }
        else if ((control & 0xC0) == 0x00) // 00nnnnnn: short literal run
        {
            if (!literal((control & 0x3F) + 1, error))
            {
                return false;
            }
        }
        else if ((control & 0xE0) == 0x60) // 011ddddd, e, c: long back copy
        {
            if (!take(2, error))
            {
                return false;
            }
            // Distances run from 1 to 8192 and counts from 4 to 259: 0x61 0x00 0x02 copies 6 bytes
            // from 257 back.
            const size_t distance = (control & 0x1F) * 256 + m_payload[m_at] + 1;
            const size_t count = m_payload[m_at + 1] + 4;
            m_at += 2;
            if (!copyBack(count, distance, error))
            {
                return false;
            }
        }
        else if ((control & 0xF0) == 0x40) // 0100nnnn, b: short fill
        {
            // The order of the || matters: take confirms the fill byte before the argument reads
            // it and steps past it.
            if (!take(1, error) || !fill((control & 0x0F) + 3, m_payload[m_at++], error))
            {
                return false;
            }
        }
        else if ((control & 0xF8) == 0x58) // 01011nnn, m, b: long fill
        {
            if (!take(2, error))
            {
                return false;
            }
            // Counts start at 19, one above the longest short fill: 0x59 0x01 gives 256 + 1 + 19 =
            // 276 copies of the next byte.
            const size_t count = low3 * 256 + m_payload[m_at] + 19;
            const uint8_t byte = m_payload[m_at + 1];
            m_at += 2;
            if (!fill(count, byte, error))
            {
                return false;
            }
        }
        else // 01010nnn, m: long literal run
        {
            if (!take(1, error))
            {
                return false;
            }
            // Counts start at 65, one above the longest short run, and reach 7 * 256 + 255 + 65 =
            // 2112. This take covers the count byte; literal checks the run itself.
            const size_t count = low3 * 256 + m_payload[m_at++] + 65;
            if (!literal(count, error))
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool decodeBlock(const uint8_t* block,
                 size_t blockLength,
                 std::vector<uint8_t>& output,
                 std::string& error)
{
    // blockLength must be at least 3, as decodeBlocks has checked; a smaller one would wrap
    // payloadLength to a huge value.
    const uint8_t* const payload = block + HEAD_BYTES;
    const size_t payloadLength = blockLength - HEAD_BYTES;
    if (block[0] == STORED)
    {
        if (output.size() + payloadLength > MAX_DECODED_BYTES)
        {
            error = format("file decodes to more than %zu bytes", MAX_DECODED_BYTES);
            return false;
        }
        output.insert(output.end(), payload, payload + payloadLength);
        return true;
    }
    if (block[0] == PACKED)
    {
        return CPackedPayload(payload, payloadLength, output).decode(error);
    }
    return true;
}

bool decodeBlocks(const uint8_t* packed,
                  size_t length,
                  std::vector<uint8_t>& output,
                  std::string& error)
{
    size_t at = 0;
    while (at < length)
    {
        if (length - at < HEAD_BYTES)
        {
            error = format("offset %zu: the data ends inside a block head", at);
            return false;
        }
        // Low byte first: 0x10 0x01 is 272. A set top bit makes the length negative, so the signed
        // comparison refuses it before the cast to size_t could make it huge.
        const int16_t blockLength = static_cast<int16_t>(packed[at + 1] | packed[at + 2] << 8);
        if (blockLength < static_cast<int16_t>(HEAD_BYTES) ||
            static_cast<size_t>(blockLength) > length - at)
        {
            error = format("offset %zu: block length %zu is below 3 or past the end of the data",
                           at, static_cast<size_t>(static_cast<uint16_t>(blockLength)));
            return false;
        }
        std::string reason;
        if (!decodeBlock(packed + at, static_cast<size_t>(blockLength), output, reason))
        {
            error = format("offset %zu: ", at) + reason;
            return false;
        }
        // The length includes the head, so this lands on the next head and moves on by at least 3
        // bytes.
        at += static_cast<size_t>(blockLength);
    }
    return true;
}
