/*
 * Turns file names into cache keys and loads, releases and evicts cached records by them. A
 * CRecord pairs one successful load with one release, and moving it hands that duty to the new
 * owner. A non-null data pointer marks that a release is still owed.
 */
#include "core/CRecord.h"

#include "core/AsciiCase.h"
#include "core/ResourceFiles.h"

#include <algorithm>
#include <string_view>

namespace
{

std::string gRecordFailure;

// The kinds of record that leave the cache as soon as nobody uses them.
const char* const DROPPED_ON_RELEASE[] = {"ixp", "aim", "mrm", "msa"};

// A record name as the cache keys it: upper case, "NAME.EXT", split at the first '.'.
class CRecordName
{
  public:
    // The views point into m_text, so they last only as long as this object. Call them after a
    // successful split: on an empty key, extension() would start past the end.
    std::string_view key() const { return {m_text, m_length}; }
    std::string_view extension() const { return key().substr(m_nameLength + 1); }
    std::string_view name() const { return key().substr(0, m_nameLength); }

    // False, with the reason, for a name that is not a plain file name.
    bool split(const char* fileName, std::string& failure)
    {
        // One pass checks, folds and copies each character; the key is not used on a failure.
        size_t length = 0;
        // Only the first dot splits the name: "a.b.c" becomes name "A" and extension "B.C".
        size_t dot = std::string_view::npos;
        for (char c = fileName[0]; c != '\0'; c = fileName[++length])
        {
            if (c == '/' || c == '\\' || c == ':' || (c == '.' && fileName[length + 1] == '.'))
            {
                failure = "Record name \"" + std::string(fileName) + "\" is not a plain file name";
                return false;
            }
            if (c == '.' && dot == std::string_view::npos)
            {
                dot = length;
            }
            // Characters past the buffer are dropped but still counted, so the length check below
            // can refuse the name.
            if (length < sizeof m_text)
            {
                m_text[length] = asciiUpperCase(c);
            }
        }
        m_nameLength = dot == std::string_view::npos ? length : dot;
        const size_t extensionLength = dot == std::string_view::npos ? 0 : length - dot - 1;
        if (m_nameLength > MAX_RECORD_NAME_CHARS || extensionLength > MAX_RECORD_NAME_CHARS)
        {
            failure = "Record name \"" + std::string(fileName, std::min<size_t>(length, 40)) +
                      "...\" is longer than 255 characters";
            return false;
        }
        // The key has a dot even when the file name has none: "readme" is stored as "README.",
        // with length 7 and an empty extension.
        m_length = m_nameLength + 1 + extensionLength;
        m_text[m_nameLength] = '.';
        return true;
    }

  private:
    char m_text[2 * MAX_RECORD_NAME_CHARS + 1]; // the key, without a terminating zero
    size_t m_nameLength = 0;
    size_t m_length = 0;
};

bool droppedOnRelease(std::string_view extension)
{
    for (const char* kind : DROPPED_ON_RELEASE)
    {
        // Case is ignored because the key's extension is upper case and the list is lower case.
        if (asciiEqualNoCase(extension, kind))
        {
            return true;
        }
    }
    return false;
}

} // namespace

const uint8_t* loadRecord(const char* fileName, uint32_t* size)
{
    CRecordName split;
    if (fileName == nullptr)
    {
        gRecordFailure = "No record name";
        return nullptr;
    }
    if (!split.split(fileName, gRecordFailure))
    {
        return nullptr;
    }
    return lookupRecord(split.name(), split.extension(), size, gRecordFailure);
}

void releaseRecord(const char* fileName)
{
    CRecordName split;
    // The reason goes to a local string, so a bad name here leaves the last load failure readable.
    std::string failure;
    if (fileName == nullptr || !gRecordCache || !split.split(fileName, failure))
    {
        return;
    }
    RecordCacheEntry* const entry = gRecordCache->find(split.key());
    if (entry == nullptr)
    {
        return;
    }
    gRecordCache->release(*entry);
    // The count is read after the release, so a listed kind is evicted only when its last user has
    // gone. Other kinds are left in the cache for later loads.
    if (entry->useCount < 1 && droppedOnRelease(split.extension()))
    {
        gRecordCache->evict(*entry);
    }
}

void purgeRecord(const char* fileName)
{
    CRecordName split;
    std::string failure;
    if (fileName != nullptr && gRecordCache && split.split(fileName, failure))
    {
        // Unlike a release, this asks for eviction whatever the kind and without checking the use
        // count here.
        gRecordCache->evict(split.key());
    }
}

const std::string& lastRecordFailure() { return gRecordFailure; }

CRecord::CRecord(const std::string& fileName) : m_fileName(fileName)
{
    m_data = loadRecord(fileName.c_str(), &m_size);
}

CRecord::CRecord(CRecord&& other) noexcept
    : m_fileName(std::move(other.m_fileName)), m_data(other.m_data), m_size(other.m_size)
{
    // Emptying the source keeps its destructor from releasing the record a second time.
    other.m_data = nullptr;
    other.m_size = 0;
}

CRecord& CRecord::operator=(CRecord&& other) noexcept
{
    if (this != &other)
    {
        // The old record has to go before m_fileName is overwritten, since release() finds it by
        // that name. The self-move test above keeps an object from releasing the record it is
        // about to keep.
        release();
        m_fileName = std::move(other.m_fileName);
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

CRecord::~CRecord() { release(); }

void CRecord::release()
{
    if (m_data != nullptr)
    {
        releaseRecord(m_fileName.c_str());
    }
    // Clearing the pointer makes a repeated call harmless, such as the destructor running after an
    // explicit release.
    m_data = nullptr;
    m_size = 0;
}
