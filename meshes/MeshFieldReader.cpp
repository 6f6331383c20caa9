#include "meshes/MeshFieldReader.h"

#include "core/AsciiCase.h"
#include "core/DecimalFloat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int MESH_LINE_CHARS = 255; // characters of a text line taken at once

// Tokens are split at blanks, tabs, line ends, commas and double quotes.
constexpr std::array<bool, 256> SEPARATOR = []
{
    std::array<bool, 256> table{};
    for (const unsigned char c : {' ', '\t', '\r', '\n', ',', '"'})
    {
        table[c] = true;
    }
    return table;
}();

bool isSeparator(char c) { return SEPARATOR[static_cast<unsigned char>(c)]; }

constexpr uint64_t ONES = 0x0101010101010101u;

uint64_t eightBytes(const char* at)
{
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word); // the first character in the lowest byte
    return word;
}

// The first character at or after at that is not a separator, or end. Runs of tabs, which pad
// the values out to the comment, pass eight at a time.
const char* skipSeparators(const char* at, const char* end)
{
    while (end - at >= 8 && eightBytes(at) == '\t' * ONES)
    {
        at += 8;
    }
    while (at < end && isSeparator(*at))
    {
        ++at;
    }
    return at;
}

// The first separator at or after at, or end. Every separator lies below '-', as no character of
// a number does: eight characters pass at once while none of them lies there.
const char* tokenEnd(const char* at, const char* end)
{
    static_assert(std::endian::native == std::endian::little);
    while (end - at >= 8)
    {
        const uint64_t word = eightBytes(at);
        // A byte's top bit set where it lies below '-'; exact up to the first such byte, which is
        // all that is used.
        const uint64_t below = (word - '-' * ONES) & ~word & 0x80 * ONES;
        if (below != 0)
        {
            at += std::countr_zero(below) / 8;
            break;
        }
        at += 8;
    }
    while (at < end && !isSeparator(*at))
    {
        ++at;
    }
    return at;
}

// The host is little-endian, as the binary form is: the value's first bytes; their count.
size_t putLittleEndian(char* out, uint32_t value, size_t bytes)
{
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(out, &value, bytes);
    return bytes;
}

// The value of each hexadecimal digit, -1 for any other character.
constexpr std::array<int8_t, 256> HEX_VALUE = []
{
    std::array<int8_t, 256> table{};
    table.fill(-1);
    for (int c = 0; c < 10; ++c)
    {
        table[size_t('0' + c)] = int8_t(c);
    }
    for (int c = 0; c < 6; ++c)
    {
        table[size_t('a' + c)] = int8_t(10 + c);
        table[size_t('A' + c)] = int8_t(10 + c);
    }
    return table;
}();

int hexDigit(char c) { return HEX_VALUE[static_cast<unsigned char>(c)]; }

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "0x" and eight digits, the way mesh files write their integers: the value, held at the signed
// 32-bit range as parseHex holds it. False for any other token.
bool readEightHexDigits(std::string_view token, uint32_t& value)
{
    if (token.size() != 10 || token[0] != '0' || (token[1] != 'x' && token[1] != 'X'))
    {
        return false;
    }
    uint32_t number = 0;
    int invalid = 0;
    for (size_t i = 2; i < 10; ++i)
    {
        const int digit = hexDigit(token[i]);
        invalid |= digit;
        number = number * 16 + static_cast<uint32_t>(digit & 15);
    }
    value = std::min<uint32_t>(number, INT32_MAX);
    return invalid >= 0;
}

// strtoll's value in base 16 (white space, a sign and "0x" may lead; the digits end at the first
// other character), held at the signed 32-bit range.
uint32_t parseHex(std::string_view token)
{
    if (uint32_t value = 0; readEightHexDigits(token, value))
    {
        return value;
    }
    size_t i = 0;
    while (i < token.size() && isCSpace(token[i]))
    {
        ++i;
    }
    const bool negative = i < token.size() && token[i] == '-';
    i += i < token.size() && (token[i] == '-' || token[i] == '+') ? 1 : 0;
    if (i + 2 < token.size() && token[i] == '0' && asciiLowerCase(token[i + 1]) == 'x' &&
        hexDigit(token[i + 2]) >= 0)
    {
        i += 2;
    }
    // Past 2^32 the value is held anyway: the magnitude stops growing there.
    constexpr uint64_t HELD = uint64_t{1} << 32;
    uint64_t magnitude = 0;
    for (int digit = 0; i < token.size() && (digit = hexDigit(token[i])) >= 0; ++i)
    {
        magnitude = magnitude < HELD ? magnitude * 16 + static_cast<uint64_t>(digit) : magnitude;
    }
    const int64_t value = negative ? -static_cast<int64_t>(std::min<uint64_t>(magnitude, HELD))
                                   : static_cast<int64_t>(std::min<uint64_t>(magnitude, HELD));
    return static_cast<uint32_t>(
        static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
}

// strtof's value for the token, which lies in a line ending at lineEnd.
float parseFloat(std::string_view token, const char* lineEnd)
{
    float value = 0.0f;
    const char* stop = nullptr;
    // Mesh files write their floats as "%f" does, which the short reader takes whole. It may read
    // on to the line's end, which lets it take the fraction's digits eight at a time: a separator
    // follows the token there, and the reader stops at it as at the token's end.
    if (readShortDecimal(token.data(), lineEnd, value, stop) ||
        readDecimalFloat(token.data(), token.data() + token.size(), value, stop))
    {
        return value;
    }
    char copy[MESH_LINE_CHARS + 1];
    const size_t length = std::min(token.size(), sizeof(copy) - 1);
    std::memcpy(copy, token.data(), length);
    copy[length] = '\0';
    return std::strtof(copy, nullptr);
}

} // namespace

bool CMeshFieldReader::read(void* destination, size_t bytes)
{
    if (bytes == 0)
    {
        return true; // an empty list's values: its room may be null
    }
    if (!m_text)
    {
        return recRead(destination, 1, static_cast<int>(bytes), m_cursor) == bytes;
    }
    m_staged.clear();
    while (m_staged.size() < bytes)
    {
        if (!stageLine())
        {
            return false;
        }
    }
    std::memcpy(destination, m_staged.data(), bytes);
    if (m_fields != nullptr)
    {
        m_fields->append(m_staged.data(), bytes);
    }
    return true;
}

bool CMeshFieldReader::readFloats(float* values, size_t count)
{
    if (!read(values, count * sizeof(float)))
    {
        return false;
    }
    return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
}

bool CMeshFieldReader::readString(char* destination, size_t size)
{
    std::string text;
    if (m_text)
    {
        m_staged.clear();
        while (m_staged.empty())
        {
            if (!stageLine())
            {
                return false;
            }
        }
        text = m_staged.substr(0, m_staged.find('\0'));
        if (m_fields != nullptr)
        {
            m_fields->append(text);
            m_fields->push_back('\0');
        }
    }
    else
    {
        const void* zero = m_cursor.remaining() > 0
                               ? std::memchr(m_cursor.position, 0, m_cursor.remaining())
                               : nullptr;
        if (zero == nullptr)
        {
            return false;
        }
        const auto* end = static_cast<const uint8_t*>(zero);
        text.assign(m_cursor.position, end);
        m_cursor.position = end + 1;
    }
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
    return true;
}

// Most tokens are numbers, and the type words differ in their first letter: only the word with the
// token's first letter is compared.
CMeshFieldReader::FieldType CMeshFieldReader::typeWord(std::string_view token)
{
    using Type = FieldType;
    const char first = asciiLowerCase(token[0]);
    const auto is = [token](std::string_view word, Type type)
    { return asciiEqualNoCase(token, word) ? type : Type::NONE; };
    switch (first)
    {
    case 'b':
        return is("byte", Type::BYTE);
    case 'w':
        return is("word", Type::WORD);
    case 'l':
        return is("long", Type::LONG);
    case 'f':
        return is("float", Type::FLOAT);
    case 's':
        return is("string", Type::STRING);
    default:
        return Type::NONE;
    }
}

bool CMeshFieldReader::stageLine()
{
    // The usual line is split where it lies; any other goes through the line copy.
    std::string_view line;
    char copy[MESH_LINE_CHARS + 2];
    if (!recPlainLine(m_cursor, MESH_LINE_CHARS, line))
    {
        recGets(copy, MESH_LINE_CHARS, m_cursor);
        if (copy[0] == '\0')
        {
            return false;
        }
        line = copy;
    }
    stageTokens(line);
    return true;
}

void CMeshFieldReader::stageTokens(std::string_view line)
{
    // The line's values gather here and join the staged bytes in one append. A token of n
    // characters gives at most max(4, n + 1) bytes, never more than 4 per character.
    char values[4 * (MESH_LINE_CHARS + 2)];
    size_t count = 0;
    bool stringLine = false;
    const char* at = line.data();
    const char* const end = at + line.size();
    for (;;)
    {
        at = skipSeparators(at, end);
        if (at == end)
        {
            break;
        }
        const char* const start = at;
        at = tokenEnd(at, end);
        const std::string_view token(start, static_cast<size_t>(at - start));
        if (token[0] == ';')
        {
            break;
        }
        const FieldType type = typeWord(token);
        if (type != FieldType::NONE)
        {
            m_type = type;
            stringLine = stringLine || m_type == FieldType::STRING;
            continue;
        }
        count += stageValue(token, end, values + count);
    }
    // A string line without a value stands for the empty string.
    if (stringLine && count == 0)
    {
        values[count++] = '\0';
    }
    m_staged.append(values, count);
}

size_t CMeshFieldReader::stageValue(std::string_view token, const char* lineEnd, char* out)
{
    switch (m_type)
    {
    case FieldType::BYTE:
        return putLittleEndian(out, parseHex(token), 1);
    case FieldType::WORD:
        return putLittleEndian(out, parseHex(token), 2);
    case FieldType::LONG:
        return putLittleEndian(out, parseHex(token), 4);
    case FieldType::FLOAT:
        return putLittleEndian(out, std::bit_cast<uint32_t>(parseFloat(token, lineEnd)), 4);
    case FieldType::STRING:
        std::memcpy(out, token.data(), token.size());
        out[token.size()] = '\0';
        m_type = FieldType::NONE; // the rest of the line is ignored
        return token.size() + 1;
    case FieldType::NONE:
        break;
    }
    return 0;
}
