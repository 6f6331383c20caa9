#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The binary form of a mesh file read back whole, for checking what the plug-in wrote.
struct SbxUvAnim
{
    uint32_t flags = 0;
    float start = 0, end = 0;
    std::vector<std::array<float, 5>> keys;
};

struct SbxMaterial
{
    float colours[9] = {};
    float alpha = 0, reflectivity = 0;
    std::string texture;
    uint32_t renderFlags = 0;
    std::vector<SbxUvAnim> uvAnims;
};

struct SbxBspNode
{
    int front = 0, back = 0;
    std::vector<int> faces;
    bool operator==(const SbxBspNode&) const = default;
};

struct SbxObject
{
    std::string name;
    int parent = 0, sibling = 0, child = 0;
    float matrix[16] = {};
    std::vector<std::array<float, 3>> vertices, normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<uint8_t, 3>> colours;
    std::vector<std::array<int, 4>> triangles;
    std::vector<SbxBspNode> bsp;
    int animations = 0;
    float start = 0, end = 0;
    std::vector<std::array<float, 5>> rotations;    // time, x, y, z, w
    std::vector<std::array<float, 4>> scales;       // time, x, y, z
    std::vector<std::array<float, 4>> translations; // time, x, y, z
    std::vector<std::pair<float, std::vector<std::array<float, 3>>>> frames;
};

struct SbxFile
{
    uint32_t version = 0, flags = 0;
    std::vector<SbxMaterial> materials;
    std::vector<SbxObject> objects;
};

// False when the bytes do not hold exactly one such file.
bool readSbx(const std::vector<uint8_t>& bytes, bool withBsp, SbxFile& file);
std::vector<std::string> objectNames(const SbxFile& file);
