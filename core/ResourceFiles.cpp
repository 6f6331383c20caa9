#include "core/ResourceFiles.h"

#include "core/BlockDecoder.h"
#include "core/CLooseFileIndex.h"
#include "core/WhereTable.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

std::unique_ptr<CFileSystem> gFileSystem;
std::unique_ptr<RecordCache> gRecordCache;

namespace
{

constexpr int32_t LOOSE_EXTRA_CHARGE = static_cast<int32_t>(RECORD_PADDING);
constexpr uint8_t SCRAMBLE_SEED = 0xA7;

// Reads an open file whole and closes it; empty bytes when it cannot.
RecordData readLooseFile(FILE* file, const std::string& key, std::string& failure)
{
    RecordData data;
    switch (readRecordFile(file, data))
    {
    case RecordFileRead::READ:
        break;
    case RecordFileRead::TOO_LARGE:
        failure = "Record \"" + key + "\" is too large";
        break;
    case RecordFileRead::SHORT:
        failure = "Could not read file \"" + key + "\"";
        break;
    }
    return data;
}

RecordData decodePacked(const RecordData& packed, const std::string& key, std::string& failure)
{
    std::vector<uint8_t> decoded;
    std::string reason;
    if (!decodeBlocks(packed.bytes.get(), packed.size, decoded, reason))
    {
        failure = "Packed record \"" + key + "\" is corrupt: " + reason;
        return {};
    }
    RecordData data = makeRecordData(static_cast<uint32_t>(decoded.size()));
    std::memcpy(data.bytes.get(), decoded.data(), decoded.size());
    return data;
}

CLooseFileIndex gLooseFiles;

// The keys the last searches found nowhere, kept while the loose file index's answers stand and
// the mounts stay as they are: a record asked for again and again (an optional texture or sound)
// then costs one read of the change reports, not a search of every folder and mount.
struct MissingRecords
{
    uint64_t looseStamp = 0;
    int32_t mountCount = 0;
    std::unordered_set<std::string> keys;
};
MissingRecords gMissingRecords;

int32_t mountCount() { return gFileSystem ? gFileSystem->mountCount() : 0; }

// True when the key was found nowhere by a search whose answers all still hold.
bool knownMissing(const std::string& key)
{
    if (gMissingRecords.looseStamp != gLooseFiles.stamp() ||
        gMissingRecords.mountCount != mountCount())
    {
        gMissingRecords.keys.clear();
        gMissingRecords.looseStamp = gLooseFiles.stamp();
        gMissingRecords.mountCount = mountCount();
        return false;
    }
    return gMissingRecords.keys.contains(key);
}

// The lookup steps standing, and whether the change reports were read in the outermost one.
int gLookupSteps = 0;
bool gStepReadChanges = false;

// Takes in the kernel's reports of changes to the loose folders, once in a lookup step.
void readLooseChanges()
{
    if (!gStepReadChanges)
    {
        gLooseFiles.readChanges();
        gStepReadChanges = gLookupSteps > 0;
    }
}

std::string looseFileName(const std::string& name, const std::string& extension)
{
    // Without an extension the file is opened under its bare name, as Windows does for "NAME.".
    return extension.empty() ? name : name + "." + extension;
}

// The folder the file system started in: the where table's relative folders lie under it, so a
// file dialog that moves the working directory does not lose them.
std::string gWhereRoot;

// The file in the folder ("" the working one) by its listed name; null when it is not there, or
// when it would not open (then unopened is set: that may change with no change to the listing).
// The caller reads the kernel's reports of changes before.
FILE* openListed(const std::string& folder, const std::string& fileName, bool& unopened)
{
    std::string path;
    if (!gLooseFiles.mayHoldAsListed(folder, fileName, path))
    {
        return nullptr;
    }
    FILE* const file = path.empty()
                           ? openFile(folder.empty() ? fileName : folder + "/" + fileName, "rb")
                           : openFileAsIs(path, "rb");
    unopened = unopened || file == nullptr;
    return file;
}

FILE* openLoose(const std::string& name, const std::string& extension, bool& unopened)
{
    const std::string fileName = looseFileName(name, extension);
    if (FILE* const file = openListed("", fileName, unopened))
    {
        return file;
    }
    const WhereEntry* const entry = gWhereTable ? gWhereTable->find(extension) : nullptr;
    if (entry == nullptr)
    {
        return nullptr;
    }
    for (const std::string& listed : entry->directories)
    {
        const bool absolute = listed[0] == '/' || listed[0] == '\\';
        const std::string directory =
            absolute || gWhereRoot.empty() ? listed : gWhereRoot + "/" + listed;
        if (FILE* const file = openListed(directory, fileName, unopened))
        {
            return file;
        }
    }
    return nullptr;
}

// The folder of the file the user chose, standing while a CChosenFolder does ("" when none), the
// keys read from it while it stands, and every folder chosen in the run, newest first.
std::string gChosenFolder;
std::unordered_set<std::string> gChosenKeys;
std::vector<std::string> gChosenFolders;
constexpr size_t MAX_CHOSEN_FOLDERS = 16;

// A loose file read whole and decoded as its extension asks; empty bytes when it cannot be.
RecordData readLooseRecord(FILE* file,
                           const std::string& extension,
                           const std::string& key,
                           std::string& failure)
{
    RecordData data = readLooseFile(file, key, failure);
    if (data.bytes && strcasecmp(extension.c_str(), "mr~") == 0)
    {
        data = decodePacked(data, key, failure);
    }
    if (data.bytes && strcasecmp(extension.c_str(), "sav") == 0)
    {
        descrambleRecord(data.bytes.get(), data.size);
    }
    return data;
}

FILE* openInChosenFolders(const std::string& fileName, bool& unopened)
{
    for (const std::string& folder : gChosenFolders)
    {
        if (FILE* const file = openListed(folder, fileName, unopened))
        {
            return file;
        }
    }
    return nullptr;
}

// The search past the cache: the loose folders, the mounts, then the folders chosen in the run.
// missing tells a record found nowhere from one found but not read.
RecordData searchRecord(const std::string& name,
                        const std::string& extension,
                        const std::string& key,
                        int32_t& extraCharge,
                        bool& missing,
                        std::string& failure)
{
    RecordData data;
    bool unopened = false;
    if (FILE* const file = openLoose(name, extension, unopened))
    {
        extraCharge = LOOSE_EXTRA_CHARGE;
        return readLooseRecord(file, extension, key, failure);
    }
    if (gFileSystem)
    {
        data = gFileSystem->readRecord(key);
        if (data.bytes)
        {
            return data;
        }
        failure = gFileSystem->lastFailure();
        missing = gFileSystem->findEntry(key) == nullptr;
    }
    else
    {
        failure = "Couldn't find record \"" + key + "\"";
        missing = true;
    }
    if (FILE* const file = openInChosenFolders(looseFileName(name, extension), unopened))
    {
        failure.clear();
        missing = false;
        extraCharge = LOOSE_EXTRA_CHARGE;
        return readLooseRecord(file, extension, key, failure);
    }
    missing = missing && !unopened;
    return data;
}

// The record in the standing chosen folder. False when the folder holds no such file, so that
// the search goes on; true when it does, with the record or null and the failure when it could
// not be read (a chosen file is not quietly replaced by a data file of its name).
bool lookupChosen(const std::string& name,
                  const std::string& extension,
                  const std::string& key,
                  uint32_t* size,
                  std::string& failure,
                  const uint8_t*& record)
{
    if (gChosenKeys.contains(key) && (record = gRecordCache->acquire(key, size)) != nullptr)
    {
        return true;
    }
    readLooseChanges();
    bool unopened = false;
    FILE* const file = openListed(gChosenFolder, looseFileName(name, extension), unopened);
    if (file == nullptr)
    {
        if (unopened)
        {
            failure = "Could not open file \"" + key + "\" in " + gChosenFolder;
        }
        return unopened;
    }
    RecordData data = readLooseRecord(file, extension, key, failure);
    if (!data.bytes)
    {
        return true;
    }
    gChosenKeys.insert(key);
    if (RecordCacheEntry* const held = gRecordCache->find(key))
    {
        if (held->useCount >= 1)
        {
            record = gRecordCache->acquire(key, size); // in use: the name keeps its meaning
            return true;
        }
        gRecordCache->evict(*held);
    }
    if (size != nullptr)
    {
        *size = data.size;
    }
    record =
        gRecordCache->insert(key, std::move(data.bytes), data.size, LOOSE_EXTRA_CHARGE).data.get();
    return true;
}

// A key the cache does not hold: the folders and mounts, and the record kept in the cache when
// found.
const uint8_t* searchAndKeep(const std::string& name,
                             const std::string& extension,
                             const std::string& key,
                             uint32_t* size,
                             std::string& failure)
{
    const uint64_t looseStamp = gLooseFiles.stamp();
    int32_t extraCharge = 0;
    bool missing = false;
    RecordData data = searchRecord(name, extension, key, extraCharge, missing, failure);
    if (!data.bytes)
    {
        if (missing && gLooseFiles.stamp() == looseStamp)
        {
            gMissingRecords.keys.insert(key);
        }
        return nullptr;
    }
    if (size != nullptr)
    {
        *size = data.size;
    }
    return gRecordCache->insert(key, std::move(data.bytes), data.size, extraCharge).data.get();
}

} // namespace

CRecordLookupStep::CRecordLookupStep() { ++gLookupSteps; }

CRecordLookupStep::~CRecordLookupStep()
{
    if (--gLookupSteps == 0)
    {
        gStepReadChanges = false;
    }
}

CChosenFolder::CChosenFolder(const std::string& folder)
{
    if (folder.empty())
    {
        return;
    }
    m_set = true;
    m_outer = gChosenFolder;
    gChosenFolder = folder;
    gChosenKeys.clear();
    std::erase(gChosenFolders, folder);
    gChosenFolders.insert(gChosenFolders.begin(), folder);
    if (gChosenFolders.size() > MAX_CHOSEN_FOLDERS)
    {
        gChosenFolders.pop_back();
    }
    gMissingRecords.keys.clear(); // a record missing before may lie in the new folder
}

CChosenFolder::~CChosenFolder()
{
    if (m_set)
    {
        gChosenFolder = m_outer;
        gChosenKeys.clear();
    }
}

void descrambleRecord(uint8_t* data, uint32_t size)
{
    uint8_t key = SCRAMBLE_SEED;
    for (uint32_t i = 0; i < size; ++i)
    {
        data[i] ^= key;
        key = static_cast<uint8_t>(key * 5 + 0x3B);
    }
}

void initFileSystem(const char*)
{
    gLooseFiles.forget(); // the working folder may have moved since the last set-up
    gStepReadChanges = false;
    std::vector<DirectoryEntry> archives;
    if (listDirectory(".", "*.vmz", archives) && !archives.empty())
    {
        gFileSystem = std::make_unique<CFileSystem>();
        for (const DirectoryEntry& archive : archives)
        {
            if (!archive.isDirectory)
            {
                gFileSystem->mount(archive.name, false);
            }
        }
    }
    std::error_code error;
    gWhereRoot = std::filesystem::current_path(error).string();
    readWhereFile();
    gRecordCache = std::make_unique<RecordCache>(RECORD_CACHE_BUCKETS, RECORD_CACHE_BUDGET);
}

void shutdownFileSystem()
{
    gMissingRecords.keys.clear();
    gChosenKeys.clear();
    gChosenFolders.clear();
    gRecordCache.reset();
    gLooseFiles.forget();
    gStepReadChanges = false;
    gWhereTable.reset();
    gWhereRoot.clear();
    gFileSystem.reset();
}

const uint8_t* lookupRecord(std::string_view name,
                            std::string_view extension,
                            uint32_t* size,
                            std::string& failure)
{
    if (!gRecordCache)
    {
        failure = "The resource file system is not set up";
        return nullptr;
    }
    std::string key;
    key.reserve(name.size() + 1 + extension.size());
    key.append(name).append(1, '.').append(extension);
    if (!gChosenFolder.empty())
    {
        const uint8_t* chosen = nullptr;
        if (lookupChosen(std::string(name), std::string(extension), key, size, failure, chosen))
        {
            return chosen;
        }
    }
    if (const uint8_t* const cached = gRecordCache->acquire(key, size))
    {
        return cached;
    }
    readLooseChanges(); // once for every folder looked in
    if (knownMissing(key))
    {
        // Asked again and again for optional records: the text reuses the failure's room.
        failure.assign("Couldn't find record \"").append(key).append(1, '"');
        return nullptr;
    }
    return searchAndKeep(std::string(name), std::string(extension), key, size, failure);
}
