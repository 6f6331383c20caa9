#pragma once

#include "weapons/CShell.h"

class CMesh;

// The shot of the Havik launcher. Stuck to a vehicle it calls a lightning bolt down onto it,
// stalls its engine and, 0.3 s after the strike, bursts into sparks and wraps the vehicle's body
// in a flickering electric overlay until it expires. Electro shielding turns it away.
class CHavikShell : public CShell
{
  public:
    static constexpr uint32_t TAG = typeTag("HKPN");
    static constexpr int32_t SAVE_CODE = 21;
    static constexpr int32_t TRAIL_EFFECT = 37;
    static constexpr int32_t SPARK_EFFECT = 20;
    static constexpr int SPARKS = 65;
    static constexpr int32_t ELECTRO_SHIELD = 0x20;
    static constexpr float SHOCK_DELAY = 0.3f; // seconds after the strike the overlay starts
    static constexpr float BOLT_HEIGHT = 100.0f;
    static constexpr float BOLT_HALF_WIDTH = 0.35f;
    static constexpr float OVERLAY_SCALE = 1.1f;
    static constexpr const char* OVERLAY_TEXTURE = "havik_fx.tga";
    // The overlay's scratch arrays: bodies with more points or triangles get no overlay.
    static constexpr int MAX_OVERLAY_POINTS = 4096;
    static constexpr int MAX_OVERLAY_TRIANGLES = 512;

    CHavikShell(
        CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);

    bool isKindOf(uint32_t tag) const override;
    bool save(FILE* stream) override;
    // The spark burst once the shock starts, the overlay on the body while it lasts, then the
    // shell itself.
    bool drawAt(const CMatrix43& matrix, CView* view) override;
    void afterStep(float dt) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;
    void strike(CObjectHeader* object, CVector3* hitPoint) override;
    // A shell that has lived past the shock delay (a long flight, a reloaded shell) starts its
    // overlay at once, without a spark burst.
    void stickTo(CObjectHeader* object, CVector3* hitPoint) override;

    // Advances by 1 or 2 on every overlay drawn and wraps to 0 past 2; it picks the overlay's
    // texture corners.
    static int gFlickerPhase;

  private:
    void burstIntoSparks();
    void drawOverlay(const CMesh& mesh, const CMatrix43& world, CView* view);
};
