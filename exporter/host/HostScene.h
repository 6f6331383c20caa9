#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A modeller scene held in memory: what the scene interface answers from.

using HostVec3 = std::array<double, 3>;

struct HostFcurveKey
{
    float time = 0.0f;
    float value = 0.0f;
};

// An animation curve; a curve without keys is not animated and evaluates to the static value.
struct HostFcurve
{
    int interpolation = 1; // 0 constant (hold each key), otherwise linear between keys
    std::vector<HostFcurveKey> keys;
};

enum HostTextureCurve
{
    CURVE_U_OFFSET,
    CURVE_V_OFFSET,
    CURVE_U_SCALE,
    CURVE_V_SCALE,
    CURVE_COUNT
};

struct HostTexture
{
    std::string name;
    std::string picture; // picture file name without the ".pic" ending
    int mapping = 4;     // 4: UV coordinates of the mesh; others: the host's planar projection
    float uScale = 1.0f;
    float vScale = 1.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    int uRepeat = 1;
    int vRepeat = 1;
    bool alternate = false;
    bool uvSwap = false;
    bool uWrap = false;
    bool vWrap = false;
    std::array<int, 2> cropMin{0, 0}; // pixels, inclusive
    std::array<int, 2> cropMax{0, 0};
    std::array<HostFcurve, CURVE_COUNT> curves;
};

struct HostMaterial
{
    std::string name;
    int shadingModel = 1;
    std::array<float, 3> ambient{0.0f, 0.0f, 0.0f};
    std::array<float, 3> diffuse{1.0f, 1.0f, 1.0f};
    std::array<float, 3> specular{0.0f, 0.0f, 0.0f};
    float transparency = 0.0f;
    float reflection = 0.0f;
    float refractiveIndex = 1.0f;
    std::vector<int> textures; // indices into the scene's textures
};

struct HostPolygon
{
    std::vector<int> vertices;                  // indices into the mesh's positions
    int material = 0;                           // index into the mesh's materials
    std::vector<std::array<float, 2>> uvs;      // one per corner, or none (all 0)
    std::vector<std::array<uint8_t, 4>> colors; // one per corner (r, g, b, a), or none (white)
};

// Deformed positions from a frame on; between two shapes positions are interpolated.
struct HostShape
{
    int frame = 0;
    std::vector<HostVec3> positions;
};

struct HostMesh
{
    std::vector<int> materials; // indices into the scene's materials
    std::vector<HostVec3> positions;
    std::vector<HostVec3> normals; // one per position, or none (each corner takes its face normal)
    std::vector<HostPolygon> polygons;
    std::vector<HostShape> shapes; // ascending frames
};

struct HostTransform
{
    HostVec3 rotation{0.0, 0.0, 0.0}; // degrees about x, then y, then z
    HostVec3 scaling{1.0, 1.0, 1.0};
    HostVec3 translation{0.0, 0.0, 0.0};
};

// The transform from a frame on; between two keys each value is interpolated.
struct HostTransformKey
{
    int frame = 0;
    HostTransform transform;
};

struct HostModel
{
    std::string name;
    int parent = -1; // index into the scene's models
    int type = 0;    // 4 for a mesh
    HostTransform transform;
    std::vector<HostTransformKey> keys; // ascending frames
    HostMesh mesh;
};

struct HostScene
{
    float framesPerSecond = 30.0f;
    int startFrame = 1;
    int endFrame = 1;
    std::vector<HostMaterial> materials;
    std::vector<HostTexture> textures;
    std::vector<HostModel> models; // listed in this order; children in this order too
};
