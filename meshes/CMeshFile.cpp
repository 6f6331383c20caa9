#include "meshes/CMeshFile.h"

#include "meshes/CMesh.h"

#include <cstring>
#include <strings.h>
#include <vector>

CNamedHeap gMeshClassHeap("Mesh_Class", 0x10000, 0);

namespace
{

bool startsWithFrm(const char* text) { return strncasecmp(text, "frm-", 4) == 0; }

bool frameMatches(const MeshFrame& frame, const char* pattern, int skip, bool matchSuffix)
{
    const char* candidate = frame.name;
    if (skip == 0 && !matchSuffix && startsWithFrm(candidate))
    {
        candidate += 4;
    }
    const size_t patternLength = std::strlen(pattern);
    const size_t candidateLength = strnlen(candidate, FRAME_NAME_SIZE);
    if (matchSuffix)
    {
        return candidateLength >= patternLength &&
               strncasecmp(candidate + candidateLength - patternLength, pattern, patternLength) ==
                   0;
    }
    if (skip < 0 || size_t(skip) > candidateLength)
    {
        return false;
    }
    return strncasecmp(candidate + skip, pattern, patternLength) == 0;
}
} // namespace

MeshFrame::~MeshFrame()
{
    if (mesh != nullptr)
    {
        mesh->release();
    }
}

MeshFrame* findFrameByName(const char* name, MeshFrame* root, int skip, bool matchSuffix)
{
    if (root == nullptr || name == nullptr)
    {
        return nullptr;
    }
    const char* pattern = startsWithFrm(name) ? name + 4 : name;
    std::vector<MeshFrame*> stack; // grows with the tree: frame trees come from files
    MeshFrame* frame = root->firstChild;
    while (frame != nullptr)
    {
        stack.push_back(frame);
        if (frameMatches(*frame, pattern, skip, matchSuffix))
        {
            return frame;
        }
        frame = frame->nextSibling;
        while (frame == nullptr && !stack.empty())
        {
            frame = stack.back()->firstChild;
            stack.pop_back();
        }
    }
    return nullptr;
}

CMeshFile::CMeshFile(const char* fileName) : CNamedObject(fileName)
{
    if (fileName != nullptr)
    {
        frames = loadMeshFrames(fileName, frameCount);
    }
    loaded = frames != nullptr;
}

CMeshFile::~CMeshFile() = default;

CMeshFile* CMeshFile::load(const char* fileName)
{
    CMeshFile* file = new CMeshFile(fileName);
    if (file == nullptr)
    {
        return nullptr;
    }
    if (file->root() == nullptr)
    {
        file->release();
        return nullptr;
    }
    return file;
}

MeshFrame* CMeshFile::findFrame(const char* frameName, int skip, bool matchSuffix) const
{
    return findFrameByName(frameName, root(), skip, matchSuffix);
}
