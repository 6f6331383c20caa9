#pragma once

#include <cstdio>
#include <string>

// The compiler's log: every message of a compilation, in the order produced. The text is kept in
// memory (the exit status depends on whether it is empty) and written through to the ".LOG" file
// when one is set.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setLogFile(FILE* file);
void clearLog();
const std::string& logText();
