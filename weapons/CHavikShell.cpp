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

std::array<CVector3, CHavikShell::MAX_OVERLAY_POINTS> gOverlayPoints;
std::array<PolygonRecord, CHavikShell::MAX_OVERLAY_TRIANGLES> gOverlayTriangles;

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
    const size_t triangles = mesh.faces.size();
    if (triangles == 0 || view == nullptr || !view->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    gFlickerPhase += 1 + std::rand() % 2;
    if (gFlickerPhase > 2)
    {
        gFlickerPhase = 0;
    }
    if (mesh.positions.size() > gOverlayPoints.size() || triangles > gOverlayTriangles.size())
    {
        return; // beyond the scratch arrays
    }
    auto& camera = static_cast<CCameraView&>(*view);
    CMatrix43 scaled;
    for (int axis = 0; axis < 3; ++axis)
    {
        scaled.m[axis][axis] = OVERLAY_SCALE;
    }
    CMatrix43 toWorld;
    matrixMultiply(toWorld, scaled, world);
    CMatrix43 toView;
    matrixMultiply(toView, toWorld, camera.worldToView);
    const int points = static_cast<int>(mesh.positions.size());
    toView.transformPointsFast(gOverlayPoints.data(), mesh.positions.data(), points);
    CVertexPool& pool = *camera.vertexPool;
    const std::optional<uint16_t> first = pool.alloc(static_cast<uint16_t>(3 * triangles));
    if (!first)
    {
        return;
    }
    const CClipRect& clip = *camera.clipRect;
    const TexCoord* corners = FLICKER_CORNERS[gFlickerPhase];
    for (size_t t = 0; t < triangles; ++t)
    {
        PolygonRecord& polygon = gOverlayTriangles[t];
        polygon.count = 3;
        for (int k = 0; k < 3; ++k)
        {
            const auto index = static_cast<uint16_t>(*first + 3 * t + k);
            const uint16_t corner = mesh.faces[t].corners[k].positionIndex;
            const CVector3 p = corner < points ? gOverlayPoints[corner] : CVector3{};
            Vertex& vertex = pool[index];
            vertex.x = p.x;
            vertex.y = p.y;
            vertex.z = p.z;
            vertex.rhw = 1.0f / p.z;
            vertex.colour = 0xFFFFFFFFu;
            vertex.state = VERTEX_VIEW;
            vertex.clipCode = p.z < clip.near ? CLIP_NEAR : (p.z > clip.far ? CLIP_FAR : 0);
            vertex.fog = 255;
            vertex.texCoords[0] = corners[k];
            polygon.indices[k] = index;
        }
    }
    const int texture =
        gDisplayManager != nullptr ? gDisplayManager->findTexture(OVERLAY_TEXTURE, 1, 0) : -1;
    camera.setRenderState(OVERLAY_RENDER_STATE, texture, -1, RENDER_NEUTRAL_PRIORITY);
    camera.submitPolygons(gOverlayTriangles.data(), static_cast<int>(triangles), true);
    pool.reset();
}
