/*
 * Writes a path as one Straight block per segment and rebuilds the points from such blocks. Inner
 * points stand twice in the text, as the end of one block and the start of the next, so the reader
 * takes each block's first point and adds the last end once. The block helpers also serve the road
 * code.
 */
#include "editor/tools/CEditPath.h"

#include "editor/CMissionCursor.h"

namespace
{

bool readPoint(CMissionCursor& in, CVector3& point)
{
    float values[3] = {};
    if (!in.readPointLine(values))
    {
        return false;
    }
    point = CVector3{values[0], values[1], values[2]};
    return true;
}

} // namespace

void writePointLine(FILE* file, const CVector3& point)
{
    std::fprintf(file, "\t\t\t%f; %f; %f;\n", static_cast<double>(point.x),
                 static_cast<double>(point.y), static_cast<double>(point.z));
}

void writeStraightBlock(FILE* file, const CVector3& from, const CVector3& to)
{
    std::fprintf(file, "\tStraight {\n\t\tPosition {\n");
    writePointLine(file, from);
    writePointLine(file, to);
    std::fprintf(file, "\t\t}\n\t}\n");
}

// straight -> "Straight" "{" "Position" "{" point point "}" "}"
bool readStraightBlock(CMissionCursor& in, CVector3& from, CVector3& to)
{
    // Remembered so that a mismatch at whatever depth puts the cursor back before the block; the
    // road reader relies on this to try Curved next.
    const size_t start = in.position();
    if (in.match("Straight") && in.match("{") && in.match("Position") && in.match("{") &&
        readPoint(in, from) && readPoint(in, to) && in.match("}") && in.match("}"))
    {
        return true;
    }
    in.restore(start);
    return false;
}

bool CEditPath::writeText(FILE* file) const
{
    if (file == nullptr || points == nullptr || points->empty())
    {
        return true;
    }
    // A path of one point is a segment from the point to itself, which reads back as that point.
    if (points->size() == 1)
    {
        writeStraightBlock(file, points->front(), points->front());
    }
    // Points A, B, C give the blocks A-B and B-C; with a single point the loop does not run.
    for (size_t i = 1; i < points->size(); ++i)
    {
        writeStraightBlock(file, (*points)[i - 1], (*points)[i]);
    }
    return false;
}

bool CEditPath::readText(CMissionCursor& in)
{
    // The blocks are appended to whatever the list holds; it is not cleared first.
    if (points == nullptr)
    {
        return false;
    }
    CVector3 from;
    CVector3 pendingEnd;
    size_t segments = 0;
    while (readStraightBlock(in, from, pendingEnd))
    {
        appendPoint(from);
        ++segments;
    }
    // One segment from a point to itself is a path of that one point.
    const bool onePoint = segments == 1 && from == pendingEnd;
    if (segments > 0 && !onePoint)
    {
        appendPoint(pendingEnd);
    }
    return segments > 0;
}
