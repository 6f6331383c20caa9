#pragma once

#include <cstdarg>
#include <cstddef>

// vsscanf(line, format, args) without its stream machinery, for the formats the text data files
// use most: blanks, plain characters and the conversions %f, %d, %i, %<width>s and a negated set
// of plain characters, %<width>[^<characters>]. The numbers must be plain ones whose value is
// sure: readShortDecimal's decimals for %f; at most nine decimal digits after an optional sign
// for %d and %i, and for %i no base prefix and no leading zero but a lone "0"; a set takes at
// least one character. True with result what vsscanf returns and the outputs it writes written;
// false, with no output written and args untouched, for any other format or text, which vsscanf
// then reads. The line ends at its zero byte, which lies at line + length.
bool quickScan(const char* line, size_t length, const char* format, va_list args, int& result);
