#pragma once

#include <memory>
#include <string>
#include <vector>

// The search-path file "where": one line per extension, "EXT=dir;dir;...", '#' starting a comment.
constexpr size_t MAX_WHERE_EXTENSIONS = 64;
constexpr size_t MAX_WHERE_DIRECTORIES = 16; // per extension
constexpr size_t WHERE_LINE_CHARS = 255;     // lines are read in pieces of this many characters

struct WhereEntry
{
    std::string extension; // compared without regard to case
    std::vector<std::string> directories;
};

class CWhereTable
{
  public:
    // Applies the text of a "where" file; extensions and directories past the limits are dropped.
    void read(const std::string& text);
    // The directories of an extension, or null.
    const WhereEntry* find(const std::string& extension) const;

    const std::vector<WhereEntry>& entries() const { return m_entries; }

  private:
    void readLine(std::string line);
    WhereEntry* findEntry(const std::string& extension);

    std::vector<WhereEntry> m_entries;
};

extern std::unique_ptr<CWhereTable> gWhereTable;

// Makes gWhereTable from "where" in the working directory; a missing file gives an empty table.
void readWhereFile();
