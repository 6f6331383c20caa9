/*
 * Sticks an electric shell to what it hits and plays the shock that follows. The strike override
 * attaches the shell, restarts age, begins the vehicle's effect and drops a lightning bolt. From
 * then on drawing drives the show: drawAt compares age with SHOCK_DELAY, throws the sparks once
 * and draws the overlay over the struck body, with effectRunning remembering that the shock has
 * begun. When time runs out, expire ends the vehicle's effect and detaches the shell.
 */
#include "weapons/CHavikShell.h"

#include "core/ArchiveStream.h"
#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CDisplayManager.h"
#include "display/CVertexPool.h"
#include "display/PolygonRecord.h"
#include "display/RenderRequest.h"
#include "display/Vertex.h"
#include "effects/CEffectManager.h"
#include "effects/CLightning.h"
#include "effects/EffectGlobals.h"
#include "meshes/CMesh.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/BodyShell.h"

#include <array>
#include <cstdlib>

namespace
{
constexpr int32_t OVERLAY_RENDER_STATE = 14; // textured, added to what lies below

// The texture corners of a triangle's three vertices for each flicker phase.
constexpr TexCoord FLICKER_CORNERS[3][3] = {
    {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}},
    {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}},
    {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}},
};

// ((rand() mod 1000) - 500) / 500: -1 to just under 1.
float randomUnit() { return static_cast<float>(std::rand() % 1000 - 500) / 500.0f; }
} // namespace

int CHavikShell::gFlickerPhase = 0;

CHavikShell::CHavikShell(
    CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CShell(launcher, speed, flight, hitDamage, aimAssist)
{
    hitSound = CSoundManager::createSound("Wkarhit.wav", this, 10, 6, 8, 0);
    effectSound = CSoundManager::createSound("wkarhav2.wav", this, 11, 6, 8, 0);
}

bool CHavikShell::isKindOf(uint32_t tag) const { return tag == TAG || CShell::isKindOf(tag); }

bool CHavikShell::save(FILE* stream) { return writeInt(stream, SAVE_CODE) && CShell::save(stream); }

void CHavikShell::afterStep(float) { layTrail(TRAIL_EFFECT); }

void CHavikShell::onHit(SegmentHit& hit) { strikeOrDie(hit, ELECTRO_SHIELD); }

void CHavikShell::strike(CObjectHeader* object, CVector3* hitPoint)
{
    // Must come before age is cleared: stickTo reads the flight time to decide whether the overlay
    // starts at once. A shell that flew 0.5 s passes the 0.3 s test here, while one that flew 0.1
    // s waits for drawAt.
    stickTo(object, hitPoint);
    age = 0.0f;
    if (object->isKindOf(CCombatVehicle::TAG))
    {
        static_cast<CCombatVehicle*>(object)->beginEffectA(transform.row(3));
    }
    if (hitSound != nullptr)
    {
        CSoundManager::playSound(hitSound, -1);
    }
    const CVector3 below = hitPoint != nullptr ? *hitPoint : getWorldTransform(nullptr).row(3);
    CLightning* bolt =
        new CLightning(vectorAdd(below, {0.0f, BOLT_HEIGHT, 0.0f}), BOLT_HALF_WIDTH, this);
    bolt->release(); // the world's lists keep it
}

void CHavikShell::stickTo(CObjectHeader* object, CVector3* hitPoint)
{
    CShell::stickTo(object, hitPoint);
    if (age > SHOCK_DELAY)
    {
        effectRunning = true;
    }
}

void CHavikShell::expire()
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
    // Undoes the beginEffectA call made in strike, so it has to run while struckObject is still
    // known.
    if (struckObject != nullptr && struckObject->isKindOf(CCombatVehicle::TAG))
    {
        static_cast<CCombatVehicle*>(struckObject)->endEffectA();
    }
    leaveBodyFrame();
}

bool CHavikShell::drawAt(const CMatrix43& matrix, CView* view)
{
    if (stuck && age > SHOCK_DELAY && !effectRunning)
    {
        burstIntoSparks();
        // Latches the shock, so later frames skip the burst and go straight to the overlay.
        effectRunning = true;
    }
    if (effectRunning && bodyFrame != nullptr)
    {
        const CMesh* mesh = bodyFrame->getCurrentMesh();
        if (mesh != nullptr && !bodyFrame->isHidden())
        {
            drawOverlay(*mesh, bodyFrame->getWorldTransform(nullptr), view);
        }
    }
    return CShell::drawAt(matrix, view);
}

void CHavikShell::burstIntoSparks()
{
    const CMatrix43 world = getWorldTransform(nullptr);
    const CVector3 forward = world.row(2);
    const CVector3 at = world.row(3);
    // Sparks fly back along the shell's path and slightly up. With forward (0, 0, 1) the base is
    // (0, 1.8, -6), and each spark then strays by up to 5 sideways and 4 vertically.
    const CVector3 base = vectorScale(6.0f, {-forward.x, -forward.y + 0.3f, -forward.z});
    for (int i = 0; i < SPARKS; ++i)
    {
        CVector3 v = base;
        v.x += randomUnit() * 5.0f;
        v.y += randomUnit() * 4.0f;
        v.z += randomUnit() * 5.0f;
        if (gEffectManager != nullptr)
        {
            gEffectManager->spawn(SPARK_EFFECT, &at, &v, nullptr, 0.0f);
        }
    }
}

void CHavikShell::drawOverlay(const CMesh& mesh, const CMatrix43& world, CView* view)
{
    if (mesh.faces.empty() || view == nullptr || !view->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    // Phase 0 moves to 1 or 2, phase 1 to 2 or 0, and phase 2 to 0, so two overlays in a row never
    // share corners and the index stays within the table. The counter is shared by all shells.
    gFlickerPhase += 1 + std::rand() % 2;
    if (gFlickerPhase > 2)
    {
        gFlickerPhase = 0;
    }
    const int texture =
        gDisplayManager != nullptr ? gDisplayManager->findTexture(OVERLAY_TEXTURE, 1, 0) : -1;
    drawBodyShell(mesh, world, view, 0xFFFFFFFFu, FLICKER_CORNERS[gFlickerPhase],
                  OVERLAY_RENDER_STATE, texture);
}
