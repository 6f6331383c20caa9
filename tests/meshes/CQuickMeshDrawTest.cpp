/*
 * Draws small meshes through a camera view and checks what a draw leaves behind: the render
 * requests the view recorded, and the colour, fog and texture coordinates in its vertex pool. The
 * fixture supplies the view, a material with base texture 3 and a one-triangle mesh, which tests
 * turn into other mesh kinds by moving it. Where only vertices matter, the triangles are cleared
 * first, so nothing is submitted. Some settings reach the draw through globals that point at a
 * test's own locals and have to be cleared before it ends.
 */
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CHierarchyNode.h"
#include "display/CCameraView.h"
#include "display/CMaterial.h"
#include "meshes/CAnimController.h"
#include "meshes/CLight.h"
#include "meshes/CLightManager.h"
#include "meshes/CQuickMesh.h"
#include "tests/display/DisplayFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A camera view that keeps the render requests it is given.
class CRequestView : public CCameraView
{
  public:
    using CCameraView::CCameraView;

    void applyRenderState(const RenderRequest& request) override
    {
        requests.push_back(request);
        CCameraView::applyRenderState(request);
    }
    void setRenderState(int32_t state, int32_t texture, int32_t unused, int32_t level) override
    {
        // A single state is stored as a request of one entry, so a test reads both kinds of call
        // from one list, in call order. The call is then passed on, so the draw takes its normal
        // path.
        requests.push_back(RenderRequest{1, {{level, state, texture}}});
        CCameraView::setRenderState(state, texture, unused, level);
    }

    std::vector<RenderRequest> requests;
};

class QuickMeshDraw : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        view = CRef<CRequestView>::adopt(new CRequestView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43());
        material = CRef<CMaterial>::adopt(new CMaterial);
        material->textures[MATERIAL_BASE_SLOT] = 3;
    }

    void TearDown() override
    {
        // The view was made from the fixture's display, so it is let go before the base class's
        // own teardown.
        view.reset();
        DisplayFixture::TearDown();
    }

    // A triangle in the plane z = 0 facing -z, towards a camera at the origin of view space.
    std::unique_ptr<CQuickMesh> triangle()
    {
        auto quick = std::make_unique<CQuickMesh>();
        quick->positions = {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}};
        quick->normals = {{0, 0, -1}};
        quick->uvs = {{0, 0}, {0.5f, 1}, {1, 0}};
        quick->vertices = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}};
        quick->triangles = {{{0, 1, 2}, {}}};
        // The plane and the sphere are derived from the positions, so these calls come after the
        // geometry is filled in; a test that replaces the positions computes the sphere again.
        quick->recomputePlanes();
        quick->computeBoundingSphere();
        quick->material = material.get();
        return quick;
    }

    // The mesh placed at view depth z, seen from the camera.
    void drawAt(CQuickMesh& quick, float z, bool reflection = false)
    {
        CMatrix43 placement;
        placement.setRow(3, {0, 0, z});
        // The third argument is the eye in the mesh's own space: with the mesh moved to z = 20, an
        // eye at the origin lies at (0, 0, -20), on the side that the normal (0, 0, -1) faces.
        quick.draw(&placement, *view, {0, 0, -z}, false, 0, reflection);
    }

    // For the three-vertex mesh, its own vertices take slots 0 to 2 and those of an extra
    // environment or beam pass start at 3, even though the beam is submitted first.
    const Vertex& poolVertex(int i) { return (*view->vertexPool)[static_cast<uint16_t>(i)]; }

    CRef<CRequestView> view;
    CRef<CMaterial> material;
};

TEST_F(QuickMeshDraw, DynamicLightWeightByDepth)
{
    // The weight fits (100 - depth) / 50 held between 0 and 1: 75 gives 0.5, 49.9 gives 1.002, cut
    // to 1, and from 100 on nothing is left.
    const struct
    {
        float depth;
        float weight;
    } cases[] = {{49.9f, 1.0f}, {75.0f, 0.5f}, {100.0f, 0.0f}, {100.1f, 0.0f}, {10.0f, 1.0f}};
    std::unique_ptr<CQuickMesh> quick = triangle();
    for (const auto& c : cases)
    {
        drawAt(*quick, c.depth - quick->sphereCentre.z);
        EXPECT_FLOAT_EQ(quick->dynamicLightWeight, c.weight) << c.depth;
    }
}

TEST_F(QuickMeshDraw, RenderStateOfEachPass)
{
    std::unique_ptr<CQuickMesh> quick = triangle();
    drawAt(*quick, 20.0f);
    drawAt(*quick, 20.0f, true);
    view->fadeEnabled = true;
    view->fadeStart = 100.0f;
    view->fadeEnd = 200.0f;
    drawAt(*quick, 150.0f);
    drawAt(*quick, 150.0f, true);
    drawAt(*quick, 20.0f);
    // The states follow the order of the five draws. At 150, half way through the fade range, the
    // plain draw changes to the fading state but the mirrored one keeps its own; at 20, nearer
    // than the start of the fade, the plain state is back although fading is still enabled.
    const int32_t states[] = {RS_TEXTURE, RS_TEXTURE | RS_MIRRORED, RS_TEXTURE_ALPHA_FADE,
                              RS_TEXTURE | RS_MIRRORED, RS_TEXTURE};
    ASSERT_EQ(view->requests.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(view->requests[i].entryCount, 1) << i;
        EXPECT_EQ(view->requests[i].entries[0].stateCode, states[i]) << i;
        EXPECT_EQ(view->requests[i].entries[0].texture, 3) << i;
        EXPECT_EQ(view->requests[i].entries[0].priority, 8) << i;
    }
}

// Near the eye, with the setting on, the texture is masked and the world's environment map drawn
// over it in a grey that fades out towards 32 units; elsewhere the plain draw.
TEST_F(QuickMeshDraw, EnvironmentMapsInTwoPassesNearTheEye)
{
    CGameConfig config;
    gGameConfig = &config;
    gEnvironmentTextures[0] = 5;
    gEnvironmentTextures[1] = 6;
    std::unique_ptr<CQuickMesh> plain = triangle();
    CEnvQuickMesh quick(std::move(*plain));
    // The limit of 32 units is exclusive: 31.9 still takes two passes and 32.0 takes one. The
    // selector picks the environment texture, 0 giving number 5 and 0.5 giving number 6.
    const struct
    {
        bool setting;
        float depth;
        float selector;
        std::vector<std::pair<int32_t, int32_t>> passes; // state, texture
    } cases[] = {
        {true, 10.0f, 0.0f, {{RS_TEXTURE_MASK, 3}, {RS_ENVIRONMENT, 5}}},
        {true, 31.9f, 0.5f, {{RS_TEXTURE_MASK, 3}, {RS_ENVIRONMENT, 6}}},
        {true, 32.0f, 0.0f, {{RS_TEXTURE, 3}}},
        {false, 10.0f, 0.0f, {{RS_TEXTURE, 3}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depth);
        config.environmentMaps = c.setting;
        gEnvironmentSelector = c.selector;
        view->requests.clear();
        drawAt(quick, c.depth - quick.sphereCentre.z);
        std::vector<std::pair<int32_t, int32_t>> passes;
        for (const RenderRequest& r : view->requests)
        {
            passes.emplace_back(r.entries[0].stateCode, r.entries[0].texture);
        }
        EXPECT_EQ(passes, c.passes);
    }
    config.environmentMaps = true;
    drawAt(quick, 10.0f - quick.sphereCentre.z);
    // At depth 10 the factor is 1 - 0.3125 = 0.6875, and 0.6875 x 255 = 175.3 is cut to 175, or
    // 0xAF.
    const uint32_t grey = uint32_t((1.0f - 10.0f / 32.0f) * 255.0f);
    EXPECT_EQ(poolVertex(3).colour, 0xFF000000u | grey << 16 | grey << 8 | grey);
    EXPECT_EQ(poolVertex(3).fog, 255);
    // config ends with this test, so the global pointer to it is cleared; the other globals are
    // overwritten too, or later tests would start with textures 5 and 6.
    gGameConfig = nullptr;
    gEnvironmentTextures[0] = gEnvironmentTextures[1] = -1;
    gEnvironmentSelector = 0.0f;
}

// A cluster of the terrain holding lamps.
class CLampCluster : public CLitCluster
{
  public:
    const CList<CLight>* lightList(int32_t tag) const override
    {
        return tag == 3 ? &lamps : nullptr;
    }
    CList<CLight> lamps;
};

// A lamp 10 units before a mesh that accepts projected light draws its beam texture over it, and
// the mesh's own pass then multiplies the beam before its diffuse colour is added.
TEST_F(QuickMeshDraw, ALampProjectsItsBeam)
{
    CGameConfig config;
    config.lightMaps = true;
    gGameConfig = &config;
    auto owner = CRef<CHierarchyNode>::adopt(new CHierarchyNode("lamp"));
    owner->transform.setRow(3, {0, 0, 10});
    auto lamp = CRef<CSpotLight>::adopt(new CSpotLight("lamp", 3, owner.get(), 20, 60, 60, 9));
    lamp->drawsBeam = true;
    CLampCluster cluster;
    cluster.lamps.append(lamp.get());
    view->lightManager->addCluster(&cluster);
    std::unique_ptr<CQuickMesh> quick = triangle();
    quick->receivesProjectedLight = true;
    drawAt(*quick, 20.0f);
    ASSERT_EQ(view->requests.size(), 2u);
    const RenderRequest& beam = view->requests[0];
    EXPECT_EQ(beam.entryCount, 1);
    EXPECT_EQ(beam.entries[0].stateCode, 4);
    EXPECT_EQ(beam.entries[0].texture, 9);
    EXPECT_EQ(beam.entries[0].priority, 10);
    const RenderRequest& mesh = view->requests[1];
    ASSERT_EQ(mesh.entryCount, 2);
    EXPECT_EQ(mesh.entries[0].stateCode, RS_TEXTURE + 17);
    EXPECT_EQ(mesh.entries[1].stateCode, RS_DIFFUSE);
    EXPECT_EQ(mesh.entries[1].texture, -1);
    // Light space: 20 - 10 - 0.9 x 20 = -8 deep, 20 units from the eye: k = 1 - 12 / 20, just
    // under 0.4 in single precision, so 101 of 255.
    EXPECT_EQ(poolVertex(3).colour, 0xFF656565u);
    EXPECT_EQ(poolVertex(3).fog, 255);

    view->requests.clear();
    config.lightMaps = false; // as the editor keeps it: the lamp lights the mesh instead
    drawAt(*quick, 20.0f);
    ASSERT_EQ(view->requests.size(), 1u);
    EXPECT_EQ(view->requests[0].entryCount, 1);
    // The cluster is a local, while the view lasts until TearDown, so the light manager has to
    // drop the cluster before this function returns.
    view->lightManager->clearClusters();
    gGameConfig = nullptr;
}

TEST(ShadeBeamVertex, FadesWithTheEyeAndTheLight)
{
    // k is -depth / 20, never below 0, so a depth of -10 gives 0.5, and 0.5 x 255 is cut to 127.
    // The eye's distance scales it further: in full at 30, by half at 55 and to nothing at 80. The
    // second case is therefore 0.5 x 0.5 x 255 = 63.75, cut to 63, or 0x3F.
    const struct
    {
        float eyeDistance;
        float depth; // z in the light's space
        uint32_t colour;
    } cases[] = {
        {30, -10, 0xFF7F7F7F},                        // k = 0.5
        {55, -10, 0xFF3F3F3F},                        // half faded: 0.25
        {80, -10, 0xFF000000}, {10, -20, 0xFFFFFFFF}, // at the light
        {10, 5, 0xFF000000},                          // behind it: clamped to 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.eyeDistance);
        EXPECT_EQ(
            shadeBeamVertex({c.eyeDistance, 0, 0}, {0, 0, c.depth}, {0, 0, 0}, 20, 255, 255, 255),
            c.colour);
    }
}

TEST_F(QuickMeshDraw, BackFacesAreCulledExceptForMagma)
{
    std::unique_ptr<CQuickMesh> quick = triangle();
    CMatrix43 placement;
    placement.setRow(3, {0, 0, 20});
    quick->draw(&placement, *view, {0, 0, 5}, false, 0, false); // the eye behind it
    EXPECT_TRUE(view->requests.empty());
    material->alpha = 0.5f;
    CMagmaQuickMesh magma(std::move(*triangle()));
    magma.draw(&placement, *view, {0, 0, 5}, false, 0, false);
    ASSERT_EQ(view->requests.size(), 1u);
    EXPECT_EQ(view->requests[0].entries[0].stateCode, RS_TEXTURE_ALPHA);
    // The alpha of 0.5 x 255 = 127.5 is cut to 127, or 0x7F, and the colour itself stays white.
    EXPECT_EQ(poolVertex(0).colour, 0x7FFFFFFFu);
    EXPECT_EQ(poolVertex(0).fog, 255);
}

TEST_F(QuickMeshDraw, FadeAlphaAndFogByVertexDepth)
{
    for (int i = 0; i < FOG_TABLE_SIZE; ++i)
    {
        // The entries run from 1 to 200 and repeat, so a fog of 0 or 255 cannot come from the
        // table and shows that a depth fell outside it.
        view->fogController->fogTable[i] = static_cast<uint8_t>(i % 200 + 1);
    }
    view->fadeEnabled = true;
    view->fadeStart = 100.0f;
    view->fadeEnd = 200.0f;
    // The table index is the whole part of depth + 50: -50 reads entry 0 (1), 100 reads entry 150
    // (151) and 200.5 reads entry 250 (51). Nearer than -50 the fog is 255, and at 350 it is 0.
    // Alpha falls separately, from 255 at 100 to 0 at 200, with 127 half way.
    const struct
    {
        float depth;
        uint8_t fog;
        uint32_t alpha;
    } cases[] = {
        {-51.0f, 255, 255}, {-50.0f, 1, 255}, {100.0f, 151, 255}, {150.0f, 1, 127},
        {200.5f, 51, 0},    {349.5f, 200, 0}, {350.0f, 0, 0},
    };
    CUnlitQuickMesh quick(std::move(*triangle()));
    quick.triangles.clear(); // nothing submitted: the vertices stay as the draw made them
    for (const auto& c : cases)
    {
        quick.positions = {{0, 0, c.depth}};
        quick.vertices = {{0, 0, 0, 0}};
        quick.computeBoundingSphere();
        quick.draw(nullptr, *view, {}, true, 0, false);
        EXPECT_EQ(poolVertex(0).fog, c.fog) << c.depth;
        EXPECT_EQ(poolVertex(0).colour >> 24, c.alpha) << c.depth;
        EXPECT_EQ(poolVertex(0).colour & 0x00FFFFFFu, 0x00FFFFFFu);
    }
    EXPECT_TRUE(view->requests.empty());
}

TEST_F(QuickMeshDraw, LightMapPassesAndCoordinates)
{
    material->textures[MATERIAL_LIGHT_MAP_SLOT] = 5;
    material->lightMapScaleU = 1.0f / 32.0f;
    material->lightMapScaleV = 2.0f / 32.0f;
    CLightmapQuickMesh quick(std::move(*triangle()));
    quick.triangles.clear();
    // Vertex 1 has uv (0.5, 1). The first coordinate set is scaled for the light map, 1 x 2 / 32,
    // and the second keeps the base texture's value, the same order as the two entries of the
    // request below.
    quick.draw(nullptr, *view, {}, true, 0, true);
    EXPECT_FLOAT_EQ(poolVertex(1).texCoords[0].v, 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(poolVertex(1).texCoords[1].v, 1.0f);
    quick.triangles = triangle()->triangles;
    CMatrix43 placement;
    placement.setRow(3, {0, 0, 20});
    quick.draw(&placement, *view, {0, 0, -20}, false, 0, true);
    ASSERT_EQ(view->requests.size(), 1u);
    const RenderRequest& request = view->requests[0];
    ASSERT_EQ(request.entryCount, 2);
    EXPECT_EQ(request.entries[0].stateCode, RS_INTERIOR_LIGHT | RS_MIRRORED);
    EXPECT_EQ(request.entries[0].texture, 5);
    EXPECT_EQ(request.entries[1].stateCode, RS_TEXTURE_ALPHA | RS_MIRRORED);
    EXPECT_EQ(request.entries[1].texture, 3);
}

TEST(CEnvQuickMesh, EnvironmentCoordinates)
{
    // The normal is zero in these cases, so reflecting changes nothing and the vector itself is
    // mapped. u is the angle about y as part of a full turn, with +x at 0.5 and +z a quarter turn
    // further at 0.75; v runs from 0 at +y to 1 at -y.
    const struct
    {
        CVector3 reflected;
        float u, v;
    } cases[] = {
        {{1, 0, 0}, 0.5f, 0.5f},  {{0, 1, 0}, 0.5f, 0.0f},
        {{0, -1, 0}, 0.5f, 1.0f}, {{-1, 0, 0}, 0.99997f, 0.5f}, // 2 pi x 0.15915 stays just under 1
        {{0, 0, 1}, 0.75f, 0.5f},
    };
    for (const auto& c : cases)
    {
        // -1 lies outside the range of the results, so an output left unwritten fails the check.
        float u = -1, v = -1;
        CEnvQuickMesh::environmentUv(nullptr, c.reflected, {}, u, v);
        EXPECT_NEAR(u, c.u, 1e-4f) << c.reflected.x << c.reflected.y;
        EXPECT_NEAR(v, c.v, 1e-6f) << c.reflected.x << c.reflected.y;
    }
    // The view vector mirrored about the normal, turned into world space.
    CMatrix43 quarterTurn;
    // Row 0 is where the x axis goes and row 1 where the y axis goes: a quarter turn about z.
    quarterTurn.setRow(0, {0, 1, 0});
    quarterTurn.setRow(1, {-1, 0, 0});
    float u, v;
    CEnvQuickMesh::environmentUv(&quarterTurn, {-1, 0, 0}, {1, 0, 0}, u, v);
    EXPECT_NEAR(v, 0.0f, 1e-6f); // (1, 0, 0) reflected, then turned to (0, 1, 0)
}

} // namespace

namespace
{

TEST_F(QuickMeshDraw, AnimatesTextureCoordinates)
{
    auto sequence = std::make_unique<CUvSequence>(0.0f, 10.0f, PLAY_LOOP);
    // Time 0, then the offsets 0.5 and 0.25, then the scales 2 and 0, as the expected coordinates
    // below use them.
    sequence->keys = {{0, 0.5f, 0.25f, 2.0f, 0.0f}};
    std::vector<std::unique_ptr<CAnimSequence>> all;
    all.push_back(std::move(sequence));
    CRef<CAnimSequenceSet> set =
        CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(all)));
    material->uvAnimation =
        CRef<CRefCounted>::adopt(new CUvAnimController(set.get(), material->uvState));
    std::unique_ptr<CQuickMesh> quick = triangle();
    quick->triangles.clear();
    ++gGameClock.frameCount;
    quick->draw(nullptr, *view, {}, true, 0, false);
    // uv (0.5, 1): u = (0.5 + 0.5) / 2, v = (1 - 0.25) / 1 with the zero v scale taken as 1.
    EXPECT_FLOAT_EQ(poolVertex(1).texCoords[0].u, 0.5f);
    EXPECT_FLOAT_EQ(poolVertex(1).texCoords[0].v, 0.75f);
}

} // namespace
