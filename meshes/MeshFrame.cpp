#include "meshes/MeshFrame.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace
{

const char* withoutFramePrefix(const char* name)
{
    return strncasecmp(name, "frm-", 4) == 0 ? name + 4 : name;
}

bool matches(const char* pattern, const MeshFrame& frame, size_t skip, bool matchSuffix)
{
    const char* candidate = skip == 0 && !matchSuffix ? withoutFramePrefix(frame.name) : frame.name;
    const size_t patternLength = std::strlen(pattern);
    const size_t candidateLength = std::strlen(candidate);
    if (matchSuffix)
    {
        return candidateLength >= patternLength &&
               strcasecmp(candidate + candidateLength - patternLength, pattern) == 0;
    }
    return skip <= candidateLength && strncasecmp(pattern, candidate + skip, patternLength) == 0;
}

} // namespace

MeshFrame* findFrameByName(const char* name, MeshFrame* root, int skip, bool matchSuffix)
{
    if (name == nullptr || root == nullptr || skip < 0)
    {
        return nullptr;
    }
    const char* pattern = withoutFramePrefix(name);
    // A chain's frames are looked at in turn, then the children of its frames from the last to
    // the first; only frames with children wait on the stack, which grows with the tree.
    std::vector<MeshFrame*> stack;
    MeshFrame* frame = root->firstChild;
    while (frame != nullptr)
    {
        if (matches(pattern, *frame, static_cast<size_t>(skip), matchSuffix))
        {
            return frame;
        }
        if (frame->firstChild != nullptr)
        {
            stack.push_back(frame);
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

void setFrameQuickMeshFlag(MeshFrame* frame, bool flag, bool subtreeOnly)
{
    // An explicit stack: a file's sibling chains may be thousands of frames long.
    std::vector<MeshFrame*> pending;
    if (frame != nullptr)
    {
        pending.push_back(frame);
    }
    bool first = true;
    while (!pending.empty())
    {
        MeshFrame* f = pending.back();
        pending.pop_back();
        if (f->mesh)
        {
            for (const std::unique_ptr<CQuickMesh>& quick : f->mesh->quickMeshes)
            {
                quick->setFlag(flag);
            }
        }
        if (f->nextSibling != nullptr && !(first && subtreeOnly))
        {
            pending.push_back(f->nextSibling);
        }
        if (f->firstChild != nullptr)
        {
            pending.push_back(f->firstChild);
        }
        first = false;
    }
}
