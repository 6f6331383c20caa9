#include "tools/brannoc/CompilerLog.h"

#include <cstdarg>
#include <vector>

namespace
{

std::string gLogText;

} // namespace

void logMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0)
    {
        std::vector<char> line(static_cast<size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        // A message may quote a NUL character, so the length decides, not the terminator.
        gLogText.append(line.data(), static_cast<size_t>(length));
    }
    va_end(args);
}

void clearLog() { gLogText.clear(); }

const std::string& logText() { return gLogText; }
