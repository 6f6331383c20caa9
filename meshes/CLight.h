#pragma once

#include "core/CMatrix43.h"
#include "core/CNamedObject.h"
#include "core/CVector3.h"

#include <cstdint>

class CCameraView;
class CHierarchyNode;
class CIndexedMesh;
class CMesh;
class CQuickMesh;
struct LitVertex;
struct MeshFrame;
struct Vertex;

// The light of an effect record: where it is and what colour it is lit in.
struct EffectLightRecord
{
    uint32_t flags = 0; // EFFECT_SUN_ONLY: lit by the sun alone
    float position[3] = {};
    int32_t clusterIndex = 0; // terrain cluster holding the position
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    uint8_t alpha = 255;
};

constexpr uint32_t EFFECT_SUN_ONLY = 0x10000;

// Lighting request counter; every light remembers the request it last lit so that a light listed
// in several clusters lights a request once.
extern int32_t gLightPass;

// The vertices of a terrain cluster being lit: positions in world space, packed colours in the
// first payload word already holding the sun's light.
struct ClusterVertexSet
{
    LitVertex* vertices;
    const CVector3* normals;
    const uint16_t* normalIndices; // null: vertex i uses normal i
    uint16_t indexMask;
    float sphere[4]; // centre x, y, z and radius of the vertices
    int32_t count;
};

// A light that adds colour to the geometry around it: colour triples (0..1 per channel) of
// meshes, quick meshes and effect records, and packed ARGB colours of terrain vertices and
// points. Every light but the sun hangs on an owner node, whose world position is the light's.
// Colours are on a 0..255 scale, declared red, blue, green.
class CLight : public CNamedObject
{
  public:
    CLight(const char* lightName, int32_t lightTag, CHierarchyNode* ownerNode);

    bool isAlive() const override;
    virtual void updateFactors() {}
    virtual void lightObject(const EffectLightRecord& record, CVector3& colour) = 0;
    // colours: one triple per quick-mesh vertex; matrix null: positions in world space.
    virtual void
    lightQuickMesh(const CQuickMesh& quick, CVector3* colours, const CMatrix43* matrix);
    virtual void addLightAt(const CVector3& position, const CVector3& normal, uint32_t& colour);
    virtual void lightClusterVertices(const ClusterVertexSet& set);
    // colours: one triple per face corner, faces in order.
    virtual void lightMeshCorners(const CMesh& mesh, const CMatrix43& matrix, CVector3* colours);
    // colours: one triple per indexed vertex.
    virtual void
    lightIndexedMesh(const CIndexedMesh& mesh, const CMatrix43& matrix, CVector3* colours);
    virtual bool affectsSphere(float x, float y, float z, float radius) const;
    virtual int32_t getKind() const { return 0; }
    // Projects the beam texture onto the quick mesh's triangles in range, as extra triangles over
    // the drawn vertices (view space, or world space with a water mask). Nothing for this kind.
    virtual void drawBeam(CCameraView& view,
                          const CQuickMesh& quick,
                          int32_t waterMask,
                          const CMatrix43* matrix,
                          const Vertex* drawn);
    // The lighting pass test and then whether this light projects its beam onto the quick mesh
    // instead of lighting it; takes the pass when it does.
    bool takesBeamPass(const CQuickMesh& quick);
    int32_t getTag() const { return tag; }

    // delay: seconds before the fade starts; rates: decay per second.
    void startFade(float delay, float rateRed, float rateGreen, float rateBlue);
    // Runs a fade up to the game time in slices of 0.05 seconds, or takes the base colour when
    // none runs; then the factors.
    void updateFade();

    CHierarchyNode* owner; // not counted
    float range = 0.0f;    // world units; nothing is lit at or beyond it
    bool enabled = true;
    bool drawsBeam = false;
    int32_t tag; // 1 the sun, 2 lights of mesh frames, 3 lamps and effect lights
    float baseRed = 255.0f;
    float baseBlue = 255.0f;
    float baseGreen = 255.0f;
    int32_t beamTexture = -1;
    int32_t lastPass = 0;
    float fadeRateRed = 1.0f;
    float fadeRateBlue = 1.0f;
    float fadeRateGreen = 1.0f;
    double fadeTime = -1.0; // game seconds the fade has reached; -1 none runs
    float red = 255.0f;
    float blue = 255.0f;
    float green = 255.0f;

  protected:
    // The pass test: false when disabled or already lit in this request; else takes the pass.
    bool takePass();
    CVector3 position() const;
};

// Lights all around it, falling off with the squared distance.
class CPointLight : public CLight
{
  public:
    // beam -1 asks the display manager for "litebeam.tga".
    CPointLight(const char* lightName,
                int32_t lightTag,
                CHierarchyNode* ownerNode,
                float reach = 0.0f,
                int32_t beam = -1);

    void updateFactors() override;
    void lightObject(const EffectLightRecord& record, CVector3& colour) override;
    void
    lightQuickMesh(const CQuickMesh& quick, CVector3* colours, const CMatrix43* matrix) override;
    void addLightAt(const CVector3& position, const CVector3& normal, uint32_t& colour) override;
    void lightClusterVertices(const ClusterVertexSet& set) override;
    void lightMeshCorners(const CMesh& mesh, const CMatrix43& matrix, CVector3* colours) override;
    void
    lightIndexedMesh(const CIndexedMesh& mesh, const CMatrix43& matrix, CVector3* colours) override;
    bool affectsSphere(float x, float y, float z, float radius) const override;
    int32_t getKind() const override { return 2; }
    void drawBeam(CCameraView& view,
                  const CQuickMesh& quick,
                  int32_t waterMask,
                  const CMatrix43* matrix,
                  const Vertex* drawn) override;

    // A light from a mesh frame: colour from the frame mesh's first material, range the
    // distance to the frame's child "ldistance" (0, lighting nothing, without one).
    static CPointLight* constructFromFrame(const char* lightName,
                                           int32_t lightTag,
                                           CHierarchyNode* ownerNode,
                                           const MeshFrame* frame,
                                           int32_t beam);

    float factorRed = 0.0f; // contribution per unit of range^2 - distance^2
    float factorGreen = 0.0f;
    float factorBlue = 0.0f;
};

// A beam vertex's colour from its position p in the light's space: brightest at the light, faded
// out between 30 and 80 units from the eye.
uint32_t shadeBeamVertex(const CVector3& vertex,
                         const CVector3& p,
                         const CVector3& eye,
                         float range,
                         float red,
                         float green,
                         float blue);

// A cone of light along the owner's forward axis.
class CSpotLight : public CLight
{
  public:
    // angle1, angle2: full cone angles in degrees.
    CSpotLight(const char* lightName,
               int32_t lightTag,
               CHierarchyNode* ownerNode,
               float reach,
               float coneAngle1,
               float coneAngle2,
               int32_t beam = -1);

    void updateFactors() override;
    void lightObject(const EffectLightRecord& record, CVector3& colour) override;
    void
    lightQuickMesh(const CQuickMesh& quick, CVector3* colours, const CMatrix43* matrix) override;
    void addLightAt(const CVector3& position, const CVector3& normal, uint32_t& colour) override;
    void lightClusterVertices(const ClusterVertexSet& set) override;
    void lightMeshCorners(const CMesh& mesh, const CMatrix43& matrix, CVector3* colours) override;
    void
    lightIndexedMesh(const CIndexedMesh& mesh, const CMatrix43& matrix, CVector3* colours) override;
    bool affectsSphere(float x, float y, float z, float radius) const override;
    int32_t getKind() const override { return 3; }
    void drawBeam(CCameraView& view,
                  const CQuickMesh& quick,
                  int32_t waterMask,
                  const CMatrix43* matrix,
                  const Vertex* drawn) override;

    float factorRed = 0.0f;
    float factorGreen = 0.0f;
    float factorBlue = 0.0f;
    float sinHalfAngle1 = 0.0f;
    float sinHalfAngle2 = 0.0f;
    float angle1;
    float angle2;
    float cosInner = 1.0f; // full strength within this cosine of the axis
    float cosOuter = 1.0f; // nothing beyond it

  private:
    // The spot's strength f scaled by the cone for the unit direction from the light.
    float coneStrength(float f, const CVector3& axis, const CVector3& unitFromLight) const;
};

// The sun: ambient plus diffuse light from one direction; made by the light manager.
class CDirectionalLight : public CLight
{
  public:
    CDirectionalLight();

    void lightObject(const EffectLightRecord& record, CVector3& colour) override;
    void
    lightQuickMesh(const CQuickMesh& quick, CVector3* colours, const CMatrix43* matrix) override;
    void addLightAt(const CVector3& position, const CVector3& normal, uint32_t& colour) override;
    void lightClusterVertices(const ClusterVertexSet& set) override;
    void lightMeshCorners(const CMesh& mesh, const CMatrix43& matrix, CVector3* colours) override;
    void
    lightIndexedMesh(const CIndexedMesh& mesh, const CMatrix43& matrix, CVector3* colours) override;
    bool affectsSphere(float, float, float, float) const override { return enabled; }
    int32_t getKind() const override { return 1; }

    // level: 0..1 of the current colour; not clamped.
    void setAmbient(float level);
    void setDiffuse(float level);

    float ambientRed = 0.0f; // 0..1
    float ambientGreen = 0.0f;
    float ambientBlue = 0.0f;
    float diffuseRed = 0.0f;
    float diffuseGreen = 0.0f;
    float diffuseBlue = 0.0f;
    CVector3 direction; // towards the light, length 0.9999999
    float ambient = 0.0f;
    float diffuse = 0.0f;

  private:
    CVector3 sunColour(float cosine) const;
    CVector3 sunColourOfTerm(float term) const; // term: the squared cosine, 0 facing away
    static const float* sunTerms(const CVector3* normals, size_t count, const CVector3& l);
};
