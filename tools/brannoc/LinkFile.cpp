/*
 * Reads the two parts of a link file into label and path vectors and looks entries up in them by
 * name. Both parts start with a 32-bit count, which is checked against its limit before an entry
 * is read. The readers take the file at its current position, so readLinkLabels must run and
 * succeed before readLinkPaths, or the path count would be taken from label bytes.
 */
#include "tools/brannoc/LinkFile.h"

#include "tools/brannoc/CompilerLog.h"

#include <cstring>

namespace
{

bool readU32(FILE* file, uint32_t& value)
{
    uint8_t bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
    {
        return false;
    }
    // Assembled byte by byte, so the result does not depend on the host's byte order: 01 02 00 00
    // gives 513. The cast keeps the top byte's shift out of the sign bit of an int.
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool readI32(FILE* file, int32_t& value)
{
    uint32_t word = 0;
    if (!readU32(file, word))
    {
        return false;
    }
    value = static_cast<int32_t>(word);
    return true;
}

// A name field need not hold its NUL: at most 40 characters are taken.
bool readName(FILE* file, std::string& name)
{
    char field[LINK_NAME_SIZE];
    if (std::fread(field, 1, sizeof field, file) != sizeof field)
    {
        return false;
    }
    name.assign(field, strnlen(field, sizeof field));
    return true;
}

// Points are read one by one, so a count larger than the file holds fails at the end of the
// file instead of allocating for it.
bool readPoints(FILE* file, int32_t count, std::vector<uint32_t>& points)
{
    // The caller has limited count to INT32_MAX / 3, so the product cannot overflow.
    for (int32_t i = 0; i < count * 3; ++i)
    {
        uint32_t bits = 0;
        if (!readU32(file, bits))
        {
            return false;
        }
        points.push_back(bits);
    }
    return true;
}

} // namespace

bool readLinkLabels(FILE* file, const std::string& linkName, std::vector<LinkLabel>& labels)
{
    int32_t count = 0;
    if (!readI32(file, count) || count < 0)
    {
        logMessage("Link file %s corrupted\n", linkName.c_str());
        return false;
    }
    if (count > MAX_LINK_LABELS)
    {
        logMessage("More then %d imports in the link file %s\n", MAX_LINK_LABELS + 1,
                   linkName.c_str());
        return false;
    }
    // Cleared after the count is accepted: a bad count leaves the caller's vector as it was, while
    // a truncated entry leaves the labels read before it.
    labels.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        LinkLabel label;
        if (!readName(file, label.name) || !readU32(file, label.first) ||
            !readU32(file, label.second))
        {
            logMessage("Link file %s corrupted\n", linkName.c_str());
            return false;
        }
        labels.push_back(label);
    }
    return true;
}

bool readLinkPaths(FILE* file, std::vector<LinkPath>& paths)
{
    int32_t count = 0;
    if (!readI32(file, count) || count < 0)
    {
        logMessage("Link file .IXP corrupted - can not read paths\n");
        return false;
    }
    if (count > MAX_LINK_PATHS)
    {
        logMessage("Error: more than %d paths in the link file\n", MAX_LINK_PATHS);
        return false;
    }
    paths.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        LinkPath path;
        int32_t pointCount = 0;
        if (!readName(file, path.name))
        {
            logMessage("Link file corrupted\n");
            return false;
        }
        if (!readI32(file, pointCount))
        {
            logMessage("Link file .IXP corrupted - can not read path %s\n", path.name.c_str());
            return false;
        }
        if (pointCount < 1)
        {
            // This path alone is unusable; the ones after it are still read.
            logMessage("Path %s must have 1 or more points\n", path.name.c_str());
            // No point data is consumed here, so the next path is expected right after this count.
            continue;
        }
        if (pointCount > INT32_MAX / 3 || !readPoints(file, pointCount, path.points))
        {
            logMessage("Link file corrupted - can not read path %s\n", path.name.c_str());
            return false;
        }
        paths.push_back(std::move(path));
    }
    return true;
}

// Answers a pointer into the vector, valid until the vector changes; names are compared exactly.
const LinkLabel* findLinkLabel(const std::vector<LinkLabel>& labels, const std::string& name)
{
    for (const LinkLabel& label : labels)
    {
        if (label.name == name)
        {
            return &label;
        }
    }
    return nullptr;
}

const LinkPath* findLinkPath(const std::vector<LinkPath>& paths, const std::string& name)
{
    for (const LinkPath& path : paths)
    {
        if (path.name == name)
        {
            return &path;
        }
    }
    return nullptr;
}
