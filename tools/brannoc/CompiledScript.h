#pragma once

#include <cstdint>
#include <vector>

// Builds the compiled script (".SLC") from the compile tables, resolving ID and path names
// against the link file when one is named (null: none). Link-file problems go to the log.
std::vector<uint8_t> buildCompiledScript(const char* linkName);
