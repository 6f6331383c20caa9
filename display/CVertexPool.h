#pragma once

#include "core/CNamedHeap.h"
#include "display/Vertex.h"

#include <cstdint>
#include <memory>
#include <optional>

constexpr uint16_t VERTEX_POOL_SIZE = 4096; // vertices in every view's pool

extern CNamedHeap gVertexPoolHeap; // "Vertex Pool": pools and their vertices

// A render view's scratch vertices, handed out in runs by a bump counter and emptied after each
// submission. Vertices are addressed by their 16-bit index; handed-out vertices are not
// initialised and a reset leaves their contents as they are. A pool whose vertices could not be
// had has capacity 0 and refuses every run.
class CVertexPool
{
  public:
    NAMED_HEAP_ALLOCATION(gVertexPoolHeap)

    explicit CVertexPool(uint16_t capacity = VERTEX_POOL_SIZE);
    CVertexPool(const CVertexPool&) = delete;
    CVertexPool& operator=(const CVertexPool&) = delete;

    // The index of the first of n consecutive vertices, or nothing when fewer than n are left;
    // the caller then drops the polygon it was building.
    std::optional<uint16_t> alloc(uint16_t n);
    void reset() { m_used = 0; }
    // Gives back every vertex from first on.
    void rewind(uint16_t first) { m_used = first < m_used ? first : m_used; }

    Vertex& operator[](uint16_t index) { return m_vertices[index]; }
    const Vertex& operator[](uint16_t index) const { return m_vertices[index]; }
    uint16_t capacity() const { return m_capacity; }
    uint16_t used() const { return m_used; }

  private:
    struct HeapFree
    {
        void operator()(Vertex* vertices) const { gVertexPoolHeap.free(vertices); }
    };
    std::unique_ptr<Vertex[], HeapFree> m_vertices;
    uint16_t m_capacity;
    uint16_t m_used = 0; // vertices handed out since the last reset
};
