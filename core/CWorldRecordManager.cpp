/*
 * Hands out records from a fixed pool through a linked free list and takes them back by the object
 * they name. The constructor pushes every record, and takeRecord pops the one pushed last.
 */
#include "core/CWorldRecordManager.h"

#include "core/CEntity.h"

CWorldRecordManager* gWorldRecordManager = nullptr;

CWorldRecordManager::CWorldRecordManager(uint32_t recordCount) : m_records(recordCount)
{
    for (Record& record : m_records)
    {
        pushFree(record);
    }
}

CWorldRecordManager::Record* CWorldRecordManager::takeRecord(CObjectHeader* object)
{
    if (m_freeHead == &m_endOfFreeList)
    {
        return nullptr;
    }
    Record* record = m_freeHead;
    m_freeHead = record->nextFree;
    record->nextFree = nullptr;
    record->object = object;
    m_inUse += 1;
    return record;
}

void CWorldRecordManager::removeEntityRecords(CEntity* entity)
{
    CObjectHeader* object = entity != nullptr ? entity->getOperator() : nullptr;
    for (Record& record : m_records)
    {
        // A freed record keeps its old object pointer, so the link test is what stops it from
        // being pushed twice.
        if (record.nextFree == nullptr && record.object == object)
        {
            pushFree(record);
            m_inUse -= 1;
        }
    }
}

void CWorldRecordManager::pushFree(Record& record)
{
    record.nextFree = m_freeHead;
    m_freeHead = &record;
}
