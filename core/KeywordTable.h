#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CRecordCursor;

// One row of a keyword table. An array of rows ends with a row whose keyword is null; that row's
// code is the table's default code, the code readers take at the end of the text.
struct KeywordEntry
{
    const char* keyword;
    int32_t code;
};

// The keywords of one text data file, hashed into 256 buckets once, when the table is built. In
// tables that read blocks "}" has code 1 and "{" has code 2.
class KeywordTable
{
  public:
    static constexpr size_t BUCKET_COUNT = 256;
    static constexpr size_t MAX_WORD = 127; // longer words are never keywords

    explicit KeywordTable(const KeywordEntry* entries);
    KeywordTable(const KeywordTable&) = delete;
    KeywordTable& operator=(const KeywordTable&) = delete;

    // Bucket of a text: an 8-bit rotate-left of (hash XOR lower-case character); 0 for null.
    static uint8_t hash(const char* text);
    static uint8_t hashStep(uint8_t h, char c);

    // The entry whose keyword equals the text without regard to case; of two equal keywords the
    // later one in the array. On a miss the result is false and entry is left as it was.
    bool find(const char* text, const KeywordEntry*& entry) const;
    bool find(const char* text, size_t length, const KeywordEntry*& entry) const;

    // Code of the next known keyword of the text, or the default code at its end. Unknown words,
    // values included, are passed over; "//" comments run to the end of their line; a word that
    // ends in ':' loses that one ':'.
    int32_t nextKeyword(CRecordCursor& cursor) const;

    // The next value as text: a quoted value (its blanks kept, control characters dropped, cut by a
    // '}' that is left for the next keyword search) or a bare word that starts with a letter, a
    // digit or '-' (a '}' stuck to its end is left for the next keyword search). Empty when no
    // value follows.
    static void readString(CRecordCursor& cursor, std::string& output);

    int32_t defaultCode() const { return m_defaultCode; }

    // The keyword of the code as the table spells it (its first entry with the code); empty for
    // a code that no keyword has.
    const char* keywordOf(int32_t code) const;

  private:
    bool
    findInBucket(const char* text, size_t length, uint8_t bucket, const KeywordEntry*& entry) const;

    int32_t m_defaultCode = 0;
    const KeywordEntry* m_entries;
    // The entries of "{" and "}", found once: the searches meet them at every block.
    const KeywordEntry* m_openBrace = nullptr;
    const KeywordEntry* m_closeBrace = nullptr;
    // A bit for each bucket that holds a keyword: most words a search passes over are values,
    // whose buckets are mostly empty, and this line is at hand where the buckets are not.
    std::array<uint64_t, BUCKET_COUNT / 64> m_used{};
    std::array<const KeywordEntry*, BUCKET_COUNT> m_buckets{};
    // Per entry: its bucket chain link and its keyword's length, which a search compares first.
    struct Link
    {
        const KeywordEntry* next;
        size_t length;
    };
    std::vector<Link> m_links;
};
