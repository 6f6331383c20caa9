#pragma once

#include "core/CHierarchyNode.h"

#include <vector>

class CMaterial;

// The flat glowing ring that spreads over the ground after an explosion (kind 1) or the uplink
// beam's strike (kind 0, which first drops toward the ground). Purely visual: it lives in the
// world's update and draw lists until its time runs out.
class CShockwave : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("SHKW");
    static constexpr int32_t UPLINK = 0;
    static constexpr int32_t EXPLOSION = 1;
    static constexpr int32_t DROPPING = 1;
    static constexpr int32_t GROWING = 2;

    // Joins the world's update and draw lists, each holding a reference of its own.
    CShockwave(const CVector3* where, int32_t waveKind);
    ~CShockwave() override;
    CShockwave(const CShockwave&) = delete;
    CShockwave& operator=(const CShockwave&) = delete;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    CMaterial* material; // counted; shared by the live waves of the kind
    CVector3 centre;
    std::vector<CVector3> points;
    std::vector<CVector3> directions; // outward, horizontal, unit
    float timeLeft;
    float dropTimer;
    int32_t kind;
    int32_t phase;
    int32_t segmentCount;
    float spreadSpeed;
    float life;
    float vStep;
    float birthHalfWidth;
};

// The shared material of each kind; null while no wave of the kind lives.
extern CMaterial* gShockwaveMaterials[2];
