/*
 * Hands out runs of scratch vertices by advancing one counter; a run that does not fit is refused
 * whole and leaves the counter unchanged.
 */
#include "display/CVertexPool.h"

CNamedHeap gVertexPoolHeap("Vertex Pool", 0, 0);

CVertexPool::CVertexPool(uint16_t capacity)
    : m_vertices(static_cast<Vertex*>(gVertexPoolHeap.alloc(sizeof(Vertex) * capacity))),
      m_capacity(m_vertices ? capacity : 0)
{
}

std::optional<uint16_t> CVertexPool::alloc(uint16_t n)
{
    if (n > m_capacity - m_used)
    {
        return std::nullopt;
    }
    const uint16_t first = m_used;
    m_used = static_cast<uint16_t>(m_used + n);
    return first;
}
