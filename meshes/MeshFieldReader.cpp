#include "meshes/MeshFieldReader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{

constexpr int MESH_LINE_CHARS = 255; // characters of a text line taken at once
constexpr const char* SEPARATORS = " \t\r\n,\"";

// The host is little-endian, as the binary form is: the value's first bytes, in one append.
void appendLittleEndian(std::string& out, uint32_t value, size_t bytes)
{
    static_assert(std::endian::native == std::endian::little);
    char field[sizeof(value)];
    std::memcpy(field, &value, sizeof(value));
    out.append(field, bytes);
}

// A signed 32-bit hexadecimal number, "0x" allowed; values beyond the range are held at it.
uint32_t parseHex(const char* token)
{
    const long long value = std::strtoll(token, nullptr, 16);
    return static_cast<uint32_t>(
        static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)));
}

// strtof's value for the token. The plain decimal numbers of an exported file take the quicker
// from_chars, which rounds as strtof does; anything it does not read whole (a sign, hexadecimal,
// a value out of range, trailing characters) goes to strtof.
float parseFloat(const char* token)
{
    const char* const end = token + std::strlen(token);
    float value = 0.0f;
    const auto [stop, error] = std::from_chars(token, end, value);
    return error == std::errc() && stop == end ? value : std::strtof(token, nullptr);
}

} // namespace

bool CMeshFieldReader::read(void* destination, size_t bytes)
{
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

bool CMeshFieldReader::stageLine()
{
    char line[MESH_LINE_CHARS + 1];
    recGets(line, MESH_LINE_CHARS, m_cursor);
    if (line[0] == '\0')
    {
        return false;
    }
    bool stringLine = false;
    const size_t before = m_staged.size();
    for (char* token = std::strtok(line, SEPARATORS); token != nullptr;
         token = std::strtok(nullptr, SEPARATORS))
    {
        if (token[0] == ';')
        {
            break;
        }
        static const struct
        {
            const char* word;
            FieldType type;
        } types[] = {{"byte", FieldType::BYTE},
                     {"word", FieldType::WORD},
                     {"long", FieldType::LONG},
                     {"float", FieldType::FLOAT},
                     {"string", FieldType::STRING}};
        // Most tokens are numbers, and the type words differ in their first letter: only the
        // word with the token's first letter is compared.
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(token[0])));
        const auto* type = std::find_if(std::begin(types), std::end(types),
                                        [first](const auto& t) { return t.word[0] == first; });
        if (type != std::end(types) && strcasecmp(type->word, token) != 0)
        {
            type = std::end(types);
        }
        if (type != std::end(types))
        {
            m_type = type->type;
            stringLine = stringLine || m_type == FieldType::STRING;
            continue;
        }
        stageValue(token);
    }
    // A string line without a value stands for the empty string.
    if (stringLine && m_staged.size() == before)
    {
        m_staged.push_back('\0');
    }
    return true;
}

void CMeshFieldReader::stageValue(const char* token)
{
    switch (m_type)
    {
    case FieldType::BYTE:
        appendLittleEndian(m_staged, parseHex(token), 1);
        break;
    case FieldType::WORD:
        appendLittleEndian(m_staged, parseHex(token), 2);
        break;
    case FieldType::LONG:
        appendLittleEndian(m_staged, parseHex(token), 4);
        break;
    case FieldType::FLOAT:
    {
        const float value = parseFloat(token);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        appendLittleEndian(m_staged, bits, 4);
        break;
    }
    case FieldType::STRING:
        m_staged.append(token);
        m_staged.push_back('\0');
        m_type = FieldType::NONE; // the rest of the line is ignored
        break;
    case FieldType::NONE:
        break;
    }
}
