/*
 * Turns one effect record into polygons and submits them: a spark triangle for kind 39, a streak
 * for kind 1, otherwise a sprite, with a mirror image where it floats over water. drawEffects
 * first culls by depth, then settles fog and colour, then reserves vertices and builds the shape.
 * Helpers write the vertices either already projected or in view space, and the two sorts go out
 * through different calls of the view. The vertex pool is scratch space: once vertices are
 * reserved, each way out resets it.
 */
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "meshes/CLight.h"
#include "meshes/CLightManager.h"
#include "objects/CLightFlare.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "terrain/WaterLevel.h"

#include <cmath>
#include <optional>

namespace
{

// Depth limits of one distance class: a record is skipped beyond farFactor or nearer than nearest,
// both compared with its view-space depth.
struct Culling
{
    float farFactor; // times the effects-level factor
    float nearest;
};

// Distance classes 1 to 3; class 0 never culls.
constexpr Culling DETAIL_CULLING[4] = {{0.0f, 0.0f}, {90.0f, 6.0f}, {130.0f, 8.0f}, {50.0f, 4.0f}};

float effectsLevel() { return gGameConfig != nullptr ? gGameConfig->specialEffectsSlider : 1.0f; }

uint32_t packColour(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | b;
}

uint8_t screenCode(const CClipRect& clip, float x, float y)
{
    uint8_t code = x < clip.left ? CLIP_LEFT : x > clip.right ? CLIP_RIGHT : 0;
    code |= y < clip.top ? CLIP_TOP : y > clip.bottom ? CLIP_BOTTOM : 0;
    return code;
}

uint8_t depthCode(const CClipRect& clip, float z)
{
    return z < clip.near ? CLIP_NEAR : z > clip.far ? CLIP_FAR : 0;
}

// The shared fields of one vertex of a record's polygon.
struct VertexLook
{
    uint32_t colour;
    // 255 for records without fog, 0 for depths beyond the end of the fog table.
    uint8_t fog;
};

// For positions already on the screen. The clip code covers the four screen edges only, so depth
// has to be checked before; z still supplies the depth value and rhw.
Vertex& screenVertex(CCameraView& view,
                     uint16_t index,
                     float x,
                     float y,
                     float z,
                     const VertexLook& look,
                     float u,
                     float v)
{
    Vertex& vertex = (*view.vertexPool)[index];
    vertex = Vertex{};
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    vertex.rhw = 1.0f / z;
    vertex.colour = look.colour;
    vertex.fog = look.fog;
    vertex.state = VERTEX_PROJECTED;
    vertex.clipCode = screenCode(*view.clipRect, x, y);
    vertex.texCoords[0] = {u, v};
    return vertex;
}

// The counterpart for world positions: it goes only as far as view space, so the clip code tests
// near and far and the vertex is still unprojected.
void viewVertex(CCameraView& view,
                uint16_t index,
                const CVector3& world,
                const VertexLook& look,
                float u,
                float v)
{
    CVector3 p;
    view.worldToViewPoint(p, world);
    Vertex& vertex = (*view.vertexPool)[index];
    vertex = Vertex{};
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.z = p.z;
    vertex.rhw = 1.0f / p.z;
    vertex.colour = look.colour;
    vertex.fog = look.fog;
    vertex.state = VERTEX_VIEW;
    vertex.clipCode = depthCode(*view.clipRect, p.z);
    vertex.texCoords[0] = {u, v};
}

PolygonRecord fourFrom(uint16_t first)
{
    return {4,
            {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
             static_cast<uint16_t>(first + 3)}};
}

// A camera-facing quad about the screen centre (cx, cy), rolled by the record's angle.
PolygonRecord spriteQuad(CCameraView& view,
                         uint16_t first,
                         const CEffectRecord& record,
                         float cx,
                         float cy,
                         float hw,
                         float hh,
                         float z,
                         const VertexLook& look)
{
    // Each corner offset (x, y) is turned to (x cos + y sin, y cos - x sin); a and b hold the
    // width's share, c and e the height's. With sin 1 and cos 0, the corner (-hw, hh) moves to
    // (hh, hw).
    const bool spins = (record.flags & EFX_SPIN) != 0;
    const float a = spins ? hw * record.sinAngle : 0.0f;
    const float b = spins ? hw * record.cosAngle : hw;
    const float c = spins ? hh * record.sinAngle : 0.0f;
    const float e = spins ? hh * record.cosAngle : hh;
    screenVertex(view, first, cx - b + c, cy + e + a, z, look, 0.0f, 0.0f);
    screenVertex(view, first + 1, cx - b - c, cy - e + a, z, look, 0.0f, 1.0f);
    screenVertex(view, first + 2, cx + b - c, cy - e - a, z, look, 1.0f, 1.0f);
    screenVertex(view, first + 3, cx + b + c, cy + e - a, z, look, 1.0f, 0.0f);
    return fourFrom(first);
}

PolygonRecord worldSprite(CCameraView& view,
                          uint16_t first,
                          const CEffectRecord& record,
                          const CVector3& p,
                          const VertexLook& look)
{
    float size[4];
    float centre[4];
    // Projecting width and height as a point at the sprite's depth yields its size on the screen,
    // so it shrinks with distance.
    view.projectPointCentred(size, {record.width, record.height, p.z});
    view.projectPoint(centre, p);
    return spriteQuad(view, first, record, centre[0], centre[1], size[0] / 2.0f, -size[1] / 2.0f,
                      p.z, look);
}

// Additive sprites brighten by their alpha alone; lit ones take the lights at their position.
uint32_t recordColour(const CEffectRecord& record, CCameraView& view)
{
    const uint8_t* c = record.colour;
    // The record's own red, green and blue are ignored here: alpha 128 becomes an opaque grey of
    // 128.
    if (record.renderState == RS_TEXTURE_ADD)
    {
        return packColour(255, c[3], c[3], c[3]);
    }
    if ((record.flags & (EFX_LIT | EFX_SUN_ONLY)) == 0 || !view.lightManager)
    {
        return packColour(c[3], c[0], c[1], c[2]);
    }
    EffectLightRecord lit;
    lit.flags = record.flags;
    // A record on the camera is placed by screen position, so the lights are taken at the eye
    // instead.
    const CVector3 at =
        (record.flags & EFX_CAMERA) != 0 ? view.cameraTransform.row(3) : record.position;
    lit.position[0] = at.x;
    lit.position[1] = at.y;
    lit.position[2] = at.z;
    lit.clusterIndex = record.clusterIndex;
    lit.red = c[0];
    lit.green = c[1];
    lit.blue = c[2];
    lit.alpha = c[3];
    const CCluster* cluster = gTerrain != nullptr && record.clusterIndex >= 0
                                  ? gTerrain->getCluster(record.clusterIndex)
                                  : nullptr; // null: lit by the sun alone
    return view.lightManager->lightObject(lit, cluster);
}

// The record's mirror image in the water plane, in view space, when it floats over a water
// cluster and the image lies within the depth range.
std::optional<CVector3> mirrorInWater(const CEffectRecord& record, CCameraView& view)
{
    if ((record.flags & EFX_REFLECT) == 0 || gTerrain == nullptr || record.clusterIndex < 0)
    {
        return std::nullopt;
    }
    const CCluster* cluster = gTerrain->getCluster(record.clusterIndex);
    if (cluster == nullptr || (cluster->flags & CLUSTER_UNDER_WATER) == 0)
    {
        return std::nullopt;
    }
    CVector3 image = record.position;
    // Mirrored about the water level: with water at 10, a height of 13 becomes 7.
    image.y = 2.0f * gWaterLevel - image.y;
    CVector3 p;
    view.worldToViewPoint(p, image);
    // The image has its own depth, so the depth test the record passed in drawEffects does not
    // cover it.
    if (p.z <= view.clipRect->near || p.z >= view.clipRect->far)
    {
        return std::nullopt;
    }
    return p;
}

} // namespace

void CEffectManager::drawEffects(CEffectRecord& record, CCameraView& view)
{
    // The flare shows even where the record itself is culled.
    if ((record.flags & EFX_FLARE) != 0 && record.flare != nullptr && record.lightNode != nullptr)
    {
        record.flare->drawAt(record.lightNode->getWorldTransform(nullptr), &view);
    }
    const CClipRect& clip = *view.clipRect;
    const bool onCamera = (record.flags & EFX_CAMERA) != 0;
    CVector3 p;
    if (!onCamera)
    {
        view.worldToViewPoint(p, record.position);
        if (p.z < clip.near || p.z > clip.far)
        {
            return;
        }
        const int32_t detail = record.detailClass;
        if ((record.flags & EFX_NO_CULL) == 0 && detail >= 1 && detail <= 3)
        {
            // Runs from 0.5 at level 0 to 1 at level 1, so class 2 is drawn out to depth 65 at
            // level 0 and 130 at level 1.
            const float f = effectsLevel() * 0.5f + 0.5f;
            if (p.z > DETAIL_CULLING[detail].farFactor * f || p.z < DETAIL_CULLING[detail].nearest)
            {
                return;
            }
        }
    }
    VertexLook look{0, 255};
    if ((record.flags & EFX_FOG) != 0 && !onCamera)
    {
        // Entry 0 of the table stands for depth -50: depth 30.7 reads entry 80.
        const int index = static_cast<int>(p.z) + 50;
        look.fog = index < 0                ? 255
                   : index < FOG_TABLE_SIZE ? view.fogController->fogTable[index]
                                            : 0;
    }
    look.colour = recordColour(record, view);
    const bool sprite = record.kind != 39 && record.kind != 1;
    const std::optional<CVector3> mirrored =
        sprite && !onCamera ? mirrorInWater(record, view) : std::nullopt;
    // Three for the spark's triangle, eight for a sprite and its image, four for a lone quad. All
    // are reserved in one block, because the image uses the slots from first + 4.
    const std::optional<uint16_t> pooled = view.vertexPool->alloc(record.kind == 39 ? 3
                                                                  : mirrored        ? 8
                                                                                    : 4);
    if (!pooled)
    {
        return; // the caller left the pool full: nothing can be built
    }
    const uint16_t first = *pooled;
    PolygonRecord polygons[2];
    int count = 0;
    bool inViewSpace = false;
    if (record.kind == 39)
    {
        const float speed = record.carrierVelocity.length();
        if (speed == 0.0f)
        {
            view.vertexPool->reset(); // a spark with no carrier has no direction to trail along
            return;
        }
        const CVector3 d = vectorScale(1.0f / speed, record.carrierVelocity);
        const CVector3 t = vectorSubtract(view.cameraTransform.row(3), record.position);
        // At right angles to the motion and to the line of sight, so the triangle shows its full
        // width to the camera.
        CVector3 side = vectorCross(t, d);
        const float sideLength = side.length();
        if (sideLength == 0.0f)
        {
            view.vertexPool->reset(); // seen end on: no width
            return;
        }
        side.scale(0.9999999f / sideLength);
        const float halfWidth = record.width / 2.0f;
        // The tip trails behind by height times speed, so height acts as a time: 0.05 at speed 40
        // gives a tail of 2 units.
        viewVertex(view, first,
                   vectorSubtract(record.position, vectorScale(record.height * speed, d)), look,
                   0.0f, 0.0f);
        viewVertex(view, first + 1, vectorAdd(record.position, vectorScale(halfWidth, side)), look,
                   0.99f, 0.65f);
        viewVertex(view, first + 2, vectorSubtract(record.position, vectorScale(halfWidth, side)),
                   look, 0.65f, 0.99f);
        polygons[count++] = {
            3, {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)}};
        inViewSpace = true;
    }
    else if (record.kind == 1)
    {
        float size[4];
        view.projectPointCentred(size, {record.width, record.height, p.z});
        const float dt = gGameClock.fixedStep != 0.0 ? static_cast<float>(gGameClock.fixedStep)
                                                     : gGameClock.delta;
        // The streak leans with the camera motion and against the wind: with both zero, its end
        // lies straight above the record by height.
        CVector3 end = vectorSubtract(gCameraTargetMotion, vectorScale(dt, gWind));
        end = vectorAdd(record.position, vectorScale(record.height, end));
        end.y += record.height;
        CVector3 q;
        view.worldToViewPoint(q, end);
        // Both ends are projected next, and at tiny or negative depths the perspective division
        // would blow up or flip the points.
        if (p.z < 1.0f || q.z < 1.0f)
        {
            view.vertexPool->reset();
            return;
        }
        float s0[4];
        float s1[4];
        view.projectPoint(s0, p);
        view.projectPoint(s1, q);
        // The width at the record's end serves both ends, so the streak does not taper; its four
        // vertices also share the depth p.z.
        const float h = size[0] / 2.0f;
        screenVertex(view, first, s0[0] - h, s0[1], p.z, look, 0.0f, 0.0f);
        screenVertex(view, first + 1, s0[0] + h, s0[1], p.z, look, 1.0f, 0.0f);
        screenVertex(view, first + 2, s1[0] + h, s1[1], p.z, look, 1.0f, 1.0f);
        screenVertex(view, first + 3, s1[0] - h, s1[1], p.z, look, 0.0f, 1.0f);
        polygons[count++] = fourFrom(first);
    }
    else if (onCamera)
    {
        // Anchor, width and height are screen units here and skip projection; a depth just past
        // the near plane puts the sprite in front of nearly everything in the scene.
        polygons[count++] =
            spriteQuad(view, first, record, record.screenAnchor[0], record.screenAnchor[1],
                       record.width / 2.0f, record.height / 2.0f, clip.near + 0.1f, look);
    }
    else
    {
        polygons[count++] = worldSprite(view, first, record, p, look);
    }
    // The image reuses the record's colour and fog, and goes out in the same call since texture
    // and render state match.
    if (mirrored)
    {
        polygons[count++] =
            worldSprite(view, static_cast<uint16_t>(first + 4), record, *mirrored, look);
    }
    view.setRenderState(record.renderState, record.texture, -1, 8);
    // The call must match the state the helpers gave the vertices: VERTEX_VIEW for the spark,
    // VERTEX_PROJECTED for the rest.
    if (inViewSpace)
    {
        view.submitPolygons(polygons, count, true);
    }
    else
    {
        view.finishPolygons(polygons, count, true);
    }
    view.vertexPool->reset();
}
