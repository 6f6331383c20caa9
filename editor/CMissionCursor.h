#pragma once

#include "core/AsciiCase.h"
#include "core/DecimalFloat.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

constexpr size_t KEYWORD_LIMIT = 199; // characters of a token compared with a keyword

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

    // "%f; %f; %f;": three numbers, each followed directly by its semicolon.
    bool readPointLine(float point[3])
    {
        const size_t start = m_position;
        for (int i = 0; i < 3; ++i)
        {
            if (!readFloat(point[i]) || !readChar(';'))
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

    bool keyFloat(std::string_view keyword, float& value)
    {
        return match(keyword) && readFloat(value);
    }
    bool keyDecimal(std::string_view keyword, int32_t& value)
    {
        return match(keyword) && readDecimal(value);
    }
    bool keyAnyBase(std::string_view keyword, int32_t& value)
    {
        return match(keyword) && readAnyBase(value);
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
        if (at == begin || at - begin > maxLength || at >= m_text.size() || m_text[at] != '"')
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

    bool readInteger(int32_t& value, int base)
    {
        const size_t start = m_position;
        skipSpace();
        const char* const begin = m_text.data() + m_position;
        const char* stop = nullptr;
        if (readShortInteger(begin, m_text.data() + m_text.size(), base == 0, value, stop))
        {
            m_position += static_cast<size_t>(stop - begin);
            return true;
        }
        m_position = start;
        long number = 0;
        const bool read =
            scan(number, [base](const char* s, char** e) { return std::strtol(s, e, base); });
        if (read)
        {
            value = static_cast<int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
        }
        return read;
    }

    const std::string m_text;
    size_t m_position = 0;
    mutable size_t m_tokenFrom = SIZE_MAX; // the position m_token was found from
    mutable std::pair<size_t, size_t> m_token;
};
