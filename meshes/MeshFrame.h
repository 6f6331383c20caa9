#pragma once

#include "core/AsciiCase.h"
#include "core/CMatrix43.h"
#include "core/CRefCounted.h"
#include "meshes/CMesh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bounding spheres of the nodes of the last tree built from a frame, in build order (centre
// and radius), with the bytes they were made from: every node's place in the tree, transform
// and mesh positions. A tree whose bytes are the same gets the same spheres.
struct BuiltSpheres
{
    std::string inputs;
    std::vector<std::array<float, 4>> spheres;
};

// Where a frame and its copies (CMeshFrameCache::copyFrames) keep the spheres of the last tree
// built from any of them: copies of a file read once make the same trees load after load.
struct BuiltSpheresSlot
{
    std::unique_ptr<BuiltSpheres> last;
};

// One node of a mesh file's frame tree. A file's frames live in one array; frame 0 is the
// synthetic root "ROOT" and searches start at its first child. Frames do not point back to
// their parents.
struct MeshFrame
{
    char name[MESH_NAME_SIZE] = {}; // as in the file ("frm-H_LOD1"), terminated
    CMatrix43 transform;            // local transform
    int32_t kind = 0;               // 0 for every loaded frame
    CRef<CMesh> mesh;
    MeshFrame* nextSibling = nullptr;
    MeshFrame* firstChild = nullptr;
    mutable std::shared_ptr<BuiltSpheresSlot> builtSpheres; // made by the first build or copy
};

// The first frame below root whose name matches: with or without the "frm-" prefix, ignoring
// case; by prefix from skip characters in, or by suffix when matchSuffix is set. A whole sibling
// chain is searched before the children of its last frame, then of the frame before it. The
// root itself never matches.
MeshFrame* findFrameByName(const char* name, MeshFrame* root, int skip, bool matchSuffix);

// strncasecmp(a, b, n) == 0 as the C locale, which the program keeps, answers it for frame and
// node names: ASCII letters folded, inline, so that a name that differs at its first letter
// costs no call.
inline bool sameNamePrefix(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        if (asciiLowerCase(a[i]) != asciiLowerCase(b[i]))
        {
            return false;
        }
        if (a[i] == '\0')
        {
            return true;
        }
    }
    return true;
}

// CQuickMesh::setFlag on every quick mesh of the frame, its children's subtrees and, unless
// subtreeOnly, its later siblings' subtrees.
void setFrameQuickMeshFlag(MeshFrame* frame, bool flag, bool subtreeOnly);
