#pragma once

#include "core/AsciiCase.h"
#include "core/DecimalFloat.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

constexpr size_t KEYWORD_LIMIT = 199; // characters of a token compared with a keyword

// The numbers a field of the mission can hold; NaN and the infinities lie outside every range.
struct FieldRange
{
    double low;
    double high;

    bool holds(double value) const { return value >= low && value <= high; }
};

constexpr FieldRange ANY_INTEGER{INT32_MIN, INT32_MAX}; // flags, teams, indices, colours
constexpr FieldRange ANY_NUMBER{-FLT_MAX, FLT_MAX};     // cash, levels their setters limit
constexpr FieldRange BYTE_VALUE{0, 255};                // underground light levels
constexpr FieldRange COORDINATE{-1.0e6, 1.0e6};         // places, directions, transform rows
constexpr FieldRange DISTANCE{0, 1.0e6};                // fog ranges and intensity, light radii
constexpr FieldRange CLIPPING_DISTANCE{0, 65535};       // as the configuration's far plane
constexpr FieldRange WATER_VALUE{-FLT_MAX, 1.0e6};      // the terrain takes a negative one as 0

// The mission text as white-space-separated tokens and scanned numbers, with a position that
// readers remember and restore.
class CMissionCursor
{
  public:
    explicit CMissionCursor(std::string text) : m_text(std::move(text)) {}

    size_t position() const { return m_position; }
    void restore(size_t position) { m_position = position; }

    // The line (from 1) that holds the next token, or the last line at the end of the text.
    int lineOfNextToken() const
    {
        const auto at = static_cast<std::ptrdiff_t>(nextToken().first);
        return 1 + static_cast<int>(std::count(m_text.begin(), m_text.begin() + at, '\n'));
    }

    // The text from the first token at or after `from` up to `to`, as the file holds it.
    std::string textFrom(size_t from, size_t to) const
    {
        const size_t begin = std::min(spaceEnd(from), to);
        return m_text.substr(begin, to - begin);
    }

    // Nothing but white space is left.
    bool atEnd() const
    {
        return std::all_of(m_text.begin() + static_cast<std::ptrdiff_t>(m_position), m_text.end(),
                           isSpace);
    }

    // Up to 40 characters of the next token, without moving; empty at the end.
    std::string peekToken() const
    {
        const auto [begin, end] = nextToken();
        return m_text.substr(begin, std::min<size_t>(end - begin, 40));
    }

    // A token of at most maxLength characters; a longer one is refused and left unread.
    bool readToken(std::string& token, size_t maxLength)
    {
        const auto [begin, end] = nextToken();
        if (end == begin || end - begin > maxLength)
        {
            return false;
        }
        token.assign(m_text, begin, end - begin);
        m_position = end;
        return true;
    }
    // The next token where it lies in the text, valid while the cursor lives; false at the end.
    bool readToken(std::string_view& token)
    {
        const auto [begin, end] = nextToken();
        if (end == begin)
        {
            return false;
        }
        token = std::string_view(m_text).substr(begin, end - begin);
        m_position = end;
        return true;
    }

    // The next token equals the keyword, ASCII case ignored (as strcasecmp in the C locale the
    // program runs in); the position stays after it on a match.
    // The token is compared where it lies, as far as a zero byte in it (as C strings compare),
    // and a token longer than KEYWORD_LIMIT characters never matches. The keyword holds no zero.
    [[gnu::always_inline]] bool match(std::string_view keyword)
    {
        const auto [begin, end] = nextToken();
        const size_t length = end - begin;
        const size_t size = keyword.size();
        // A token longer than the keyword matches only when a zero byte ends it right there.
        if (end == begin || length > KEYWORD_LIMIT || length < size ||
            (length > size && m_text[begin + size] != '\0'))
        {
            return false;
        }
        // A zero byte among the compared ones differs from the keyword's character there.
        const char* const token = m_text.data() + begin;
        if (std::memcmp(token, keyword.data(), size) != 0 &&
            !asciiEqualNoCase(std::string_view(token, size), keyword))
        {
            return false;
        }
        m_position = end;
        return true;
    }

    // strtof's value and stop.
    bool readFloat(float& value) { return readShortNumber(value) || readFloatGenerally(value); }
    // strtod's value and stop.
    bool readDouble(double& value) { return readShortNumber(value) || readDoubleGenerally(value); }
    // "%d": decimal; "%i": with a base prefix. Out-of-range numbers are held at the int limits.
    bool readDecimal(int32_t& value) { return readInteger(value, 10); }
    bool readAnyBase(int32_t& value) { return readInteger(value, 0); }

    // The numbers of a field: read as above, then refused when the field cannot hold them. A
    // refused number stays unread, and the first refusal is kept (refusal()).
    bool readFloat(float& value, std::string_view field, FieldRange range)
    {
        return readChecked(value, field, range, [this](float& v) { return readFloat(v); });
    }
    bool readDouble(double& value, std::string_view field, FieldRange range)
    {
        return readChecked(value, field, range, [this](double& v) { return readDouble(v); });
    }
    bool readDecimal(int32_t& value, std::string_view field, FieldRange range)
    {
        return readCheckedInteger(value, field, range, 10);
    }
    bool readAnyBase(int32_t& value, std::string_view field, FieldRange range)
    {
        return readCheckedInteger(value, field, range, 0);
    }

    // A number the caller took from the text at `at` (its characters `text`): false, keeping
    // the first refusal, when the field cannot hold it.
    bool
    check(double value, std::string_view field, FieldRange range, std::string_view text, size_t at)
    {
        if (range.holds(value))
        {
            return true;
        }
        if (range.low == -FLT_MAX)
        {
            return refuse(
                std::string(field) + " " + printable(text) +
                    (range.high == FLT_MAX
                         ? " is not a finite number"
                         : " is out of range: the field holds numbers up to " + bound(range.high)),
                at);
        }
        return refuse(std::string(field) + " " + printable(text) +
                          " is out of range: the field holds numbers from " + bound(range.low) +
                          " to " + bound(range.high),
                      at);
    }

    // Refuses what the text holds at `at`, for the reason given; false. The first refusal is
    // kept.
    bool refuse(const std::string& reason, size_t at)
    {
        if (m_refusal.empty())
        {
            m_refusalLine = lineAt(at);
            m_refusal = reason;
        }
        return false;
    }

    // The first number refused and its line; empty while none was.
    const std::string& refusal() const { return m_refusal; }
    int refusalLine() const { return m_refusalLine; }

    // The character right at the position, as a literal of a scanf format matches it.
    bool readChar(char c)
    {
        if (m_position < m_text.size() && m_text[m_position] == c)
        {
            ++m_position;
            return true;
        }
        return false;
    }

    // "%f; %f; %f;": three numbers, each followed directly by its semicolon, each a coordinate.
    bool readPointLine(float point[3])
    {
        const size_t start = m_position;
        for (int i = 0; i < 3; ++i)
        {
            if (!readFloat(point[i], "point", COORDINATE) || !readChar(';'))
            {
                m_position = start;
                return false;
            }
        }
        return true;
    }

    // Passes the rest of the current line.
    void skipLine()
    {
        while (m_position < m_text.size() && m_text[m_position] != '\n')
        {
            ++m_position;
        }
    }

    // A keyword's value: a quoted string (up to its closing quote, stopping before a "}", control
    // characters dropped) or a word; a word that ends in "}" leaves that "}" unread.
    bool readValue(std::string& value)
    {
        skipSpace();
        if (m_position < m_text.size() && m_text[m_position] == '"')
        {
            value.clear();
            size_t at = m_position + 1;
            while (at < m_text.size() && m_text[at] != '"' && m_text[at] != '}')
            {
                if (static_cast<unsigned char>(m_text[at]) >= 32)
                {
                    value += m_text[at];
                }
                ++at;
            }
            m_position = at < m_text.size() && m_text[at] == '"' ? at + 1 : at;
            return true;
        }
        if (!readToken(value, SIZE_MAX))
        {
            return false;
        }
        if (value.size() > 1 && value.back() == '}')
        {
            value.pop_back();
            --m_position;
        }
        return true;
    }

    // A keyword and the number of its field.
    bool keyFloat(std::string_view keyword, float& value, FieldRange range)
    {
        return match(keyword) && readFloat(value, keyword, range);
    }
    bool keyDouble(std::string_view keyword, double& value, FieldRange range)
    {
        return match(keyword) && readDouble(value, keyword, range);
    }
    bool keyDecimal(std::string_view keyword, int32_t& value, FieldRange range)
    {
        return match(keyword) && readDecimal(value, keyword, range);
    }
    bool keyAnyBase(std::string_view keyword, int32_t& value, FieldRange range)
    {
        return match(keyword) && readAnyBase(value, keyword, range);
    }

    // "Mission_Description:" then blanks, and the text between double quotes on one line.
    bool readQuoted(std::string& text, size_t maxLength)
    {
        size_t at = m_position;
        const size_t blanks = at;
        while (at < m_text.size() && (m_text[at] == ' ' || m_text[at] == '\t'))
        {
            ++at;
        }
        if (at == blanks || at >= m_text.size() || m_text[at] != '"')
        {
            return false;
        }
        const size_t begin = ++at;
        while (at < m_text.size() && m_text[at] != '"' && m_text[at] != '\n')
        {
            ++at;
        }
        if (at - begin > maxLength || at >= m_text.size() || m_text[at] != '"')
        {
            return false;
        }
        text.assign(m_text, begin, at - begin);
        m_position = at + 1;
        return true;
    }

  private:
    // Per byte: SPACE for white space as the C locale has it (' ' and '\t' to '\r'), ZERO for the
    // zero byte, which ends a scan at the text's terminator.
    static constexpr uint8_t SPACE = 1;
    static constexpr uint8_t ZERO = 2;
    static constexpr std::array<uint8_t, 256> BYTE_KINDS = []
    {
        std::array<uint8_t, 256> kinds{};
        for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        {
            kinds[static_cast<unsigned char>(c)] = SPACE;
        }
        kinds[0] = ZERO;
        return kinds;
    }();
    static uint8_t kindOf(char c) { return BYTE_KINDS[static_cast<unsigned char>(c)]; }
    static bool isSpace(char c) { return kindOf(c) == SPACE; }

    // The first position from at that is not white space; the text's terminator stops the scan.
    size_t spaceEnd(size_t at) const
    {
        const char* const text = m_text.c_str();
        while (isSpace(text[at]))
        {
            ++at;
        }
        return at;
    }

    // The first position from at that holds white space or a zero byte; the terminator is one.
    size_t stopFrom(size_t at) const
    {
        const char* const text = m_text.c_str();
        while (kindOf(text[at]) == 0)
        {
            ++at;
        }
        return at;
    }

    // Where the next token begins and ends, found once for each position a keyword is matched at:
    // a reader tries several keywords in turn at one position.
    std::pair<size_t, size_t> nextToken() const
    {
        if (m_tokenFrom != m_position)
        {
            const size_t begin = spaceEnd(m_position);
            size_t end = stopFrom(begin);
            // A zero byte inside the text belongs to the token; the terminator ends it.
            while (m_text[end] == '\0' && end < m_text.size())
            {
                end = stopFrom(end + 1);
            }
            m_tokenFrom = m_position;
            m_token = {begin, end};
        }
        return m_token;
    }

    void skipSpace() { m_position = spaceEnd(m_position); }

    template <typename T, typename Convert> bool scan(T& value, Convert convert)
    {
        const size_t start = m_position;
        skipSpace();
        const char* begin = m_text.c_str() + m_position;
        char* end = nullptr;
        const T number = convert(begin, &end);
        if (end == begin)
        {
            m_position = start;
            return false;
        }
        value = number;
        m_position += static_cast<size_t>(end - begin);
        return true;
    }

    // The usual number, a short plain decimal, read in place; false, moving nothing, otherwise.
    template <typename T> bool readShortNumber(T& value)
    {
        const size_t at = spaceEnd(m_position);
        const char* const begin = m_text.data() + at;
        const char* stop = nullptr;
        if (!readShortDecimal(begin, m_text.data() + m_text.size(), value, stop))
        {
            return false;
        }
        m_position = at + static_cast<size_t>(stop - begin);
        return true;
    }

    // The other numbers, out of line so that the usual ones' path stays short.
    [[gnu::noinline]] bool readFloatGenerally(float& value)
    {
        const size_t at = spaceEnd(m_position);
        const char* const begin = m_text.data() + at;
        const char* stop = nullptr;
        if (readDecimalFloat(begin, m_text.data() + m_text.size(), value, stop))
        {
            m_position = at + static_cast<size_t>(stop - begin);
            return true;
        }
        return scan(value, [](const char* s, char** e) { return std::strtof(s, e); });
    }
    [[gnu::noinline]] bool readDoubleGenerally(double& value)
    {
        return scan(value, [](const char* s, char** e) { return std::strtod(s, e); });
    }

    // strtol's value and stop.
    bool readLong(long& value, int base)
    {
        const size_t start = m_position;
        skipSpace();
        const char* const begin = m_text.data() + m_position;
        const char* stop = nullptr;
        int32_t shortNumber = 0;
        if (readShortInteger(begin, m_text.data() + m_text.size(), base == 0, shortNumber, stop))
        {
            m_position += static_cast<size_t>(stop - begin);
            value = shortNumber;
            return true;
        }
        m_position = start;
        return scan(value, [base](const char* s, char** e) { return std::strtol(s, e, base); });
    }

    bool readInteger(int32_t& value, int base)
    {
        long number = 0;
        if (!readLong(number, base))
        {
            return false;
        }
        value = static_cast<int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
        return true;
    }

    template <typename T, typename Read>
    bool readChecked(T& value, std::string_view field, FieldRange range, Read read)
    {
        const size_t start = m_position;
        const size_t begin = spaceEnd(start);
        T number{};
        if (!read(number))
        {
            return false;
        }
        const std::string_view text = std::string_view(m_text).substr(begin, m_position - begin);
        if (!check(static_cast<double>(number), field, range, text, begin))
        {
            m_position = start;
            return false;
        }
        value = number;
        return true;
    }

    bool readCheckedInteger(int32_t& value, std::string_view field, FieldRange range, int base)
    {
        long number = 0;
        if (!readChecked(number, field, range, [this, base](long& v) { return readLong(v, base); }))
        {
            return false;
        }
        value = static_cast<int32_t>(number); // the range lies within int32_t
        return true;
    }

    int lineAt(size_t at) const
    {
        const auto end = m_text.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_text.size()));
        return 1 + static_cast<int>(std::count(m_text.begin(), end, '\n'));
    }

    // At most 40 characters of a number's text, each one that does not print shown as '?'.
    static std::string printable(std::string_view text)
    {
        std::string shown(text.substr(0, 40));
        for (char& c : shown)
        {
            c = c > ' ' && c < 127 ? c : '?';
        }
        return shown;
    }

    static std::string bound(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }

    const std::string m_text;
    size_t m_position = 0;
    mutable size_t m_tokenFrom = SIZE_MAX; // the position m_token was found from
    mutable std::pair<size_t, size_t> m_token;
    std::string m_refusal;
    int m_refusalLine = 0;
};
