#pragma once

#include "core/CObjectHeader.h"

#include <cstdint>
#include <cstdio>

class CHierarchyNode;
class CMaterial;

// A bolt growing from a point in the sky down to a target object: a polyline whose tip falls at
// 60 units per second in each of eight sub-steps per update, wanders sideways, steers to the
// target below height 100 and may fork into thinner bolts. Drawn as an additive camera-facing
// ribbon; it ends once its tip is within 10 units above the target.
class CLightning : public CObjectHeader
{
  public:
    static constexpr int32_t MAX_POINTS = 256;
    static constexpr float FORK_WIDTH_FACTOR = 0.7f;
    static constexpr float MIN_FORK_HALF_WIDTH = 0.05f;

    // Joins the world's update and draw lists, which own it once the creator releases its
    // reference.
    CLightning(const CVector3& start, float ribbonHalfWidth, CHierarchyNode* strikeTarget);
    ~CLightning() override;
    CLightning(const CLightning&) = delete;
    CLightning& operator=(const CLightning&) = delete;

    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    int32_t pointCount = 1;
    float halfWidth;
    CVector3 tip;
    CVector3 tipVelocity{0.0f, -60.0f, 0.0f};
    CVector3 tipAcceleration;
    CVector3 points[MAX_POINTS];
    CHierarchyNode* target; // counted
    CVector3 targetPoint;

  private:
    void appendPoint(const CVector3& p);
};

// The material of every bolt, made by the first and cleared with the last.
extern CMaterial* gLightningMaterial;
