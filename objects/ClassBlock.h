#pragma once

#include <cstdio>

class KeywordTable;
struct CRecordCursor;

// The class blocks that store nothing: skips to the block's keyword (code 3 of its table), then
// reads its keywords up to "}" or the end of the text, passing over comments and unknown words.
void skipClassBlock(const KeywordTable& table, CRecordCursor cursor);
// The same for a block read from a file, up to its first "}" (at most 1 MiB); always true.
bool skipClassBlockInFile(const KeywordTable& table, FILE* file);
