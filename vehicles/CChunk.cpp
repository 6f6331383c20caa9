/*
 * Moves debris through flight, bounces and rest, and spawns its trail. A creator builds a chunk,
 * gives it a start with launch and hands it over with releaseIntoWorld; from then on update moves
 * it until its lifetime has passed. The trail's callback is the link between motion and effects: a
 * fire chunk changes to smoke when it comes to rest.
 */
#include "vehicles/CChunk.h"

#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "terrain/CTerrain.h"

namespace
{
constexpr int32_t FIRE_KIND = 15;
constexpr int32_t SMOKE_KIND = 5;
constexpr float EMIT_SPACING = 1.5f; // units travelled between puffs

void spawnAt(int32_t kind, const CVector3& point)
{
    if (gEffectManager != nullptr)
    {
        gEffectManager->spawn(kind, &point, nullptr, nullptr, 0.0f);
    }
}

void chunkFlyingEmit(const CVector3& point, const CVector3&, CObjectHeader*)
{
    spawnAt(FIRE_KIND, point);
}

void chunkRestingEmit(const CVector3& point, const CVector3&, CObjectHeader*)
{
    spawnAt(SMOKE_KIND, point);
}
} // namespace

CChunk::CChunk(float lifetimeSeconds, int32_t kind, const MeshFrame* frame)
    : CHierarchyNode(nullptr, nullptr), lifetime(lifetimeSeconds)
{
    makeEmitter(kind);
    if (frame != nullptr)
    {
        buildFromFrame(frame, true);
    }
}

CChunk::CChunk(float lifetimeSeconds, int32_t kind, CMesh* mesh)
    : CHierarchyNode(nullptr, "Chunk"), lifetime(lifetimeSeconds)
{
    makeEmitter(kind);
    if (mesh != nullptr)
    {
        setLodMesh(mesh, 0);
    }
}

CChunk::~CChunk()
{
    if (emitter != nullptr)
    {
        emitter->release();
    }
}

void CChunk::makeEmitter(int32_t kind)
{
    // Other kinds leave emitter null, which is why update and the destructor test it.
    if (kind == FIRE_KIND || kind == SMOKE_KIND)
    {
        emitter = new CEmitter(true, EMIT_SPACING, 0.0f, this,
                               kind == FIRE_KIND ? chunkFlyingEmit : chunkRestingEmit);
    }
}

void CChunk::launch(const CVector3& position,
                    const CVector3& startVelocity,
                    const CVector3& startSpin)
{
    // Only the translation is replaced, so the orientation the chunk already has is kept.
    transform.m[3][0] = position.x;
    transform.m[3][1] = position.y;
    transform.m[3][2] = position.z;
    velocity = startVelocity;
    spin = startSpin;
    flying = 1;
}

void CChunk::releaseIntoWorld()
{
    if (gUpdateList != nullptr)
    {
        // The list's reference is taken before the append, since the list holds a counted pointer.
        addRef();
        gUpdateList->append(this);
    }
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(this, true);
    }
    // Gives up the creator's reference. If neither list nor terrain took the chunk this may
    // destroy it, so callers must not use the pointer afterwards.
    release();
}

void CChunk::update(float dt)
{
    // Tested before any movement; a lifetime of 0 or less never expires.
    if (lifetime > 0.0f && elapsed > lifetime)
    {
        setAlive(false);
        return;
    }
    if (flying)
    {
        CMatrix43 turn;
        turn.setEuler(-spin.y * dt, -spin.x * dt, -spin.z * dt, CVector3());
        CMatrix43 turned;
        // The turn carries no translation and is applied ahead of the transform, so the chunk
        // spins about its own origin without shifting.
        matrixMultiply(turned, turn, transform);
        transform = turned;
        const float g = -gGravity;
        transform.m[3][0] += velocity.x * dt;
        transform.m[3][2] += velocity.z * dt;
        // Uses the velocity from the start of the step, so it must precede the line that changes
        // it. With gravity 20, velocity 10 and dt 0.1 the chunk rises 0.9 and is left with
        // velocity 8.
        transform.m[3][1] += (velocity.y + 0.5f * g * dt) * dt;
        velocity.y += g * dt;
    }
    const float ground = groundHeightAt(transform.m[3][0], transform.m[3][1], transform.m[3][2],
                                        nullptr, nullptr, true);
    if (transform.m[3][1] <= ground)
    {
        if (velocity.y > 0.0f)
        {
            velocity.x = -velocity.x; // inside a slope: turn back
            velocity.z = -velocity.z;
        }
        else
        {
            transform.m[3][1] = ground;
            velocity.y = -0.5f * velocity.y;
            // An impact at -20 rebounds at 10 and flies on; one at -8 rebounds at 4, below
            // REST_SPEED, and ends the flight.
            if (velocity.y < REST_SPEED)
            {
                velocity = CVector3();
                flying = 0;
                if (emitter != nullptr)
                {
                    emitter->callback = chunkRestingEmit;
                }
            }
        }
    }
    if (emitter != nullptr)
    {
        for (int i = 0; i < 3; ++i)
        {
            emitter->transform.m[3][i] = transform.m[3][i];
        }
        emitter->update(dt);
    }
    for (int i = 0; i < 3; ++i)
    {
        // The movement is already in the transform; a leftover translation here would be added
        // again by applyPendingMotion.
        previousTransform.m[3][i] = 0.0f;
    }
    CHierarchyNode::update(dt);
    elapsed += dt;
}

// The pending motion with its translation scaled by the factor, before the transform.
void CChunk::applyPendingMotion(int argument)
{
    CMatrix43 motion = previousTransform;
    for (int i = 0; i < 3; ++i)
    {
        motion.m[3][i] *= float(argument);
    }
    CMatrix43 moved;
    matrixMultiply(moved, motion, transform);
    transform = moved;
    CHierarchyNode::applyPendingMotion(argument);
}

// Reads nothing, to match save, which passes the stream to saveNothing.
bool CChunk::load(FILE*) { return true; }

bool CChunk::save(FILE* stream) { return saveNothing(stream); }
