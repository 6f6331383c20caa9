#include "effects/CEffectController.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"

namespace
{

// One puff of smoke of kind once the record is past half its life; then the controller asks to
// be released.
void smokeAtHalfLife(CEffectRecord& record, int32_t kind)
{
    if (0.5f * record.lifeTime > record.timeLeft)
    {
        gEffectManager->spawn(kind, &record.position, nullptr, nullptr, 0.0f);
        record.flags &= ~EFX_CONTROLLER;
    }
}

} // namespace

bool CDarkSmokeController::step(CEffectRecord& record, float, const CCameraView*)
{
    smokeAtHalfLife(record, 5);
    return false;
}

bool CLightSmokeController::step(CEffectRecord& record, float, const CCameraView*)
{
    smokeAtHalfLife(record, 6);
    return false;
}

void emitLightSmoke(const CVector3& point, const CVector3&, CObjectHeader*)
{
    gEffectManager->spawn(6, &point, nullptr, nullptr, 0.0f);
}
