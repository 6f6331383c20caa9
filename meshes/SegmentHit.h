#pragma once

#include <cstdint>

class CHierarchyNode;
class CMesh;
class CObjectHeader;
struct MeshFace;

// The record of every segment test (terrain, objects, BSP nodes): the caller fills the inputs,
// the tests write the nearest hit.
struct SegmentHit
{
    CObjectHeader* ignoreObject = nullptr; // in: skipped (the asker itself)
    CObjectHeader* object = nullptr;       // the topmost ancestor of the node hit
    CHierarchyNode* node = nullptr;        // the node whose mesh was hit
    float t = 2.0f;                        // 0 at the start, 1 at the end of the segment
    float segmentLength = 0.0f;
    float hitDistance = 0.0f;
    float point[3] = {};
    float normal[3] = {};
    float unitDirection[3] = {};
    float u = 0.0f;
    float v = 0.0f;
    const CMesh* mesh = nullptr;
    int32_t reserved1 = 0;
    const MeshFace* face = nullptr;
    int32_t reserved2 = 0;
};
