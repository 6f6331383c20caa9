#pragma once

#include "core/CHierarchyNode.h"
#include "core/CRefCounted.h"
#include "weapons/CAttachedEffect.h"

class CDroppedMine;
class CEntity;

// The trigger sphere of a dropped mine: any vehicle but the layer inside it sets the mine off.
class CMineEffect : public CAttachedEffect
{
  public:
    static constexpr uint32_t TAG = typeTag("AFXN");
    static constexpr uint32_t KIND_MINE = 64;

    CMineEffect(const CVector3& position, float effectRadius, CDroppedMine* owningMine);

    bool isKindOf(uint32_t tag) const override;
    void onTouched(CHierarchyNode* object) override;

    CDroppedMine* mine; // not counted: the mine outlives its marker's use
};

// A mine laid flat on the ground by the mine dropper: it goes off when another vehicle drives
// into its trigger sphere or by itself once its fuse has burnt down.
class CDroppedMine : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("MINE");
    static constexpr const char* GEOMETRY = "mdmine.six";
    static constexpr int32_t SAVE_CODE = 27;
    static constexpr float FUSE_TIME = 10.0f;     // seconds
    static constexpr float TRIGGER_RADIUS = 3.0f; // units

    // Without a launcher only the shared geometry is loaded: no trigger, no source.
    CDroppedMine(CHierarchyNode* launcher, float flight, float hitDamage);
    ~CDroppedMine() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void detonate();

    CRef<CObjectHeader> source; // the layer; dropped once it dies
    CRef<CObjectHeader> attacker;
    float fuse = 0.0f;
    float damage = 0.0f;
    CRef<CMineEffect> trigger; // also held by the proximity list
};
