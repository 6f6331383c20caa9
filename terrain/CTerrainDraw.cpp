// The terrain's draw: the per-frame upkeep of moving registrations, the part of the grid the view
// can see, and each visible cluster's ground and road spans.
#include "core/CHierarchyNode.h"
#include "display/CCameraView.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "meshes/CLight.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// Each draw turns the sun into one lit colour per palette normal, boxes the ground the view can
// reach, and walks that part of the grid row by row. The palette is lit before the clusters are
// drawn, because each cluster is handed the lit colours. The first draw files the recorded lights
// on the clusters they reach; after that, the upkeep at the start of the walk refiles dynamic
// lights whose cluster rectangle changed. The light manager's cluster list is shared state,
// narrowed to one cluster at a time during the walk.
constexpr int SPOT_LIGHT_KIND = 3;
bool gLightsPending = true; // the first draw attaches the recorded lights

// A light's sphere as the upkeep follows it: a spot light covers the cone ahead of its owner.
bool followedRect(const CLight& light, ClusterRect& rect)
{
    const CMatrix43 world =
        light.owner != nullptr ? light.owner->getWorldTransform(nullptr) : CMatrix43();
    CVector3 centre = world.row(3);
    float radius = light.range;
    if (light.getKind() == SPOT_LIGHT_KIND)
    {
        // The sphere runs from 0.2 of the range behind the owner to the full range ahead. With a
        // range of 50, the centre lies 20 ahead and the radius is 30, so it covers from 10 behind
        // to 50 ahead.
        centre = vectorAdd(centre, vectorScale(0.4f * light.range, world.row(2)));
        radius = 0.6f * light.range;
    }
    const float sphere[4] = {centre.x, centre.y, centre.z, radius};
    return CTerrain::clusterRectOfSphere(sphere, &rect);
}

} // namespace

void CTerrain::draw(const CMatrix43&, CView* view)
{
    // The tag check must precede the cast below, which checks nothing itself.
    if (view == nullptr || !view->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    auto& camera = static_cast<CCameraView&>(*view);
    lightPalette(camera);
    drawClusters(camera, visibleRect(camera));
}

// Without a light manager the lit colours keep their earlier values.
void CTerrain::lightPalette(CCameraView& view)
{
    if (!view.lightManager)
    {
        return;
    }
    const CDirectionalLight& sun = view.lightManager->sun();
    // Rounds down and caps at 255: diffuse 0.8, ambient 0.3 and cosine 1 give 280, stored as 255;
    // cosine 0.5 gives 178.
    const auto channel = [](float diffuse, float ambient, float cosine)
    { return uint32_t(std::min(255.0f, std::floor((diffuse * cosine + ambient) * 255.0f))); };
    // Entry 0 is straight up until a palette is built, and every grid point starts on it.
    for (int i = 0; i < std::max(paletteCount, 1) && i < PALETTE_ENTRIES; ++i)
    {
        // A normal facing away from the sun gets cosine 0, which leaves the ambient light alone.
        const float cosine = std::max(0.0f, sun.direction.dot(palette[i]));
        litPalette[i] = 0xFF000000u | channel(sun.diffuseRed, sun.ambientRed, cosine) << 16 |
                        channel(sun.diffuseGreen, sun.ambientGreen, cosine) << 8 |
                        channel(sun.diffuseBlue, sun.ambientBlue, cosine);
    }
}

void CTerrain::listClustersForLighting(const ClusterRect& rect, CLightManager& lightManager) const
{
    lightManager.clearClusters();
    forEachCluster(rect, [&](CCluster& cluster) { lightManager.addCluster(&cluster); });
}

// The x-z box of the eye and the far corners of the view, grown by a cluster on every side.
IntRect CTerrain::visibleRect(const CCameraView& view) const
{
    // With no clip rectangle all five points fall on the eye, so the result is just the margin
    // around it.
    const float far = view.clipRect ? view.clipRect->far : 0.0f;
    const float t = view.tanHalfFov;
    const float a = view.aspect;
    // The aspect scales the height: far 1000, tangent 0.5 and aspect 0.75 put the corners at 500
    // to either side and 375 up and down.
    const CVector3 local[5] = {{0, 0, 0},
                               {far * t, far * t * a, far},
                               {-far * t, far * t * a, far},
                               {-far * t, -far * t * a, far},
                               {far * t, -far * t * a, far}};
    IntRect rect{TERRAIN_SIZE, TERRAIN_SIZE, 0, 0};
    for (const CVector3& point : local)
    {
        const CVector3 world = point.transformPoint(view.cameraTransform);
        // The clamp keeps huge coordinates within int, with room for the margin added at the end.
        const int x = int(std::clamp(std::floor(double(world.x)), -1.0e8, 1.0e8));
        const int z = int(std::clamp(std::floor(double(world.z)), -1.0e8, 1.0e8));
        rect = {std::min(rect.left, x), std::min(rect.top, z), std::max(rect.right, x),
                std::max(rect.bottom, z)};
    }
    return {rect.left - 32, rect.top - 32, rect.right + 32, rect.bottom + 32};
}

void CTerrain::drawClusters(CCameraView& view, const IntRect& area)
{
    if (gLightsPending)
    {
        gLightsPending = false;
        // The upkeep follows dynamicLights alone, so the static and tag1 records get their
        // clusters here.
        for (auto* records : {&dynamicLights, &staticLights, &tag1Lights})
        {
            for (const TerrainLightRecord& record : *records)
            {
                ClusterRect rect;
                if (followedRect(*record.light, rect))
                {
                    forEachCluster(rect, [&](CCluster& c) { c.addLight(record.light); });
                }
            }
        }
    }
    const int left = std::max(0, cellOf(float(std::max(area.left, minX))));
    const int top = std::max(0, cellOf(float(std::max(area.top, minZ))));
    // The last column and row are inclusive and take in one cluster past the edge's own, up to the
    // grid's last. If left ends up beyond right, nothing is drawn.
    const int right = std::min(GRID_CLUSTERS - 1, cellOf(float(std::min(area.right, endX))) + 1);
    const int bottom = std::min(GRID_CLUSTERS - 1, cellOf(float(std::min(area.bottom, endZ))) + 1);
    refreshMovingEntries();
    // Each cluster's ground is lit by the lights filed on that cluster; objects drawn after the
    // terrain are not lit by the last cluster's.
    for (int row = top; row <= bottom; ++row)
    {
        for (int column = left; column <= right; ++column)
        {
            // The walk relies on every cell holding a cluster; the pointer is used without a
            // check.
            CCluster* cluster = clusters[size_t(row * GRID_CLUSTERS + column)];
            if (view.lightManager)
            {
                listClustersForLighting({column, row, column, row}, *view.lightManager);
            }
            // A cluster whose draw answers false gets neither road spans nor effects.
            if (!cluster->draw(view, litPalette, palette))
            {
                continue;
            }
            if (cluster->roadSpans != nullptr)
            {
                cluster->drawRoadSpans(view);
            }
            drawClusterEffects(*cluster, view);
        }
    }
    if (view.lightManager)
    {
        view.lightManager->clearClusters();
    }
}

void CTerrain::drawClusterEffects(CCluster& cluster, CCameraView& view)
{
    if (gEffectManager == nullptr || cluster.effects == nullptr)
    {
        return;
    }
    // The list itself keeps the walk's position, so nothing called in the loop may walk the same
    // list.
    for (CEffectRecord* record = cluster.effects->first(); record != nullptr;
         record = cluster.effects->next())
    {
        gEffectManager->drawEffects(*record, view);
    }
}

void CTerrain::refreshMovingEntries()
{
    CObjectHeader* object = globalObjects.first();
    while (object != nullptr)
    {
        if (object->isAlive())
        {
            const CVector3 centre = object->localCentre.transformPoint(object->transform);
            const float sphere[4] = {centre.x, centre.y, centre.z, object->localRadius};
            clusterRectOfSphere(sphere, &object->clusterRect);
            object = globalObjects.next();
            continue;
        }
        // The object leaves the list before its reference is given up. The walk resumes from
        // current(), relying on remove to leave the position on the next object to examine.
        globalObjects.remove(object);
        object->release();
        object = globalObjects.current();
    }
    for (auto record = dynamicLights.begin(); record != dynamicLights.end();)
    {
        ClusterRect rect;
        const bool onGrid = followedRect(*record->light, rect);
        // A first row of -1 marks a record filed on no cluster.
        const bool wasOn = record->rect.firstRow != -1;
        const bool dead = !record->light->isAlive();
        const bool moved = !(rect == record->rect);
        CLight* light = record->light;
        if ((dead || moved) && wasOn)
        {
            // Uses the old rectangle, so it must run before the record takes the new one. A light
            // going from columns 3-4 to 4-5 leaves both old columns and is then added to both new
            // ones.
            forEachCluster(record->rect, [light](CCluster& c) { c.removeLight(light); });
        }
        record->rect = rect;
        if (dead)
        {
            // By now no cluster in the record's rectangle lists the light, so its reference can
            // go; the record is erased without refiling it.
            light->release();
            record = dynamicLights.erase(record);
            continue;
        }
        if (moved && onGrid)
        {
            forEachCluster(rect, [light](CCluster& c) { c.addLight(light); });
        }
        ++record;
    }
}
