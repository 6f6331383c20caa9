#pragma once

#include <array>
#include <cstdint>

// Types and constants of the modeller's scene interface as the plug-in sees them.

using SI_Error = int;

constexpr SI_Error SI_SUCCESS = 0;
constexpr SI_Error SI_ERR_BAD_ARGUMENT = 2; // a null pointer, a negative count, a count mismatch
constexpr SI_Error SI_ERR_BAD_ELEMENT = 3;  // a handle that names nothing in this scene
constexpr SI_Error SI_ERR_NOT_FOUND = 4;    // a custom value or scene file that does not exist
constexpr SI_Error SI_ERR_BAD_FILE = 5;     // a scene file that cannot be read
constexpr SI_Error SI_ERR_BAD_VERSION = 6;  // initialisation with an unknown version text

using SAA_Boolean = int16_t;

// Element handles (scenes, databases, models, materials, textures, f-curves): five words.
struct SAA_Elem
{
    std::array<int32_t, 5> word{};
    bool operator==(const SAA_Elem&) const = default;
};

// Sub-element handles (polygons, control vertices, f-curve keys): nine words.
struct SAA_SubElem
{
    std::array<int32_t, 9> word{};
    bool operator==(const SAA_SubElem&) const = default;
};

// Positions and normals: x, y, z and a fourth value (1 for positions, 0 for normals).
struct SAA_DVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;
};

constexpr int SAA_COORDSYS_LOCAL = 0;
constexpr int SAA_COORDSYS_GLOBAL = 1;
constexpr int SAA_GEOM_ORIGINAL = 0;
constexpr int SAA_GEOM_DEFORMED = 2;
constexpr int SAA_MODEL_NULL = 0;
constexpr int SAA_MODEL_MESH = 4;
constexpr int SAA_TEXTURE_UV_MAP = 4;
constexpr int SAA_FCURVE_CONSTANT = 0;
constexpr int SAA_FCURVE_LINEAR = 1;
constexpr const char* SAA_SDK_VERSION = "SDKv1.71.6";
