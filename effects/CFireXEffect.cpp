/*
 * Runs a short foam spray on a vehicle and, when its time is up, ends the burning. Each update
 * copies the vehicle's transform into a private emitter and steps it, and the emitter calls
 * emitFireXSpray for each puff that is due. Once the time runs out, update cancels the timed
 * effect, switches off the body fire emitter and marks this effect dead.
 */
#include "effects/CFireXEffect.h"

#include "core/CEntity.h"
#include "core/CRandom.h"
#include "effects/CEffectManager.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "physics/CDamageManager.h"
#include "vehicles/CCombatVehicle.h"

namespace
{

constexpr int32_t FOAM_KIND = 21;
constexpr float SPRAY_SPACING = 0.01f; // seconds

// -1 .. 0.998 from the C library generator.
float signedDraw() { return static_cast<float>(crtRand() % 1000 - 500) / 500.0f; }

} // namespace

CFireXEffect::CFireXEffect(CEntity* vehicle)
    : CHierarchyNode(nullptr, nullptr), owner(vehicle),
      sprayEmitter(new CEmitter(false, SPRAY_SPACING, 0.0f, vehicle, emitFireXSpray))
{
    // The emitter holds the same vehicle as a plain pointer, so this reference also covers the
    // callbacks it makes.
    if (owner != nullptr)
    {
        owner->addRef();
    }
}

CFireXEffect::~CFireXEffect()
{
    if (owner != nullptr)
    {
        owner->release();
    }
    sprayEmitter->release();
}

bool CFireXEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CHierarchyNode::isKindOf(tag);
}

void CFireXEffect::update(float dt)
{
    if (owner == nullptr)
    {
        return;
    }
    if (!owner->isAlive() || (owner->stateFlags & CEntity::KILLED) != 0)
    {
        setAlive(false);
        return;
    }
    sprayEmitter->transform = owner->transform;
    sprayEmitter->update(dt);
    timeLeft -= dt;
    if (timeLeft >= 0.0f)
    {
        return;
    }
    gDamageManager->cancelTimedEffect(owner);
    if (auto* vehicle = dynamic_cast<CCombatVehicle*>(owner))
    {
        vehicle->bodyFireEmitter->enabled = false;
        // Makes the emitter take its position afresh when it next runs, instead of emitting along
        // the way from where the fire went out.
        vehicle->bodyFireEmitter->firstUpdate = true;
    }
    setAlive(false);
}

bool CFireXEffect::load(FILE*) { return true; }

bool CFireXEffect::save(FILE* stream) { return saveNothing(stream); }

void emitFireXSpray(const CVector3&, const CVector3&, CObjectHeader* owner)
{
    // Works from the vehicle's own transform and ignores the emitter's point and velocity. On an
    // upright vehicle the puff starts 0.4 + 0.8 = 1.2 units up.
    auto* entity = dynamic_cast<CEntity*>(owner);
    if (entity == nullptr)
    {
        return;
    }
    const CMatrix43& m = entity->transform;
    CVector3 at = vectorAdd(m.row(3), vectorScale(0.4f, m.row(1)));
    at.y += 0.8f;
    const float a = signedDraw() * 2.0f;
    const float b = signedDraw() * 4.0f;
    const float c = static_cast<float>(crtRand() % 500) / 500.0f;
    CVector3 v = vectorScale(a, m.row(0));
    v.addAssign(vectorScale(b, m.row(2)));
    v.addAssign(vectorScale(c, m.row(1)));
    CVector3 carried;
    entity->getVelocity(carried);
    v.addAssign(carried);
    gEffectManager->spawn(FOAM_KIND, &at, &v, nullptr, 0.0f);
}
