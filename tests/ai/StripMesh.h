#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A small AI mesh of our own: a strip of `quads` 8-unit squares along +x from (0, 0) to
// (8 * quads, 8), four to a 32-unit terrain cell, each split by its diagonal into a lower triangle
// 2i (bottom-left, bottom-right, top-right) and an upper triangle 2i + 1 (bottom-left, top-right,
// top-left). Lower triangle 2i borders upper 2i + 1 across the diagonal and upper 2i + 3 across its
// right side, so the strip is one chain: 0, 3, 2, 5, 4, 7, ...
struct StripNode
{
    uint32_t corners[3];
    int32_t neighbours[3];
    uint32_t surface;
    float costFactor;
    float centreX, centreZ;
};

struct StripMesh
{
    static constexpr float SIDE = 8.0f;

    explicit StripMesh(int quads)
    {
        for (int i = 0; i <= quads; ++i)
        {
            points.push_back({SIDE * i, 0.0f, 0.0f});
            points.push_back({SIDE * i, 0.0f, SIDE});
        }
        for (int i = 0; i < quads; ++i)
        {
            const uint32_t bl = 2 * i, tl = 2 * i + 1, br = 2 * i + 2, tr = 2 * i + 3;
            const int32_t lower = 2 * i, upper = 2 * i + 1;
            const int32_t right = i + 1 < quads ? upper + 2 : -1;
            const int32_t left = i > 0 ? lower - 2 : -1;
            const float x = SIDE * i;
            nodes.push_back(
                {{bl, br, tr}, {-1, right, upper}, 1, 1.0f, x + SIDE * 2 / 3, SIDE / 3});
            nodes.push_back({{bl, tr, tl}, {lower, -1, left}, 0, 1.0f, x + SIDE / 3, SIDE * 2 / 3});
        }
    }

    // The file's bytes; version < 0 writes no version line (and, like version 0, no cost factors).
    std::string bytes(int version = 2) const
    {
        std::string out;
        if (version >= 0)
        {
            out = "version:" + std::to_string(version);
            out.push_back('\0');
        }
        const bool costs = version >= 1;
        u32(out, static_cast<uint32_t>(points.size()));
        for (const Point& p : points)
        {
            f32(out, p.x);
            f32(out, p.y);
            f32(out, p.z);
        }
        u32(out, static_cast<uint32_t>(nodes.size()));
        for (const StripNode& n : nodes)
        {
            u32(out, 3);
            u32(out, n.surface);
            for (float v : {0.0f, 1.0f, 0.0f, 0.0f, n.centreX, 0.0f, n.centreZ})
            {
                f32(out, v);
            }
            for (uint32_t c : n.corners)
            {
                u32(out, c);
            }
            for (int k = 0; k < 3; ++k)
            {
                const int32_t neighbour = n.neighbours[k];
                u32(out, n.corners[k]);
                u32(out, n.corners[(k + 1) % 3]);
                u32(out, static_cast<uint32_t>(neighbour));
                u32(out, neighbour < 0 ? 0 : nodes[neighbour].surface);
            }
            if (costs)
            {
                f32(out, n.costFactor);
            }
        }
        return out;
    }

    // Offset of node i's record in bytes(version) with a version line.
    size_t nodeOffset(size_t i, int version = 2) const
    {
        const size_t head = 8 + std::to_string(version).size() + 1;
        return head + 4 + points.size() * 12 + 4 + i * (version >= 1 ? 100 : 96);
    }

    static void u32(std::string& out, uint32_t v)
    {
        char b[4];
        std::memcpy(b, &v, 4);
        out.append(b, 4);
    }
    static void f32(std::string& out, float v)
    {
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        u32(out, u);
    }

    struct Point
    {
        float x, y, z;
    };
    std::vector<Point> points;
    std::vector<StripNode> nodes;
};
