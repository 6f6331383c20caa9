/*
 * Exercises object headers from file name checks through mission text, surface heights, scaling,
 * collision, dents and static lighting. Objects, meshes and materials are reference counted: a
 * test releases what it made, and setLodMesh takes a reference of its own, so a mesh may be
 * released as soon as it sits in a slot. Text is checked by writing an object to a stream and
 * reading it into another. The lighting and heap tests also look at global heaps that other code
 * shares.
 */
#include "core/CObjectHeader.h"

#include "ObjectTestSupport.h"
#include "meshes/CQuickMesh.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

TEST(CObjectHeader, AcceptsObjectBlocksOnlyForObjectFileNames)
{
    // A null block leaves the answer to the file name alone. With a block given, both must fit:
    // the block name is compared with its case, so "object_header" is refused even for tank.stf,
    // and a matching block does not rescue map.Mrm.
    const struct
    {
        const char* name;
        const char* block;
        bool accepted;
    } cases[] = {
        {"tank.stf", nullptr, true},          {"tank.stf", "Object_Header", true},
        {"tank.stf", "object_header", false}, {"tank.stf", "User_Header", false},
        {"map.mrm", nullptr, false},          {"MAP.AIM", nullptr, false},
        {"map.Mrm", "Object_Header", false},  {"nodot", nullptr, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CObjectHeader* object = new CObjectHeader(c.name);
        EXPECT_EQ(object->isHeaderType(c.block), c.accepted);
        object->release();
    }
}

TEST(CObjectHeader, WritesAndReadsBackItsMissionText)
{
    CObjectHeader* fresh = new CObjectHeader("tree.stf");
    EXPECT_EQ(writtenText([&](FILE* f) { fresh->writeText(f); }),
              "\tTransform {\n"
              "\t\t1.000000; 0.000000; 0.000000;\n"
              "\t\t0.000000; 1.000000; 0.000000;\n"
              "\t\t0.000000; 0.000000; 1.000000;\n"
              "\t\t0.000000; 0.000000; 0.000000;\n"
              "\t}\n"
              "\tFile: tree.stf\n");

    // A turn and a position make all four matrix rows matter in the round trip. The text holds six
    // decimals, so a rotation entry can be off by about 5e-7, which the tolerance of 1e-6 below
    // allows.
    fresh->transform.setEuler(0.5f, 0.0f, 0.0f, {10.5f, -2.0f, 300.25f});
    const std::string text = writtenText([&](FILE* f) { fresh->writeText(f); });
    // The copy starts without a name, so the name compared below can come from the text alone.
    CObjectHeader* copy = new CObjectHeader(nullptr);
    FILE* in = streamOf(text);
    ASSERT_TRUE(copy->readText(in));
    std::fclose(in);
    EXPECT_STREQ(copy->name(), "tree.stf");
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(copy->transform.m[row][column], fresh->transform.m[row][column], 1e-6);
        }
    }
    fresh->release();
    copy->release();
}

TEST(CObjectHeader, StoresNothingFromAnIncompleteBlock)
{
    // The texts fail at successive points: a misspelt keyword, eleven numbers instead of twelve, a
    // wrong label after a complete transform, and a label with no file name behind it.
    const char* texts[] = {
        "Transfrm { 1; 0; 0; 0; 1; 0; 0; 0; 1; 0; 0; 0; } File: a.stf",
        "Transform { 1; 0; 0; 0; 1; 0; 0; 0; 1; 0; 0; } File: a.stf",
        "Transform { 1; 0; 0; 0; 1; 0; 0; 0; 1; 5; 5; 5; } Name: a.stf",
        "Transform { 1; 0; 0; 0; 1; 0; 0; 0; 1; 5; 5; 5; } File:",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        CObjectHeader* object = new CObjectHeader("keep.stf");
        FILE* in = streamOf(text);
        EXPECT_FALSE(object->readText(in));
        std::fclose(in);
        // The last two texts carry a complete transform with position 5, 5, 5. The reader must
        // therefore hold its results back until the name has been read, or the identity check
        // below would fail.
        EXPECT_STREQ(object->name(), "keep.stf");
        EXPECT_EQ(object->transform, CMatrix43());
        object->release();
    }
}

TEST(CObjectHeader, FindsTheWalkableSurfaceHeight)
{
    CObjectHeader* object = new CObjectHeader("floor.stf");
    // An object without a mesh answers 0, not the huge negative height that a mesh gives when no
    // surface fits.
    EXPECT_EQ(object->surfaceHeightAt(0.0f, 0.0f, 0.0f, nullptr), 0.0f);

    // Two stacked floors 1.5 apart and a slope too steep to walk on.
    std::vector<TestFace> faces = floorAt(0.0f, -1.0f, -1.0f, 1.0f, 1.0f);
    const std::vector<TestFace> upper = floorAt(1.5f, -1.0f, -1.0f, 1.0f, 1.0f);
    faces.insert(faces.end(), upper.begin(), upper.end());
    // The slope rises 3 over a run of 2. At x = 0.2 it stands at 0.5 + 1.2 * 1.5 = 2.3, above both
    // floors, so accepting it would change the heights expected below.
    faces.push_back({{{-1.0f, 0.5f, -1.0f}, {-1.0f, 0.5f, 1.0f}, {1.0f, 3.5f, 0.0f}}});
    CMesh* mesh = makeMesh(faces);
    object->setLodMesh(mesh, 0);
    mesh->release();

    CVector3 normal;
    // With the query at 0.3, between the floors, the upper one is returned, and the query at -1,
    // below both, gives the same answer.
    EXPECT_NEAR(object->surfaceHeightAt(0.2f, 0.3f, 0.1f, &normal), 1.5f, 1e-5);
    EXPECT_NEAR(normal.y, 1.0f, 1e-5);
    EXPECT_NEAR(object->surfaceHeightAt(0.2f, -1.0f, 0.1f, nullptr), 1.5f, 1e-5);
    // Nothing is found from above the floors, nor beside them in the next check. Neighbouring
    // floats of this size lie about 1.07e9 apart, so a tolerance of 1e9 still demands the same
    // float.
    EXPECT_NEAR(object->surfaceHeightAt(0.2f, 5.0f, 0.1f, nullptr), -1e16f, 1e9);
    EXPECT_NEAR(object->surfaceHeightAt(4.0f, 0.0f, 4.0f, nullptr), -1e16f, 1e9);
    object->release();
}

TEST(CObjectHeader, ScalesPlacementAndEveryMeshOnce)
{
    CObjectHeader* object = new CObjectHeader("crate.stf");
    CMesh* intact = makeMesh(floorAt(1.0f, -1.0f, -1.0f, 1.0f, 1.0f));
    CMesh* killed = makeMesh(floorAt(2.0f, -1.0f, -1.0f, 1.0f, 1.0f));
    object->setLodMesh(intact, 0);
    object->setLodMesh(killed, KILLED_MESH_SET);
    object->setPosition({1.0f, 2.0f, 3.0f});
    object->localRadius = 4.0f;
    // Scaling changes the shared mesh itself, so the radius has to be noted beforehand.
    const float radius = intact->sphereRadius;

    object->scale(2.0f);
    EXPECT_EQ(object->transform.row(3), (CVector3{2.0f, 4.0f, 6.0f}));
    EXPECT_EQ(object->localRadius, 8.0f);
    // The heights 1 and 2 become 2 and 4. A mesh scaled twice by mistake would show 4 or 8 here.
    EXPECT_EQ(intact->positions[0].y, 2.0f);
    EXPECT_EQ(killed->positions[0].y, 4.0f);
    EXPECT_FLOAT_EQ(intact->sphereRadius, 2.0f * radius);
    // Face planes must follow the vertices: the floor moved from 2 to 4, and the plane's last
    // number is minus that height times a factor just under one.
    EXPECT_FLOAT_EQ(killed->faces[0].plane[3], -4.0f * 0.9999999f);
    intact->release();
    killed->release();
    object->release();
}

TEST(CObjectHeader, KeepsReferencesRightWhenMeshSlotsChange)
{
    CObjectHeader* object = new CObjectHeader("crate.stf");
    CMesh* mesh = makeCube(1.0f);
    object->setLodMesh(mesh, 0);
    object->setLodMesh(mesh, 0);
    // One reference belongs to the test and one to the object, although the mesh is both in a slot
    // and current. Setting the same mesh again must not add another.
    EXPECT_EQ(mesh->refCount(), 2);
    EXPECT_EQ(object->getCurrentMesh(), mesh);

    CMesh* wreck = makeCube(2.0f);
    object->setLodMesh(wreck, KILLED_MESH_SET);
    object->selectMeshSet(1);
    EXPECT_EQ(object->getCurrentMesh(), wreck);
    // Replacing the slot the current mesh came from moves the current mesh along.
    object->setLodMesh(nullptr, KILLED_MESH_SET);
    EXPECT_EQ(object->getCurrentMesh(), nullptr);
    // Emptying the slot gave up the object's reference, so just the test's own is left.
    EXPECT_EQ(wreck->refCount(), 1);
    wreck->release();
    object->release();
    EXPECT_EQ(mesh->refCount(), 1);
    mesh->release();
}

TEST(CObjectHeader, ProbesAnObjectWithoutMeshAsASmallSphere)
{
    CObjectHeader* body = new CObjectHeader("body.stf");
    CMesh* mesh = makeCube(1.0f); // bounding radius 1.05 * sqrt(3)
    body->setLodMesh(mesh, 0);
    mesh->release();
    CObjectHeader* other = new CObjectHeader("probe.stf");
    // The mesh can still be read after its release above because body's slot keeps it alive. The
    // probe counts as a sphere of radius 0.1, so the limit is about 1.819 + 0.1 = 1.919, and the
    // cases stand 0.01 to either side.
    const float reach = mesh->sphereRadius + 0.1f;

    const struct
    {
        float x;
        bool hit;
    } cases[] = {{reach - 0.01f, true}, {reach + 0.01f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        CMatrix43 otherMatrix;
        otherMatrix.setRow(3, {c.x, 0.0f, 0.0f});
        float t = 0.0f;
        // Cleared so that the marks checked below come from this case; the other object's mark is
        // cleared at the end of the loop.
        body->collided = 0;
        const CVector3 from{c.x, 0.0f, 0.0f};
        EXPECT_EQ(body->collideProbe(other, t, CMatrix43(), otherMatrix, from, false), c.hit);
        EXPECT_EQ(body->collided, c.hit ? 1 : 0);
        EXPECT_EQ(other->collided, c.hit ? 1 : 0);
        other->collided = 0;
    }
    float t = 1.0f;
    // Unlike the probe, the moving test has no sphere to fall back on: it reports no hit with both
    // objects at the origin.
    EXPECT_FALSE(body->collideMoving(other, t, CMatrix43(), CMatrix43(), {}, false));
    body->release();
    other->release();
}

TEST(CObjectHeader, DentsPrivateCopiesAndLightsEachQuickMesh)
{
    CMaterial* paint = new CMaterial;
    CMesh* mesh = makeMesh(floorAt(0.0f, -1.0f, -1.0f, 1.0f, 1.0f), paint);
    mesh->buildQuickMeshes();
    CObjectHeader* object = new CObjectHeader("car.stf");
    object->setLodMesh(mesh, 0);
    EXPECT_TRUE(object->staticLights.empty()); // static lighting is off by default
    // Zero switches static lighting on, so the reset below builds a record for the mesh's single
    // quick mesh.
    object->noStaticLighting = 0;
    // The heap is global and may hold blocks of other owners, so the check compares against this
    // count and not against zero.
    const uint32_t heapBlocks = gStaticLightDataHeap.blockCount();
    object->resetStaticLighting();
    ASSERT_EQ(object->staticLights.size(), 1u);
    EXPECT_EQ(object->staticLights[0].stamp, -1);
    EXPECT_EQ(object->staticLights[0].colours.size(), 4u); // 12 bytes each
    // The record array and its colours come from the "Static Light Data" heap.
    EXPECT_EQ(gStaticLightDataHeap.blockCount(), heapBlocks + 2);
    EXPECT_GE(gStaticLightDataHeap.bytesInUse(), 4 * sizeof(CVector3));

    // A copy by value, so that a dent made in the shared quick mesh would show in the comparison
    // below.
    const std::vector<CVector3> rest = mesh->quickMeshes[0]->positions;
    // The blow lands on a corner of the floor and points down, so the first vertex of the private
    // copy must sink below 0.
    object->deformMesh({-1.0f, 0.0f, -1.0f}, {0.0f, -1.0f, 0.0f}, 3000.0f);
    ASSERT_EQ(object->dentCopies.size(), 1u);
    EXPECT_LT(object->dentCopies[0]->positions[0].y, 0.0f);
    EXPECT_EQ(mesh->quickMeshes[0]->positions, rest); // the mesh itself never changes
    // Setting a slot drops the dents even when the mesh is the one already there.
    object->setLodMesh(mesh, 0);
    EXPECT_TRUE(object->dentCopies.empty());
    mesh->release();
    paint->release();
    object->release();
}

// The engine's static heaps include the three that only their names tell apart: "nodisplay",
// which nothing uses and the display never shows, and the two of BSP nodes and static lights.
TEST(CObjectHeader, TheEnginesHeapsAreRegisteredByName)
{
    ASSERT_NE(gHeapList, nullptr);
    for (const char* name : {"nodisplay", "Static Light Data", "BSP nodes", "Object_Class"})
    {
        SCOPED_TRACE(name);
        const auto heap =
            std::find_if(gHeapList->begin(), gHeapList->end(),
                         [name](const CNamedHeap* h) { return std::strcmp(h->name(), name) == 0; });
        // A missing heap ends the test here, before the end iterator would be dereferenced.
        ASSERT_NE(heap, gHeapList->end());
        EXPECT_EQ((*heap)->isHidden(), std::strcmp(name, "nodisplay") == 0);
    }
}
