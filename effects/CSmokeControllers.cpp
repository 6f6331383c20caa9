#include "effects/CEffectController.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "vehicles/CCombatVehicle.h"

#include <algorithm>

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

void emitExhaustSmoke(const CVector3& point, const CVector3&, CObjectHeader* owner)
{
    const int32_t id = gEffectManager->spawn(5, &point, nullptr, nullptr, 0.0f);
    auto* car = dynamic_cast<CCombatVehicle*>(owner);
    if (id < 0 || car == nullptr)
    {
        return;
    }
    // White at half health or more, darkening to black as the car falls apart.
    const CVehicleDamage& model = car->damage;
    const float most = model.maxArmor + model.maxInternal;
    const float health = most > 0.0f ? 100.0f * (model.armor + model.internal) / most : 0.0f;
    const auto grey = static_cast<uint8_t>(std::clamp(255.0f * health / 50.0f, 0.0f, 255.0f));
    CEffectRecord& record = *gEffectManager->records[static_cast<size_t>(id)];
    record.colour[0] = record.colour[1] = record.colour[2] = grey;
}
