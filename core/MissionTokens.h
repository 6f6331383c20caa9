#pragma once

#include <cstdio>

// Token reads of the mission text: white-space-delimited words; a read that does not match puts
// the file back to before the token.
constexpr int TOKEN_CAPACITY = 256; // longest token kept, terminator included

bool matchToken(FILE* file, const char* keyword);
// Reads one token of at most TOKEN_CAPACITY - 1 characters into output.
bool readToken(FILE* file, char (&output)[TOKEN_CAPACITY]);
