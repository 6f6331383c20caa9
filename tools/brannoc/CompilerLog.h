#pragma once

#include <cstdio>
#include <string>

// The compiler's log: every message of a compilation, in the order produced, kept in memory; the
// driver writes it to the ".LOG" file at the end (the exit status depends on whether it is empty).
//
// At most MAX_LOG_ERRORS messages are kept; the next one is replaced by the line "Error: more than
// 100 errors, compilation stopped\n" and every later one is dropped. While compileScript runs
// (it sets setStopAtErrorLimit), reaching the limit also throws CErrorLimit, which ends the
// compilation there; the compiled file is still written from what was generated. Reached later
// (the link file's messages), the line says "Error: more than 100 errors, the rest are not
// logged\n".
constexpr int MAX_LOG_ERRORS = 100;

struct CErrorLimit
{
};

void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clearLog();
void setStopAtErrorLimit(bool stop);
const std::string& logText();
