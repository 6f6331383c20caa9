#pragma once

#include "core/CMatrix43.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "display/CView.h"
#include "meshes/CFogController.h"
#include "meshes/CLightManager.h"

#include <cstdint>
#include <vector>

constexpr int32_t CAMERA_VIEW_TAG = 0x434D5241; // 'CMRA'
constexpr uint32_t SUBMIT_BELOW_WATER = 0x40;   // keep the part below the water level
constexpr float Z_BIAS_STEP = 1.0f / 65536.0f;
constexpr int32_t Z_BIAS_RESERVED_STEPS = 7; // kept free at each end of the depth range

// A view plane: normal . p + d >= 0 inside.
struct ViewPlane
{
    float x;
    float y;
    float z;
    float d;
};

// The render view of the 3D scene: a projection (viewport, field of view, near and far planes,
// depth mapping), the world-to-view transform of the camera, the frustum, and the scene's fog and
// lights. Polygons enter in world space (transformAndSubmit), view space (submitPolygons) or
// screen space (finishPolygons); each stage moves only the vertices still in the state it
// expects, so a shared vertex is processed once.
class CCameraView : public CView
{
  public:
    CCameraView(CDisplay* display, CRenderNode* parent, int32_t capacity);
    ~CCameraView() override;

    // x, y, width, height as fractions of the display; field of view in degrees.
    void setViewport(
        float x, float y, float width, float height, float nearPlane, float farPlane, float fov);
    void setFieldOfView(float fov);
    void setNearPlane(float nearPlane);
    void setCameraTransform(const CMatrix43& frame);
    void updateFrustum();

    // flags SUBMIT_BELOW_WATER chooses which side of the water level is kept.
    void transformAndSubmit(
        const PolygonRecord* polygons, int count, bool clip, uint32_t flags, bool fade);
    void submitPolygons(const PolygonRecord* polygons, int count, bool clip);
    void projectPolygons(const PolygonRecord* polygons, int count, bool clip);
    void finishPolygons(const PolygonRecord* polygons, int count, bool clip);
    // Projects consecutive vertices whatever their state, without clipping.
    void projectVertices(Vertex* vertices, int count) const;

    void worldToViewPoint(CVector3& out, const CVector3& world) const;
    // Screen x, y, depth (no bias) and rhw of a view-space point.
    void projectPoint(float out[4], const CVector3& view) const;
    // As projectPoint with x and y as offsets from the screen centre, not mirrored.
    void projectPointCentred(float out[4], const CVector3& view) const;
    void worldToScreen(float out[4], const CVector3& world) const;
    // -1 wholly outside, 0 wholly inside, 1 crossing a plane; sphere = centre x, y, z, radius.
    int cullSphere(const float sphere[4]) const;
    bool isSphereOccluded(const float*) const { return false; }
    // An outlined box of the object's frame, as six translucent faces.
    void drawBox(const float box[6], const CMatrix43& frame, int a, int r, int g, int b);

    void setRenderState(int32_t state, int32_t texture, int32_t unused, int32_t level) override;
    void applyRenderState(const RenderRequest& request) override;
    void flush() override;
    bool isKindOf(int32_t tag) const override
    {
        return tag == CAMERA_VIEW_TAG || CView::isKindOf(tag);
    }

    // The fog byte of a view depth: the table entry at the depth rounded down plus 50; 255 (no
    // fog) before the table, 0 (full fog) beyond it.
    uint8_t fogFactorAt(float z) const;
    // The depth-buffer value of a projected vertex, with the depth bias.
    float depthOf(float rhw, float z) const;

    CMatrix43 worldToView;
    CMatrix43 cameraTransform;
    CMatrix43 reflection;
    ViewPlane frustumPlanes[6] = {};
    float tanHalfFov = 0.0f;
    float aspect = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float projScale = 0.0f;
    float depthA = 0.0f;
    float depthB = 0.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float fieldOfView = 0.0f;
    float fadeStart = 0.0f;
    float fadeEnd = 0.0f;
    bool fadeEnabled = false;
    CRef<CFogController> fogController;
    CRef<CLightManager> lightManager;
    float depthOffset = 0.0f;
    float zBias = 0.0f;
    float zBiasStep = Z_BIAS_STEP;

  private:
    // The fog byte of the table entry for an integer depth.
    uint8_t fogEntry(int32_t depth) const;
    // The fog byte of the depth rounded to the nearest, ties to even; the caller has set
    // round-to-nearest for the conversion.
    uint8_t nearestFogFactor(float z) const;
    // The fog byte of a depth, far and non-finite depths first, converted by toDepth.
    uint8_t fogFactorOf(float z, int32_t (*toDepth)(double)) const;
    void setDepthMapping(float nearPlane, float farPlane);
    void setProjectionScale();
    void load(const PolygonRecord* polygons, int count);
    void submitWork(bool clip);
    void projectWork(bool clip);
    void finishWork(bool clip);

    std::vector<PolygonRecord> m_work; // the polygons of the current submission
};
