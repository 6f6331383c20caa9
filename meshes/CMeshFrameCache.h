#pragma once

#include "core/CRefCounted.h"
#include "display/CMaterial.h"
#include "meshes/MeshFrame.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr size_t MESH_FRAME_CACHE_BYTES = 32u << 20; // of records, values and frames kept at once

// A mesh file's frames as its first read left them, with the materials they use.
struct KeptMeshFile
{
    std::string bytes;                      // the record they were read from
    std::string values;                     // of a text record, its values in the binary form
    std::vector<uint32_t> readFlags;        // each material's flags as its own fields left them
    std::vector<CRef<CMaterial>> materials; // in file order, flags as the faces left them
    std::vector<MeshFrame> frames;          // their faces and quick meshes use the materials above
    size_t charge = 0;
};

// The frames of mesh files read before, kept by record name beside the record's bytes, so that a
// file read again with the very same bytes is copied instead of read: lines are split, numbers
// scanned and the objects and their quick meshes built once. A record that differs in any byte
// finds nothing, so an edited file is read afresh.
class CMeshFrameCache
{
  public:
    CMeshFrameCache() = default;
    CMeshFrameCache(const CMeshFrameCache&) = delete;
    CMeshFrameCache& operator=(const CMeshFrameCache&) = delete;

    // What is kept for exactly these bytes of the record (any case of its name); null if none.
    const KeptMeshFile*
    find(const std::string& recordName, const uint8_t* bytes, size_t size) const;
    // Keeps a copy of frames just read (their faces using materials, whose flags before the
    // objects were read are readFlags), with the record's values when it is a text, in place of
    // the record's earlier ones; when the cache would outgrow MESH_FRAME_CACHE_BYTES it starts
    // again empty.
    void keep(const std::string& recordName,
              const uint8_t* bytes,
              size_t size,
              std::string values,
              const std::vector<MeshFrame>& frames,
              const std::vector<CRef<CMaterial>>& materials,
              std::vector<uint32_t> readFlags);

    // A deep copy of frames whose faces and quick meshes use to[i] wherever they used from[i]:
    // meshes, partitions, animations and quick meshes of its own, as a fresh read makes them;
    // each copy shares its frame's slot of built spheres.
    static std::vector<MeshFrame> copyFrames(const std::vector<MeshFrame>& frames,
                                             const std::vector<CRef<CMaterial>>& from,
                                             const std::vector<CRef<CMaterial>>& to);

  private:
    std::unordered_map<std::string, KeptMeshFile> m_entries; // by lower-case record name
    size_t m_bytes = 0;
};
