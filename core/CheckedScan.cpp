#include "core/CheckedScan.h"

#include "core/AsciiCase.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace
{

struct ReadingRecord
{
    std::string name;
    const uint8_t* begin;
    const uint8_t* end;
};

std::vector<ReadingRecord> gReadingRecords;  // innermost last
std::vector<CValueRefusals*> gRefusalScopes; // innermost last
uint64_t gRefusalCount = 0;

constexpr int MAX_NUMBERS = 8;   // number conversions of one format
constexpr size_t MAX_SHOWN = 40; // characters of a refused text in its message

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The innermost record in reading that holds the byte, or null.
const ReadingRecord* recordAt(const uint8_t* at)
{
    for (auto record = gReadingRecords.rbegin(); record != gReadingRecords.rend(); ++record)
    {
        if (at >= record->begin && at <= record->end)
        {
            return &*record;
        }
    }
    return nullptr;
}

// At most MAX_SHOWN characters of the text, each one that does not print shown as '?'.
std::string printable(std::string_view text)
{
    std::string shown(text.substr(0, MAX_SHOWN));
    for (char& c : shown)
    {
        c = c > ' ' && c < 127 ? c : '?';
    }
    return shown;
}

// The word that starts the text after its blanks, up to a blank or '='.
std::string_view firstWord(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin]))
    {
        ++begin;
    }
    size_t end = begin;
    while (end < text.size() && !isBlank(text[end]) && text[end] != '=')
    {
        ++end;
    }
    return text.substr(begin, end - begin);
}

// One number conversion of a format: its kind ('d', 'i' or 'f') and where the scan met it.
struct NumberConversion
{
    char kind = 0;
    int from = -1; // offset in the line before its blanks; -1 when the scan did not get there
    int to = -1;   // offset after its text; -1 when it did not convert
};

// The format with every assignment suppressed and the offsets of each number conversion taken
// before and after it ("%n%*d%n"); false for a format that holds a conversion not listed.
bool offsetFormat(const char* format, std::string& out, std::vector<NumberConversion>& numbers)
{
    for (const char* f = format; *f != '\0';)
    {
        if (*f != '%' || f[1] == '%')
        {
            out += *f == '%' ? "%%" : std::string(1, *f);
            f += *f == '%' ? 2 : 1;
            continue;
        }
        ++f;
        const bool assigned = *f != '*';
        f += assigned ? 0 : 1;
        std::string width;
        for (; *f >= '0' && *f <= '9'; ++f)
        {
            width += *f;
        }
        const char kind = *f;
        std::string conversion = "%*" + width + kind;
        ++f;
        if (kind == '[')
        {
            const char* close = f + (*f == '^' ? 1 : 0);
            close += *close == ']' ? 1 : 0; // a ']' first in the set belongs to it
            while (*close != ']' && *close != '\0')
            {
                ++close;
            }
            if (*close != ']')
            {
                return false;
            }
            conversion.append(f, close + 1);
            f = close + 1;
        }
        else if (kind == 'd' || kind == 'i' || kind == 'f')
        {
            if (numbers.size() == MAX_NUMBERS)
            {
                return false;
            }
            if (assigned)
            {
                numbers.push_back({kind});
                conversion = "%n" + conversion + "%n";
            }
        }
        else if (kind != 's' && kind != 'c')
        {
            return false;
        }
        out += conversion;
    }
    return true;
}

// Where the scan met each number conversion of the format in the line.
bool locateNumbers(const std::string& line,
                   const char* format,
                   std::vector<NumberConversion>& numbers)
{
    std::string offsets;
    if (!offsetFormat(format, offsets, numbers))
    {
        return false;
    }
    int n[2 * MAX_NUMBERS];
    std::fill(std::begin(n), std::end(n), -1);
    std::sscanf(line.c_str(), offsets.c_str(), &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
                &n[7], &n[8], &n[9], &n[10], &n[11], &n[12], &n[13], &n[14], &n[15]);
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        numbers[i].from = n[2 * i];
        numbers[i].to = n[2 * i + 1];
    }
    return true;
}

// NaN or an infinity, as strtod spells them, with or without a sign.
bool spellsNotFinite(std::string_view text)
{
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
    {
        text.remove_prefix(1);
    }
    const std::string start = asciiLowerCase(text.substr(0, 3));
    return start == "nan" || start == "inf";
}

// The range of the field that holds the number, when the number's text lies outside it.
bool outsideItsField(char kind, const std::string& text, bool converted, std::string& range)
{
    char bounds[64];
    if (kind == 'f')
    {
        std::snprintf(bounds, sizeof bounds, "%g to %g", double(-FLT_MAX), double(FLT_MAX));
        range = bounds;
        return converted && !std::isfinite(std::strtof(text.c_str(), nullptr));
    }
    std::snprintf(bounds, sizeof bounds, "%d to %d", INT32_MIN, INT32_MAX);
    range = bounds;
    if (!converted)
    {
        return spellsNotFinite(text);
    }
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, kind == 'd' ? 10 : 0);
    return errno == ERANGE || value < INT32_MIN || value > INT32_MAX;
}

} // namespace

CRecordInReading::CRecordInReading(std::string name, const uint8_t* data, size_t size)
{
    gReadingRecords.push_back({std::move(name), data, data + size});
}

CRecordInReading::~CRecordInReading() { gReadingRecords.pop_back(); }

CValueRefusals::CValueRefusals() { gRefusalScopes.push_back(this); }

CValueRefusals::~CValueRefusals() { gRefusalScopes.pop_back(); }

void refuseValue(const uint8_t* at, const std::string& reason)
{
    ++gRefusalCount;
    if (gRefusalScopes.empty() || !gRefusalScopes.back()->m_first.empty())
    {
        return;
    }
    std::string& first = gRefusalScopes.back()->m_first;
    const ReadingRecord* record = recordAt(at);
    if (record == nullptr)
    {
        first = reason;
        return;
    }
    const int line = 1 + static_cast<int>(std::count(record->begin, at, '\n'));
    first = record->name + ":" + std::to_string(line) + ": " + reason;
}

uint64_t valueRefusalCount() { return gRefusalCount; }

bool scanNumbersHold(const uint8_t* line, size_t length, const char* field, const char* format)
{
    const std::string text(reinterpret_cast<const char*>(line), length);
    std::vector<NumberConversion> numbers;
    if (!locateNumbers(text, format, numbers))
    {
        return true;
    }
    for (const NumberConversion& number : numbers)
    {
        if (number.from < 0)
        {
            return true; // the scan stopped before it
        }
        size_t begin = size_t(number.from);
        while (begin < text.size() && isBlank(text[begin]))
        {
            ++begin;
        }
        size_t end = number.to >= 0 ? size_t(number.to) : begin;
        while (number.to < 0 && end < text.size() && !isBlank(text[end]))
        {
            ++end;
        }
        const std::string numberText = text.substr(begin, end - begin);
        std::string range;
        if (outsideItsField(number.kind, numberText, number.to >= 0, range))
        {
            const std::string name(field != nullptr ? std::string_view(field) : firstWord(text));
            refuseValue(line, name + " " + printable(numberText) +
                                  " is out of range: the field holds numbers from " + range);
            return false;
        }
        if (number.to < 0)
        {
            return true; // it did not convert, and the scan ends there
        }
    }
    return true;
}

bool refuseOwnName(const uint8_t* at, const char* field, const char* name)
{
    const ReadingRecord* record = recordAt(at);
    if (record == nullptr)
    {
        return false;
    }
    const std::string_view path = record->name;
    const size_t slash = path.find_last_of("/\\");
    const std::string_view own = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!asciiEqualNoCase(own, name))
    {
        return false;
    }
    refuseValue(at, std::string(field) + " " + printable(name) + " names the file it stands in");
    return true;
}
