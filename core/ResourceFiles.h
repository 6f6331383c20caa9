#pragma once

#include "core/CFileSystem.h"
#include "core/RecordCache.h"

#include <memory>
#include <string>
#include <string_view>

constexpr int32_t RECORD_CACHE_BUCKETS = 1024;
constexpr int32_t RECORD_CACHE_BUDGET = 4194304; // bytes
constexpr size_t MAX_RECORD_NAME_CHARS = 255;    // of the name and of the extension

// Null when the working directory held no archive at start-up.
extern std::unique_ptr<CFileSystem> gFileSystem;
extern std::unique_ptr<RecordCache> gRecordCache;

// Mounts the working directory's archives ("*.vmz", in name order), reads "where" and makes the
// record cache. The argument is not used.
void initFileSystem(const char* configurationFile);
// Frees every record, in use or not, the search directories and the mounts.
void shutdownFileSystem();

// The search behind loadRecord, on upper-case name and extension: the cache, the working
// directory, the "where" directories of the extension, the mounts. Null with the reason in
// failure.
const uint8_t* lookupRecord(std::string_view name,
                            std::string_view extension,
                            uint32_t* size,
                            std::string& failure);

// One step of loading, such as a mission's load, whose record lookups take the loose folders as
// they were when it began: while one stands (steps nest) the kernel's reports of changes to them
// are read once, at the step's first lookup past the cache, not at every such lookup. A file
// written into a folder during the step is found by the first lookup after the step.
class CRecordLookupStep
{
  public:
    CRecordLookupStep();
    ~CRecordLookupStep();
    CRecordLookupStep(const CRecordLookupStep&) = delete;
    CRecordLookupStep& operator=(const CRecordLookupStep&) = delete;
};

// The folder of a file the user chose in a file dialog. While one stands (the innermost of nested
// ones counts) record lookups look in it first, past the cache: the chosen file and the records
// it names (an object's meshes and textures) are read from beside it before the data folders. A
// record found there takes the place of a copy of the same name that the cache holds unused; a
// copy in use stays what that name means. Every folder chosen is also kept for the rest of the
// run and looked in after the data folders and archives, so that the chosen file loaded again
// by its name (a copy of a chosen object) is still found. An empty folder changes nothing.
class CChosenFolder
{
  public:
    explicit CChosenFolder(const std::string& folder);
    ~CChosenFolder();
    CChosenFolder(const CChosenFolder&) = delete;
    CChosenFolder& operator=(const CChosenFolder&) = delete;

  private:
    std::string m_outer; // the folder standing before this one
    bool m_set = false;
};

// The byte transform of "sav" records read from loose files; applying it twice gives the input.
void descrambleRecord(uint8_t* data, uint32_t size);
