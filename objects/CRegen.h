#pragma once

#include "core/CList.h"
#include "objects/CStructure.h"

#include <memory>

class CCollisionVolume;

// A regeneration pad: in a network game any entity that touches its trigger sphere (at the mesh
// frame "frm-H_REGEN") is marked destroyed, and the touch is reported to the session.
class CRegen : public CStructure
{
  public:
    static constexpr uint32_t TAG = typeTag("GYRO");
    static constexpr int32_t HIT_POINTS = 1000;
    static constexpr uint16_t TOUCH_EVENT = 0x2a49;

    CRegen(const char* objectName, const CRecordCursor* cursor);
    ~CRegen() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void die() override;
    void activate() override;
    void collisionHook(CEntity* other) override;

    std::unique_ptr<CCollisionVolume> triggerTree;
    float triggerRadius = 1.0f;
    CSoundInstance* regenSound = nullptr;

  private:
    void readRegenData(CRecordCursor cursor);
};

// The current world's regeneration pads; borrowed. Null while no world publishes its list.
extern CList<CObjectHeader>* gRegenList;
