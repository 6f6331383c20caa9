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
    std::vector<MeshFrame*> stack; // grows with the tree: no depth limit
    MeshFrame* frame = root->firstChild;
    while (frame != nullptr)
    {
        stack.push_back(frame);
        if (matches(pattern, *frame, static_cast<size_t>(skip), matchSuffix))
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
