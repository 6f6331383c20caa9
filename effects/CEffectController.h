#pragma once

#include "core/CRefCounted.h"

class CCameraView;
struct CEffectRecord;

// Behaviour carried by one effect record, stepped with it every frame and released by it.
class CEffectController : public CRefCounted
{
  public:
    // True when the effect is finished. Clearing the record's EFX_CONTROLLER bit asks the record
    // to release this controller after the call.
    virtual bool step(CEffectRecord& record, float dt, const CCameraView* view) = 0;
};

// Past half its life, the flame leaves one puff of dark smoke (kind 5).
class CDarkSmokeController : public CEffectController
{
  public:
    bool step(CEffectRecord& record, float dt, const CCameraView* view) override;
};

// Past half its life, the fire ball leaves one puff of light smoke (kind 6).
class CLightSmokeController : public CEffectController
{
  public:
    bool step(CEffectRecord& record, float dt, const CCameraView* view) override;
};

struct CVector3;
class CObjectHeader;

// Emitter callback: one puff of light smoke (kind 6) at the point.
void emitLightSmoke(const CVector3& point, const CVector3& velocity, CObjectHeader* owner);
// Emitter callback of a car's exhaust: a puff of smoke (kind 5) greyed by the car's health.
void emitExhaustSmoke(const CVector3& point, const CVector3& velocity, CObjectHeader* owner);
