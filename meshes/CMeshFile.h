#pragma once

#include "core/CNameRegistry.h"
#include "core/CNamedHeap.h"
#include "core/CNamedObject.h"
#include "core/CRefCounted.h"
#include "meshes/MeshFrame.h"

#include <string>
#include <vector>

extern CNamedHeap gMeshClassHeap; // "Mesh_Class"

// A loaded mesh file: its frame tree, each frame holding a reference to its mesh. Every load
// gives frames and meshes of its own (a file read before is copied, see loadMeshFrames);
// sharing is the name registry's business (loadShared).
class CMeshFile : public CNamedObject
{
  public:
    NAMED_HEAP_ALLOCATION(gMeshClassHeap)

    // A new mesh file, or null when no frame could be loaded (the loader has said why).
    static CRef<CMeshFile> load(const std::string& fileName);
    // The registered mesh file of that name, else a new one registered under it (the registry
    // keeps one reference until shut-down); null when it cannot be loaded.
    static CRef<CMeshFile> loadShared(CNameRegistry& registry, const std::string& fileName);

    MeshFrame* root() { return m_frames.empty() ? nullptr : &m_frames[0]; }
    // See findFrameByName.
    MeshFrame* findFrame(const char* name, int skip = 0, bool matchSuffix = false);

  private:
    explicit CMeshFile(const std::string& fileName);

    std::vector<MeshFrame> m_frames; // frame 0 is the root; the frames point into the array
};
