#pragma once

#include <string>

// A text listing appended to a file in the working directory. Lines are gathered in memory and
// appended in one write by flush (or on destruction), instead of opening the file for every
// line, so that a long smoothing does not crawl. A file that cannot be opened drops the lines.
class CDebugListing
{
  public:
    explicit CDebugListing(const char* fileName) : m_fileName(fileName) {}
    ~CDebugListing() { flush(); }
    CDebugListing(const CDebugListing&) = delete;
    CDebugListing& operator=(const CDebugListing&) = delete;

    // Formats one line (printf conventions, at most 255 characters) and keeps it.
    void writeLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();

  private:
    const char* m_fileName;
    std::string m_pending;
};
