/*
 * Tests the in-memory host through its handle-based interface, in which calls return a status and
 * write their answers through pointers. Lists are fetched in two steps, first the count and then
 * an array of that size, and the helpers handles and positions follow this pattern. The scenes are
 * built as plain structures and given to the host, and the tests then ask for transforms, shapes,
 * hierarchy, custom values and texture curves, including calls that must be refused.
 */
#include "exporter/host/CMemoryHost.h"

#include <gtest/gtest.h>

namespace
{

// A parent at x = 10 and a child whose translation and shape move between frames 1 and 3.
HostScene movingScene()
{
    HostScene scene;
    scene.startFrame = 1;
    scene.endFrame = 3;
    HostModel parent;
    parent.name = "parent";
    parent.transform.translation = {10, 0, 0};
    HostModel child;
    child.name = "child";
    child.parent = 0;
    child.type = SAA_MODEL_MESH;
    // Both keys start with the default transform; the next line moves the second to y = 4, so y
    // rises by 2 a frame.
    child.keys = {{1, {}}, {3, {}}};
    child.keys[1].transform.translation = {0, 4, 0};
    child.mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // The triangles share vertices 1 and 2, so a listing by polygon repeats them.
    child.mesh.polygons = {{{0, 1, 2}, 0, {}, {}}, {{1, 3, 2}, 0, {}, {}}};
    child.mesh.shapes = {{1, child.mesh.positions},
                         {3, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}}}};
    scene.models = {parent, child};
    return scene;
}

// The models are in the order of HostScene::models, so models[0] is the parent and models[1] the
// child of movingScene.
struct Handles
{
    SAA_Elem scene;
    std::vector<SAA_Elem> models;
};

Handles handles(CMemoryHost& host)
{
    Handles h;
    EXPECT_EQ(host.sceneGetCurrent(&h.scene), SI_SUCCESS);
    int count = 0;
    EXPECT_EQ(host.sceneGetNbModels(h.scene, &count), SI_SUCCESS);
    // The array is given exactly the reported size, because a different count is refused.
    h.models.resize(static_cast<size_t>(count));
    EXPECT_EQ(host.sceneGetModels(h.scene, count, h.models.data()), SI_SUCCESS);
    return h;
}

// Reads the child's corner positions by way of polygons and control vertices. It suits movingScene
// alone: it takes the second model and adds up the corners of two polygons. Shared vertices are
// repeated, so the result has 3 + 3 = 6 entries.
std::vector<SAA_DVector> positions(CMemoryHost& host, const Handles& h, int geometry)
{
    const SAA_Elem& model = h.models[1];
    int count = 0;
    EXPECT_EQ(host.meshGetNbPolygons(h.scene, model, &count), SI_SUCCESS);
    std::vector<SAA_SubElem> polygons(static_cast<size_t>(count));
    EXPECT_EQ(host.meshGetPolygons(h.scene, model, geometry, count, polygons.data()), SI_SUCCESS);
    std::vector<int> corners(polygons.size());
    EXPECT_EQ(host.polygonGetNbCtrlVertices(h.scene, count, polygons.data(), corners.data()),
              SI_SUCCESS);
    std::vector<SAA_SubElem> vertices(static_cast<size_t>(corners[0] + corners[1]));
    EXPECT_EQ(host.polygonGetCtrlVertices(h.scene, count, polygons.data(), corners.data(),
                                          vertices.data()),
              SI_SUCCESS);
    std::vector<SAA_DVector> out(vertices.size());
    EXPECT_EQ(host.ctrlVertexGetPositions(h.scene, model, static_cast<int>(vertices.size()),
                                          vertices.data(), out.data()),
              SI_SUCCESS);
    return out;
}

} // namespace

TEST(CMemoryHost, CurrentFrameAnswersTransformsAndDeformedGeometry)
{
    CMemoryHost host(movingScene());
    const Handles h = handles(host);
    // Frame 2 lies halfway between the keys at 1 and 3, for the translation (y = 2) as well as the
    // shape (z = 1). Frame 9 is past the last key and keeps the values of frame 3.
    const struct
    {
        int frame;
        float y;
        double z;
    } cases[] = {{1, 0, 0}, {2, 2, 1}, {3, 4, 2}, {9, 4, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame);
        ASSERT_EQ(host.sceneSetPlayCtrlCurrentFrame(h.scene, c.frame), SI_SUCCESS);
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(host.modelGetTranslation(h.scene, h.models[1], SAA_COORDSYS_LOCAL, &x, &y, &z),
                  SI_SUCCESS);
        EXPECT_EQ(y, c.y);
        float m[4][4];
        ASSERT_EQ(host.modelGetMatrix(h.scene, h.models[1], SAA_COORDSYS_GLOBAL, m), SI_SUCCESS);
        // The translation is in the fourth row of the matrix. x = 10 comes from the parent and y
        // from the child, so the global matrix must combine the two.
        EXPECT_EQ(m[3][0], 10.0f);
        EXPECT_EQ(m[3][1], c.y);
        // Control vertices polygon after polygon: (0, 1, 2) then (1, 3, 2).
        const std::vector<SAA_DVector> deformed = positions(host, h, SAA_GEOM_DEFORMED);
        ASSERT_EQ(deformed.size(), 6u);
        EXPECT_EQ(deformed[3].x, 1.0);
        EXPECT_EQ(deformed[4].y, 1.0);
        EXPECT_EQ(deformed[4].z, c.z);
        // The original geometry ignores the shape keys and stays at z = 0 at any current frame.
        EXPECT_EQ(positions(host, h, SAA_GEOM_ORIGINAL)[4].z, 0.0);
    }
}

TEST(CMemoryHost, RefusesWrongCountsAndStaleHandles)
{
    CMemoryHost host(movingScene());
    const Handles h = handles(host);
    SAA_Elem models[1];
    // The scene has two models; asking for one is an error, not a request for the first.
    EXPECT_EQ(host.sceneGetModels(h.scene, 1, models), SI_ERR_BAD_ARGUMENT);
    SAA_Elem root;
    ASSERT_EQ(host.modelGetRoot(h.scene, h.models[1], &root), SI_SUCCESS);
    // Handles compare by value: the root found from the child equals the handle that
    // sceneGetModels gave for the parent.
    EXPECT_EQ(root, h.models[0]);
    int children = 0;
    EXPECT_EQ(host.modelGetNbChildren(h.scene, h.models[0], &children), SI_SUCCESS);
    EXPECT_EQ(children, 1);
    EXPECT_EQ(host.modelGetChildren(h.scene, h.models[0], 2, models), SI_ERR_BAD_ARGUMENT);
    // Clearing the scene makes the model handles obtained earlier invalid, which the next call
    // must report instead of answering from old data.
    ASSERT_EQ(host.sceneClear(h.scene), SI_SUCCESS);
    int type = 0;
    EXPECT_EQ(host.modelGetType(h.scene, h.models[1], &type), SI_ERR_BAD_ELEMENT);
    EXPECT_EQ(host.sceneInitInternal("SDKv1.0"), SI_ERR_BAD_VERSION);
    EXPECT_EQ(host.sceneInitInternal(SAA_SDK_VERSION), SI_SUCCESS);
}

// Children come in file order and every model finds its topmost ancestor, also where a model
// is listed before its parent; a scene cleared or loaded anew is answered from its new models.
TEST(CMemoryHost, AnswersChildrenAndRootsOfAnyHierarchy)
{
    HostScene scene;
    // 0 <- 3 <- 1, 0 <- 4, 2 alone, 5 <- 6 <- 7
    const int parents[] = {-1, 3, -1, 0, 0, 7, 5, -1};
    for (const int parent : parents)
    {
        HostModel model;
        model.name = "m" + std::to_string(scene.models.size());
        model.parent = parent;
        scene.models.push_back(model);
    }
    CMemoryHost host(scene);
    SAA_Elem current;
    ASSERT_EQ(host.sceneGetCurrent(&current), SI_SUCCESS);
    SAA_Elem models[8];
    ASSERT_EQ(host.sceneGetModels(current, 8, models), SI_SUCCESS);
    // Expected topmost ancestors by index. Model 1 goes through 3 to 0 and model 6 through 5 to 7,
    // although 3 and 7 are listed after models below them. A model without a parent is its own
    // root.
    const int roots[] = {0, 0, 2, 0, 0, 7, 7, 7};
    // Direct children only: model 1 belongs to 3 and is therefore missing from the list of 0.
    const std::vector<std::vector<int>> children = {{3, 4}, {}, {}, {1}, {}, {6}, {}, {5}};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        SAA_Elem root;
        ASSERT_EQ(host.modelGetRoot(current, models[i], &root), SI_SUCCESS);
        EXPECT_EQ(root, models[roots[i]]);
        // Starts at -1, which is no valid count, so a call that succeeds without writing its
        // answer is noticed.
        int count = -1;
        ASSERT_EQ(host.modelGetNbChildren(current, models[i], &count), SI_SUCCESS);
        ASSERT_EQ(count, static_cast<int>(children[static_cast<size_t>(i)].size()));
        std::vector<SAA_Elem> found(static_cast<size_t>(count));
        // For a model without children the count is 0 and the array empty, and the call must still
        // succeed.
        ASSERT_EQ(host.modelGetChildren(current, models[i], count, found.data()), SI_SUCCESS);
        for (int k = 0; k < count; ++k)
        {
            EXPECT_EQ(found[static_cast<size_t>(k)],
                      models[children[static_cast<size_t>(i)][static_cast<size_t>(k)]]);
        }
    }
    ASSERT_EQ(host.sceneClear(current), SI_SUCCESS);
    int count = -1;
    // The scene's own handle remains usable after the clear and reports no models, while the old
    // model handles are refused.
    EXPECT_EQ(host.sceneGetNbModels(current, &count), SI_SUCCESS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(host.modelGetNbChildren(current, models[0], &count), SI_ERR_BAD_ELEMENT);
}

TEST(CMemoryHost, CustomValuesAndCurves)
{
    HostScene scene;
    HostTexture texture;
    // The u offset is a fixed value without keys and the v offset has a curve, the two cases told
    // apart at the end of this test.
    texture.uOffset = 0.25f;
    texture.curves[CURVE_V_OFFSET].keys = {{0, 1}, {2, 3}};
    scene.textures = {texture};
    HostMaterial material;
    material.textures = {0};
    scene.materials = {material};
    HostModel mesh;
    mesh.type = SAA_MODEL_MESH;
    mesh.mesh.materials = {0};
    mesh.mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.mesh.polygons = {{{0, 1, 2}, 0, {}, {}}};
    scene.models = {mesh};
    CMemoryHost host(scene);
    host.setStringValue("VX9PATH", "out/dir");
    host.setStateValue("VX9_EXPORT_BSP", true);
    SAA_Elem list;
    ASSERT_EQ(host.customContextGetCustomValueList(&list), SI_SUCCESS);
    int length = 0;
    ASSERT_EQ(host.cusvalGetStringLength(list, "VX9PATH", &length), SI_SUCCESS);
    // One byte more than the reported length leaves room for the terminating zero.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ASSERT_EQ(host.cusvalGetStringValue(list, "VX9PATH", length + 1, text.data()), SI_SUCCESS);
    EXPECT_STREQ(text.c_str(), "out/dir");
    SAA_Boolean state = 0;
    EXPECT_EQ(host.cusvalGetStateValue(list, "VX9_EXPORT_BSP", &state), SI_SUCCESS);
    EXPECT_EQ(state, 1);
    float value = 0;
    // The name exists, but as a state; asking for it as a float gives the same error as a name
    // that was never set.
    EXPECT_EQ(host.cusvalGetFloatValue(list, "VX9_EXPORT_BSP", &value), SI_ERR_NOT_FOUND);
    EXPECT_EQ(host.cusvalGetFloatValue(list, "VX9_EXPORT_SCALE_FACTOR", &value), SI_ERR_NOT_FOUND);

    SAA_Elem sceneHandle;
    ASSERT_EQ(host.sceneGetCurrent(&sceneHandle), SI_SUCCESS);
    SAA_Elem model;
    ASSERT_EQ(host.sceneGetModels(sceneHandle, 1, &model), SI_SUCCESS);
    SAA_SubElem polygon;
    ASSERT_EQ(host.meshGetPolygons(sceneHandle, model, SAA_GEOM_DEFORMED, 1, &polygon), SI_SUCCESS);
    int perPolygon = 0;
    int total = 0;
    // The texture is reached from the polygon through the mesh's material. The total reported here
    // is the count that polygonGetTexture2D is then given.
    ASSERT_EQ(host.polygonGetNbTexture2D(sceneHandle, model, 1, &polygon, &perPolygon, &total),
              SI_SUCCESS);
    ASSERT_EQ(total, 1);
    SAA_Elem textureHandle;
    ASSERT_EQ(host.polygonGetTexture2D(sceneHandle, model, 1, &polygon, 1, &textureHandle),
              SI_SUCCESS);
    SAA_Elem still, moving;
    ASSERT_EQ(host.texture2DFcurveGetUOffset(sceneHandle, textureHandle, &still), SI_SUCCESS);
    ASSERT_EQ(host.texture2DFcurveGetVOffset(sceneHandle, textureHandle, &moving), SI_SUCCESS);
    // Starts at 1 so that the expected 0 must have been written by the host. A curve without keys
    // still yields a handle, and asking about it succeeds; the answer is that it is not valid.
    SAA_Boolean valid = 1;
    EXPECT_EQ(host.elementIsValid(sceneHandle, still, &valid), SI_SUCCESS);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(host.elementIsValid(sceneHandle, moving, &valid), SI_SUCCESS);
    EXPECT_EQ(valid, 1);
    // Evaluating the curve without keys gives the texture's fixed value, 0.25. The other curve
    // runs from 1 at time 0 to 3 at time 2: time 1 gives 2, time -1 holds the first value and time
    // 5 the last.
    const struct
    {
        const SAA_Elem* curve;
        float time, value;
    } cases[] = {{&still, 1, 0.25f}, {&moving, -1, 1}, {&moving, 1, 2}, {&moving, 5, 3}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(host.fcurveEval(sceneHandle, *c.curve, c.time, &value), SI_SUCCESS);
        EXPECT_EQ(value, c.value);
    }
}
