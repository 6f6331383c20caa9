#pragma once

#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "core/CVector3.h"

#include <cstdint>
#include <vector>

class CMaterial;
struct SurfaceQuality;

constexpr int MAX_ROAD_SECTIONS = 10000; // cross-sections a road can hold
constexpr float ROAD_SECTION_SPACING = 2.0f;
constexpr float LANE_WIDTH = 5.0f;

// A strip laid over the terrain: its centre line of straight and Bezier pieces is sampled into
// cross-sections about 2 units apart, each with two edge points set down on the ground. One road
// is built at a time (the builder state is shared); every road is on gRoadList.
class CRoad : public CObjectHeader
{
  public:
    explicit CRoad(const char* objectName);
    ~CRoad() override;

    void update(float dt) override;
    bool save(FILE* stream) override;

    // carry: in/out, the x-z distance from the last centre point without a cross-section to the
    // end of the last piece.
    void addStraight(const CVector3& a, const CVector3& b, float& carry);
    void addCurved(const CVector3& p0,
                   const CVector3& p1,
                   const CVector3& p2,
                   const CVector3& p3,
                   float& carry);
    // Closes a loop or caps the end; lastPoint is the last point of a straight road or the
    // third control point of the last curved piece.
    void finish(const CVector3& lastPoint);
    // Hands the road to the clusters its strip crosses, one span per run of segments.
    void linkToClusters();
    const SurfaceQuality* setTexture(const char* textureName);
    int32_t getEdges(CVector3** a, CVector3** b);

    bool isSegmentDrawn(int i) const { return (drawnSegments[size_t(i) / 32] >> (i % 32)) & 1; }
    void markSegmentDrawn(int i) { drawnSegments[size_t(i) / 32] |= 1u << (i % 32); }

    uint16_t laneCount = 2;
    CMaterial* material = nullptr; // one reference
    uint8_t closed = 0;
    int32_t pointCount = 0;
    std::vector<uint32_t> drawnSegments; // bit i: segment i was drawn in this frame
    std::vector<CVector3> edgeA;
    std::vector<CVector3> edgeB;

  private:
    void addSection(const CVector3& p, const CVector3& q);
};

extern CList<CRoad> gRoadList;

// The second-edge point of all roads nearest the point in x-z; road null without roads.
void findNearestRoadPoint(float x, float y, float z, CRoad** road, int* index);
bool roadPointsCoincide(CRoad* roadA, int i, CRoad* roadB, int j);
bool isSameRoad(const CRoad* a, const CRoad* b);
