#pragma once

#include "core/CList.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "meshes/CLight.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCameraView;
class CMatrix43;
struct RenderRequest;
class CQuickMesh;
struct Vertex;

constexpr int32_t MAX_LIT_CLUSTERS = 256;

// Generation of the static lights (tags 1 and 2): -1 at start; the terrain clusters set it to the
// game clock's frame count whenever such a light joins or leaves one. Light caches older than it
// are refilled.
extern int32_t gStaticLightGeneration;

// What the light manager asks of a terrain cluster: its light lists by tag (1 to 3), null for a
// list the cluster never made.
class CLitCluster
{
  public:
    virtual ~CLitCluster() = default;
    virtual const CList<CLight>* lightList(int32_t tag) const = 0;
};

// Gathers the lights of a frame and applies them: the sun it owns, and the lights of the terrain
// clusters listed for lighting. Each request starts a new lighting pass. A camera view holds one.
class CLightManager : public CRefCounted
{
  public:
    CLightManager();

    // Ignored beyond MAX_LIT_CLUSTERS.
    void addCluster(const CLitCluster* cluster);
    void clearClusters() { m_clusterCount = 0; }
    int32_t clusterCount() const { return m_clusterCount; }

    void getSun(float& ambientLevel,
                float& diffuseLevel,
                float& x,
                float& y,
                float& z,
                uint8_t& r,
                uint8_t& g,
                uint8_t& b) const;
    // Levels are clamped to 0..1; a zero direction keeps the previous one.
    void setSun(float ambientLevel,
                float diffuseLevel,
                float x,
                float y,
                float z,
                uint8_t r,
                uint8_t g,
                uint8_t b);

    // Terrain vertices: the lights of the listed clusters (the sun comes from the palette).
    void lightClusterVertices(const ClusterVertexSet& set);
    // The packed colour at a point with that normal: the sun and the clusters' lights.
    uint32_t colourAt(const CVector3& position, const CVector3& normal);
    // Colours the drawn vertices of a quick mesh (one per quick vertex); matrix null: world
    // positions. Given the view and the draw's request, lights that project a beam onto the mesh
    // draw it instead of lighting, and the request then multiplies the mesh's passes over it.
    void lightQuickMesh(CQuickMesh& quick,
                        Vertex* drawn,
                        const CMatrix43* matrix,
                        CCameraView* view = nullptr,
                        RenderRequest* request = nullptr,
                        int32_t waterMask = 0);
    // An effect record: the sun, then unless it is lit by the sun alone the tag 2 and 3 lights
    // of its own cluster (null for none).
    uint32_t lightObject(const EffectLightRecord& record, const CLitCluster* ownCluster);

    CDirectionalLight& sun() { return *m_sun; }

  private:
    template <typename Call> void eachListedLight(int32_t tag, Call call);

    const CLitCluster* m_clusters[MAX_LIT_CLUSTERS] = {};
    int32_t m_clusterCount = 0;
    CRef<CDirectionalLight> m_sun;
};
