/*
 * Drops one reference by subtracting 2, which leaves the flag bit alone, and destroys the object
 * at zero.
 */
#include "exporter/RefObject.h"

uint32_t RefObject::release()
{
    m_reference = (m_reference & NOT_ON_HEAP) | ((m_reference - 2) & ~NOT_ON_HEAP);
    const uint32_t count = m_reference >> 1;
    if (count != 0)
    {
        return count;
    }
    if ((m_reference & NOT_ON_HEAP) != 0)
    {
        this->~RefObject();
    }
    else
    {
        delete this;
    }
    return 0;
}
