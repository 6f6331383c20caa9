#include "core/QuickScan.h"

#include "core/DecimalFloat.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace
{

constexpr int MAX_CONVERSIONS = 8;
constexpr size_t MAX_WIDTH = 4096;

// White space as the C locale has it.
constexpr bool isBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Per byte: white space, and the bytes that end a "%s" word (white space and the zero byte).
struct SpaceBytes
{
    std::array<bool, 256> space{};
    std::array<bool, 256> endsWord{};
};

constexpr SpaceBytes SPACE_BYTES = []
{
    SpaceBytes bytes;
    for (int c = 0; c < 256; ++c)
    {
        bytes.space[size_t(c)] = isBlank(c);
        bytes.endsWord[size_t(c)] = c == 0 || isBlank(c);
    }
    return bytes;
}();

bool isSpace(char c) { return SPACE_BYTES.space[static_cast<unsigned char>(c)]; }

const char* skipSpaces(const char* s)
{
    while (isSpace(*s))
    {
        ++s;
    }
    return s;
}

// One conversion read, kept until the whole format has read; only the fields of its kind are
// set.
struct Conversion
{
    char kind; // 'f', 'd' or 's'
    float number;
    int integer;
    const char* text;
    size_t length;
};

// The set of a "%[^...]" conversion, f just after its '['. Only a negated set of plain characters
// is taken: a ']' or a '-' in it (which give it other meanings) leaves the format to vsscanf.
bool readExcludedSet(const char*& f, std::string_view& excluded)
{
    if (*f != '^')
    {
        return false;
    }
    const char* const first = f + 1;
    const char* close = first;
    while (*close != ']' && *close != '-' && *close != '\0')
    {
        ++close;
    }
    if (close == first || *close != ']')
    {
        return false;
    }
    excluded = std::string_view(first, size_t(close - first));
    f = close + 1;
    return true;
}

// The conversion at s, of the kind and width the format gives; false when it is not sure.
bool readConversion(const char*& s,
                    const char* end,
                    char kind,
                    size_t width,
                    std::string_view excluded,
                    Conversion& out)
{
    out.kind = kind == 'i' ? 'd' : kind == '[' ? 's' : kind;
    if (kind == '[')
    {
        // At least one character outside the set; none is a matching failure.
        size_t length = 0;
        while (length < width && s[length] != '\0' &&
               excluded.find(s[length]) == std::string_view::npos)
        {
            ++length;
        }
        out.text = s;
        out.length = length;
        s += length;
        return length > 0;
    }
    if (kind == 's')
    {
        size_t length = 0;
        while (length < width && !SPACE_BYTES.endsWord[static_cast<unsigned char>(s[length])])
        {
            ++length;
        }
        out.text = s;
        out.length = length;
        s += length;
        return true;
    }
    if (kind == 'f')
    {
        const char* stop = nullptr;
        if (!readShortDecimal(s, end, out.number, stop))
        {
            return false;
        }
        s = stop;
        return true;
    }
    const char* stop = nullptr;
    if (!readShortInteger(s, end, kind == 'i', out.integer, stop))
    {
        return false;
    }
    s = stop;
    return true;
}

void writeOutputs(const Conversion* found, int count, va_list args)
{
    for (int i = 0; i < count; ++i)
    {
        const Conversion& c = found[i];
        if (c.kind == 'f')
        {
            *va_arg(args, float*) = c.number;
        }
        else if (c.kind == 'd')
        {
            *va_arg(args, int*) = c.integer;
        }
        else
        {
            char* const word = va_arg(args, char*);
            std::memcpy(word, c.text, c.length);
            word[c.length] = '\0';
        }
    }
}

} // namespace

bool quickScan(const char* line, size_t length, const char* format, va_list args, int& result)
{
    Conversion found[MAX_CONVERSIONS];
    int count = 0;
    bool ended = false; // the line ran out where a conversion or a character was wanted
    const char* const end = line + length;
    const char* s = line;
    for (const char* f = format; *f != '\0' && !ended;)
    {
        if (isSpace(*f))
        {
            s = skipSpaces(s);
            ++f;
        }
        else if (*f != '%')
        {
            if (*s == '\0')
            {
                ended = true;
            }
            else if (*s++ != *f++)
            {
                return false; // a matching failure: vsscanf says how far it got
            }
        }
        else
        {
            size_t width = 0;
            for (++f; isDigit(*f) && width <= MAX_WIDTH; ++f)
            {
                width = width * 10 + static_cast<size_t>(*f - '0');
            }
            const char kind = *f++;
            std::string_view excluded;
            if (kind == '[' && !readExcludedSet(f, excluded))
            {
                return false;
            }
            const bool known = kind == 's' || kind == '['
                                   ? width > 0 && width <= MAX_WIDTH
                                   : (kind == 'f' || kind == 'd' || kind == 'i') && width == 0;
            if (!known || count == MAX_CONVERSIONS)
            {
                return false;
            }
            if (kind != '[') // a set takes white space as any other character
            {
                s = skipSpaces(s);
            }
            if (*s == '\0')
            {
                ended = true;
            }
            else if (!readConversion(s, end, kind, width, excluded, found[count++]))
            {
                return false;
            }
        }
    }
    writeOutputs(found, count, args);
    result = ended && count == 0 ? EOF : count;
    return true;
}
