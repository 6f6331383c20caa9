/*
 * Moves numbers, strings, vectors and matrices between memory and a C stream, as text or raw
 * bytes, and parses text values from a record held in memory. The serialize functions handle both
 * directions through a writing flag, and most read and write functions just fix that flag. Vectors
 * and matrices go through serializeFloat, so its clamping and its finite check cover each
 * component. The stream does not record which form was used, so reader and writer must choose the
 * same one. Failure is reported as false; composite values stop at the first failure and keep the
 * components already read.
 */
#include "core/ArchiveStream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <strings.h>
#include <type_traits>

// While this is true the text argument has no effect; raw bytes are used only when both are false.
bool gSerializeText = true;

namespace
{

// Numbers go out and come in in the C locale whatever the user's locale is.
class CCLocaleScope
{
  public:
    // uselocale switches the calling thread alone and returns the locale it replaces, which the
    // destructor puts back. Without the switch, a locale with a decimal comma would print 0,500000
    // for 0.5.
    CCLocaleScope() : m_previous(uselocale(cLocale())) {}
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;
    ~CCLocaleScope() { uselocale(m_previous); }

  private:
    static locale_t cLocale()
    {
        // Created on first use and kept for the life of the program, so later scopes only switch
        // to it.
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return locale;
    }
    locale_t m_previous;
};

bool useText(bool text) { return text || gSerializeText; }

// A short read leaves the target as it was.
template <typename T> bool moveBinary(FILE* stream, T& value, bool writing)
{
    if (writing)
    {
        // Writes the bytes as they lie in memory, so size and byte order are those of the machine.
        return std::fwrite(&value, sizeof(T), 1, stream) == 1;
    }
    T read;
    if (std::fread(&read, sizeof(T), 1, stream) != 1)
    {
        return false;
    }
    value = read;
    return true;
}

// An integer that does not fit 32 bits is refused like a malformed one.
bool storeInt(int scanned, long long read, int32_t& value)
{
    // scanned is 0 when nothing matched and negative at the end of the input. The range test must
    // precede the cast: 3000000000 fits long long but would change its value in 32 bits.
    if (scanned <= 0 || read < std::numeric_limits<int32_t>::min() ||
        read > std::numeric_limits<int32_t>::max())
    {
        return false;
    }
    value = static_cast<int32_t>(read);
    return true;
}

bool scanInt(FILE* stream, int32_t& value)
{
    const CCLocaleScope locale;
    long long read = 0;
    // The newline in the format matches any run of white space, so the stream is left at the start
    // of the next value.
    const int scanned = std::fscanf(stream, "%lld\n", &read);
    return storeInt(scanned, read, value);
}

constexpr size_t VERSION_LINE_LIMIT = 199; // characters of a first line examined for the prefix

// Leading white space, an optional sign, then digits up to the first non-digit; 0 for none.
// Values beyond 32 bits are held at the nearest limit.
int32_t leadingInteger(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
    {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
    {
        ++text;
    }
    long long magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    {
        // Clamping at each digit keeps the product far from overflow however long the number is.
        // The cap is one above the largest int32_t so that -2147483648 is still reachable; a
        // positive 2147483648 is lowered to 2147483647 below.
        magnitude = std::min(magnitude * 10 + (*text - '0'), 2147483648LL);
    }
    const long long value = negative ? -magnitude : std::min(magnitude, 2147483647LL);
    return static_cast<int32_t>(value);
}

template <typename T> bool serializeReal(FILE* stream, T& value, bool writing, bool text)
{
    if (writing)
    {
        // Changes the caller's variable too: after saving, it holds the clamped value that was
        // written.
        value = clampForSave(value);
    }
    T moved = value;
    if (useText(text))
    {
        const CCLocaleScope locale;
        if (writing)
        {
            // Text keeps six decimals: 1.23456789 comes back as 1.234568.
            return std::fprintf(stream, "%f\n", static_cast<double>(value)) > 0;
        }
        int scanned = 0;
        // Unlike printf, scanf needs the exact target type: %f stores a float and %lf a double.
        if constexpr (std::is_same_v<T, float>)
        {
            scanned = std::fscanf(stream, "%f\n", &moved);
        }
        else
        {
            scanned = std::fscanf(stream, "%lf\n", &moved);
        }
        if (scanned <= 0)
        {
            return false;
        }
    }
    else if (!moveBinary(stream, moved, writing))
    {
        return false;
    }
    if (writing)
    {
        return true;
    }
    // The writers never write a value that is not finite: such a value is damage.
    if (!std::isfinite(moved))
    {
        // Needed in both forms: raw bytes can hold any bit pattern, and scanf accepts words such
        // as "inf" and "nan". The caller's value is still untouched here.
        return false;
    }
    value = moved;
    return true;
}

template <typename T> T clampReal(T value)
{
    const T largest = std::numeric_limits<T>::max();
    const T smallestNormal = std::numeric_limits<T>::min();
    if (value > largest)
    {
        return largest;
    }
    // The negated comparison also catches NaN, which fails every comparison, so NaN and minus
    // infinity both become the lowest finite value.
    if (!(value >= -largest))
    {
        return -largest;
    }
    // Values too small for a normal number become plain zero, and so does negative zero.
    if (value > -smallestNormal && value < smallestNormal)
    {
        return T(0);
    }
    return value;
}

} // namespace

float clampForSave(float value) { return clampReal(value); }

double clampForSave(double value) { return clampReal(value); }

bool serializeInt(FILE* stream, int32_t& value, bool writing, bool text)
{
    if (!useText(text))
    {
        return moveBinary(stream, value, writing);
    }
    if (writing)
    {
        const CCLocaleScope locale;
        return std::fprintf(stream, "%d\n", value) > 0;
    }
    return scanInt(stream, value);
}

bool serializeChar(FILE* stream, char& value, bool writing, bool text)
{
    if (!useText(text))
    {
        return moveBinary(stream, value, writing);
    }
    // %c does not skip white space when reading, so the read before this one must already have
    // consumed its line end.
    return writing ? std::fprintf(stream, "%c\n", value) > 0
                   : std::fscanf(stream, "%c\n", &value) > 0;
}

bool serializeFloat(FILE* stream, float& value, bool writing, bool text)
{
    return serializeReal(stream, value, writing, text);
}

bool serializeDouble(FILE* stream, double& value, bool writing, bool text)
{
    return serializeReal(stream, value, writing, text);
}

bool serializeBool(FILE* stream, uint8_t& flag, bool writing, bool text)
{
    if (!useText(text))
    {
        return moveBinary(stream, flag, writing);
    }
    // The text form is an integer on its own line, while the binary form is a single byte. Only
    // the low byte of the number is kept on reading, so 256 becomes 0.
    int32_t widened = flag;
    if (!serializeInt(stream, widened, writing, text))
    {
        return false;
    }
    flag = static_cast<uint8_t>(widened & 0xFF);
    return true;
}

bool serializeString(FILE* stream, char* buffer, size_t size, bool writing, bool text)
{
    if (writing)
    {
        return writeString(stream, buffer, text);
    }
    // A size of 0 would make size - 1 wrap around in the format below.
    if (buffer == nullptr || size == 0)
    {
        return false;
    }
    // Read at most size - 1 characters; a longer token is consumed and refused.
    std::string token(size, '\0');
    char format[32];
    // A size of 16 gives "%15s", leaving room for the terminator. %s stops at white space, so a
    // stored string is a single word.
    std::snprintf(format, sizeof(format), "%%%zus", size - 1);
    if (std::fscanf(stream, format, token.data()) <= 0)
    {
        return false;
    }
    // Looks one character ahead to see whether the width cut the token. With size 4, "abcdef"
    // yields "abc" and the next character is d, so the rest is skipped and the call fails, leaving
    // the stream at the next value and the buffer unchanged.
    const int next = std::fgetc(stream);
    if (next != EOF)
    {
        std::ungetc(next, stream);
    }
    const bool fits = next == EOF || std::isspace(next);
    if (!fits)
    {
        std::fscanf(stream, "%*s");
    }
    std::fscanf(stream, " ");
    if (!fits)
    {
        return false;
    }
    std::memcpy(buffer, token.c_str(), std::strlen(token.c_str()) + 1);
    return true;
}

bool serializeVec3(FILE* stream, CVector3& v, bool writing, bool text)
{
    return serializeFloat(stream, v.x, writing, text) &&
           serializeFloat(stream, v.y, writing, text) && serializeFloat(stream, v.z, writing, text);
}

bool serializeVec4(FILE* stream, float* values, bool writing, bool text)
{
    // The fourth element comes first in the stream, followed by elements 0 to 2.
    return serializeFloat(stream, values[3], writing, text) &&
           serializeMatrixRow(stream, values, writing, text);
}

bool serializeMatrixRow(FILE* stream, float* row, bool writing, bool text)
{
    // Only the first three elements of a row are stored.
    for (int i = 0; i < 3; ++i)
    {
        if (!serializeFloat(stream, row[i], writing, text))
        {
            return false;
        }
    }
    return true;
}

bool serializeMatrix43(FILE* stream, CMatrix43& m, bool writing, bool text)
{
    for (auto& row : m.m)
    {
        if (!serializeMatrixRow(stream, row, writing, text))
        {
            return false;
        }
    }
    return true;
}

bool writeInt(FILE* stream, int32_t value, bool text)
{
    return serializeInt(stream, value, true, text);
}

bool writeChar(FILE* stream, char value, bool text)
{
    return serializeChar(stream, value, true, text);
}

bool writeFloat(FILE* stream, float value, bool text)
{
    // value is a copy, so clamping does not reach the caller, unlike in writeVec3 and the matrix
    // writers.
    return serializeFloat(stream, value, true, text);
}

bool writeDouble(FILE* stream, double value, bool text)
{
    return serializeDouble(stream, value, true, text);
}

bool writeBool(FILE* stream, uint8_t flag, bool text)
{
    return serializeBool(stream, flag, true, text);
}

bool writeString(FILE* stream, const char* string, bool /*text*/)
{
    // Null and empty strings are written as "None", which keeps a word on the line for the reader;
    // serializeString hands that word back as it stands. Strings are text even in a binary stream.
    return std::fprintf(stream, "%s\n", string == nullptr || string[0] == '\0' ? "None" : string) >
           0;
}

bool writeVec3(FILE* stream, CVector3& v, bool text)
{
    return serializeVec3(stream, v, true, text);
}

bool writeVec4(FILE* stream, float* values, bool text)
{
    return serializeVec4(stream, values, true, text);
}

bool writeMatrixRow(FILE* stream, float* row, bool text)
{
    return serializeMatrixRow(stream, row, true, text);
}

bool writeMatrix43(FILE* stream, CMatrix43& m, bool text)
{
    return serializeMatrix43(stream, m, true, text);
}

bool readInt(FILE* stream, int32_t& value, bool text)
{
    return serializeInt(stream, value, false, text);
}

bool readChar(FILE* stream, char& value, bool text)
{
    return serializeChar(stream, value, false, text);
}

bool readFloat(FILE* stream, float& value, bool text)
{
    return serializeFloat(stream, value, false, text);
}

bool readDouble(FILE* stream, double& value, bool text)
{
    return serializeDouble(stream, value, false, text);
}

bool readBool(FILE* stream, uint8_t& flag, bool text)
{
    return serializeBool(stream, flag, false, text);
}

bool readString(FILE* stream, char* buffer, size_t size, bool text)
{
    return serializeString(stream, buffer, size, false, text);
}

bool readVec3(FILE* stream, CVector3& v, bool text)
{
    return serializeVec3(stream, v, false, text);
}

bool readVec4(FILE* stream, float* values, bool text)
{
    return serializeVec4(stream, values, false, text);
}

bool readMatrixRow(FILE* stream, float* row, bool text)
{
    return serializeMatrixRow(stream, row, false, text);
}

bool readMatrix43(FILE* stream, CMatrix43& m, bool text)
{
    return serializeMatrix43(stream, m, false, text);
}

bool writeVersionLine(FILE* stream, int32_t version)
{
    // Just large enough: 8 characters of prefix, up to 11 for -2147483648, and the terminator.
    char line[20];
    const int length = std::snprintf(line, sizeof(line), "version:%d", version);
    // The terminating zero is written and no newline: version 3 takes 10 bytes. recParseVersion
    // accepts either as the end of the line.
    const size_t bytes = static_cast<size_t>(length) + 1;
    return std::fwrite(line, 1, bytes, stream) == bytes;
}

bool readLine(FILE* stream, char* buffer, int size, bool /*text*/)
{
    return std::fgets(buffer, size, stream) != nullptr;
}

int32_t recParseVersion(CRecordCursor& cursor)
{
    const uint8_t* end = cursor.position;
    while (end < cursor.end && *end != '\n' && *end != '\0')
    {
        ++end;
    }
    const size_t length = std::min(static_cast<size_t>(end - cursor.position), VERSION_LINE_LIMIT);
    // Zero-filled and one longer than the limit, so the copy is terminated even when all 199
    // characters are used.
    char line[VERSION_LINE_LIMIT + 1] = {};
    if (length > 0)
    {
        std::memcpy(line, cursor.position, length);
    }
    if (length < 8 || strncasecmp(line, "version:", 8) != 0)
    {
        // The cursor has not moved, so a record without a version line can be read from its first
        // byte.
        return 0;
    }
    // Steps past the terminator, or stops at the end of the record if there is none. Even a line
    // beyond the limit is passed in full.
    cursor.position = end < cursor.end ? end + 1 : end;
    return leadingInteger(line + 8);
}

bool recReadInt(CRecordCursor& cursor, int32_t& value, bool /*text*/)
{
    const CCLocaleScope locale;
    long long read = 0;
    const int scanned = recScanf(cursor, "%lld\n", &read);
    return storeInt(scanned, read, value);
}

bool recReadFloat(CRecordCursor& cursor, float& value, bool /*text*/)
{
    const CCLocaleScope locale;
    float read = 0.0f;
    // Reads into a local first, so a malformed or non-finite number leaves value as it was.
    if (recScanf(cursor, "%f\n", &read) <= 0 || !std::isfinite(read))
    {
        return false;
    }
    value = read;
    return true;
}

bool recReadVec3(CRecordCursor& cursor, CVector3& v, bool text)
{
    return recReadFloat(cursor, v.x, text) && recReadFloat(cursor, v.y, text) &&
           recReadFloat(cursor, v.z, text);
}
