#pragma once

#include <cstddef>

class CObjectHeader;
struct CRecordCursor;

constexpr size_t BUILDER_TAG_SIZE = 32;

// Creates game objects of one class from object files; registered under the tag that opens
// those files. Builders are static objects.
class CObjectBuilder
{
  public:
    explicit CObjectBuilder(const char* builderTag);
    virtual ~CObjectBuilder();
    CObjectBuilder(const CObjectBuilder&) = delete;
    CObjectBuilder& operator=(const CObjectBuilder&) = delete;

    // Reads the object's data at cursor (the end of the file's first line) and returns a new
    // object with one reference owned by the caller, or null for an unusable file. The record
    // is released after the call.
    virtual CObjectHeader* build(const char* path, CRecordCursor* cursor);

    // The builder registered under the tag (compared with case), or null.
    static CObjectBuilder* find(const char* builderTag);

    char tag[BUILDER_TAG_SIZE + 1] = {};
};

// The builder tag that opens an object file, read as recScanf(cursor, "%32s", tag) reads it and
// with the cursor left where that leaves it (on the first line's line feed), without formatting
// the line; an empty tag when there is none.
void readBuilderTag(CRecordCursor& cursor, char (&tag)[BUILDER_TAG_SIZE + 1]);

// Creates an object from the object file at path by the builder its first word names; failures
// are reported in message boxes and give null. A build that fails names the file whose failure
// ended it: the part noted last (noteFailedPart), else the object file.
CObjectHeader* loadObject(const char* path);

// Told by the loaders of an object's parts (its meshes and textures, the objects it loads in its
// turn) when a file they need cannot be had, so that loadObject names that file.
void noteFailedPart(const char* file);
