#pragma once

#include <cstdint>
#include <vector>

class CEntity;
class CObjectHeader;

// The mission world's optional path-planning manager of game code: a pool of records, each naming
// an object. A record is in use while its free-list link is null; the free list ends at a marker
// of the pool's own. The editor never creates one.
class CWorldRecordManager
{
  public:
    struct Record
    {
        CObjectHeader* object = nullptr;
        Record* nextFree = nullptr; // null while in use
    };

    explicit CWorldRecordManager(uint32_t recordCount);
    CWorldRecordManager(const CWorldRecordManager&) = delete;
    CWorldRecordManager& operator=(const CWorldRecordManager&) = delete;

    // A free record made to name the object; null when every record is in use.
    Record* takeRecord(CObjectHeader* object);
    // Every in-use record that names the entity's operator goes back on the free list. Entity
    // destructors call it with the dying entity.
    void removeEntityRecords(CEntity* entity);

    uint32_t recordCount() const { return static_cast<uint32_t>(m_records.size()); }
    uint32_t inUseCount() const { return m_inUse; }

  private:
    void pushFree(Record& record);

    std::vector<Record> m_records;
    Record m_endOfFreeList;
    Record* m_freeHead = &m_endOfFreeList;
    uint32_t m_inUse = 0;
};

// The current world's record manager; null in the editor, which never makes one.
extern CWorldRecordManager* gWorldRecordManager;
