/*
 * Checks the colours a light manager computes from the sun and from lights listed by terrain
 * clusters, for surfaces, effect records and quick meshes. Most tests set a known sun, put one
 * point light into a cluster's list and compare the packed result, with alpha in the top byte. At
 * the origin that light adds about 0.5, so 7F marks the light alone. Quick meshes with a cache
 * also depend on a global generation number, which decides when stored light is computed again.
 */
#include "meshes/CLightManager.h"

#include "core/CHierarchyNode.h"
#include "display/Vertex.h"
#include "meshes/CQuickMesh.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A cluster of the terrain as the light manager sees it.
class CTestCluster : public CLitCluster
{
  public:
    const CList<CLight>* lightList(int32_t tag) const override
    {
        // Tags count from 1 while the array counts from 0, so lists[1] holds the tag 2 lights.
        // Other tags have no list.
        return tag >= 1 && tag <= 3 ? &lists[tag - 1] : nullptr;
    }

    CList<CLight> lists[3];
};

struct LitScene
{
    // Members are built in this order, so owner exists by the time light is constructed with it.
    CRef<CLightManager> manager = CRef<CLightManager>::adopt(new CLightManager);
    CRef<CHierarchyNode> owner = CRef<CHierarchyNode>::adopt(new CHierarchyNode("owner"));
    CRef<CPointLight> light =
        CRef<CPointLight>::adopt(new CPointLight("p", 2, owner.get(), 10.0f, 0));
    CTestCluster cluster;
};

// One vertex at the origin with an upward normal.
std::unique_ptr<CQuickMesh> oneVertexMesh()
{
    auto quick = std::make_unique<CQuickMesh>();
    quick->positions = {{0, 0, 0}};
    quick->normals = {{0, 1, 0}};
    quick->vertices = {{0, 0, 0, 0}};
    return quick;
}

TEST(CLightManager, SunDefaultsAndClamping)
{
    CRef<CLightManager> manager = CRef<CLightManager>::adopt(new CLightManager);
    float ambient, diffuse, x, y, z;
    uint8_t r, g, b;
    manager->getSun(ambient, diffuse, x, y, z, r, g, b);
    const float length = std::sqrt(0.04f + 1.0f + 0.64f);
    EXPECT_EQ(ambient, 0.5f);
    EXPECT_EQ(diffuse, 1.0f);
    EXPECT_FLOAT_EQ(x, 0.2f * 0.9999999f / length);
    EXPECT_FLOAT_EQ(y, 0.9999999f / length);
    // Each component is a byte, so the sum reaches 765 just when all three are 255.
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(gLightPass, 1);

    // Ambient and diffuse lie outside 0..1 on purpose and must be clamped, and the direction of
    // length 2 must be normalised.
    manager->setSun(-0.2f, 1.5f, 0, 2, 0, 200, 100, 50);
    manager->getSun(ambient, diffuse, x, y, z, r, g, b);
    EXPECT_EQ(ambient, 0.0f);
    EXPECT_EQ(diffuse, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.9999999f);
    EXPECT_EQ(g, 100);
    EXPECT_FLOAT_EQ(manager->sun().diffuseRed, 200.0f / 255.0f);
}

TEST(CLightManager, ColourAtASurface)
{
    LitScene scene;
    scene.manager->setSun(0.25f, 0.5f, 0, 1, 0, 255, 255, 255);
    // Facing away from the sun gives 0.25 - 0.5, clamped to 0; facing it gives 0.25 + 0.5 = 0.75,
    // which is BF.
    EXPECT_EQ(scene.manager->colourAt({0, 0, 0}, {0, -1, 0}), 0xFF000000u);
    EXPECT_EQ(scene.manager->colourAt({0, 0, 0}, {0, 1, 0}), 0xFFBFBFBFu);
    scene.cluster.lists[1].append(scene.light.get());
    scene.manager->addCluster(&scene.cluster);
    scene.manager->addCluster(&scene.cluster); // listed twice, lit once
    EXPECT_EQ(scene.manager->colourAt({0, 0, 0}, {0, 1, 0}), 0xFFFFFFFFu);
    // The clamped sun gives 0 and the light 0.5, hence 7F. Counting the cluster twice would give
    // FF here, which the check above cannot show because it is already saturated.
    EXPECT_EQ(scene.manager->colourAt({0, 0, 0}, {0, -1, 0}), 0xFF7F7F7Fu);
}

TEST(CLightManager, IgnoresClustersBeyondTheLimit)
{
    LitScene scene;
    scene.manager->setSun(0.0f, 0.0f, 0, 1, 0, 255, 255, 255);
    CTestCluster empty;
    // Repeated additions of the same cluster each take a slot, so this fills the list and the
    // cluster with the light is turned away.
    for (int i = 0; i < MAX_LIT_CLUSTERS; ++i)
    {
        scene.manager->addCluster(&empty);
    }
    scene.cluster.lists[2].append(scene.light.get());
    scene.manager->addCluster(&scene.cluster);
    EXPECT_EQ(scene.manager->colourAt({0, 0, 0}, {0, 1, 0}), 0xFF000000u);
}

TEST(CLightManager, EffectRecordsTakeTheirOwnClusterAndTheirColour)
{
    LitScene scene;
    scene.manager->setSun(0.5f, 0.5f, 0, 1, 0, 255, 255, 255);
    EffectLightRecord record;
    record.red = 255;
    record.green = 128;
    record.blue = 0;
    record.alpha = 200;
    // The record's colour scales the full sunlight and rounds down, so 255 becomes FE and 128
    // becomes 7F; alpha 200 passes through as C8.
    EXPECT_EQ(scene.manager->lightObject(record, nullptr), 0xC8FE7F00u);

    scene.manager->setSun(0.0f, 0.0f, 0, 1, 0, 255, 255, 255);
    scene.cluster.lists[1].append(scene.light.get());
    record = EffectLightRecord();
    // The cluster comes in as an argument, without addCluster. Scaling by the record's colour
    // costs one more step, so the light gives 7E instead of 7F.
    EXPECT_EQ(scene.manager->lightObject(record, &scene.cluster), 0xFF7E7E7Eu);
    record.flags = EFFECT_SUN_ONLY;
    EXPECT_EQ(scene.manager->lightObject(record, &scene.cluster), 0xFF000000u);
}

TEST(CLightManager, QuickMeshBase)
{
    LitScene scene;
    scene.manager->setSun(0.25f, 0.5f, 0, 1, 0, 255, 255, 255);
    scene.cluster.lists[1].append(scene.light.get());
    scene.manager->addCluster(&scene.cluster);
    const struct
    {
        bool stored;
        float weight;
        uint32_t colour;
    } cases[] = {
        {false, 0.0f, 0xFFBFBFBFu}, // the sun alone
        {true, 0.0f, 0xFF336699u},  // stored colours replace the sun
        {false, 1.0f, 0xFFFFFFFFu}, // plus the tag 2 light at full weight
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<CQuickMesh> mesh = oneVertexMesh();
        CQuickMesh& quick = *mesh;
        if (c.stored)
        {
            // These come out as 51, 102 and 153, or 33, 66 and 99 in hex, with no sunlight added.
            quick.colours = {{0.2f, 0.4f, 0.6f}};
        }
        quick.dynamicLightWeight = c.weight;
        Vertex drawn{};
        scene.manager->lightQuickMesh(quick, &drawn, nullptr);
        EXPECT_EQ(drawn.colour, c.colour) << c.stored << " " << c.weight;
    }
}

TEST(CLightManager, LightCacheFollowsTheStaticGeneration)
{
    LitScene scene;
    scene.manager->setSun(0.0f, 0.0f, 0, 1, 0, 255, 255, 255);
    scene.cluster.lists[0].append(scene.light.get()); // tag 1: cached
    scene.manager->addCluster(&scene.cluster);
    std::unique_ptr<CQuickMesh> mesh = oneVertexMesh();
    CQuickMesh& quick = *mesh;
    quick.lightCache = std::make_unique<QuickLightCache>();
    quick.dynamicLightWeight = 1.0f;
    // A new cache must be filled even when the generation is still -1, so a matching stamp alone
    // must not count as valid.
    gStaticLightGeneration = -1;
    Vertex drawn{};
    scene.manager->lightQuickMesh(quick, &drawn, nullptr);
    EXPECT_EQ(drawn.colour, 0xFF7F7F7Fu); // filled although no static light ever changed
    EXPECT_EQ(quick.lightCache->stamp, -1);
    gStaticLightGeneration = 5;
    scene.manager->lightQuickMesh(quick, &drawn, nullptr);
    EXPECT_EQ(quick.lightCache->stamp, 5);

    scene.light->enabled = false;
    // Both sources change but the generation does not, so the mesh must keep its cached colour.
    // This also shows that the sun's share is part of the cache.
    scene.manager->setSun(0.25f, 0.0f, 0, 1, 0, 255, 255, 255);
    scene.manager->lightQuickMesh(quick, &drawn, nullptr);
    EXPECT_EQ(drawn.colour, 0xFF7F7F7Fu); // the sun alone does not refill it

    gStaticLightGeneration = 12;
    scene.manager->lightQuickMesh(quick, &drawn, nullptr);
    EXPECT_EQ(drawn.colour, 0xFF3F3F3Fu); // the sun's ambient now, the light off
    EXPECT_EQ(quick.lightCache->stamp, 12);
    // The generation is global and outlives the test, so it is put back to -1 for whatever runs
    // next.
    gStaticLightGeneration = -1;
}

} // namespace
