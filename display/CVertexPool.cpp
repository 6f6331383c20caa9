#include "display/CVertexPool.h"

CVertexPool::CVertexPool(uint16_t capacity)
    : m_vertices(std::make_unique_for_overwrite<Vertex[]>(capacity)), m_capacity(capacity)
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
