/*
 * Combines the sun with the lights listed in the registered clusters and turns the sum into packed
 * colours for terrain vertices, single points, quick meshes and effect records. Every lighting
 * request first advances gLightPass, which the lights' pass test compares against. Quick meshes
 * and effect records gather float triples that are packed at the end, while terrain vertices and
 * points are handed to the lights as packed colours. Quick meshes with a light cache keep their
 * slowly changing part until gStaticLightGeneration moves on, and only tag 3 lights are added
 * afresh.
 */
#include "meshes/CLightManager.h"

#include "display/RenderRequest.h"
#include "display/Vertex.h"
#include "meshes/CQuickMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Caches stamped with another value are rebuilt on their next use. While this is -1 no cache
// counts as valid, since -1 is also the stamp of an unfilled one.
int32_t gStaticLightGeneration = -1;

namespace
{

constexpr float UNIT_LENGTH = 0.9999999f;

// Grows to the largest mesh lit and is reused by each call, so its contents last only until the
// next quick mesh is lit.
std::vector<CVector3> gQuickMeshLight; // the light of the quick mesh being lit, per vertex

uint32_t channelByte(float value)
{
    // Rounds down and saturates: 0.5 gives 127, 1.3 gives 255, and negative or NaN values give 0.
    return value > 0.0f ? static_cast<uint32_t>(std::min(255.0f, std::floor(255.0f * value))) : 0;
}

uint32_t packColour(const CVector3& c)
{
    return 0xFF000000u | channelByte(c.x) << 16 | channelByte(c.y) << 8 | channelByte(c.z);
}

} // namespace

CLightManager::CLightManager() : m_sun(CRef<CDirectionalLight>::adopt(new CDirectionalLight))
{
    // Gives the sun a valid direction first, because setSun keeps the present one when passed a
    // zero vector.
    m_sun->direction = {0.0f, 1.0f, 0.0f};
    setSun(0.5f, 1.0f, 0.2f, 1.0f, 0.8f, 255, 255, 255);
    // Differs from the lastPass of 0 that a new light starts with, so a new light is not mistaken
    // for one already lit.
    gLightPass = 1;
}

void CLightManager::addCluster(const CLitCluster* cluster)
{
    // Clusters beyond the limit are ignored without notice, and their lights then take no part in
    // requests that walk this list.
    if (m_clusterCount < MAX_LIT_CLUSTERS)
    {
        m_clusters[m_clusterCount++] = cluster;
    }
}

void CLightManager::getSun(float& ambientLevel,
                           float& diffuseLevel,
                           float& x,
                           float& y,
                           float& z,
                           uint8_t& r,
                           uint8_t& g,
                           uint8_t& b) const
{
    ambientLevel = m_sun->ambient;
    diffuseLevel = m_sun->diffuse;
    x = m_sun->direction.x;
    y = m_sun->direction.y;
    z = m_sun->direction.z;
    // Reports the base colour, not the current one that a fade may have changed.
    r = static_cast<uint8_t>(m_sun->baseRed);
    g = static_cast<uint8_t>(m_sun->baseGreen);
    b = static_cast<uint8_t>(m_sun->baseBlue);
}

void CLightManager::setSun(float ambientLevel,
                           float diffuseLevel,
                           float x,
                           float y,
                           float z,
                           uint8_t r,
                           uint8_t g,
                           uint8_t b)
{
    diffuseLevel = std::clamp(diffuseLevel, 0.0f, 1.0f);
    ambientLevel = std::clamp(ambientLevel, 0.0f, 1.0f);
    m_sun->baseRed = r;
    m_sun->baseGreen = g;
    m_sun->baseBlue = b;
    // Cancels any running fade, so updateFade takes the new base colour at once. This has to
    // precede setAmbient and setDiffuse, which derive their values from the current colour.
    m_sun->fadeTime = -1.0;
    m_sun->updateFade();
    m_sun->setAmbient(ambientLevel);
    m_sun->setDiffuse(diffuseLevel);
    // Any length is accepted and normalised: (0.2, 1, 0.8) has length about 1.296 and becomes
    // about (0.154, 0.772, 0.617).
    const CVector3 d(x, y, z);
    const float length = d.length();
    if (length > 0.0f)
    {
        m_sun->direction = vectorScale(UNIT_LENGTH / length, d);
    }
}

// Visits every listing, so a light in two clusters is passed to the call twice; the pass test
// inside the light's own methods has to reject the repeat. A cluster may have no list for a tag.
template <typename Call> void CLightManager::eachListedLight(int32_t tag, Call call)
{
    for (int32_t c = 0; c < m_clusterCount; ++c)
    {
        if (const CList<CLight>* lights = m_clusters[c]->lightList(tag))
        {
            for (CLight* light : *lights)
            {
                call(*light);
            }
        }
    }
}

void CLightManager::lightClusterVertices(const ClusterVertexSet& set)
{
    // The sun is not applied separately here, unlike in colourAt, because the vertex colours
    // arrive with its light in them.
    ++gLightPass;
    for (int32_t c = 0; c < m_clusterCount; ++c)
    {
        for (int32_t tag = 1; tag <= 3; ++tag)
        {
            if (const CList<CLight>* lights = m_clusters[c]->lightList(tag))
            {
                for (CLight* light : *lights)
                {
                    light->lightClusterVertices(set);
                }
            }
        }
    }
}

uint32_t CLightManager::colourAt(const CVector3& position, const CVector3& normal)
{
    ++gLightPass;
    uint32_t colour = 0;
    m_sun->addLightAt(position, normal, colour);
    for (int32_t c = 0; c < m_clusterCount; ++c)
    {
        for (int32_t tag = 1; tag <= 3; ++tag)
        {
            if (const CList<CLight>* lights = m_clusters[c]->lightList(tag))
            {
                for (CLight* light : *lights)
                {
                    light->addLightAt(position, normal, colour);
                }
            }
        }
    }
    // Accumulation starts from zero, alpha included, so opacity is set at the end.
    return colour | 0xFF000000u;
}

void CLightManager::lightQuickMesh(CQuickMesh& quick,
                                   Vertex* drawn,
                                   const CMatrix43* matrix,
                                   CCameraView* view,
                                   RenderRequest* request,
                                   int32_t waterMask)
{
    bool beamDrawn = false;
    ++gLightPass;
    const size_t count = quick.vertices.size();
    // Fills the starting light: the mesh's own colours, if it has them, take the place of the
    // sun's light. The target may hold values from an earlier mesh, so this must run before any
    // light is added.
    const auto base = [&](CVector3* target)
    {
        if (quick.colours.empty())
        {
            m_sun->lightQuickMesh(quick, target, matrix);
            return;
        }
        for (size_t k = 0; k < count; ++k)
        {
            target[k] = quick.colours[quick.vertices[k].colourIndex];
        }
    };
    const auto addList = [&](int32_t tag, CVector3* target)
    {
        eachListedLight(tag,
                        [&](CLight& light)
                        {
                            // A light that projects its beam adds no vertex colour. Without a view
                            // no beam is possible and each light goes to lightQuickMesh.
                            if (view != nullptr && light.takesBeamPass(quick))
                            {
                                light.drawBeam(*view, quick, waterMask, matrix, drawn);
                                beamDrawn = true;
                                return;
                            }
                            light.lightQuickMesh(quick, target, matrix);
                        });
    };
    if (gQuickMeshLight.size() < count)
    {
        gQuickMeshLight.resize(count);
    }
    // Taken after the resize, which may move the storage.
    const CVector3* light = gQuickMeshLight.data();
    // A static light set takes precedence over the mesh's own cache; with neither, everything is
    // computed anew on each call.
    QuickLightCache* const stored =
        quick.staticLight != nullptr ? quick.staticLight : quick.lightCache.get();
    if (stored == nullptr)
    {
        base(gQuickMeshLight.data());
        // The weight acts only as a switch here; its size does not scale the light.
        if (quick.dynamicLightWeight > 0.0f)
        {
            addList(2, gQuickMeshLight.data());
            addList(3, gQuickMeshLight.data());
        }
    }
    else
    {
        QuickLightCache& cache = *stored;
        cache.colours.resize(count);
        // The cache holds the starting light plus tags 1 and 2. Tag 3 is kept out, so those lights
        // can change without a rebuild.
        if (cache.stamp == -1 || cache.stamp != gStaticLightGeneration)
        {
            cache.stamp = gStaticLightGeneration;
            base(cache.colours.data());
            addList(1, cache.colours.data());
            addList(2, cache.colours.data());
        }
        if (quick.dynamicLightWeight > 0.0f)
        {
            // Works on a copy, as adding tag 3 lights to the cache itself would pile them up call
            // after call.
            std::copy(cache.colours.begin(), cache.colours.end(), gQuickMeshLight.begin());
            addList(3, gQuickMeshLight.data());
        }
        else
        {
            light = cache.colours.data();
        }
    }
    for (size_t k = 0; k < count; ++k)
    {
        // Colours are written after any beam was drawn; the beam reads only positions from these
        // vertices.
        drawn[k].colour = packColour(light[k]);
    }
    // The mesh's passes become their multiplying forms over the beam, then its diffuse colour.
    if (beamDrawn && request != nullptr && request->entryCount < RENDER_REQUEST_ENTRIES)
    {
        // Runs before the diffuse entry is appended, so that entry keeps its plain state code. A
        // request without a free entry is left wholly unchanged.
        for (int32_t e = 0; e < request->entryCount; ++e)
        {
            request->entries[e].stateCode += RENDER_SECOND_PASS;
        }
        request->entries[request->entryCount++] = {request->entries[0].priority, RS_DIFFUSE, -1};
    }
}

uint32_t CLightManager::lightObject(const EffectLightRecord& record, const CLitCluster* ownCluster)
{
    ++gLightPass;
    CVector3 triple;
    m_sun->lightObject(record, triple);
    // Uses only the record's own cluster, not the registered ones, and leaves out tag 1 because
    // the sun was added above.
    if ((record.flags & EFFECT_SUN_ONLY) == 0 && ownCluster != nullptr)
    {
        for (const int32_t tag : {2, 3})
        {
            if (const CList<CLight>* lights = ownCluster->lightList(tag))
            {
                for (CLight* light : *lights)
                {
                    light->lightObject(record, triple);
                }
            }
        }
    }
    // Light is multiplied by the record's colour and divided by 256, so full light on 255 gives
    // 254 and on 128 gives 127. Alpha passes through unlit.
    return static_cast<uint32_t>(record.alpha) << 24 |
           (channelByte(triple.x) * record.red >> 8) << 16 |
           (channelByte(triple.y) * record.green >> 8) << 8 |
           (channelByte(triple.z) * record.blue >> 8);
}
