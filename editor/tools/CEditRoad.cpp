/*
 * Keeps a road as Bezier knots and derives from them the mission text, the sampled centre line,
 * the arc length and a profile of ground heights. Text and link points come from pairs of
 * neighbouring knots, so a single knot yields neither. Length and profile share walk: the measured
 * length sizes the profile, then a second walk over the same knots fills it. Smoothing works on
 * the stored profile, so sampling has to come first.
 */
#include "editor/tools/CEditRoad.h"

#include "editor/CMissionCursor.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/DebugListing.h"
#include "editor/tools/MovingAverage.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double SAMPLE_STEP = 0.05;   // parameter step of the link-file sampling
constexpr double SAMPLE_SPACING = 5.0; // world units between written samples at least
// The factor 0.05 in walk is the inverse of this number, so the two have to change together.
constexpr int WALK_SAMPLES = 20;       // samples per segment of the arc-length walk

bool isStraight(const RoadKnot& from, const RoadKnot& to)
{
    return from.pos == from.handleOut && to.handleIn == to.pos;
}

double distance3(const CVector3& a, const CVector3& b)
{
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    const double dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double distanceXZ(const CVector3& a, const CVector3& b)
{
    const double dx = double(a.x) - b.x;
    const double dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Cuts toward zero and drops the height: (12.7, 3, -4.2) becomes (12, 0, -4).
CVector3 truncatedXZ(const CVector3& point)
{
    return {std::trunc(point.x), 0.0f, std::trunc(point.z)};
}

bool readPoints(CMissionCursor& in, CVector3* points, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float values[3] = {};
        if (!in.readPointLine(values))
        {
            return false;
        }
        points[i] = CVector3{values[0], values[1], values[2]};
    }
    return true;
}

} // namespace

CVector3 mirroredHandle(const CVector3& pos, const CVector3& handle)
{
    return {2.0f * pos.x - handle.x, 2.0f * pos.y - handle.y, 2.0f * pos.z - handle.z};
}

// With both handles on their knots the point keeps to the straight line but runs along it
// unevenly: at t = 0.1 it has covered 2.8 percent, at t = 0.5 half.
CVector3 bezierPoint(const RoadKnot& from, const RoadKnot& to, double t)
{
    const double s = 1.0 - t;
    const double w0 = s * s * s;
    const double w1 = 3.0 * t * s * s;
    const double w2 = 3.0 * t * t * s;
    const double w3 = t * t * t;
    auto mix = [&](float p0, float p1, float p2, float p3)
    { return static_cast<float>(p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3); };
    return {mix(from.pos.x, from.handleOut.x, to.handleIn.x, to.pos.x),
            mix(from.pos.y, from.handleOut.y, to.handleIn.y, to.pos.y),
            mix(from.pos.z, from.handleOut.z, to.handleIn.z, to.pos.z)};
}

CEditRoad::CEditRoad(uint32_t colour, uint32_t handles) : CEditCurve(colour), handleColour(handles)
{
    kind = KIND_ROAD;
}

// The inherited points stays null for a road, so code that handles both kinds of curve has to use
// the virtual methods, not getPointList.
void CEditRoad::init() { knots = std::make_unique<std::vector<RoadKnot>>(); }

void CEditRoad::addPoint(double x, double y, double z)
{
    if (knots == nullptr)
    {
        return;
    }
    const CVector3 point{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    knots->push_back(RoadKnot{point, point, point, 0});
}

void CEditRoad::appendPoint(const CVector3& point) { addPoint(point.x, point.y, point.z); }

bool CEditRoad::isEmpty() const { return knots == nullptr; }

std::vector<CVector3> CEditRoad::linkPoints() const
{
    std::vector<CVector3> out;
    if (knots == nullptr)
    {
        return out;
    }
    for (size_t k = 1; k < knots->size(); ++k)
    {
        const RoadKnot& from = (*knots)[k - 1];
        const RoadKnot& to = (*knots)[k];
        CVector3 current = from.pos;
        double t = SAMPLE_STEP;
        while (t < 1.0)
        {
            out.push_back(current);
            const CVector3 written = current;
            // Steps t until the sample is far enough from the last written one or the segment
            // ends. On a straight segment of 100 units, t = 0.1 lies 2.8 units from the start and
            // is passed over; t = 0.15 lies 6.1 units away and is written next.
            do
            {
                t += SAMPLE_STEP;
                current = bezierPoint(from, to, t);
            } while (distance3(current, written) < SAMPLE_SPACING && t < 1.0);
        }
        // The segment's last sample goes out however close it is to the one before.
        out.push_back(current);
    }
    return out;
}

bool CEditRoad::writeText(FILE* file) const
{
    if (file == nullptr || knots == nullptr || knots->empty())
    {
        return true;
    }
    for (size_t k = 1; k < knots->size(); ++k)
    {
        const RoadKnot& from = (*knots)[k - 1];
        const RoadKnot& to = (*knots)[k];
        if (isStraight(from, to))
        {
            writeStraightBlock(file, from.pos, to.pos);
            continue;
        }
        std::fprintf(file, "\tCurved {\n\t\tPosition {\n");
        writePointLine(file, from.pos);
        writePointLine(file, from.handleOut);
        writePointLine(file, to.handleIn);
        writePointLine(file, to.pos);
        std::fprintf(file, "\t\t}\n\t}\n");
    }
    return false;
}

// curved -> "Curved" "{" "Position" "{" point point point point "}" "}"
bool CEditRoad::readText(CMissionCursor& in)
{
    if (knots == nullptr)
    {
        return false;
    }
    // One position for the whole road: a broken later block also takes back the blocks read before
    // it.
    const size_t start = in.position();
    CVector3 pendingEnd;
    CVector3 pendingIn;
    bool read = false;
    for (;;)
    {
        CVector3 p[4];
        if (readStraightBlock(in, p[0], p[3]))
        {
            knots->push_back(RoadKnot{p[0], p[0], p[0], 0});
            pendingEnd = p[3];
            pendingIn = p[3];
        }
        else if (in.match("Curved"))
        {
            if (!in.match("{") || !in.match("Position") || !in.match("{") ||
                !readPoints(in, p, 4) || !in.match("}") || !in.match("}"))
            {
                // A curved block that breaks off drops the whole road: its blocks are no road.
                knots->clear();
                in.restore(start);
                return false;
            }
            // The incoming handle is the mirror of the outgoing one: knot (10, 0, 0) with p[1] at
            // (14, 0, 2) gets (6, 0, -2). The block's third point waits in pendingIn and is used
            // only if no further block follows.
            knots->push_back(RoadKnot{p[0], mirroredHandle(p[0], p[1]), p[1], 0});
            pendingEnd = p[3];
            pendingIn = p[2];
        }
        else
        {
            break;
        }
        read = true;
    }
    if (!read)
    {
        in.restore(start);
        return false;
    }
    // Each block supplied just its start knot, so the end of the last one is added here.
    knots->push_back(RoadKnot{pendingEnd, pendingIn, pendingEnd, 0});
    return true;
}

void CEditRoad::getEndpoints(const CVector3** first, const CVector3** last) const
{
    *first = nullptr;
    *last = nullptr;
    if (knots != nullptr && !knots->empty())
    {
        *first = &knots->front().pos;
        *last = &knots->back().pos;
    }
}

// Within a segment t runs from 0.05 to 0.95. The gap up to the next segment's start is visited as
// the carry once that segment begins, and counts toward that segment's end knot; after the last
// segment no such piece follows.
template <typename Visit> void CEditRoad::walk(Visit visit)
{
    bool hasCarry = false;
    CVector3 carry;
    for (size_t k = 1; knots != nullptr && k < knots->size(); ++k)
    {
        const RoadKnot& from = (*knots)[k - 1];
        RoadKnot& to = (*knots)[k];
        CVector3 previous = from.pos;
        for (int i = 1; i < WALK_SAMPLES; ++i)
        {
            const float t = static_cast<float>(i) * 0.05f;
            const CVector3 sample = bezierPoint(from, to, t);
            const CVector3 a = truncatedXZ(previous);
            if (hasCarry)
            {
                visit(carry, a, to);
                hasCarry = false;
            }
            visit(a, sample, to);
            previous = sample;
        }
        carry = previous;
        hasCarry = true;
    }
}

double CEditRoad::measureArcLength()
{
    double length = 0.0;
    if (knots == nullptr || knots->empty())
    {
        return length;
    }
    knots->front().arcPos = 0;
    walk(
        [&](const CVector3& from, const CVector3& to, RoadKnot& end)
        {
            length += distanceXZ(from, to);
            // Rewritten at each piece, so the segment's last piece leaves the final value.
            // Truncated starts make pieces overlap: samples at x = 0.725, 2.8 and 6.075, walked
            // from 0, measure 0.725 + 2.8 + 4.075 = 7.6.
            end.arcPos = static_cast<int32_t>(length);
        });
    return length;
}

void CEditRoad::sampleHeightProfile(const CTerrain& terrain)
{
    // Entries the truncated steps do not reach keep the height 0.
    heightProfile.assign(size_t(measureArcLength()), 0.0);
    size_t dist = 0;
    walk(
        [&](const CVector3& from, const CVector3& to, RoadKnot&)
        {
            const double length = distanceXZ(from, to);
            const size_t steps = size_t(length);
            // Also keeps a zero length out of the divisions below. Pieces of 0.725, 2.8 and 4.075
            // units fill 0, 2 and 4 entries.
            if (steps == 0)
            {
                return;
            }
            const double ux = (double(to.x) - from.x) / length;
            const double uz = (double(to.z) - from.z) / length;
            for (size_t j = 0; j < steps && dist + j < heightProfile.size(); ++j)
            {
                heightProfile[dist + j] =
                    terrain.groundAt(float(from.x + double(j) * ux), 1.0e16f,
                                     float(from.z + double(j) * uz), nullptr, nullptr, true);
            }
            dist += steps;
        });
    CDebugListing listing("ccurve.txt");
    const size_t n = size_t(measureArcLength());
    for (size_t i = 0; i < n && i < heightProfile.size(); ++i)
    {
        listing.writeLine("%d\n", int(heightProfile[i]));
    }
}

void CEditRoad::smoothHeightProfile(int count, int passes)
{
    const size_t used = std::min(size_t(std::max(count, 0)), heightProfile.size());
    // Smoothing a copy of the head keeps later entries out of the averages; copying back needs
    // head to keep its size. A negative count gives an empty head.
    std::vector<double> head(heightProfile.begin(), heightProfile.begin() + long(used));
    movingAveragePasses(head, passes, nullptr);
    std::copy(head.begin(), head.end(), heightProfile.begin());
    CDebugListing listing("ccurve.txt");
    for (const double height : head)
    {
        listing.writeLine("%d\n", int(height));
    }
}
