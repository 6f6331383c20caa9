#pragma once

#include "core/CHierarchyNode.h"

class CCameraView;
class CMaterial;

// A flat square on the water that grows from nothing and fades in and out: the wake of a wheel
// in water, or without a direction the ring of a raindrop.
class CWake : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("WAKE");

    // direction null for a rain ring; speed in units per second.
    CWake(const CVector3& at, const CVector3* travel, float speed);
    ~CWake() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    // The square's corners in the world, in texture order (0, 0), (1, 0), (1, 1), (0, 1).
    void corners(CVector3 out[4]) const;
    // The alpha of this moment: 0 at birth and death, alphaMax at half life.
    int32_t currentAlpha() const;
    void drawSquare(CCameraView& view);

    CVector3 position;  // y the water level at creation
    CVector3 direction; // horizontal unit vector
    float timeLeft;     // seconds
    float life;         // seconds
    int32_t alphaMax;   // at most 127
    int32_t wakeKind;   // 0 rain ring, 1 water wake
};

extern CMaterial* gRainRingMaterial; // "wfx_rain.tga", counted by the rain rings
extern CMaterial* gWakeMaterial;     // "wfx_wake.tga", counted by the wakes
