#pragma once

#include <cstdio>
#include <string>

// The compiler's log: every message of a compilation, in the order produced, kept in memory; the
// driver writes it to the ".LOG" file at the end (the exit status depends on whether it is empty).
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clearLog();
const std::string& logText();
