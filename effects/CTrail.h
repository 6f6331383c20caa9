#pragma once

#include "core/CHierarchyNode.h"

#include <vector>

class CCameraView;
class CMaterial;

// One point of a trail's ring.
struct TrailPoint
{
    CVector3 position;
    CVector3 direction;     // unit vector to the next newer point
    float length = 0.0f;    // distance to the next newer point
    float halfWidth = 0.0f; // of the strip here
    float life = 0.0f;      // seconds left (smoke trails)
    float u = 0.0f;         // length from the first point times uScale
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    int32_t alpha = 255;
    int32_t serial = 0;
};

constexpr int32_t TRAIL_MAX_POINTS = 65; // 128 triangles of the shared drawing array

// A ribbon through the recent positions of a moving thing: a ring of points drawn as a
// camera-facing strip. The owner adds a point when the thing has moved far enough and moves the
// newest point with it in between.
class CTrail : public CHierarchyNode
{
  public:
    // capacity is held within 2 to TRAIL_MAX_POINTS.
    CTrail(int32_t ringCapacity, bool faceCameraFlag);

    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    // Appends a point; on a full ring the oldest point makes room.
    virtual void addPoint(const CVector3& position);
    virtual CMaterial* getMaterial() const;
    virtual void moveHead(const CVector3& position);
    // Drops points from the tail up to and including index; below 2 points the trail dies.
    void dropOldestThrough(int32_t index);
    void drawStrip(CCameraView& view);

    int32_t pointCount = 0;
    int32_t capacity;
    std::vector<TrailPoint> points;
    bool faceCamera;
    int32_t renderState = 14;
    int32_t head = -1;
    int32_t tail = 0;
    int32_t serial = 0;
    float uScale = 0.0f; // texture u per unit of length
    float vEdgeA = 0.0f; // texture v of the two long edges
    float vEdgeB = 1.0f;

  protected:
    int32_t nextIndex(int32_t index) const { return index + 1 == capacity ? 0 : index + 1; }
};

// A trail of 16 smoke points that widen, fade and are dropped after one second; all smoke
// trails share one material with the texture "trails.tga".
class CSmokeTrail : public CTrail
{
  public:
    explicit CSmokeTrail(int32_t kind);
    ~CSmokeTrail() override;

    void update(float dt) override;
    void addPoint(const CVector3& position) override;
    CMaterial* getMaterial() const override;

    int32_t smokeKind;
};

extern CMaterial* gSmokeTrailMaterial; // counted by the smoke trails; null when none lives
