/*
 * Keeps a fixed-length name and supplies base defaults for the file operations.
 */
#include "core/CNamedObject.h"

#include <cstring>

void CNamedObject::setName(const char* name)
{
    // Zeroing the whole array first also terminates names that fill all 16 characters.
    std::memset(m_name, 0, sizeof(m_name));
    if (name != nullptr)
    {
        std::strncpy(m_name, name, NAME_LENGTH);
    }
}

bool CNamedObject::saveFile() { return true; }

bool CNamedObject::loadFile() { return true; }

uint32_t CNamedObject::memoryUsed() const { return 1; }

CLinkedObject::~CLinkedObject()
{
    if (previous != nullptr)
    {
        previous->next = next;
    }
    if (next != nullptr)
    {
        next->previous = previous;
    }
}
