#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whether converted bytes hold a mesh file in its binary form, read as the editor reads it: the
// header (version 3 to 9, 0 to 32767 materials, 1 to 32767 objects), every material with its UV
// sequences and every object with its geometry, BSP nodes and animation sequences, each count not
// negative and each index within what it indexes, and nothing after the last object.
struct MeshLayoutProblem
{
    size_t offset = 0; // of the value where the problem shows, the end for a cut-off file
    std::string text;  // what is wrong, naming the material or object
};

bool checkMeshLayout(const std::vector<uint8_t>& bytes, MeshLayoutProblem& problem);
