#pragma once

#include "core/CRecordCursor.h"
#include "core/CheckedScan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// Parses of object-file texts kept by the very bytes parsed: every mission load builds its objects
// again from the same files, and the same bytes always parse alike. Other bytes are parsed afresh;
// the texts are short, and past the limit the kept ones are let go (a caller's parse stays its own
// until it lets it go). A parse that refused a value is not kept.
template <typename Parse> class ParsedTexts
{
  public:
    static constexpr size_t DEFAULT_LIMIT = 512; // texts of one kind kept at once

    explicit ParsedTexts(size_t limit = DEFAULT_LIMIT) : m_limit(limit) {}
    ParsedTexts(const ParsedTexts&) = delete;
    ParsedTexts& operator=(const ParsedTexts&) = delete;

    // What parse(cursor) gave for the bytes from the cursor to its end.
    template <typename Parser>
    std::shared_ptr<const Parse> parseOf(const CRecordCursor& cursor, Parser parse)
    {
        const std::string_view text(reinterpret_cast<const char*>(cursor.position),
                                    cursor.remaining());
        if (const auto found = m_parses.find(text); found != m_parses.end())
        {
            return found->second;
        }
        const uint64_t refusals = valueRefusalCount();
        auto made = std::make_shared<const Parse>(parse(cursor));
        if (valueRefusalCount() != refusals)
        {
            return made; // parsed again next time, so that its values are refused again
        }
        if (m_parses.size() >= m_limit)
        {
            m_parses.clear();
        }
        m_parses.emplace(std::string(text), made);
        return made;
    }

  private:
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>{}(text);
        }
    };

    size_t m_limit;
    std::unordered_map<std::string, std::shared_ptr<const Parse>, TextHash, std::equal_to<>>
        m_parses;
};
