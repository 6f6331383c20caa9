/*
 * Builds a table from file extensions to search directories out of the text of the "where" file.
 * readWhereFile loads the whole file and hands it to read, which cuts it into lines for readLine;
 * that adds each line's directories to the entry of its extension. Lookups go through findIn,
 * which ignores case.
 */
#include "core/WhereTable.h"

#include "platform/Files.h"

#include <cstdio>
#include <strings.h>

std::unique_ptr<CWhereTable> gWhereTable;

namespace
{

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The return type follows the container, so the const and the non-const lookup share this one
// search: a const vector yields a pointer to const.
template <typename Entries>
auto findIn(Entries& entries, const std::string& extension) -> decltype(&entries.front())
{
    for (auto& entry : entries)
    {
        if (strcasecmp(entry.extension.c_str(), extension.c_str()) == 0)
        {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// The result points into m_entries; a later read that adds an extension may move the entries and
// leave it dangling.
const WhereEntry* CWhereTable::find(const std::string& extension) const
{
    return findIn(m_entries, extension);
}

WhereEntry* CWhereTable::findEntry(const std::string& extension)
{
    return findIn(m_entries, extension);
}

// line -> "#" comment | "="* key [blank ...] "=" directory (";" directory)*
void CWhereTable::readLine(std::string line)
{
    // One character is always left, so a bare line end survives the trimming and is caught by the
    // test below.
    while (line.size() > 1 && (isBlank(line.back()) || line.back() == '\r' || line.back() == '\n'))
    {
        line.pop_back();
    }
    if (line.empty() || line[0] == '#' || line[0] == '\r' || line[0] == '\n')
    {
        return;
    }
    // "==TXT =data" gives the key "TXT": leading "=" signs are skipped and the key is cut at its
    // first blank. A line that starts with a blank therefore has an empty key and is ignored.
    const size_t keyStart = line.find_first_not_of('=');
    if (keyStart == std::string::npos)
    {
        return;
    }
    const size_t keyEnd = std::min(line.find('=', keyStart), line.size());
    std::string key = line.substr(keyStart, keyEnd - keyStart);
    key = key.substr(0, key.find_first_of(" \t"));
    if (key.empty())
    {
        return;
    }
    // A repeated extension adds to its existing entry, even when the table is full; the limit
    // holds back new extensions alone.
    WhereEntry* entry = findEntry(key);
    if (entry == nullptr)
    {
        if (m_entries.size() >= MAX_WHERE_EXTENSIONS)
        {
            return;
        }
        entry = &m_entries.emplace_back(WhereEntry{key, {}});
    }
    // For "TXT=data; art" the loop starts at 4, takes "data" up to the ";" at 8, then takes " art"
    // from 9 and strips its blank. Empty parts, as in "a;;b", are skipped. Without a "=" after the
    // key, the entry gets no directories.
    size_t at = keyEnd < line.size() ? keyEnd + 1 : line.size();
    while (at < line.size())
    {
        const size_t end = std::min(line.find(';', at), line.size());
        std::string directory = line.substr(at, end - at);
        directory.erase(0, directory.find_first_not_of(" \t") == std::string::npos
                               ? directory.size()
                               : directory.find_first_not_of(" \t"));
        if (!directory.empty() && entry->directories.size() < MAX_WHERE_DIRECTORIES)
        {
            entry->directories.push_back(directory);
        }
        at = end + 1;
    }
}

void CWhereTable::read(const std::string& text)
{
    // A line longer than the piece size is read as several lines, as fgets would.
    std::string piece;
    for (const char c : text)
    {
        piece += c;
        // The line end counts towards the 255 characters. The rest of a longer line is parsed as a
        // line of its own, so its directories do not join the extension at the start.
        if (c == '\n' || piece.size() == WHERE_LINE_CHARS)
        {
            readLine(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
    {
        readLine(piece);
    }
}

void readWhereFile()
{
    // The new table is in place before the file is opened, so a failed open still leaves an empty
    // table, not a null pointer.
    gWhereTable = std::make_unique<CWhereTable>();
    FILE* const file = openFile("where", "rb");
    if (file == nullptr)
    {
        return;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
    {
        text.append(buffer, n);
    }
    std::fclose(file);
    gWhereTable->read(text);
}
