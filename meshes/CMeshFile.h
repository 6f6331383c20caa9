#pragma once

#include "core/CMatrix43.h"
#include "core/CNamedHeap.h"
#include "core/CNamedObject.h"

#include <cstdint>
#include <memory>

class CMesh;

constexpr int FRAME_NAME_SIZE = 32;

// One node of a mesh file's frame tree; frame 0 is the synthetic "ROOT".
struct MeshFrame
{
    MeshFrame() = default;
    ~MeshFrame();
    MeshFrame(const MeshFrame&) = delete;
    MeshFrame& operator=(const MeshFrame&) = delete;

    char name[FRAME_NAME_SIZE] = {};
    CMatrix43 transform;
    int32_t kind = 0;
    CMesh* mesh = nullptr; // one reference held
    MeshFrame* nextSibling = nullptr;
    MeshFrame* firstChild = nullptr;
};

// Frame lookup below root: a whole sibling chain first, then the children of its last frame, and
// so on. The root itself is never matched.
MeshFrame* findFrameByName(const char* name, MeshFrame* root, int skip, bool matchSuffix);

extern CNamedHeap gMeshClassHeap; // every mesh file lives here

// A loaded mesh file: the frame tree of its objects, each with its mesh.
class CMeshFile : public CNamedObject
{
  public:
    explicit CMeshFile(const char* fileName);
    ~CMeshFile() override;

    NAMED_HEAP_ALLOCATION(gMeshClassHeap)

    // A new mesh file with one reference owned by the caller, or null when nothing was loaded.
    static CMeshFile* load(const char* fileName);
    MeshFrame* findFrame(const char* frameName, int skip, bool matchSuffix) const;
    MeshFrame* root() const { return frames.get(); }

    std::unique_ptr<MeshFrame[]> frames; // frame 0 is the root; null when nothing was loaded
    int32_t frameCount = 0;
    bool loaded = false;
};

// Reads the mesh file name (its ".sbx" binary form, else its ".six" text form) into a frame
// array; null, after a message box, when the file is missing, of another version or damaged.
std::unique_ptr<MeshFrame[]> loadMeshFrames(const char* fileName, int32_t& frameCount);
