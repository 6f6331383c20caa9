/*
 * Finds named records in mounted directories and archives and returns their bytes in padded
 * memory. A mount takes a slot, collects its new names and hands them to addEntries, which sorts
 * the table and rebuilds the hash index; readRecord then looks a name up, goes to its slot and
 * reads the record from there. Names are kept in lower case, and a name from an earlier mount
 * hides the same name in later ones, so mount order decides which record is read. The text of the
 * latest reported failure stays in m_lastFailure.
 */
#include "core/CFileSystem.h"

#include "core/AsciiCase.h"
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

uint32_t readU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

bool isArchivePath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && path.size() - dot == 4 &&
           strcasecmp(path.c_str() + dot + 1, "vmz") == 0;
}

bool byName(const FileSystemRecord& a, const FileSystemRecord& b) { return a.name < b.name; }

} // namespace

// The size leaves out the padding, so text parsing that runs a little past the record meets zeros,
// and a record of size 0 still has memory behind it.
RecordData makeRecordData(uint32_t size)
{
    RecordData data;
    // The reader fills the record's bytes; only the padding after them needs clearing.
    data.bytes = newFileBytes(static_cast<size_t>(size) + RECORD_PADDING);
    std::memset(data.bytes.get() + size, 0, RECORD_PADDING);
    data.size = size;
    return data;
}

// Takes over the stream and closes it on every path. data ends up empty unless the result is READ;
// an empty file counts as READ, because zero bytes were asked for and zero were read. A size that
// cannot be had is reported as TOO_LARGE too.
RecordFileRead readRecordFile(FILE* file, RecordData& data)
{
    // Read straight into the record's room: a stream buffer would cost an allocation, a copy and
    // one more call to the system for the file's size.
    std::setvbuf(file, nullptr, _IONBF, 0);
    struct stat info;
    RecordFileRead result = RecordFileRead::TOO_LARGE;
    if (fstat(fileno(file), &info) == 0 && static_cast<uint64_t>(info.st_size) <= MAX_RECORD_BYTES)
    {
        data = makeRecordData(static_cast<uint32_t>(info.st_size));
        result = std::fread(data.bytes.get(), 1, data.size, file) == data.size
                     ? RecordFileRead::READ
                     : RecordFileRead::SHORT;
    }
    std::fclose(file);
    if (result != RecordFileRead::READ)
    {
        data = {};
    }
    return result;
}

CFileSystem::~CFileSystem()
{
    for (SearchPath& slot : m_slots)
    {
        if (slot.file != nullptr)
        {
            std::fclose(slot.file);
        }
    }
}

// Always returns false, so a caller can record its failure and return in one statement. The format
// may use %s at most twice; a second text it does not use is ignored.
bool CFileSystem::fail(const char* format, const std::string& a, const std::string& b)
{
    // Most texts fit the first try: a record that is not there is a usual question.
    char shortText[256];
    const int length = std::snprintf(shortText, sizeof shortText, format, a.c_str(), b.c_str());
    // snprintf returns the full length without the terminator, so 255 characters fit and 256 need
    // the larger buffer.
    if (length >= 0 && static_cast<size_t>(length) < sizeof shortText)
    {
        m_lastFailure.assign(shortText, static_cast<size_t>(length));
        return false;
    }
    std::vector<char> text(static_cast<size_t>(std::max(length, 0)) + 1);
    std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str());
    m_lastFailure = text.data();
    return false;
}

SearchPath& CFileSystem::takeSlot(MountKind kind, const std::string& path)
{
    // There is no room check here: mount has to make sure of a free slot first. Afterwards the new
    // slot's index is m_mountCount - 1, which the mount functions rely on.
    SearchPath& slot = m_slots[static_cast<size_t>(m_mountCount++)];
    slot.kind = kind;
    slot.path = path;
    return slot;
}

bool CFileSystem::mount(const std::string& path, bool byView)
{
    if (m_mountCount >= static_cast<int32_t>(MAX_MOUNTS))
    {
        return fail("Couldn't add \"%s\", too many paths", path);
    }
    if (!isArchivePath(path))
    {
        return mountDirectory(path);
    }
    return byView ? mountArchiveView(path) : mountArchiveFile(path);
}

namespace
{

// One positioned read of count bytes: the stream is unbuffered, and no seek is shared.
bool readWhole(FILE* file, uint64_t offset, uint8_t* out, size_t count)
{
    // pread may return fewer bytes than asked, so the loop carries on from where it stopped; a
    // return of zero means the file ended early and fails the read.
    while (count > 0)
    {
        const ssize_t got = pread(fileno(file), out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            return false;
        }
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

bool CFileSystem::readAt(SearchPath& slot, uint64_t offset, void* destination, size_t count)
{
    if (slot.kind == MountKind::ARCHIVE_VIEW)
    {
        if (offset > slot.view->size() || count > slot.view->size() - offset)
        {
            return false;
        }
        std::memcpy(destination, slot.view->data() + offset, count);
        return true;
    }
    if (offset > slot.fileSize || count > slot.fileSize - offset)
    {
        return false;
    }
    auto* const out = static_cast<uint8_t*>(destination);
    const uint64_t end = offset + count;
    // Small records read in file order (as an archive's records mostly are) come from one read of
    // the bytes ahead; any other read goes to the file alone.
    if (count <= ARCHIVE_READ_AHEAD / 4)
    {
        const bool held = offset >= slot.aheadOffset && end <= slot.aheadOffset + slot.ahead.size();
        // Records are padded: a read that starts a few bytes on still follows the last.
        if (!held && offset >= slot.lastEnd && offset - slot.lastEnd <= ARCHIVE_READ_GAP)
        {
            // The window is cut at the end of the file but still covers the request, since count
            // is at most a quarter of the full window and was tested against the file size.
            slot.ahead.resize(static_cast<size_t>(
                std::min<uint64_t>(ARCHIVE_READ_AHEAD, slot.fileSize - offset)));
            slot.aheadOffset = offset;
            if (!readWhole(slot.file, offset, slot.ahead.data(), slot.ahead.size()))
            {
                // Half-read bytes must not pass for valid ones; with the window emptied, the
                // request is read directly below.
                slot.ahead.clear();
            }
        }
        if (offset >= slot.aheadOffset && end <= slot.aheadOffset + slot.ahead.size())
        {
            std::memcpy(out, slot.ahead.data() + (offset - slot.aheadOffset), count);
            slot.lastEnd = end;
            return true;
        }
    }
    // Noted for direct reads as well, so that small reads following a large record can start a
    // window.
    slot.lastEnd = end;
    return readWhole(slot.file, offset, out, count);
}

bool CFileSystem::mountArchiveFile(const std::string& path)
{
    FILE* const file = openFile(path, "rb");
    if (file == nullptr)
    {
        return fail("Could not open file \"%s\"", path);
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    SearchPath& slot = takeSlot(MountKind::ARCHIVE_FILE, path);
    slot.file = file;
    struct stat info;
    // Without a known size, 0 makes readAt refuse the header read, and the mount fails there.
    slot.fileSize = fstat(fileno(file), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    std::vector<FileSystemRecord> work;
    // Entries gather in work first, so an archive with a corrupt block chain adds no records to
    // the table.
    if (!readDirectory(static_cast<uint32_t>(m_mountCount - 1), work))
    {
        return false;
    }
    addEntries(work);
    return true;
}

bool CFileSystem::mountArchiveView(const std::string& path)
{
    auto view = std::make_unique<CMappedFile>();
    std::string reason;
    if (!view->open(path, reason))
    {
        return fail("Could not open file \"%s\"", path);
    }
    SearchPath& slot = takeSlot(MountKind::ARCHIVE_VIEW, path);
    slot.view = std::move(view);
    std::vector<FileSystemRecord> work;
    if (!readDirectory(static_cast<uint32_t>(m_mountCount - 1), work))
    {
        return false;
    }
    addEntries(work);
    return true;
}

// The directory is outside input: every block must lie inside the file, no block is visited
// twice, and no more entries are taken than the header counts.
bool CFileSystem::readDirectory(uint32_t slotIndex, std::vector<FileSystemRecord>& work)
{
    SearchPath& slot = m_slots[slotIndex];
    uint8_t header[ARCHIVE_HEADER_BYTES];
    if (!readAt(slot, 0, header, sizeof(header)))
    {
        return fail("Could not read header of file \"%s\"", slot.path);
    }
    // Name width and entries per block must equal the constants, because takeBlockEntries steps
    // through a block by fixed sizes.
    if (std::memcmp(header, "VMZ3", 4) != 0 || readU32(header + 4) != ARCHIVE_VERSION ||
        readU32(header + 8) != ARCHIVE_NAME_WIDTH || readU32(header + 12) != ARCHIVE_BLOCK_ENTRIES)
    {
        return fail("Invalid header in file \"%s\"", slot.path);
    }
    uint32_t remaining = readU32(header + 16);
    uint32_t offset = readU32(header + 24);
    // Blocks that do not overlap: a longer chain revisits bytes and is corrupt.
    const uint64_t fileSize =
        slot.kind == MountKind::ARCHIVE_VIEW ? slot.view->size() : slot.fileSize;
    const uint64_t maxBlocks = fileSize / ARCHIVE_BLOCK_BYTES;
    std::set<uint32_t> visited;
    std::vector<uint8_t> block(ARCHIVE_BLOCK_BYTES);
    while (remaining > 0)
    {
        // The remembered offsets stop a loop in the chain, and the block limit stops a long chain
        // of overlapping blocks: a file with room for 3 fails at its fourth offset.
        if (!visited.insert(offset).second || visited.size() > maxBlocks ||
            !readAt(slot, offset, block.data(), block.size()))
        {
            return fail("File \"%s\" is corrupt", slot.path);
        }
        if (!takeBlockEntries(slotIndex, block.data(), remaining, work))
        {
            return false;
        }
        offset = readU32(block.data());
        // A zero link ends the chain even if the header counted more entries; those found so far
        // are kept.
        if (offset == 0)
        {
            break;
        }
    }
    return true;
}

bool CFileSystem::takeBlockEntries(uint32_t slotIndex,
                                   const uint8_t* block,
                                   uint32_t& remaining,
                                   std::vector<FileSystemRecord>& work)
{
    const SearchPath& slot = m_slots[slotIndex];
    const uint64_t fileSize =
        slot.kind == MountKind::ARCHIVE_VIEW ? slot.view->size() : slot.fileSize;
    for (size_t i = 0; i < ARCHIVE_BLOCK_ENTRIES && remaining > 0; ++i)
    {
        const uint8_t* const entry = block + 4 + i * ARCHIVE_ENTRY_BYTES;
        if (entry[0] == 0)
        {
            break;
        }
        // Counted before the tests below, so ignored, hidden and out-of-range entries use up the
        // header's count too.
        remaining -= 1;
        const char* const name = reinterpret_cast<const char*>(entry);
        FileSystemRecord record;
        // A name that fills its field has no terminator, hence the bounded length.
        record.name = asciiLowerCase(std::string(name, strnlen(name, ARCHIVE_NAME_CHARS)));
        record.offset = readU32(entry + 16);
        record.size = readU32(entry + 24);
        record.slot = slotIndex;
        // The lookup sees earlier mounts only: names repeated within this archive are still in
        // work, and the index later picks the first of them.
        if ((readU32(entry + 32) & ARCHIVE_ENTRY_IGNORED) != 0 || findEntry(record.name) != nullptr)
        {
            continue;
        }
        // Added in 64 bits: an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to 0x10 in 32
        // bits and pass. Such an entry is skipped with a failure text, and the mount goes on.
        if (static_cast<uint64_t>(record.offset) + record.size > fileSize ||
            record.size > MAX_RECORD_BYTES)
        {
            fail("Record \"%s\" lies outside \"%s\"", record.name, slot.path);
            continue;
        }
        work.push_back(record);
    }
    return true;
}

bool CFileSystem::mountDirectory(const std::string& path)
{
    takeSlot(MountKind::DIRECTORY, path);
    const uint32_t slotIndex = static_cast<uint32_t>(m_mountCount - 1);
    std::vector<DirectoryEntry> files;
    // A failed listing sets the failure text but does not fail the mount, which still returns
    // true.
    if (!listDirectory(path, "*", files))
    {
        fail("Couldn't find \"%s\"", path + "/*.*");
    }
    std::vector<FileSystemRecord> work;
    for (const DirectoryEntry& file : files)
    {
        if (!file.isDirectory && file.name[0] != '.' && findEntry(file.name) == nullptr)
        {
            // Offset and size stay 0 for directory files: readRecordFile takes the size from the
            // file each time it is read.
            work.push_back({asciiLowerCase(file.name), 0, 0, slotIndex});
        }
    }
    if (work.empty())
    {
        // With nothing new to offer, the slot taken above is given back. It is the last one and no
        // table entry refers to it, so no other index changes.
        m_slots[slotIndex] = SearchPath();
        m_mountCount -= 1;
        return true;
    }
    addEntries(work);
    return true;
}

void CFileSystem::addEntries(std::vector<FileSystemRecord>& work)
{
    m_table.insert(m_table.end(), work.begin(), work.end());
    // A stable sort keeps equal names in the order they were added, which indexNames needs to let
    // the first one win. Entries move here, so a pointer from findEntry must not be kept across a
    // mount.
    std::stable_sort(m_table.begin(), m_table.end(), byName);
    indexNames();
}

namespace
{

constexpr uint32_t NAME_HASH_START = 2166136261u; // FNV-1a
constexpr uint32_t NAME_HASH_FACTOR = 16777619u;

// Must fold and mix characters exactly as the loop in findEntry does, or indexed names are no
// longer found.
uint32_t nameHash(std::string_view name)
{
    uint32_t h = NAME_HASH_START;
    for (const char c : name)
    {
        h = (h ^ static_cast<uint8_t>(asciiLowerCase(c))) * NAME_HASH_FACTOR;
    }
    return h;
}

// The name equals the key's first length characters folded to lower case.
bool namesKey(const std::string& name, const std::string& key, size_t length)
{
    if (name.size() != length)
    {
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        if (asciiLowerCase(key[i]) != name[i])
        {
            return false;
        }
    }
    return true;
}

} // namespace

void CFileSystem::indexNames()
{
    // A power of two lets a mask replace the modulo, and having at least twice as many slots as
    // entries leaves free ones that end every probe: 20 entries give 64 slots.
    size_t slots = 16;
    while (slots < 2 * m_table.size())
    {
        slots *= 2;
    }
    m_nameIndex.assign(slots, IndexSlot());
    const size_t mask = slots - 1;
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        // Equal names lie together in the sorted table: only the first of them is indexed.
        if (i > 0 && m_table[i].name == m_table[i - 1].name)
        {
            continue;
        }
        const uint32_t hash = nameHash(m_table[i].name);
        size_t at = hash & mask;
        while (m_nameIndex[at].entry != 0)
        {
            at = (at + 1) & mask;
        }
        // Table positions are stored plus one, because 0 marks a free slot.
        m_nameIndex[at] = {hash, static_cast<uint32_t>(i + 1)};
    }
}

const FileSystemRecord*
CFileSystem::findHashed(const std::string& key, size_t length, uint32_t hash) const
{
    if (m_nameIndex.empty())
    {
        return nullptr;
    }
    const size_t mask = m_nameIndex.size() - 1;
    for (size_t at = hash & mask; m_nameIndex[at].entry != 0; at = (at + 1) & mask)
    {
        const IndexSlot& slot = m_nameIndex[at];
        if (slot.hash == hash && namesKey(m_table[slot.entry - 1].name, key, length))
        {
            return &m_table[slot.entry - 1];
        }
    }
    return nullptr;
}

const FileSystemRecord* CFileSystem::findEntry(const std::string& key) const
{
    // Archives keep names cut to their width: a longer name is found by its first characters.
    uint32_t hash = NAME_HASH_START;
    uint32_t cutHash = hash;
    for (size_t i = 0; i < key.size(); ++i)
    {
        // Taken before this character is mixed in, so cutHash covers exactly the first
        // ARCHIVE_NAME_CHARS characters.
        if (i == ARCHIVE_NAME_CHARS)
        {
            cutHash = hash;
        }
        hash = (hash ^ static_cast<uint8_t>(asciiLowerCase(key[i]))) * NAME_HASH_FACTOR;
    }
    // The full name is tried first, so a directory file with a long name wins over an archive
    // record that matches only its cut form.
    if (const FileSystemRecord* const entry = findHashed(key, key.size(), hash))
    {
        return entry;
    }
    return key.size() > ARCHIVE_NAME_CHARS ? findHashed(key, ARCHIVE_NAME_CHARS, cutHash) : nullptr;
}

RecordData CFileSystem::readDirectoryFile(const SearchPath& slot, const FileSystemRecord& entry)
{
    const std::string path = slot.path + "/" + entry.name;
    FILE* const file = openFile(path, "rb");
    if (file == nullptr)
    {
        fail("Couldn't open file \"%s\"", path);
        return {};
    }
    RecordData data;
    if (readRecordFile(file, data) != RecordFileRead::READ)
    {
        fail("Could not read file \"%s\"", path);
    }
    return data;
}

RecordData CFileSystem::readRecord(const std::string& key)
{
    const FileSystemRecord* const entry = findEntry(key);
    if (entry == nullptr)
    {
        fail("Couldn't find record \"%s\"", key);
        return {};
    }
    SearchPath& slot = m_slots[entry->slot];
    // Directory files branch off before the table's size is used, since for them it is 0.
    if (slot.kind == MountKind::DIRECTORY)
    {
        return readDirectoryFile(slot, *entry);
    }
    if (slot.kind == MountKind::EMPTY)
    {
        return {};
    }
    // Archive records are copied, mapped ones too, so that zero bytes can follow them.
    RecordData data = makeRecordData(entry->size);
    // On failure the partly filled buffer is dropped, so the caller gets either the whole record
    // or empty data.
    if (!readAt(slot, entry->offset, data.bytes.get(), entry->size))
    {
        fail("Could not read record \"%s\" from \"%s\"", entry->name, slot.path);
        return {};
    }
    return data;
}
