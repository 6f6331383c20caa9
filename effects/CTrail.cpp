/*
 * Keeps the recent path of a moving thing in a ring of points and draws it as a strip of quads
 * turned to the camera. addPoint and moveHead write at the head and refresh the segment behind it;
 * dropOldestThrough shortens the tail and ends the trail below two points. drawStrip walks from
 * tail to head, fills the shared triangle array and submits it before returning. CSmokeTrail adds
 * ageing: its update sets the alpha and width of the points, and its instances share one counted
 * material.
 */
#include "effects/CTrail.h"

#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "effects/ViewVertex.h"

#include <algorithm>
#include <optional>

CMaterial* gSmokeTrailMaterial = nullptr;

namespace
{

constexpr int TRAIL_TRIANGLES = 2 * (TRAIL_MAX_POINTS - 1);
PolygonRecord gTrailTriangles[TRAIL_TRIANGLES]; // shared by every trail's drawing

constexpr float SMOKE_HALF_WIDTH = 0.2f;
constexpr float SMOKE_WIDENING = 0.25f; // half width per second
constexpr float SMOKE_LIFE = 1.0f;      // seconds

// Direction, length and u of the segment from point `from` to p.
void measure(TrailPoint& from, TrailPoint& to, const CVector3& p, float uScale)
{
    // A zero-length segment keeps the zero vector as direction, so nothing is divided by zero;
    // drawStrip then gives the strip no width there.
    from.direction = vectorSubtract(p, from.position);
    from.length = from.direction.length();
    if (from.length > 0.0f)
    {
        from.direction.scale(1.0f / from.length);
    }
    // u grows along the whole trail, so the texture does not slide when old points go. With uScale
    // 0.2, a 3-unit segment that starts at u 1.0 ends at 1.6.
    to.u = from.length * uScale + from.u;
    to.direction = from.direction;
}

} // namespace

// capacity must stay declared before points, because members are initialised in that order and
// points is sized from it. The upper clamp also keeps drawStrip inside gTrailTriangles.
CTrail::CTrail(int32_t ringCapacity, bool faceCameraFlag)
    : CHierarchyNode(nullptr, nullptr), capacity(std::clamp(ringCapacity, 2, TRAIL_MAX_POINTS)),
      points(static_cast<size_t>(capacity)), faceCamera(faceCameraFlag)
{
    joinWorldLists(this, true);
}

void CTrail::update(float) {}

bool CTrail::load(FILE*) { return true; }

bool CTrail::save(FILE* stream) { return saveNothing(stream); }

CMaterial* CTrail::getMaterial() const { return nullptr; }

void CTrail::addPoint(const CVector3& p)
{
    // The count is lowered here and not through dropOldestThrough, so a full ring makes room
    // without ending the trail.
    if (pointCount == capacity)
    {
        tail = nextIndex(tail);
        --pointCount;
    }
    // head starts at -1, so the first point lands in slot 0.
    const int32_t n = nextIndex(head);
    TrailPoint& point = points[static_cast<size_t>(n)];
    point.position = p;
    if (pointCount == 0)
    {
        point.u = 0.0f;
    }
    else
    {
        measure(points[static_cast<size_t>(head)], point, p, uScale);
    }
    point.serial = serial++;
    head = n;
    ++pointCount;
}

void CTrail::moveHead(const CVector3& p)
{
    if (pointCount == 0)
    {
        return;
    }
    TrailPoint& point = points[static_cast<size_t>(head)];
    point.position = p;
    if (pointCount >= 2)
    {
        const int32_t q = head == 0 ? capacity - 1 : head - 1;
        measure(points[static_cast<size_t>(q)], point, p, uScale);
    }
}

void CTrail::dropOldestThrough(int32_t index)
{
    // An index outside the live points empties the ring, as the loop ends only on a match or at
    // count 0.
    while (pointCount > 0)
    {
        const bool last = tail == index;
        --pointCount;
        if (pointCount < 2)
        {
            die();
        }
        tail = nextIndex(tail);
        if (last)
        {
            return;
        }
    }
}

void CTrail::draw(const CMatrix43&, CView* view)
{
    if (view != nullptr && view->isKindOf(CAMERA_VIEW_TAG))
    {
        drawStrip(static_cast<CCameraView&>(*view));
    }
}

void CTrail::drawStrip(CCameraView& view)
{
    if (!isAlive() || pointCount < 2)
    {
        return;
    }
    CVertexPool& pool = *view.vertexPool;
    const CVector3 camera = view.cameraTransform.row(3);
    CVector3 previous[2];
    uint32_t previousColour = 0;
    float previousU = 0.0f;
    int triangles = 0;
    int32_t i = tail;
    for (int32_t k = 0; k < pointCount; ++k, i = nextIndex(i))
    {
        const TrailPoint& point = points[static_cast<size_t>(i)];
        // Perpendicular to both the trail and the line of sight, which turns the strip's flat side
        // to the camera.
        CVector3 side = vectorCross(point.direction, vectorSubtract(camera, point.position));
        const float sideLength = side.length();
        side.scale(sideLength > 0.0f ? 0.9999999f / sideLength : 0.0f);
        CVector3 edge[2];
        view.worldToViewPoint(edge[0],
                              vectorAdd(point.position, vectorScale(point.halfWidth, side)));
        view.worldToViewPoint(edge[1],
                              vectorSubtract(point.position, vectorScale(point.halfWidth, side)));
        // The strip fades out between depths 4 and 1 in front of the camera.
        float a = static_cast<float>(point.alpha);
        if (edge[0].z <= 4.0f)
        {
            a = edge[0].z > 1.0f ? (edge[0].z - 1.0f) / 3.0f * a : 0.0f;
        }
        // State 13 carries the fade in the alpha byte; any other state gets opaque alpha and
        // colours scaled by the fade: red 200 at a = 51 becomes 40.
        const uint32_t colour =
            renderState == 13
                ? static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(point.red) << 16 |
                      static_cast<uint32_t>(point.green) << 8 | static_cast<uint32_t>(point.blue)
                : 0xFF000000u | static_cast<uint32_t>(point.red * a / 255.0f) << 16 |
                      static_cast<uint32_t>(point.green * a / 255.0f) << 8 |
                      static_cast<uint32_t>(point.blue * a / 255.0f);
        // The first point only supplies an edge; each later one closes a quad with four vertices
        // of its own, so 16 points take 60.
        if (k > 0)
        {
            const std::optional<uint16_t> first = pool.alloc(4);
            if (!first)
            {
                break;
            }
            const struct
            {
                const CVector3& p;
                float u;
                float v;
                uint32_t colour;
            } corners[4] = {{edge[0], point.u, vEdgeB, colour},
                            {edge[1], point.u, vEdgeA, colour},
                            {previous[1], previousU, vEdgeA, previousColour},
                            {previous[0], previousU, vEdgeB, previousColour}};
            for (uint16_t c = 0; c < 4; ++c)
            {
                setViewVertex(pool[static_cast<uint16_t>(*first + c)], corners[c].p,
                              corners[c].colour, corners[c].u, corners[c].v, *view.clipRect);
            }
            const uint16_t f = *first;
            gTrailTriangles[triangles++] = {
                3, {f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2)}};
            gTrailTriangles[triangles++] = {
                3, {f, static_cast<uint16_t>(f + 2), static_cast<uint16_t>(f + 3)}};
        }
        // Copied only after the quad is written, as corners refers to these two by reference.
        previous[0] = edge[0];
        previous[1] = edge[1];
        previousColour = colour;
        previousU = point.u;
    }
    const CMaterial* material = getMaterial();
    view.setRenderState(renderState, material != nullptr ? material->textures[0] : -1, -1, 8);
    view.submitPolygons(gTrailTriangles, triangles, true);
    pool.reset();
}

CSmokeTrail::CSmokeTrail(int32_t kind) : CTrail(16, true), smokeKind(kind)
{
    renderState = 14;
    vEdgeA = 0.0f;
    vEdgeB = 0.125f;
    uScale = 0.2f;
    if (gSmokeTrailMaterial == nullptr)
    {
        gSmokeTrailMaterial = new CMaterial();
        gSmokeTrailMaterial->textures[0] =
            gDisplayManager != nullptr ? gDisplayManager->findTexture("trails.tga", 1, 0) : -1;
    }
    else
    {
        gSmokeTrailMaterial->addRef();
    }
}

CSmokeTrail::~CSmokeTrail()
{
    // Clearing the pointer makes the next smoke trail create a new material instead of counting up
    // a dead one.
    if (gSmokeTrailMaterial->release() == 0)
    {
        gSmokeTrailMaterial = nullptr;
    }
}

CMaterial* CSmokeTrail::getMaterial() const { return gSmokeTrailMaterial; }

void CSmokeTrail::addPoint(const CVector3& p)
{
    CTrail::addPoint(p);
    TrailPoint& point = points[static_cast<size_t>(head)];
    point.halfWidth = SMOKE_HALF_WIDTH;
    point.life = SMOKE_LIFE;
    point.red = point.green = point.blue = 255;
}

void CSmokeTrail::update(float dt)
{
    int32_t i = tail;
    for (int32_t k = pointCount; k > 0 && pointCount > 0; --k)
    {
        TrailPoint& point = points[static_cast<size_t>(i)];
        // Taken before a possible drop. The slot itself stays valid afterwards, since dropping
        // erases nothing from the vector.
        const int32_t next = nextIndex(i);
        point.life -= dt;
        if (point.life < 0.0f)
        {
            dropOldestThrough(i);
        }
        const float age = SMOKE_LIFE - point.life;
        // Invisible for the first 0.05 s, full until 0.5 s, then linear down to 0 at 1 s: age 0.75
        // gives f = 0.5 and alpha 127.
        const float f = age < 0.05f ? 0.0f : age > 0.5f ? 1.0f - (age - 0.5f) * 2.0f : 1.0f;
        point.alpha = static_cast<int32_t>(255.0f * std::max(f, 0.0f));
        point.halfWidth += SMOKE_WIDENING * dt;
        i = next;
    }
}
