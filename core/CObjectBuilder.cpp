#include "core/CObjectBuilder.h"

#include "core/CEntity.h"
#include "core/CHashTable.h"
#include "core/CRecord.h"
#include "core/CheckedScan.h"
#include "core/PathPrefix.h"
#include "platform/CPlatform.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// Builders by their own tag fields (borrowed keys, compared with case).
CHashTable* gObjectBuilders = nullptr;
// The part whose failure the build of the object being loaded met last; empty when none.
std::string gFailedPart;

// An object built from a file that a refused value came from: it leaves the entity list, whose
// link would keep it, and goes with its last reference.
void discardObject(CObjectHeader* object)
{
    if (object == nullptr)
    {
        return;
    }
    if (object->isKindOf(CEntity::TAG) && gWorldObjects != nullptr)
    {
        gWorldObjects->remove(static_cast<CEntity*>(object));
    }
    object->release();
}
} // namespace

void noteFailedPart(const char* file) { gFailedPart = file != nullptr ? file : ""; }

CObjectBuilder::CObjectBuilder(const char* builderTag)
{
    std::snprintf(tag, sizeof(tag), "%s", builderTag != nullptr ? builderTag : "");
    if (gObjectBuilders == nullptr)
    {
        gObjectBuilders = new CHashTable(CHashTable::BORROWED_STRING, 256);
    }
    gObjectBuilders->insert(this, tag); // a tag already present keeps its first builder
}

CObjectBuilder::~CObjectBuilder()
{
    if (gObjectBuilders == nullptr)
    {
        return;
    }
    if (gObjectBuilders->find(tag) == this)
    {
        gObjectBuilders->remove(tag);
    }
    if (gObjectBuilders->count() == 0)
    {
        delete gObjectBuilders;
        gObjectBuilders = nullptr;
    }
}

CObjectHeader* CObjectBuilder::build(const char*, CRecordCursor*) { return nullptr; }

CObjectBuilder* CObjectBuilder::find(const char* builderTag)
{
    return gObjectBuilders != nullptr
               ? static_cast<CObjectBuilder*>(gObjectBuilders->find(builderTag))
               : nullptr;
}

void readBuilderTag(CRecordCursor& cursor, char (&tag)[BUILDER_TAG_SIZE + 1])
{
    // recScanf passes over bytes up to 32 as signed bytes, stopping at a zero byte; the word
    // ends at a blank, a zero byte or the end of the data, and holds at most 32 characters.
    while (!cursor.atEnd() && *cursor.position != 0 &&
           static_cast<signed char>(*cursor.position) <= ' ')
    {
        ++cursor.position;
    }
    const auto endsWord = [](uint8_t c) { return c == 0 || c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t length = 0;
    while (length < BUILDER_TAG_SIZE && length < cursor.remaining() &&
           !endsWord(cursor.position[length]))
    {
        ++length;
    }
    std::memcpy(tag, cursor.position, length);
    tag[length] = '\0';
    recSkipLine(cursor);
}

CObjectHeader* loadObject(const char* path)
{
    const char* prefixed = applyPathPrefix(path);
    const std::string recordName = prefixed != nullptr ? prefixed : "";
    uint32_t size = 0;
    const uint8_t* record = prefixed != nullptr ? loadRecord(recordName.c_str(), &size) : nullptr;
    char message[512];
    if (record == nullptr)
    {
        std::snprintf(message, sizeof(message), "I can't find the object file %s", path);
        showMessageBox(message, "");
        return nullptr;
    }
    CRecordCursor cursor(record, size);
    char objectTag[BUILDER_TAG_SIZE + 1] = {};
    readBuilderTag(cursor, objectTag);
    CObjectBuilder* builder = CObjectBuilder::find(objectTag);
    if (builder == nullptr)
    {
        releaseRecord(recordName.c_str());
        std::snprintf(message, sizeof(message), "Can't find builder for object tag \"%s\"",
                      objectTag);
        showMessageBox(message, "Loader problem");
        return nullptr;
    }
    gFailedPart.clear();
    const CValueRefusals refusals;
    CObjectHeader* object = nullptr;
    {
        const CRecordInReading reading(path, record, size);
        object = builder->build(path, &cursor);
    }
    releaseRecord(recordName.c_str());
    if (!refusals.first().empty())
    {
        discardObject(object);
        std::snprintf(message, sizeof(message), "Missing or damaged file \"%s\"?\n\n%s", path,
                      refusals.first().c_str());
        gFailedPart = path;
        showMessageBox(message, "Loader problem");
        return nullptr;
    }
    if (object == nullptr)
    {
        if (gFailedPart.empty() || strcasecmp(gFailedPart.c_str(), path) == 0)
        {
            std::snprintf(message, sizeof(message), "Missing or damaged file \"%s\"?", path);
            gFailedPart = path; // an object loading this one names it in its turn
        }
        else
        {
            std::snprintf(message, sizeof(message),
                          "Missing or damaged file \"%s\"? (needed by \"%s\")", gFailedPart.c_str(),
                          path);
        }
        showMessageBox(message, "Loader problem");
    }
    return object;
}
