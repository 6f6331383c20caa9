#include "tools/tolvern/MeshText.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace
{

enum class ValueType
{
    None,
    Byte,
    Word,
    Long,
    Float,
    String,
};

// Tokens are separated by any run of these; the quotes around a string go with them, and so do
// the blanks that pad a string to its field width.
constexpr std::array<bool, 256> makeSeparators()
{
    std::array<bool, 256> table{};
    for (const char c : {' ', '\t', '\r', '\n', ',', '"'})
    {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

constexpr std::array<bool, 256> SEPARATORS = makeSeparators();

bool isSeparator(char c) { return SEPARATORS[static_cast<unsigned char>(c)]; }

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c)
{
    if (isDigit(c))
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool findTypeWord(std::string_view token, ValueType& type)
{
    static constexpr struct
    {
        std::string_view word;
        ValueType type;
    } TYPE_WORDS[] = {
        {"byte", ValueType::Byte},   {"word", ValueType::Word},     {"long", ValueType::Long},
        {"float", ValueType::Float}, {"string", ValueType::String},
    };
    for (const auto& entry : TYPE_WORDS)
    {
        if (token.size() != entry.word.size())
        {
            continue;
        }
        size_t i = 0;
        while (i < token.size() && lowerAscii(token[i]) == entry.word[i])
        {
            ++i;
        }
        if (i == token.size())
        {
            type = entry.type;
            return true;
        }
    }
    return false;
}

size_t skipSignAndBlanks(std::string_view token, bool& negative)
{
    size_t i = 0;
    while (i < token.size() && isBlank(token[i]))
    {
        ++i;
    }
    negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
    {
        negative = token[i] == '-';
        ++i;
    }
    return i;
}

// from_chars reports only that a value left the range of a double; the decimal exponent of its
// leading digit tells an overflow (infinity) from an underflow (zero).
bool isBeyondOne(std::string_view number)
{
    constexpr long EXPONENT_CAP = 100000; // far past any double, small enough not to overflow
    long leading = 0; // decimal exponent of the first significant digit, plus one
    bool significant = false;
    size_t i = 0;
    for (; i < number.size() && isDigit(number[i]); ++i)
    {
        significant = significant || number[i] != '0';
        leading += significant ? 1 : 0;
    }
    if (i < number.size() && number[i] == '.')
    {
        for (++i; i < number.size() && isDigit(number[i]); ++i)
        {
            significant = significant || number[i] != '0';
            leading -= significant ? 0 : 1;
        }
    }
    long exponent = 0;
    bool negativeExponent = false;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E'))
    {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        {
            negativeExponent = number[i] == '-';
            ++i;
        }
        for (; i < number.size() && isDigit(number[i]); ++i)
        {
            exponent = std::min(EXPONENT_CAP, exponent * 10 + (number[i] - '0'));
        }
    }
    return leading + (negativeExponent ? -exponent : exponent) > 0;
}

// Narrows with IEEE rounding; magnitudes past the float range become infinities instead of an
// undefined conversion.
float narrowToFloat(double value)
{
    constexpr double ROUNDS_TO_INFINITY = 0x1.ffffffp127; // FLT_MAX plus half its last step
    constexpr float INFINITE = std::numeric_limits<float>::infinity();
    const double magnitude = std::fabs(value);
    if (magnitude >= ROUNDS_TO_INFINITY)
    {
        return value > 0 ? INFINITE : -INFINITE;
    }
    if (magnitude > FLT_MAX)
    {
        return value > 0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(value);
}

void appendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void appendFloat(std::vector<uint8_t>& out, float value)
{
    static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(out, bits, 4);
}

// Writes one value token of the given type; a string ends the run of its type.
void appendValue(std::vector<uint8_t>& out, ValueType& type, std::string_view token)
{
    switch (type)
    {
    case ValueType::None:
        break;
    case ValueType::Byte:
        appendLittleEndian(out, readHexInteger(token), 1);
        break;
    case ValueType::Word:
        appendLittleEndian(out, readHexInteger(token), 2);
        break;
    case ValueType::Long:
        appendLittleEndian(out, readHexInteger(token), 4);
        break;
    case ValueType::Float:
        appendFloat(out, readDecimalNumber(token));
        break;
    case ValueType::String:
        out.insert(out.end(), token.begin(), token.end());
        out.push_back(0);
        type = ValueType::None;
        break;
    }
}

} // namespace

uint32_t readHexInteger(std::string_view token)
{
    bool negative = false;
    size_t i = skipSignAndBlanks(token, negative);
    if (i + 1 < token.size() && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X'))
    {
        i += 2;
    }
    // Past 2^32 the magnitude stops growing: the value is held at the signed range anyway.
    constexpr uint64_t HELD = uint64_t{1} << 32;
    uint64_t magnitude = 0;
    for (; i < token.size(); ++i)
    {
        const int digit = hexDigit(token[i]);
        if (digit < 0)
        {
            break;
        }
        magnitude = std::min(HELD, magnitude * 16 + static_cast<uint64_t>(digit));
    }
    const int64_t value =
        negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<uint32_t>(
        static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
}

float readDecimalNumber(std::string_view token)
{
    bool negative = false;
    const size_t i = skipSignAndBlanks(token, negative);
    // from_chars would also take "inf", "nan" and a second sign: only digits or a point start a
    // number here.
    if (i >= token.size() || !(isDigit(token[i]) || token[i] == '.'))
    {
        return 0.0f;
    }
    const char* first = token.data() + i;
    const char* last = token.data() + token.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
    {
        return 0.0f;
    }
    if (error == std::errc::result_out_of_range)
    {
        const std::string_view number(first, static_cast<size_t>(end - first));
        value = isBeyondOne(number) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return narrowToFloat(negative ? -value : value);
}

std::vector<uint8_t> convertMeshText(std::string_view text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    ValueType type = ValueType::None;
    size_t i = 0;
    while (i < text.size())
    {
        if (isSeparator(text[i]))
        {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !isSeparator(text[i]))
        {
            ++i;
        }
        const std::string_view token = text.substr(start, i - start);
        if (token[0] == ';')
        {
            // A string type with no value before the comment stands for the empty string.
            if (type == ValueType::String)
            {
                out.push_back(0);
                type = ValueType::None;
            }
            i = std::min(text.find('\n', i), text.size());
            continue;
        }
        ValueType word = ValueType::None;
        if (findTypeWord(token, word))
        {
            type = word;
            continue;
        }
        appendValue(out, type, token);
    }
    return out;
}
