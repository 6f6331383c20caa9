/*
 * Makes a flame record follow a burning entity. emitBodyFlame spawns the record and gives it a
 * controller, whose constructor picks a spot on the body once; step then carries that spot along
 * with the owner's transform until the owner is gone. The spot is kept in the owner's coordinates,
 * so the movement of the vehicle needs no handling of its own.
 */
#include "effects/CBodyFireController.h"

#include "core/CEntity.h"
#include "core/CRandom.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "meshes/CMesh.h"
#include "meshes/CQuickMesh.h"

namespace
{

constexpr int32_t FLAME_KIND = 26;
constexpr int32_t SMOKE_KIND = 5;

bool isGone(const CEntity* entity)
{
    return !entity->isAlive() || (entity->stateFlags & CEntity::KILLED) != 0;
}

CVector3 placed(const CMatrix43& m, const CVector3& p)
{
    CVector3 out;
    m.transformPoints(&out, &p, 1);
    return out;
}

// From 0 to 0.99 in steps of 0.01, never 1.
float percent() { return static_cast<float>(random15() % 100) * 0.01f; }

} // namespace

CBodyFireController::CBodyFireController(CEntity* burning)
    : owner(burning), bodyFrame(burning->findNode("BDY", true))
{
    // The reference keeps the owner in memory after its death, so that step can still ask whether
    // it is gone.
    owner->addRef();
    pickSurfacePoint();
}

CBodyFireController::~CBodyFireController() { owner->release(); }

void CBodyFireController::pickSurfacePoint()
{
    CMesh* mesh = bodyFrame != nullptr ? bodyFrame->getCurrentMesh() : nullptr;
    if (mesh == nullptr || mesh->quickMeshes.empty())
    {
        return;
    }
    const CMatrix43 world = bodyFrame->getWorldTransform(nullptr);
    for (int k = 1; k <= TRIES; ++k)
    {
        const CQuickMesh& quick = *mesh->quickMeshes[random15() % mesh->quickMeshes.size()];
        if (quick.triangles.empty())
        {
            continue;
        }
        const QuickTriangle& triangle = quick.triangles[random15() % quick.triangles.size()];
        CVector3 normal;
        world.rotateVector(normal, {triangle.plane[0], triangle.plane[1], triangle.plane[2]});
        // The demand for an upward face relaxes with every try, so steep bodies get a point too.
        if (normal.y <= 0.7f - 0.005f * static_cast<float>(k))
        {
            continue;
        }
        CVector3 corners[3];
        for (int c = 0; c < 3; ++c)
        {
            const uint32_t v = triangle.vertex[c];
            const uint32_t p = v < quick.vertices.size() ? quick.vertices[v].positionIndex : 0;
            corners[c] = p < quick.positions.size() ? quick.positions[p] : CVector3{};
        }
        // b is drawn from what a leaves over, so a + b stays below 1 and the point lies within the
        // triangle: a = 0.6 leaves b less than 0.4.
        const float a = percent();
        const float b = (1.0f - a) * percent();
        CVector3 p = vectorAdd(corners[0], vectorScale(a, vectorSubtract(corners[1], corners[0])));
        p.addAssign(vectorScale(b, vectorSubtract(corners[2], corners[0])));
        p.y -= 0.25f;
        CMatrix43 toOwner;
        owner->transform.inverse(toOwner);
        // From the body frame's coordinates to the world, then into the owner's, because step
        // applies only the owner's transform.
        localPoint = placed(toOwner, placed(world, p));
        break;
    }
    // Between 0.375 and just under 0.75. The early return above keeps the default instead.
    riseRate = (percent() * 0.5f + 0.5f) * 0.75f;
}

bool CBodyFireController::step(CEffectRecord& record, float dt, const CCameraView*)
{
    if (isGone(owner))
    {
        return true;
    }
    // Runs from 0 to 1 over the life, which must not be zero.
    const float f = (record.lifeTime - record.timeLeft) / record.lifeTime;
    record.height = f * riseRate;
    // Adds up to riseRate over the whole life: with a rate of 0.5 and a life of 2 seconds, a step
    // of 0.1 lifts the spot by 0.025.
    localPoint.y += dt * riseRate / record.lifeTime;
    record.position = placed(owner->transform, localPoint);
    if (f > 0.5f && !smokeSpawned)
    {
        gEffectManager->spawn(SMOKE_KIND, &record.position, nullptr, nullptr, 0.0f);
        smokeSpawned = true;
    }
    return false;
}

void emitBodyFlame(const CVector3&, const CVector3&, CObjectHeader* owner)
{
    auto* entity = dynamic_cast<CEntity*>(owner);
    if (entity == nullptr || isGone(entity) || gEffectManager == nullptr)
    {
        return;
    }
    const int32_t id = gEffectManager->spawn(FLAME_KIND, nullptr, nullptr, nullptr, 0.0f);
    if (id < 0)
    {
        return;
    }
    CEffectRecord& record = *gEffectManager->records[static_cast<size_t>(id)];
    // The record's present controller is released before its pointer is overwritten; otherwise
    // that reference would be lost.
    if (record.controller != nullptr)
    {
        record.controller->release();
    }
    record.controller = new CBodyFireController(entity);
}
