#pragma once

#include <cstdio>

// The class blocks that store nothing. Read from a record there is nothing to do: no field takes
// a value and the caller's cursor stays where it was. Read from a file, the block's bytes are
// passed over up to its first "}" (at most 1 MiB); always true.
bool skipClassBlockInFile(FILE* file);
