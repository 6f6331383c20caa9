#pragma once

#include "core/CRecordCursor.h"

#include <cstdint>
#include <string>

// Records: whole data files held in memory by the record cache and named by file name and
// extension ("TANK.STF"). Where the bytes come from is the resource file system's business; see
// core/CFileSystem.h. Every record is followed in memory by at least 16 zero bytes that its size
// does not count, so text records are always terminated.

// The record's bytes, found in the cache, the working directory, the "where" directories of its
// extension or the mounted archives; null when it is nowhere or its name is refused (see
// lastRecordFailure). Names are plain: no path separators, no "..", at most 255 characters of name
// and of extension. Each success counts one use; the same name gives the same memory.
const uint8_t* loadRecord(const char* fileName, uint32_t* size = nullptr);

// Gives back one use. Records of the extensions ixp, aim, mrm and msa leave the cache as soon as
// their last use is given back; others stay until the cache needs their room.
void releaseRecord(const char* fileName);

// Drops the record from the cache at once, whatever its uses.
void purgeRecord(const char* fileName);

// Why the last loadRecord gave null.
const std::string& lastRecordFailure();

// Holds one use of a record for its lifetime: loads on construction, releases on destruction.
class CRecord
{
  public:
    CRecord() = default;
    explicit CRecord(const std::string& fileName);
    CRecord(CRecord&& other) noexcept;
    CRecord& operator=(CRecord&& other) noexcept;
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;
    ~CRecord();

    explicit operator bool() const { return m_data != nullptr; }
    const uint8_t* data() const { return m_data; }
    uint32_t size() const { return m_size; }
    const std::string& fileName() const { return m_fileName; }
    CRecordCursor cursor() const { return CRecordCursor(m_data, m_size); }

    // Gives the use back now.
    void release();

  private:
    std::string m_fileName;
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};
