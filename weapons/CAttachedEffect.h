#pragma once

#include "core/CHierarchyNode.h"

class CGuidedMissile;

// An invisible marker sphere a weapon effect leaves in the world so that moving objects can
// react to it. Not drawn, not stepped and not saved: its maker moves it and removes it.
class CAttachedEffect : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("AFXX");
    static constexpr uint32_t KIND_PAINT = 8;
    static constexpr uint32_t KIND_FLAME = 16;

    // At position, or at the origin without one. The count starts at 1: the maker's reference.
    CAttachedEffect(uint32_t effectKind, const CVector3* position, float effectRadius);

    bool isKindOf(uint32_t tag) const override;
    // The hierarchy's animation step is not run for a marker.
    void update(float dt) override;
    // A marker is never saved: both answer true and touch nothing.
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    // Told by the proximity list that source came within the effect's radius.
    virtual void onTouched(CHierarchyNode* source);
    // Queries no marker class answers differently: false.
    virtual bool reservedQueryA();
    virtual bool reservedQueryB(int first, int second);
    virtual bool reservedQueryC();

    // Appends the marker to gProximityList, which holds a reference of its own.
    void joinProximityList();
    // Takes the marker out of gProximityList and drops the list's reference; the caller's
    // reference keeps it.
    void leaveProximityList();

    // True when point lies within the radius (plus extraRadius when that is not 0).
    bool isInRange(const CVector3& point, float extraRadius) const;

    uint32_t kind; // one bit per effect kind
    float radius;

  protected:
    static constexpr float BURST_DISTANCE_SQUARED = 64.0f; // a missile this near the decoy ends
    static constexpr float LURE_COSINE = -0.3f; // the widest angle off the line to the decoy

    // A decoy's pull: a missile reaching it, or passing close by while it chases something
    // else, ends there; one facing it (not flying away) turns to it.
    void lureMissile(CGuidedMissile& missile);
};
