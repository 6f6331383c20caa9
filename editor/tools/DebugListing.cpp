/*
 * Formats lines into a memory buffer and appends the whole buffer to the file on flush.
 */
#include "editor/tools/DebugListing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

void CDebugListing::writeLine(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, so a 300-character line is cut to the 255 stored;
    // a negative result is dropped.
    if (length > 0)
    {
        m_pending.append(line, std::min<size_t>(size_t(length), sizeof line - 1));
    }
}

void CDebugListing::flush()
{
    if (m_pending.empty())
    {
        return;
    }
    if (FILE* file = std::fopen(m_fileName, "a+"))
    {
        std::fwrite(m_pending.data(), 1, m_pending.size(), file);
        std::fclose(file);
    }
    m_pending.clear();
}
