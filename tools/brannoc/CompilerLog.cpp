#include "tools/brannoc/CompilerLog.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace
{

std::string gLogText;
int gLogCount = 0;         // messages logged since clearLog, the limit's line included
bool gStopAtLimit = false; // true while compileScript runs

} // namespace

void logMessage(const char* format, ...)
{
    if (gLogCount > MAX_LOG_ERRORS)
    {
        return;
    }
    if (gLogCount++ == MAX_LOG_ERRORS)
    {
        gLogText += "Error: more than " + std::to_string(MAX_LOG_ERRORS) +
                    (gStopAtLimit ? " errors, compilation stopped\n"
                                  : " errors, the rest are not logged\n");
        if (gStopAtLimit)
        {
            throw CErrorLimit();
        }
        return;
    }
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

void clearLog()
{
    gLogText.clear();
    gLogCount = 0;
}

void setStopAtErrorLimit(bool stop) { gStopAtLimit = stop; }

const std::string& logText() { return gLogText; }
