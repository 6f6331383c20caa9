#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Packed loose files (extension "mr~"): a sequence of blocks, each a 3-byte head (kind: 0 stored,
// 1 packed, others produce nothing; little-endian signed 16-bit length of the whole block) and its
// payload. Packed payloads hold run-length and back-reference instructions.

constexpr size_t MAX_DECODED_BYTES = 4194304; // a packed file decodes to at most this
constexpr size_t MAX_BLOCK_OUTPUT = 65535;    // one block decodes to at most this

// Decodes a whole block stream, appending to output. Stops at the first fault (a block that
// overruns the data, an instruction whose operands overrun its block, a back reference before the
// start of the output, too much output) with false and the reason, its offset in the stream
// included.
bool decodeBlocks(const uint8_t* packed,
                  size_t length,
                  std::vector<uint8_t>& output,
                  std::string& error);

// Decodes one block (head and payload, blockLength bytes in all) onto the end of output.
bool decodeBlock(const uint8_t* block,
                 size_t blockLength,
                 std::vector<uint8_t>& output,
                 std::string& error);
