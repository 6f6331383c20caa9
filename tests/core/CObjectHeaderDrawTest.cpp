#include "core/CEntity.h"
#include "core/CHierarchyNode.h"
#include "core/CObjectHeader.h"
#include "display/CCameraView.h"
#include "display/CMaterial.h"
#include "meshes/CLightManager.h"
#include "meshes/CMesh.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "terrain/WaterLevel.h"
#include "tests/core/ObjectTestSupport.h"
#include "tests/display/DisplayFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// One call of a quick mesh's draw, as the object handed it over.
struct DrawCall
{
    std::string part;
    CMatrix43 matrix;
    CVector3 eye;
    bool clip;
    int32_t waterMask;
    bool reflected;
    const QuickLightCache* staticLight;
};

std::vector<DrawCall> gDrawCalls;

// A quick mesh that records its draws instead of drawing.
class CRecordingQuickMesh : public CQuickMesh
{
  public:
    explicit CRecordingQuickMesh(std::string name) : label(std::move(name)) {}

    void draw(const CMatrix43* objectToWorld,
              CCameraView&,
              const CVector3& eye,
              bool clip,
              int32_t waterMask,
              bool reflectionPass) override
    {
        gDrawCalls.push_back(
            {label, *objectToWorld, eye, clip, waterMask, reflectionPass, staticLight});
    }

    std::string label;
};

// A one-triangle mesh of radius about 1 around the origin, drawn by one recording quick mesh.
CMesh* recordingMesh(const std::string& label)
{
    CMesh* mesh = makeMesh({{{{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}}}});
    mesh->quickMeshes.push_back(std::make_unique<CRecordingQuickMesh>(label));
    return mesh;
}

CMatrix43 placedAt(const CVector3& position)
{
    CMatrix43 m;
    m.setRow(3, position);
    return m;
}

bool near(const CVector3& a, const CVector3& b)
{
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f &&
           std::abs(a.z - b.z) < 1e-4f;
}

// A camera at (100, 5, 100) looking along +z, over a flat terrain whose cluster at (100, 140)
// is water.
class ObjectDrawTest : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        gDrawCalls.clear();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        gWaterLevel = 0.5f;
        view->setCameraTransform(placedAt({100, 5, 100}));
        view->updateFrustum();
        terrain = CRef<CTerrain>::adopt(new CTerrain());
        terrain->createFlat();
        terrain->getCluster(terrain->clusterIndexAt(100, 140))->flags |= CLUSTER_REFLECTIVE;
    }
    void TearDown() override
    {
        gTerrain = nullptr;
        terrain.reset();
        view.reset();
        DisplayFixture::TearDown();
    }

    CRef<CObjectHeader> objectWithMesh(float radius)
    {
        auto object = CRef<CObjectHeader>::adopt(new CObjectHeader("box.stf"));
        CMesh* mesh = recordingMesh("part");
        object->setLodMesh(mesh, 0);
        mesh->release();
        object->localRadius = radius;
        return object;
    }

    // An object of the faces, radius 8, textured in white under the material flags.
    CRef<CObjectHeader>
    whiteObject(const char* name, const std::vector<TestFace>& faces, uint32_t materialFlags)
    {
        const uint8_t white[4] = {255, 255, 255, 255};
        addTexture(0, "white", white);
        auto material = CRef<CMaterial>::adopt(new CMaterial);
        material->textures[MATERIAL_BASE_SLOT] = 0;
        material->flags = materialFlags;
        CMesh* mesh = makeMesh(faces, material.get());
        mesh->uvs.assign(3 * faces.size(), MeshUv{0.5f, 0.5f});
        mesh->buildQuickMeshes();
        auto object = CRef<CObjectHeader>::adopt(new CObjectHeader(name));
        object->setLodMesh(mesh, 0);
        mesh->release();
        object->localRadius = 8.0f;
        return object;
    }

    // No terrain; the camera ten units before the origin, looking at it along +z.
    void lookAtTheOrigin()
    {
        gTerrain = nullptr;
        CMatrix43 camera;
        camera.setFrame({0, 0, -10}, {0, 0, 1}, {0, 1, 0});
        view->setCameraTransform(camera);
        view->updateFrustum();
    }

    CRef<CCameraView> view;
    CRef<CTerrain> terrain;
};

TEST_F(ObjectDrawTest, PassesByPlaceAndWater)
{
    CMatrix43 mirror = view->reflection;
    const struct
    {
        const char* what;
        CVector3 position;
        bool withTerrain;
        std::vector<int32_t> masks; // one per pass; the second pass is the mirrored one
        bool clip;
    } cases[] = {
        {"dry ground", {100, 5, 120}, true, {0}, false},
        {"no terrain", {100, 5, 140}, false, {0}, false},
        {"behind the camera", {100, 5, 80}, true, {}, false},
        {"across the near plane", {100, 5, 100.2f}, true, {0}, true},
        {"above the water", {100, 5, 140}, true, {0, 0}, false},
        {"reaching into the water", {100, 1, 140}, true, {0x80, 0x40}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gDrawCalls.clear();
        gTerrain = c.withTerrain ? terrain.get() : nullptr;
        CRef<CObjectHeader> object = objectWithMesh(1.0f);
        const CMatrix43 m = placedAt(c.position);
        object->draw(m, view.get());
        ASSERT_EQ(gDrawCalls.size(), c.masks.size());
        for (size_t pass = 0; pass < gDrawCalls.size(); ++pass)
        {
            const DrawCall& call = gDrawCalls[pass];
            const bool reflected = pass == 1;
            CMatrix43 expected = m;
            if (reflected)
            {
                matrixMultiply(expected, m, mirror);
            }
            EXPECT_EQ(call.matrix, expected);
            EXPECT_EQ(call.reflected, reflected);
            EXPECT_EQ(call.waterMask, c.masks[pass]);
            EXPECT_EQ(call.clip, reflected || c.clip);
            // The camera seen from the part's frame; the mirror flips its height about the water.
            const CVector3 camera =
                reflected ? CVector3(100, 2 * gWaterLevel - 5, 100) : CVector3(100, 5, 100);
            EXPECT_TRUE(near(call.eye, vectorSubtract(camera, c.position)))
                << call.eye.x << " " << call.eye.y << " " << call.eye.z;
        }
    }
}

TEST_F(ObjectDrawTest, HiddenOrMeshlessObjectsDrawNothing)
{
    CRef<CObjectHeader> hidden = objectWithMesh(1.0f);
    hidden->setHidden(true, false);
    hidden->draw(placedAt({100, 5, 120}), view.get());
    auto bare = CRef<CObjectHeader>::adopt(new CObjectHeader("bare.stf"));
    bare->draw(placedAt({100, 5, 120}), view.get());
    EXPECT_TRUE(gDrawCalls.empty());
}

TEST_F(ObjectDrawTest, DentedObjectsDrawTheirCopies)
{
    CRef<CObjectHeader> object = objectWithMesh(1.0f);
    object->dentCopies.push_back(std::make_unique<CRecordingQuickMesh>("dent"));
    object->draw(placedAt({100, 5, 120}), view.get());
    ASSERT_EQ(gDrawCalls.size(), 1u);
    EXPECT_EQ(gDrawCalls[0].part, "dent");
}

// root -> a -> b, with a without a mesh, and c, root's other child.
struct NodeTree
{
    NodeTree()
    {
        root = new CHierarchyNode("root");
        a = new CHierarchyNode("a");
        b = new CHierarchyNode("b");
        c = new CHierarchyNode("c");
        root->addChild(a);
        a->addChild(b);
        root->addChild(c);
        for (CHierarchyNode* node : {root, b, c})
        {
            CMesh* mesh = recordingMesh(node->name());
            node->setLodMesh(mesh, 0);
            mesh->release();
            node->localRadius = 1.0f;
        }
        a->transform.setRow(3, {0, 0, 10});
        b->transform.setRow(3, {1, 0, 0});
        c->transform.setRow(3, {-1, 0, 0});
        root->transform.setRow(3, {100, 5, 120});
        root->localRadius = 20.0f;
    }
    ~NodeTree() { root->release(); }

    CHierarchyNode* root;
    CHierarchyNode* a;
    CHierarchyNode* b;
    CHierarchyNode* c;
};

TEST_F(ObjectDrawTest, ATreeDrawsItsMeshNodesInPreOrder)
{
    NodeTree tree;
    tree.root->draw(tree.root->transform, view.get());
    std::vector<std::string> parts;
    for (const DrawCall& call : gDrawCalls)
    {
        parts.push_back(call.part);
    }
    // Children are linked at the front, so c comes before a.
    EXPECT_EQ(parts, (std::vector<std::string>{"root", "c", "b"}));
    for (const DrawCall& call : gDrawCalls)
    {
        const CVector3 expected = call.part == "root" ? CVector3(100, 5, 120)
                                  : call.part == "b"  ? CVector3(101, 5, 130)
                                                      : CVector3(99, 5, 120);
        EXPECT_TRUE(near(call.matrix.row(3), expected)) << call.part;
    }
    EXPECT_EQ(std::string(gNodeDrawRecords[1].node->name()), parts[1]);
    EXPECT_TRUE(near(tree.a->worldCentre, {100, 5, 130}));
}

TEST_F(ObjectDrawTest, ATreeOutsideTheViewLeavesTheRecordsAlone)
{
    NodeTree tree;
    gNodeDrawRecords[0] = {};
    tree.root->transform.setRow(3, {100, 5, 50});
    tree.root->draw(tree.root->transform, view.get());
    EXPECT_TRUE(gDrawCalls.empty());
    EXPECT_EQ(gNodeDrawRecords[0].node, nullptr);
}

TEST_F(ObjectDrawTest, AnEntityDrawsAsItsTree)
{
    auto entity = CRef<CEntity>::adopt(new CEntity("thing.stf", nullptr, 0));
    CMesh* mesh = recordingMesh("entity");
    entity->setLodMesh(mesh, 0);
    mesh->release();
    entity->localRadius = 1.0f;
    entity->transform.setRow(3, {100, 5, 120});
    entity->draw(entity->transform, view.get());
    ASSERT_EQ(gDrawCalls.size(), 1u);
    EXPECT_EQ(gDrawCalls[0].part, "entity");
}

// Each part is lit with the object's own record for it, in both passes over water, and gets it
// back afterwards (the mesh is shared); an object without static lighting lends none.
TEST_F(ObjectDrawTest, EachPartIsLitWithTheObjectsStaticLightRecord)
{
    gTerrain = terrain.get();
    for (const uint8_t noStaticLighting : {0, 1})
    {
        SCOPED_TRACE(int(noStaticLighting));
        gDrawCalls.clear();
        auto object = objectWithMesh(1.0f);
        object->noStaticLighting = noStaticLighting;
        object->resetStaticLighting();
        object->draw(placedAt({100, 5, 140}), view.get());
        ASSERT_EQ(gDrawCalls.size(), 2u);
        const QuickLightCache* lent = noStaticLighting == 0 ? &object->staticLights.at(0) : nullptr;
        EXPECT_EQ(gDrawCalls[0].staticLight, lent);
        EXPECT_EQ(gDrawCalls[1].staticLight, lent);
        EXPECT_EQ(object->getCurrentMesh()->quickMeshes[0]->staticLight, nullptr);
    }
}

// The light manager fills a lent record once per static-light generation.
TEST_F(ObjectDrawTest, AStaticLightRecordIsFilledByTheDraw)
{
    auto object = whiteObject("lit.stf", {{{{-5, -5, 0}, {5, 5, 0}, {5, -5, 0}}}}, 0);
    object->noStaticLighting = 0;
    object->resetStaticLighting();
    lookAtTheOrigin();
    const int32_t generation = gStaticLightGeneration;
    gStaticLightGeneration = 41;
    object->draw(CMatrix43(), view.get());
    gStaticLightGeneration = generation;
    const StaticLightRecord& record = object->staticLights.at(0);
    EXPECT_EQ(record.stamp, 41);
    EXPECT_EQ(record.colours.size(), object->getCurrentMesh()->quickMeshes[0]->vertices.size());
}

// The whole way to the screen: a white 10 x 10 square ten units before the camera covers the
// middle of the frame, 32 pixels per unit, and nothing else.
TEST_F(ObjectDrawTest, AnObjectReachesTheBackSurface)
{
    // Unlit: drawn in the texture's own colour.
    auto object = whiteObject(
        "square.stf",
        {{{{-5, -5, 0}, {5, 5, 0}, {5, -5, 0}}}, {{{-5, -5, 0}, {-5, 5, 0}, {5, 5, 0}}}}, 0x1000);
    lookAtTheOrigin();
    object->draw(CMatrix43(), view.get());
    display->present(); // shows the previous frame, clears, then draws this one
    const CSurface& frame = *display->backSurface;
    const struct
    {
        int x;
        int y;
        uint32_t pixel;
    } probes[] = {
        {320, 240, 0xFFFF}, {170, 100, 0xFFFF}, {470, 380, 0xFFFF}, // inside: 160 either way
        {100, 240, 0},      {540, 240, 0},      {320, 60, 0},       {320, 420, 0},
    };
    for (const auto& p : probes)
    {
        EXPECT_EQ(frame.pixel(p.x, p.y), p.pixel) << p.x << "," << p.y;
    }
}

} // namespace
