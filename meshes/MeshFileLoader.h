#pragma once

#include "core/CRecordCursor.h"
#include "meshes/MeshFrame.h"

#include <string>
#include <vector>

constexpr int32_t MESH_FILE_MIN_VERSION = 3;
constexpr int32_t MESH_FILE_MAX_VERSION = 9;

// Reads a mesh file into its frame array: the binary form (the name ending in "sbx") when it
// exists, else the text form (ending in "six"). Frame i is file object i, frame 0 the root. Empty
// when the file is missing, of a version outside 3 to 9, or damaged; each case is reported in a
// message box. A file read again unchanged is copied from the frames kept the first time
// (CMeshFrameCache) with its materials read again, from the binary values kept for a text: the
// same frames, materials and texture look-ups as a fresh read, sooner.
std::vector<MeshFrame> loadMeshFrames(const char* fileName);

// The frames of a record already loaded: fileName is the name asked for, recordName the record
// read (both appear in the messages). With fields, a text record's values are also appended to it
// in the binary form (see CMeshFieldReader::copyFieldsTo).
std::vector<MeshFrame> parseMeshFrames(CRecordCursor& cursor,
                                       bool text,
                                       const std::string& fileName,
                                       const std::string& recordName,
                                       std::string* fields = nullptr);
