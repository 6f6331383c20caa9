/*
 * Fires a shell that sticks to a vehicle and gasses it. strike attaches the shell and restarts its
 * age; from then on update pours gas, tints the screen of a player inside and, once the gassing
 * time is reached, ejects the driver, before CShell::update does the rest. The age since the
 * strike drives both the ejection and the tint. beginEffectC in strike is matched by endEffectC in
 * expire, and the shells share one counted material.
 */
#include "weapons/CChipGasShell.h"

#include "core/ArchiveStream.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "display/CVertexPool.h"
#include "display/CameraGlobals.h"
#include "display/PolygonRecord.h"
#include "display/RenderRequest.h"
#include "display/Vertex.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"

#include <algorithm>
#include <cstdlib>

CMaterial* gChipGasMaterial = nullptr;

namespace
{
constexpr float GAS_SIDEWAYS = 4.0f; // the spread of the gas particles' velocities
constexpr float GAS_FORWARD = 1.8f;
constexpr float GAS_RISE = 2.0f;
constexpr uint32_t GAS_GREEN = 0x00c0ff00u; // red 0xc0, green 0xff, blue 0
constexpr int32_t OVERLAY_PRIORITY = 1;
constexpr int32_t OVERLAY_STATE = RENDER_OVERLAY | 13;

// ((rand() mod 1000) - 500) / 500: -1 to just under 1.
float randomUnit() { return static_cast<float>(std::rand() % 1000 - 500) / 500.0f; }
} // namespace

CChipGasShell::CChipGasShell(
    CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CShell(launcher, speed, flight, hitDamage, aimAssist)
{
    hitSound = CSoundManager::createSound("Wkarhit.wav", this, 10, 7, 8, 0);
    effectSound = CSoundManager::createSound("chiphiss.wav", this, 11, 7, 8, 0);
    CSoundManager::setSoundDistances(effectSound, 5, 50);
    coughSound = CSoundManager::createSound("cough.wav", this, 10, 8, 8, 0);
    CSoundManager::setSoundDistances(coughSound, 5, 50);
    // A later shell adds a reference to the shared material, which its destructor gives back. The
    // first one makes the material, with texture -1 when there is no display manager.
    if (gChipGasMaterial != nullptr)
    {
        gChipGasMaterial->addRef();
        return;
    }
    gChipGasMaterial = new CMaterial();
    gChipGasMaterial->textures[0] =
        gDisplayManager != nullptr ? gDisplayManager->findTexture(GAS_TEXTURE, 1, 0) : -1;
}

CChipGasShell::~CChipGasShell()
{
    if (coughSound != nullptr)
    {
        CSoundManager::releaseSound(coughSound);
    }
    // Clearing the pointer with the last reference makes the next shell build a new material;
    // otherwise its constructor would call addRef on a freed one.
    if (gChipGasMaterial->release() == 0)
    {
        gChipGasMaterial = nullptr;
    }
}

bool CChipGasShell::save(FILE* stream)
{
    return writeInt(stream, SAVE_CODE) && CShell::save(stream);
}

void CChipGasShell::afterStep(float) { layTrail(TRAIL_EFFECT); }

void CChipGasShell::onHit(SegmentHit& hit) { strikeOrDie(hit, CHIP_SHIELD); }

CCombatVehicle* CChipGasShell::struckVehicle() const
{
    return struckObject != nullptr && struckObject->isKindOf(CCombatVehicle::TAG)
               ? static_cast<CCombatVehicle*>(struckObject)
               : nullptr;
}

void CChipGasShell::strike(CObjectHeader* object, CVector3* hitPoint)
{
    stickTo(object, hitPoint);
    age = 0.0f;
    CCombatVehicle* vehicle = struckVehicle();
    if (vehicle == nullptr)
    {
        return;
    }
    vehicle->beginEffectC(transform.row(3));
    if (hitSound != nullptr)
    {
        CSoundManager::playSound(hitSound, -1);
    }
    // The cough needs a driver who can still be gassed: an empty or killed vehicle only gets the
    // hit sound.
    if (vehicle->driver != nullptr && (vehicle->stateFlags & CEntity::KILLED) == 0 &&
        coughSound != nullptr)
    {
        CSoundManager::playSound(coughSound, -1);
    }
}

void CChipGasShell::stickTo(CObjectHeader* object, CVector3* hitPoint)
{
    CShell::stickTo(object, hitPoint);
    effectRunning = true;
    if (age > GASSING_TIME)
    {
        gassing = true;
    }
}

void CChipGasShell::update(float dt)
{
    const CRef<CChipGasShell> keep(this); // the shell's own update may drop its last reference
    CCombatVehicle* vehicle = stuck ? struckVehicle() : nullptr;
    if (vehicle != nullptr)
    {
        // Looks ahead by dt: at age 2.48 with a step of 0.05 the sum 2.53 is past 2.5, so the
        // stage is reached in this update. The flag is set even if nobody can be ejected, so this
        // shell gets one try, and a driver who enters later stays in.
        if (!gassing && age + dt > GASSING_TIME)
        {
            gassing = true;
            if (vehicle->driver != nullptr && (vehicle->stateFlags & CEntity::KILLED) == 0 &&
                vehicle->boardable != 0)
            {
                vehicle->ejectDriver(1);
            }
        }
        pourGas(*vehicle, dt);
        if (gCameraManager != nullptr && gCameraManager->currentHidesTarget() &&
            vehicle == gViewedObject && age < GASSING_TIME)
        {
            drawScreenOverlay(*vehicle);
        }
    }
    CShell::update(dt);
}

void CChipGasShell::pourGas(CCombatVehicle& vehicle, float dt)
{
    if (gEffectManager == nullptr)
    {
        return;
    }
    const CMatrix43& frame = vehicle.transform;
    // The 0.4 follows the vehicle's own up axis and the 0.8 the world's. Upright, the gas leaves
    // 1.2 above the origin; upside down, it still leaves 0.4 above it.
    const CVector3 outlet =
        vectorAdd(vectorAdd(frame.row(3), vectorScale(0.4f, frame.row(1))), {0.0f, 0.8f, 0.0f});
    CVector3 carried;
    vehicle.getVelocity(carried);
    // The fraction is dropped: a step of 0.03 s gives 4 particles from 4.5, one shorter than 1/150
    // s gives none, and from 0.2 s on the cap of 30 holds.
    const int count =
        static_cast<int>(std::min(dt * GAS_PER_SECOND, static_cast<float>(MAX_GAS_PER_STEP)));
    for (int i = 0; i < count; ++i)
    {
        const float a = randomUnit() * GAS_SIDEWAYS;
        const float c = randomUnit() * GAS_FORWARD;
        // Zero to just under 2, so relative to the vehicle the gas rises and does not sink, while
        // the other two axes spread both ways.
        const float e = static_cast<float>(std::rand() % 500) / 500.0f * GAS_RISE;
        CVector3 v = carried;
        v.addAssign(vectorScale(a, frame.row(0)));
        v.addAssign(vectorScale(c, frame.row(2)));
        v.addAssign(vectorScale(e, frame.row(1)));
        gEffectManager->spawn(GAS_EFFECT, &outlet, &v, nullptr, 0.0f);
    }
}

void CChipGasShell::drawScreenOverlay(const CCombatVehicle&)
{
    CCameraView* view = gCameraView;
    if (view == nullptr || gChipGasMaterial == nullptr)
    {
        return;
    }
    CVertexPool& pool = *view->vertexPool;
    // Four vertices in a row are needed; without them the tint is left out for this frame.
    const std::optional<uint16_t> first = pool.alloc(4);
    if (!first)
    {
        return;
    }
    const CClipRect& screen = *view->clipRect;
    // Grows with the age: 1.25 s gives 127, from 127.5 cut down. The caller draws only below the
    // gassing time, which keeps the value within the 8 bits that the shift by 24 leaves for it.
    const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(age / GASSING_TIME * 255.0f));
    const struct
    {
        float x;
        float y;
        TexCoord uv;
    } corners[4] = {{screen.left, screen.top, {0.0f, 0.0f}},
                    {screen.right, screen.top, {1.0f, 0.0f}},
                    {screen.right, screen.bottom, {1.0f, 1.0f}},
                    {screen.left, screen.bottom, {0.0f, 1.0f}}};
    PolygonRecord quad{4, {}};
    for (uint16_t k = 0; k < 4; ++k)
    {
        const auto index = static_cast<uint16_t>(*first + k);
        Vertex& vertex = pool[index];
        vertex.x = corners[k].x;
        vertex.y = corners[k].y;
        vertex.z = 0.0f;
        vertex.rhw = 1.0f;
        vertex.colour = (alpha << 24) | GAS_GREEN;
        vertex.state = VERTEX_FINAL;
        vertex.clipCode = 0;
        vertex.fog = 255;
        vertex.texCoords[0] = corners[k].uv;
        quad.indices[k] = index;
    }
    const RenderRequest request{1,
                                {{OVERLAY_PRIORITY, OVERLAY_STATE, gChipGasMaterial->textures[0]}}};
    view->applyRenderState(request);
    view->addToBuckets(&quad, 1);
    // The quad refers to its vertices by pool index, so the pool is reset only after addToBuckets
    // has been given them.
    pool.reset();
}

// Three cases: a dead shell is left alone, one still in flight simply dies, and a stuck one first
// ends the effect it began on the vehicle and then leaves the body's frame.
void CChipGasShell::expire()
{
    if (!isAlive())
    {
        return;
    }
    if (!stuck)
    {
        die();
        return;
    }
    if (CCombatVehicle* vehicle = struckVehicle())
    {
        vehicle->endEffectC();
    }
    leaveBodyFrame();
}
