#include "core/KeywordTable.h"

#include "core/AsciiCase.h"
#include "core/CRecordCursor.h"

#include <cstring>

namespace
{

// The keyword is as long as the text: a zero byte in the text differs from the keyword's byte.
// Keywords are mostly written as the table spells them, so the bytes are compared as they are
// first.
bool equalNoCase(const char* keyword, const char* text, size_t length)
{
    if (std::memcmp(keyword, text, length) == 0)
    {
        return true;
    }
    for (size_t i = 0; i < length; ++i)
    {
        if (asciiLowerCase(keyword[i]) != asciiLowerCase(text[i]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

KeywordTable::KeywordTable(const KeywordEntry* entries) : m_entries(entries)
{
    size_t count = 0;
    while (entries[count].keyword != nullptr)
    {
        ++count;
    }
    m_links.resize(count);
    // Pushing each entry at the head of its chain makes later entries come first.
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t bucket = hash(entries[i].keyword);
        m_links[i] = {m_buckets[bucket], std::strlen(entries[i].keyword)};
        m_buckets[bucket] = &entries[i];
        m_used[bucket / 64] |= uint64_t(1) << (bucket % 64);
    }
    m_defaultCode = entries[count].code;
    find("{", 1, m_openBrace);
    find("}", 1, m_closeBrace);
}

uint8_t KeywordTable::hashStep(uint8_t h, char c)
{
    const auto x = static_cast<uint8_t>(h ^ static_cast<uint8_t>(asciiLowerCase(c)));
    return static_cast<uint8_t>((x << 1) | (x >> 7));
}

uint8_t KeywordTable::hash(const char* text)
{
    uint8_t h = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c)
    {
        h = hashStep(h, *c);
    }
    return h;
}

// Inlined into the searches: it runs for most words they pass.
[[gnu::always_inline]] inline bool KeywordTable::findInBucket(const char* text,
                                                              size_t length,
                                                              uint8_t bucket,
                                                              const KeywordEntry*& entry) const
{
    if ((m_used[bucket / 64] >> (bucket % 64) & 1) == 0)
    {
        return false;
    }
    for (const KeywordEntry* e = m_buckets[bucket]; e != nullptr;)
    {
        const Link& link = m_links[size_t(e - m_entries)];
        if (link.length == length && equalNoCase(e->keyword, text, length))
        {
            entry = e;
            return true;
        }
        e = link.next;
    }
    return false;
}

bool KeywordTable::find(const char* text, const KeywordEntry*& entry) const
{
    size_t length = 0;
    while (text[length] != '\0')
    {
        ++length;
    }
    return find(text, length, entry);
}

bool KeywordTable::find(const char* text, size_t length, const KeywordEntry*& entry) const
{
    uint8_t h = 0;
    for (size_t i = 0; i < length; ++i)
    {
        h = hashStep(h, text[i]);
    }
    return findInBucket(text, length, h, entry);
}

namespace
{

// White space as the C locale has it; bytes from 0x80 up are never white space.
constexpr bool isBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Per byte, for the loops of nextKeyword: whether it is white space, whether it ends a word (a
// zero byte or white space), and the byte the hash takes (ASCII folded to lower case).
struct WordBytes
{
    std::array<bool, 256> blank{};
    std::array<bool, 256> endsWord{};
    std::array<uint8_t, 256> folded{};
};

constexpr WordBytes makeWordBytes()
{
    WordBytes bytes;
    for (int c = 0; c < 256; ++c)
    {
        const auto byte = static_cast<uint8_t>(c);
        bytes.blank[byte] = isBlank(byte);
        bytes.endsWord[byte] = byte == 0 || isBlank(byte);
        bytes.folded[byte] = static_cast<uint8_t>(asciiLowerCase(static_cast<char>(byte)));
    }
    return bytes;
}

constexpr WordBytes WORD_BYTES = makeWordBytes();

bool atTextEnd(const CRecordCursor& cursor) { return cursor.atEnd() || *cursor.position == 0; }

void skipBlanks(CRecordCursor& cursor)
{
    while (!atTextEnd(cursor) && isBlank(*cursor.position))
    {
        ++cursor.position;
    }
}

bool isWordStart(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

} // namespace

int32_t KeywordTable::nextKeyword(CRecordCursor& cursor) const
{
    // The text ends at the end of the data or at its first zero byte.
    const uint8_t* const end = cursor.end;
    for (;;)
    {
        const uint8_t* p = cursor.position;
        while (p < end && WORD_BYTES.blank[*p])
        {
            ++p;
        }
        cursor.position = p;
        if (p >= end || *p == 0)
        {
            return m_defaultCode;
        }
        const uint8_t c = *p;
        if (c == '/' && end - p > 1 && p[1] == '/')
        {
            // The skip before the line also passes line ends, so "//" with nothing after it on
            // its line hides the next line.
            cursor.position += 2;
            recSkipLine(cursor);
            continue;
        }
        if (c == '{' || c == '}')
        {
            ++cursor.position;
            const KeywordEntry* const brace = c == '{' ? m_openBrace : m_closeBrace;
            if (brace != nullptr)
            {
                return brace->code;
            }
            continue;
        }
        // The word is hashed as it is passed (as hashStep does, by the byte tables); a word whose
        // ':' is dropped takes its hash back one step, the rotate undone and the ':' taken out.
        const char* word = reinterpret_cast<const char*>(p);
        uint8_t h = 0;
        while (p < end && !WORD_BYTES.endsWord[*p])
        {
            const auto x = static_cast<uint8_t>(h ^ WORD_BYTES.folded[*p]);
            h = static_cast<uint8_t>((x << 1) | (x >> 7));
            ++p;
        }
        cursor.position = p;
        size_t length = reinterpret_cast<const char*>(p) - word;
        if (length > 0 && word[length - 1] == ':')
        {
            --length;
            h = static_cast<uint8_t>(((h >> 1) | (h << 7)) ^ ':');
        }
        const KeywordEntry* entry = nullptr;
        if (length <= MAX_WORD && findInBucket(word, length, h, entry))
        {
            return entry->code;
        }
    }
}

// value -> '"' char* ('"' | '}' | end) | word
// Runs of kept characters are appended whole.
void KeywordTable::readString(CRecordCursor& cursor, std::string& output)
{
    output.clear();
    skipBlanks(cursor);
    if (atTextEnd(cursor))
    {
        return;
    }
    const uint8_t* const end = cursor.end;
    const uint8_t* p = cursor.position;
    const auto append = [&output](const uint8_t* from, const uint8_t* to)
    { output.append(reinterpret_cast<const char*>(from), size_t(to - from)); };
    if (*p == '"')
    {
        const uint8_t* run = ++p;
        for (; p < end; ++p)
        {
            const uint8_t c = *p;
            if (c == 0 || c == '"' || c == '}')
            {
                append(run, p);
                cursor.position = c == '}' ? p : p + 1; // a '}' is left for the next keyword search
                return;
            }
            if (c < 32 || c == 127) // control characters are dropped
            {
                append(run, p);
                run = p + 1;
            }
        }
        append(run, p);
        cursor.position = p;
        return;
    }
    if (!isWordStart(*p))
    {
        return;
    }
    const uint8_t* const word = p;
    while (p < end && !WORD_BYTES.endsWord[*p])
    {
        ++p;
    }
    append(word, p);
    cursor.position = p;
    if (output.back() == '}')
    {
        output.pop_back();
        --cursor.position;
    }
}

const char* KeywordTable::keywordOf(int32_t code) const
{
    for (const KeywordEntry* e = m_entries; e->keyword != nullptr; ++e)
    {
        if (e->code == code)
        {
            return e->keyword;
        }
    }
    return "";
}
