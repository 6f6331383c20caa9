#pragma once

#include <cstdint>

// Processing stages of a pool vertex, in the order the pipeline moves it through them.
constexpr uint16_t VERTEX_FINAL = 0;     // ready for the device
constexpr uint16_t VERTEX_PROJECTED = 1; // screen x and y, view depth in z
constexpr uint16_t VERTEX_VIEW = 2;      // view coordinates
constexpr uint16_t VERTEX_WORLD = 3;     // world coordinates

// Outcode bits of clipCode.
constexpr uint8_t CLIP_NEAR = 0x01;
constexpr uint8_t CLIP_FAR = 0x02;
constexpr uint8_t CLIP_TOP = 0x04;
constexpr uint8_t CLIP_BOTTOM = 0x08;
constexpr uint8_t CLIP_LEFT = 0x10;
constexpr uint8_t CLIP_RIGHT = 0x20;
constexpr uint8_t CLIP_WATER_ABOVE = 0x40;
constexpr uint8_t CLIP_WATER_BELOW = 0x80;

constexpr int VERTEX_TEX_COORDS = 8;

struct TexCoord
{
    float u;
    float v;
};

// One render vertex. Its first 32 bytes are a transformed-and-lit device vertex with one
// coordinate set: colour is the diffuse colour and the word of state, clipCode and fog is the
// specular colour, whose top byte the device reads as the fog factor.
struct Vertex
{
    float x;                               // world, view or screen x, according to state
    float y;                               // world, view or screen y
    float z;                               // world or view depth; the depth-buffer value once final
    float rhw;                             // 1 / view depth, set on reaching view space
    uint32_t colour;                       // ARGB, alpha in the top byte
    uint16_t state;                        // VERTEX_WORLD .. VERTEX_FINAL
    uint8_t clipCode;                      // CLIP_* bits
    uint8_t fog;                           // 255 no fog, 0 full fog
    TexCoord texCoords[VERTEX_TEX_COORDS]; // pair k for the k-th textured entry of a request
};

static_assert(sizeof(Vertex) == 88, "the pool vertex is 88 bytes");
