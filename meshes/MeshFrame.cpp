#include "meshes/MeshFrame.h"

#include <cstring>
#include <memory_resource>
#include <strings.h>
#include <vector>

namespace
{

const char* withoutFramePrefix(const char* name)
{
    return sameNamePrefix(name, "frm-", 4) ? name + 4 : name;
}

// patternLength is strlen(pattern).
bool matches(const char* pattern,
             size_t patternLength,
             const MeshFrame& frame,
             size_t skip,
             bool matchSuffix)
{
    if (skip == 0 && !matchSuffix) // the common search: a prefix of the name without "frm-"
    {
        return sameNamePrefix(pattern, withoutFramePrefix(frame.name), patternLength);
    }
    const size_t candidateLength = std::strlen(frame.name);
    if (matchSuffix)
    {
        return candidateLength >= patternLength &&
               strcasecmp(frame.name + candidateLength - patternLength, pattern) == 0;
    }
    return skip <= candidateLength && strncasecmp(pattern, frame.name + skip, patternLength) == 0;
}

} // namespace

MeshFrame* findFrameByName(const char* name, MeshFrame* root, int skip, bool matchSuffix)
{
    if (name == nullptr || root == nullptr || skip < 0)
    {
        return nullptr;
    }
    const char* pattern = withoutFramePrefix(name);
    const size_t patternLength = std::strlen(pattern);
    // A chain's frames are looked at in turn, then the children of its frames from the last to
    // the first; only frames with children wait on the stack, which starts in room of its own
    // (the heap only for deeper trees than most).
    alignas(std::max_align_t) std::byte room[32 * sizeof(MeshFrame*)];
    std::pmr::monotonic_buffer_resource arena(room, sizeof room);
    std::pmr::vector<MeshFrame*> stack(&arena);
    stack.reserve(32);
    MeshFrame* frame = root->firstChild;
    while (frame != nullptr)
    {
        if (matches(pattern, patternLength, *frame, static_cast<size_t>(skip), matchSuffix))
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
