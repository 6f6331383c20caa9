#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The records the export builds for one scene and the mesh-file writer writes.

// The mesh file keeps its counts in signed 16-bit words.
constexpr int MAX_MESH_VERTICES = 32767;
constexpr int MAX_MESH_TRIANGLES = 10922; // three UVs per triangle must fit the count too
constexpr int MAX_WORD_COUNT = 32767;
constexpr int NAME_WIDTH = 32;
constexpr int TEXTURE_NAME_WIDTH = 16;

struct RotationKey
{
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

struct VectorKey
{
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct ExportedSrtAnim
{
    float startTime = 0.0f; // seconds
    float endTime = 0.0f;
    std::vector<RotationKey> rotationKeys; // unit quaternions
    std::vector<VectorKey> scaleKeys;
    std::vector<VectorKey> translationKeys; // in the parent's space
};

struct UvKey
{
    float time = 0.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float uScale = 1.0f;
    float vScale = 1.0f;
};

constexpr uint32_t UV_ANIM_ALWAYS = 0x2;
constexpr uint32_t UV_U_OFFSET_CONSTANT = 0x1000;
constexpr uint32_t UV_V_OFFSET_CONSTANT = 0x2000;
constexpr uint32_t UV_U_SCALE_CONSTANT = 0x4000;
constexpr uint32_t UV_V_SCALE_CONSTANT = 0x8000;

struct ExportedUvAnim
{
    uint32_t flags = UV_ANIM_ALWAYS;
    float startTime = 0.0f;
    float endTime = 0.0f;
    std::vector<UvKey> keys;
};

struct VertexFrame
{
    float time = 0.0f;
    std::vector<std::array<float, 3>> positions;
};

struct ExportedVertexAnim
{
    float startTime = 0.0f;
    float endTime = 0.0f;
    std::vector<VertexFrame> frames;
};

struct ExportedBspNode
{
    int front = -1; // node index of the front child, -1 for none
    int back = -1;
    std::vector<int> faces; // triangles lying in the node's plane, the splitter first
};

using ExportedAnimation = std::variant<std::monostate, ExportedSrtAnim, ExportedVertexAnim>;

struct ExportedObject
{
    std::string name; // at most 31 characters
    int parent = -1;
    int sibling = -1;
    int child = -1;
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 4>> normals;   // x, y, z and the use count while averaging
    std::vector<std::array<float, 2>> uvs;       // three per triangle, in corner order
    std::vector<std::array<uint8_t, 3>> colours; // three per triangle, or none
    std::vector<std::array<int, 4>> triangles;   // material index, then three vertex indices
    std::vector<ExportedBspNode> bspNodes;
    ExportedAnimation animation;
};

// Render flags of a material.
constexpr uint32_t RENDER_ALPHA_BLEND = 0x4;
constexpr uint32_t RENDER_ALPHA_TEST = 0x200 | 0x400;
constexpr uint32_t RENDER_ALPHA_MASK = RENDER_ALPHA_BLEND | RENDER_ALPHA_TEST;
constexpr uint32_t RENDER_SPECULAR = 0x40;
constexpr uint32_t RENDER_SHADING_5 = 0x100;
constexpr uint32_t RENDER_REFLECTIVE = 0x800;
constexpr uint32_t RENDER_REFRACTIVE = 0x40000;
constexpr uint32_t RENDER_VERTEX_COLOURS = 0x80000;

struct ExportedMaterial
{
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float alpha = 1.0f;
    float reflectivity = 0.0f;
    std::string textureName; // at most 15 characters, empty without texture
    uint32_t renderFlags = 0;
    std::optional<ExportedUvAnim> uvAnim;
    int textureWidth = 0;
    int textureHeight = 0;
    std::string pictureName; // the picture's lower-cased file name, to tell colliding names apart
};
