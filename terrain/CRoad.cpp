/*
 * Samples a road's centre line into cross-sections, keeps their two edge points, and files the
 * finished strip with the terrain clusters it crosses. A caller constructs a CRoad, passes its
 * pieces in order to addStraight and addCurved, then calls finish and, once the sections are
 * final, linkToClusters. Between those calls the shared gRoadBuilder carries what joins one piece
 * to the next. The free functions at the end look up and compare roads and their second-edge
 * points.
 */
#include "terrain/CRoad.h"

#include "core/ArchiveStream.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "terrain/CCluster.h"
#include "terrain/CRoadSpan.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"

#include <array>
#include <cmath>

CList<CRoad> gRoadList;

namespace
{

// Marks "no centre point yet" in pending.x. It is compared exactly, so a real centre point must
// not have this x.
constexpr float NO_PIECE = -100000.0f;
constexpr char DEFAULT_ROAD_TEXTURE[] = "roadseg.bmp";

// The state of the road being built.
struct RoadBuilder
{
    CVector3 start{NO_PIECE, NO_PIECE, NO_PIECE};
    // After a straight piece, the last centre point reached: its section waits until the next
    // point gives it a direction.
    CVector3 pending{NO_PIECE, NO_PIECE, NO_PIECE};
    CVector3 lastEnd;
    bool lastCurved = false;
    // The first section's edge points, kept so that finish can repeat them exactly when the road
    // is a loop.
    CVector3 firstA;
    CVector3 firstB;
    bool haveFirst = false;
};
RoadBuilder gRoadBuilder;

float distanceXZ(const CVector3& a, const CVector3& b) { return std::hypot(b.x - a.x, b.z - a.z); }

struct Bezier
{
    // Turns the control values into the coefficients of a cubic in t. Values 0, 1, 2, 3 give a =
    // 0, b = 0, c = 3, d = 0, so at(0.5) is 1.5.
    Bezier(float p0, float p1, float p2, float p3)
        : a(-p0 + 3 * p1 - 3 * p2 + p3), b(3 * p0 - 6 * p1 + 3 * p2), c(-3 * p0 + 3 * p1), d(p0)
    {
    }
    float at(float t) const { return ((a * t + b) * t + c) * t + d; }
    float a, b, c, d;
};

int32_t textureOf(const char* name)
{
    return gDisplayManager != nullptr ? gDisplayManager->findTexture(name, 1, 0) : -1;
}

const SurfaceQuality* roadSurfaceOf(const char* name)
{
    return gSurfaceQualityTerrain != nullptr ? gSurfaceQualityTerrain->findForRoadTexture(name)
                                             : nullptr;
}

} // namespace

// Both edge arrays start at full size because addSection writes by index. The builder is reset
// here, so one road must be finished before the next is constructed.
CRoad::CRoad(const char* objectName)
    : CObjectHeader(objectName), edgeA(MAX_ROAD_SECTIONS), edgeB(MAX_ROAD_SECTIONS)
{
    material = new CMaterial();
    material->textures[ZONE_TEXTURE_SLOT] = textureOf(DEFAULT_ROAD_TEXTURE);
    material->surface = roadSurfaceOf(DEFAULT_ROAD_TEXTURE);
    gRoadBuilder = RoadBuilder();
    gRoadList.append(this);
}

// Spans hold plain pointers to the road and must not be used after this.
CRoad::~CRoad()
{
    material->release();
    gRoadList.remove(this);
}

// Clears the marks for a new frame; with them left set, CRoadSpan::draw would keep trimming
// segments drawn in an earlier one.
void CRoad::update(float) { std::fill(drawnSegments.begin(), drawnSegments.end(), 0u); }

bool CRoad::save(FILE* stream) { return writeInt(stream, 0, true); }

const SurfaceQuality* CRoad::setTexture(const char* textureName)
{
    // The material is changed in place, so spans already linked use the new texture and surface
    // too.
    material->textures[ZONE_TEXTURE_SLOT] = textureOf(textureName);
    material->surface = roadSurfaceOf(textureName);
    return material->surface;
}

// The pointers go into the vectors' own storage, so finish, which resizes them, can leave them
// dangling.
int32_t CRoad::getEdges(CVector3** a, CVector3** b)
{
    *a = edgeA.data();
    *b = edgeB.data();
    return pointCount;
}

// A cross-section at p facing q: two points half the road's width to either side, on the ground.
// A road that is full takes no more.
void CRoad::addSection(const CVector3& p, const CVector3& q)
{
    const float dx = q.x - p.x;
    const float dz = q.z - p.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Equal points give no direction and would divide by zero below. The size test also turns away
    // sections after finish, which leaves no spare places.
    if (d == 0.0f || pointCount >= MAX_ROAD_SECTIONS || size_t(pointCount) >= edgeA.size())
    {
        return;
    }
    // Scales the direction to half the width; swapping its parts below turns it sideways. Two
    // lanes give 2 * 5 / 2 = 5, so a road heading along +x has a at z + 5 and b at z - 5.
    const float k = float(laneCount) * LANE_WIDTH / d / 2.0f;
    const float ox = dx * k;
    const float oz = dz * k;
    CVector3 a{p.x - oz, 0.0f, p.z + ox};
    CVector3 b{p.x + oz, 0.0f, p.z - ox};
    a.y = groundHeightAt(a.x, 1.0e16f, a.z, nullptr, nullptr, true);
    b.y = groundHeightAt(b.x, 1.0e16f, b.z, nullptr, nullptr, true);
    if (!gRoadBuilder.haveFirst)
    {
        gRoadBuilder.haveFirst = true;
        gRoadBuilder.firstA = a;
        gRoadBuilder.firstB = b;
    }
    edgeA[size_t(pointCount)] = a;
    edgeB[size_t(pointCount)] = b;
    ++pointCount;
}

void CRoad::addStraight(const CVector3& a, const CVector3& b, float& carry)
{
    RoadBuilder& builder = gRoadBuilder;
    closed = 0;
    builder.lastEnd = b;
    builder.lastCurved = false;
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len > 0.0f)
    {
        const float step = ROAD_SECTION_SPACING / len;
        CVector3 pos;
        float t = 0.0f;
        if (builder.pending.x == NO_PIECE)
        {
            builder.start = a;
            pos = a;
        }
        else
        {
            // The next cross-section falls 2 units along the road from the pending centre.
            pos = builder.pending;
            // One step is taken off because the loop adds it first. A 5-unit first piece makes
            // sections at 0 and 2, leaves 4 pending and carries 1; on a 10-unit next piece t
            // starts at 0.1 - 0.2, so the first point lies 1 unit in.
            t = (ROAD_SECTION_SPACING - carry) / len - step;
        }
        for (t += step; t <= 1.0f; t += step)
        {
            const CVector3 next{a.x + dx * t, a.y, a.z + dz * t};
            addSection(pos, next);
            pos = next;
        }
        builder.pending = pos;
        carry = distanceXZ(pos, b);
    }
    // Exact equality: a loop must end on the very coordinates it began with. Each piece sets this
    // anew, so the last one decides.
    closed = b.x == builder.start.x && b.z == builder.start.z;
}

void CRoad::addCurved(
    const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector3& p3, float& carry)
{
    RoadBuilder& builder = gRoadBuilder;
    closed = 0;
    builder.lastEnd = p3;
    builder.lastCurved = true;
    const Bezier bx(p0.x, p1.x, p2.x, p3.x);
    const Bezier bz(p0.z, p1.z, p2.z, p3.z);
    const auto at = [&](float t) { return CVector3{bx.at(t), 0.0f, bz.at(t)}; };
    // The parameter of a 2-unit chord from the start, by bisection.
    float lo = 0.0f, hi = 1.0f, mid = 0.0f, error = 1.0e6f;
    // On a curve whose ends are less than 2 units apart the error may never reach 0; the limit of
    // 32 halvings then ends the search.
    for (int i = 0; std::fabs(error) > 0.0001f && i < 32; ++i)
    {
        mid = (lo + hi) * 0.5f;
        error = ROAD_SECTION_SPACING - distanceXZ(at(0.0f), at(mid));
        (error < 0.0f ? hi : lo) = mid;
    }
    // Samples about 0.1 unit apart near the start. Their chords are added up below, since equal
    // steps of t do not cover equal lengths along a curve.
    const float dt = mid / 20.0f;
    CVector3 pos = p0;
    if (builder.pending.x == NO_PIECE)
    {
        builder.start = p0;
        addSection(p0, at(dt));
        builder.pending = p0;
    }
    float acc = 0.0f;
    // A step of 0 would never move t on, hence the test of dt.
    for (float t = dt; dt > 0.0f && t <= 1.0f; t += dt)
    {
        const CVector3 next = at(t);
        acc += distanceXZ(pos, next);
        if (acc >= ROAD_SECTION_SPACING)
        {
            acc = 0.0f;
            // The section stands at the sample before the one that completed the 2 units, facing
            // that one, so it follows the curve's local direction.
            addSection(pos, next);
            builder.pending = next;
        }
        pos = next;
    }
    builder.pending = pos;
    const CVector3 end = at(1.0f);
    acc += distanceXZ(pos, end);
    if (acc >= ROAD_SECTION_SPACING)
    {
        acc = 0.0f;
        addSection(builder.pending, end);
        builder.pending = end;
    }
    carry = acc;
    closed = p3.x == builder.start.x && p3.z == builder.start.z;
}

void CRoad::finish(const CVector3& lastPoint)
{
    const RoadBuilder& builder = gRoadBuilder;
    const CVector3& end = builder.lastEnd;
    if (closed && builder.haveFirst && pointCount < MAX_ROAD_SECTIONS)
    {
        // Repeating the first section joins the last segment to the start without a gap.
        edgeA[size_t(pointCount)] = builder.firstA;
        edgeB[size_t(pointCount)] = builder.firstB;
        ++pointCount;
    }
    else if (builder.pending.x == NO_PIECE)
    {
        // no piece made a cross-section: nothing to cap
    }
    else if (builder.lastCurved)
    {
        // A Bezier curve ends in the direction from its third control point to its end, so the cap
        // faces that way.
        addSection(end, vectorAdd(end, vectorSubtract(end, lastPoint)));
    }
    else
    {
        addSection(end, vectorAdd(end, vectorSubtract(end, builder.pending)));
    }
    edgeA.resize(size_t(pointCount));
    edgeA.shrink_to_fit();
    edgeB.resize(size_t(pointCount));
    edgeB.shrink_to_fit();
    // One bit per section, rounded up to whole words: 33 sections take 2. The vector is empty
    // before this, so no segment may be marked or tested earlier.
    drawnSegments.assign((size_t(pointCount) + 31) / 32, 0u);
}

// Follows up to four open runs, one per cell slot, and hands out a span when a run's cell is left.
// If segments 0 to 4 touch cell A and segments from 4 on touch B, A gets the span 0 to 5 and B
// starts at 4, so both hold segment 4.
void CRoad::linkToClusters()
{
    if (gTerrain == nullptr)
    {
        return;
    }
    const auto giveSpan = [this](const std::pair<int, int>& cell, int first, int last)
    {
        // A cell without a cluster gets no span.
        if (CCluster* cluster = gTerrain->getCluster(CTerrain::cellIndex(cell.first, cell.second)))
        {
            cluster->addRoadSpan(new CRoadSpan(this, first, last));
        }
    };
    using Cells = std::array<std::pair<int, int>, 4>;
    const std::pair<int, int> none{-1, -1};
    Cells previous{none, none, none, none};
    std::array<int, 4> previousStart{-1, -1, -1, -1};
    for (int i = 0; i + 1 < pointCount; ++i)
    {
        Cells current;
        roadSegmentCells(current, edgeA[size_t(i)], edgeB[size_t(i)], edgeA[size_t(i) + 1],
                         edgeB[size_t(i) + 1]);
        std::array<int, 4> start{-1, -1, -1, -1};
        for (size_t k = 0; k < 4; ++k)
        {
            if (previousStart[k] == -1)
            {
                continue;
            }
            size_t j = 0;
            while (j < 4 && current[j] != previous[k])
            {
                ++j;
            }
            // A cell can change slots: the high-x cell of a border segment becomes slot 0 once the
            // road lies wholly inside it. Its run must go on there, not start again.
            const size_t slot = current[k] == previous[k] ? k : j;
            if (slot < 4)
            {
                start[slot] = previousStart[k];
            }
            else
            {
                giveSpan(previous[k], previousStart[k], i);
            }
        }
        for (size_t k = 0; k < 4; ++k)
        {
            if (current[k] != none && start[k] == -1)
            {
                start[k] = i;
            }
        }
        previous = current;
        previousStart = start;
    }
    for (size_t k = 0; k < 4; ++k)
    {
        if (previousStart[k] != -1)
        {
            // Runs still open at the road's end are closed at the last section.
            giveSpan(previous[k], previousStart[k], pointCount - 1);
        }
    }
}

// Compares squared x-z distances; the height is ignored, and of equally near points the last one
// visited wins. Without roads index is left untouched.
void findNearestRoadPoint(float x, float, float z, CRoad** road, int* index)
{
    if (gRoadList.isEmpty())
    {
        *road = nullptr;
        return;
    }
    float best = 1.0e30f;
    for (CRoad* r = gRoadList.first(); r != nullptr; r = gRoadList.next())
    {
        for (int i = 0; i < r->pointCount; ++i)
        {
            const float dx = r->edgeB[size_t(i)].x - x;
            const float dz = r->edgeB[size_t(i)].z - z;
            const float d2 = dx * dx + dz * dz;
            if (d2 <= best)
            {
                *road = r;
                *index = i;
                best = d2;
            }
        }
    }
}

bool roadPointsCoincide(CRoad* roadA, int i, CRoad* roadB, int j)
{
    if (roadA == roadB && i == j)
    {
        return true;
    }
    const CVector3& a = roadA->edgeB[size_t(i)];
    const CVector3& b = roadB->edgeB[size_t(j)];
    // The limit is on the squared distance, so points up to about 0.03 units apart coincide,
    // whatever their heights.
    return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z) < 0.001f;
}

// Two null roads do not count as the same.
bool isSameRoad(const CRoad* a, const CRoad* b) { return a != nullptr && a == b; }
