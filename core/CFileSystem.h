#pragma once

#include "platform/CMappedFile.h"
#include "platform/FileBytes.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Resource archive (".vmz"), little-endian 32-bit fields: a 28-byte header ("VMZ3", version 1,
// name width 16, 100 entries per directory block, entry count, reserved, first block offset),
// directory blocks of 3604 bytes (next block offset, 0 in the last; 100 entries of 36 bytes:
// name[16], offset, reserved, size, reserved, flags with bit 0 = ignored) and the records' bytes.
constexpr uint32_t ARCHIVE_VERSION = 1;
constexpr uint32_t ARCHIVE_NAME_WIDTH = 16;
constexpr uint32_t ARCHIVE_BLOCK_ENTRIES = 100;
constexpr size_t ARCHIVE_HEADER_BYTES = 28;
constexpr size_t ARCHIVE_ENTRY_BYTES = 36;
constexpr size_t ARCHIVE_BLOCK_BYTES = 4 + ARCHIVE_BLOCK_ENTRIES * ARCHIVE_ENTRY_BYTES;
constexpr uint32_t ARCHIVE_ENTRY_IGNORED = 1;
constexpr size_t MAX_MOUNTS = 16;
constexpr size_t ARCHIVE_NAME_CHARS = 15; // significant characters of an archive record name
constexpr size_t RECORD_PADDING = 16;     // zero bytes after every record handed to a reader
constexpr uint32_t MAX_RECORD_BYTES = 0x7FFFFFFF - RECORD_PADDING;
constexpr size_t ARCHIVE_READ_AHEAD = 32768; // bytes read at once while reads follow each other
constexpr uint64_t ARCHIVE_READ_GAP = 64;    // bytes between two reads that still follow

enum class MountKind : uint32_t
{
    EMPTY = 0,
    DIRECTORY = 1,
    ARCHIVE_FILE = 2,
    ARCHIVE_VIEW = 4,
};

struct SearchPath
{
    MountKind kind = MountKind::EMPTY;
    std::string path;
    FILE* file = nullptr;  // ARCHIVE_FILE
    uint64_t fileSize = 0; // ARCHIVE_FILE
    // ARCHIVE_FILE: where the last read ended, and the bytes read ahead from aheadOffset when
    // it began there. The archive is taken as fixed while mounted, as its directory is.
    uint64_t lastEnd = 0;
    uint64_t aheadOffset = 0;
    std::vector<uint8_t> ahead;
    std::unique_ptr<CMappedFile> view; // ARCHIVE_VIEW
};

struct FileSystemRecord
{
    std::string name; // lower case; archive names at most 15 characters
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t slot = 0;
};

// Record bytes followed by RECORD_PADDING zero bytes, in room a file read lands in at full speed.
struct RecordData
{
    FileBytesBlock bytes;
    uint32_t size = 0;
};

RecordData makeRecordData(uint32_t size);

enum class RecordFileRead
{
    READ,
    TOO_LARGE, // or of no size the system would tell
    SHORT,     // the read gave fewer bytes than the file held
};

// Reads an open file whole into new record room, data empty unless READ, and closes it.
RecordFileRead readRecordFile(FILE* file, RecordData& data);

// The mounted paths: resource archives, and directories listed as a whole. One table, sorted by
// name, holds the entries of every mount; a name mounted earlier wins.
class CFileSystem
{
  public:
    CFileSystem() = default;
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;
    ~CFileSystem();

    // An archive when the path's last extension is exactly "vmz" (any case), else a directory.
    // A failed archive mount keeps its slot. Failures leave their text in lastFailure().
    bool mount(const std::string& path, bool byView);
    // The record of the key ("NAME.EXT", any case), copied and padded; empty bytes on failure.
    RecordData readRecord(const std::string& key);
    const FileSystemRecord* findEntry(const std::string& key) const;

    // Every name found, sorted.
    const std::vector<FileSystemRecord>& entries() const { return m_table; }
    int32_t mountCount() const { return m_mountCount; }
    const std::string& lastFailure() const { return m_lastFailure; }

  private:
    bool fail(const char* format, const std::string& a, const std::string& b = "");
    SearchPath& takeSlot(MountKind kind, const std::string& path);
    bool mountArchiveFile(const std::string& path);
    bool mountArchiveView(const std::string& path);
    bool mountDirectory(const std::string& path);
    bool readAt(SearchPath& slot, uint64_t offset, void* destination, size_t count);
    bool readDirectory(uint32_t slotIndex, std::vector<FileSystemRecord>& work);
    bool takeBlockEntries(uint32_t slotIndex,
                          const uint8_t* block,
                          uint32_t& remaining,
                          std::vector<FileSystemRecord>& work);
    void addEntries(std::vector<FileSystemRecord>& work);
    void indexNames();
    const FileSystemRecord* findHashed(const std::string& key, size_t length, uint32_t hash) const;
    RecordData readDirectoryFile(const SearchPath& slot, const FileSystemRecord& entry);

    // A slot of the name index: the hash of the entry's name and its place in the table plus 1,
    // 0 for a free slot.
    struct IndexSlot
    {
        uint32_t hash = 0;
        uint32_t entry = 0;
    };

    std::array<SearchPath, MAX_MOUNTS> m_slots;
    int32_t m_mountCount = 0;
    std::vector<FileSystemRecord> m_table;
    // Open addressing over the table's names, a power of two at least twice their count: each name
    // once, at the first of the entries that bear it, as a search of the sorted table finds it.
    std::vector<IndexSlot> m_nameIndex;
    std::string m_lastFailure;
};
