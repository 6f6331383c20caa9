/*
 * Tests single CHierarchyNode objects and small trees of them: linking, lifetime, name search,
 * transform chaining, building from mesh frames, and saving. Trees are made by hand with addChild
 * or by buildFromFrame from a MeshFrame array that makeFrames links by index. Building also writes
 * to the globals gTerrain and gSpawnPointList, so those tests use a fixture that points both at
 * objects of its own. addChild takes over the reference a new node starts with, so releasing the
 * root frees every node nobody else holds.
 */
#include "core/CHierarchyNode.h"

#include "ObjectTestSupport.h"
#include "core/ArchiveStream.h"
#include "meshes/CLight.h"
#include "meshes/CMeshFile.h"
#include "objects/CLightFlare.h"
#include "objects/CSpawnPointList.h"
#include "terrain/CTerrain.h"
#include "vehicles/CLightNode.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> childNames(const CHierarchyNode& node)
{
    std::vector<std::string> names;
    for (const CHierarchyNode* child = node.firstChild; child != nullptr;
         child = child->nextSibling)
    {
        names.push_back(child->name());
    }
    return names;
}

// A frame array as the mesh reader links it: frame i names its first child and next sibling
// by index, -1 for none.
struct FrameSpec
{
    const char* name;
    int child;
    int sibling;
    float y = 0.0f;
};

// The links are plain pointers into the array, so it must stay alive while frames are read.
// Returning the unique_ptr moves ownership but not the elements, which keeps the links valid.
std::unique_ptr<MeshFrame[]> makeFrames(const std::vector<FrameSpec>& specs)
{
    auto frames = std::make_unique<MeshFrame[]>(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
    {
        std::snprintf(frames[i].name, sizeof(frames[i].name), "%s", specs[i].name);
        frames[i].firstChild = specs[i].child >= 0 ? &frames[specs[i].child] : nullptr;
        frames[i].nextSibling = specs[i].sibling >= 0 ? &frames[specs[i].sibling] : nullptr;
        frames[i].transform.setRow(3, {0.0f, specs[i].y, 0.0f});
    }
    return frames;
}

// Gives each build test an empty terrain and spawn list. A tree must be released inside the test
// body: its lights leave the terrain as the nodes go, and after TearDown gTerrain is null.
class CHierarchyNodeBuild : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gTerrain = &terrain;
        gSpawnPointList = &spawns;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so neither global is left
        // pointing at a dead object.
        gTerrain = nullptr;
        gSpawnPointList = nullptr;
    }

    CTerrain terrain;
    CSpawnPointList spawns;
};
} // namespace

TEST(CHierarchyNode, LinksChildrenAtTheHeadAndDetachesThem)
{
    CHierarchyNode* parent = new CHierarchyNode("parent");
    CHierarchyNode* a = new CHierarchyNode("a");
    CHierarchyNode* b = new CHierarchyNode("b");
    CHierarchyNode* c = new CHierarchyNode("c");
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    // Each addChild puts the node in front, so the order is the reverse of the calls.
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"c", "b", "a"}));

    b->detach(); // from the middle
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(b->nextSibling, nullptr);
    c->detach(); // the first child: its sibling becomes the first child
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"a"}));
    c->detach(); // no parent: nothing changes
    EXPECT_EQ(c->parent, nullptr);
    // detach leaves the parent's former reference to the caller, so a detached node needs its own
    // release; a is still linked and goes with the parent.
    b->release();
    c->release();
    parent->release();
}

TEST(CHierarchyNode, DestructionLeavesChildrenHeldElsewhereAlive)
{
    CHierarchyNode* parent = new CHierarchyNode("parent");
    CHierarchyNode* kept = new CHierarchyNode("kept");
    CHierarchyNode* last = new CHierarchyNode("last");
    parent->addChild(last);
    parent->addChild(kept);
    kept->addRef(); // held elsewhere
    last->addRef();
    parent->release();
    EXPECT_EQ(kept->refCount(), 1);
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(kept->nextSibling, nullptr);
    EXPECT_EQ(last->refCount(), 1); // the release went on along the former sibling chain
    EXPECT_EQ(last->parent, nullptr);
    kept->release();
    last->release();
}

TEST(CHierarchyNode, FindsNodesByPrefixOrSuffixInSearchOrder)
{
    // root -> {c1 -> {g}, c2 -> {x}}; children are linked at the head, so add in reverse.
    CHierarchyNode* root = new CHierarchyNode("root");
    CHierarchyNode* c1 = new CHierarchyNode("frm-H_POV");
    CHierarchyNode* c2 = new CHierarchyNode("FRM-Hx");
    CHierarchyNode* g = new CHierarchyNode("frm-h_grand");
    CHierarchyNode* x = new CHierarchyNode("AB");
    root->addChild(c2);
    root->addChild(c1);
    c1->addChild(g);
    c2->addChild(x);

    // For prefixes, case is ignored; the flag asks for a suffix instead. "FRM-h" fits c1, c2 and g
    // and gives c1, the first met; "ABC" is longer than the name "AB" and matches nothing.
    const struct
    {
        const char* pattern;
        bool suffix;
        CHierarchyNode* found;
    } cases[] = {
        {"POV", true, c1},       {"FRM-h", false, c1}, {"frm-hx", false, c2},
        {"ABC", false, nullptr}, {"_grand", true, g},  {"ab", false, x},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(root->findNode(c.pattern, c.suffix), c.found);
    }
    // Later siblings come before any child: the search from c1 meets c2 before g.
    EXPECT_EQ(c1->findNode("frm-h", false), c1);
    // Both c1 and g begin with this, and the node asked is tested before its children; one more
    // letter leaves only g.
    EXPECT_EQ(c1->findNode("FRM-H_", false), c1);
    EXPECT_EQ(c1->findNode("frm-h_g", false), g);
    EXPECT_EQ(root->findNode("", false), root);
    root->release();
}

TEST(CHierarchyNode, WalksTreesDeeperThanAnyFixedStack)
{
    CHierarchyNode* root = new CHierarchyNode("root");
    CHierarchyNode* tip = root;
    // Every level adds two nodes, so the tree has 1 + 2 * 100000 = 200001. A search, a collection
    // or a release that made one nested call per level could run out of stack here.
    for (int depth = 0; depth < 100000; ++depth)
    {
        CHierarchyNode* child = new CHierarchyNode(depth == 99999 ? "deepest" : "level");
        tip->addChild(child);
        // Added second, the side node becomes the head, so the path down has to go through a next
        // sibling at each level.
        tip->addChild(new CHierarchyNode("side")); // a sibling at every level
        tip = child;
    }
    EXPECT_EQ(root->findNode("deepest", false), tip);
    EXPECT_EQ(root->collectSubtree(nullptr).size(), 200001u);
    EXPECT_EQ(root->getWorldTransform(nullptr), CMatrix43());
    root->release();
}

TEST(CHierarchyNode, CollectsASubtreeInPreOrder)
{
    CHierarchyNode* root = new CHierarchyNode("root");
    CHierarchyNode* a = new CHierarchyNode("a");
    CHierarchyNode* b = new CHierarchyNode("b");
    CHierarchyNode* a1 = new CHierarchyNode("a1");
    root->addChild(b);
    root->addChild(a);
    a->addChild(a1);
    std::vector<std::string> names;
    for (CHierarchyNode* node : root->collectSubtree(nullptr))
    {
        names.push_back(node->name());
    }
    // b was added before a, so a is first; its child a1 comes before the sibling b.
    EXPECT_EQ(names, (std::vector<std::string>{"root", "a", "a1", "b"}));
    EXPECT_EQ(root->collectSubtree(a).size(), 2u); // a's sibling b is not part of it
    root->release();
}

TEST(CHierarchyNode, ChainsLocalTransformsUpToTheStopNode)
{
    CHierarchyNode* root = new CHierarchyNode("root");
    CHierarchyNode* child = new CHierarchyNode("child");
    root->addChild(child);
    // A quarter turn about the vertical axis: the child's (0, 0, 2) becomes (2, 0, 0), and adding
    // the root's 10 gives x 12.
    root->transform.setEuler(1.5707964f, 0.0f, 0.0f, {10.0f, 0.0f, 0.0f});
    child->transform.setRow(3, {0.0f, 0.0f, 2.0f});

    EXPECT_EQ(root->getWorldTransform(nullptr), root->transform);
    // The stop node's own transform is left out, so stopping at the parent gives the local
    // transform and stopping at the node itself gives the default matrix.
    EXPECT_EQ(child->getWorldTransform(root), child->transform);
    EXPECT_EQ(child->getWorldTransform(child), CMatrix43());
    const CVector3 world = child->getWorldTransform(nullptr).row(3);
    EXPECT_NEAR(world.x, 12.0f, 1e-5); // forward (0, 0, 2) turned toward +x
    EXPECT_NEAR(world.z, 0.0f, 1e-5);
    root->release();
}

TEST_F(CHierarchyNodeBuild, BuildsLightsFlaresAndPrunesCollisionFrames)
{
    // ROOT -> {H_LGTC01 -> {ldistance}, body -> {G_coll, wheel}}
    auto frames = makeFrames({{"ROOT", 1, -1},
                              {"H_LGTC01", 5, 2, 1.0f},
                              {"body", 3, -1, 2.0f},
                              {"G_coll", -1, 4},
                              {"wheel", -1, -1},
                              {"ldistance", -1, -1, 4.0f}});
    CMaterial* red = new CMaterial();
    red->red = 1.0f;
    red->green = 0.0f;
    red->blue = 0.5f;
    // adopt takes over the new mesh's first reference without adding one, so the frame is its sole
    // holder. The material is released separately; the mesh keeps it for the build.
    frames[1].mesh = CRef<CMesh>::adopt(makeMesh(floorAt(0.0f, 0.0f, 0.0f, 1.0f, 1.0f), red));
    red->release();
    frames[2].mesh = CRef<CMesh>::adopt(makeCube(1.0f));

    CHierarchyNode* root = new CHierarchyNode("ROOT");
    root->buildFromFrame(&frames[0], true);
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"H_LGTC01", "body"}));
    CHierarchyNode* light = root->firstChild;
    CHierarchyNode* body = light->nextSibling;
    EXPECT_EQ(body->firstChild, nullptr); // G_coll and everything after it are pruned
    EXPECT_EQ(body->getBaseMesh(), frames[2].mesh.get());
    EXPECT_EQ(body->transform.row(3).y, 2.0f);

    // The light frame's node holds a flare and a light node, not the frame's children.
    ASSERT_NE(light->firstChild, nullptr);
    ASSERT_TRUE(light->firstChild->isKindOf(CLightFlare::TAG));
    const CLightFlare* flare = static_cast<const CLightFlare*>(light->firstChild);
    EXPECT_EQ(flare->on, 1);
    EXPECT_EQ(flare->glowScale, 10.0f);
    EXPECT_EQ(flare->glowSprite->blue, 0.5f);
    const CLightNode* lightNode = static_cast<const CLightNode*>(flare->nextSibling);
    ASSERT_NE(lightNode, nullptr);
    EXPECT_EQ(lightNode->nextSibling, nullptr);
    // The frame's mesh lends its material colour to the light but does not become the node's mesh.
    EXPECT_EQ(light->getBaseMesh(), nullptr);
    EXPECT_EQ(light->transform.row(3).y, 1.0f);
    ASSERT_EQ(terrain.staticLights.size(), 1u);
    const CLight* placed = terrain.staticLights[0].light;
    EXPECT_EQ(placed, lightNode->light);
    EXPECT_EQ(placed->refCount(), 2); // the light node's and the terrain's
    EXPECT_EQ(placed->tag, 2);
    EXPECT_EQ(placed->owner, light);
    // ldistance has y 4 and the light frame y 1; the expected range is the difference, 3.
    EXPECT_FLOAT_EQ(placed->range, 3.0f);
    // Material colours run from 0 to 1 and light colours to 255, so red 1.0 becomes 255; the
    // flare's sprite above keeps blue at 0.5.
    EXPECT_EQ(placed->red, 255.0f);
    EXPECT_EQ(placed->green, 0.0f);

    // Frees the light too, so placed must not be read after this.
    root->release();
    EXPECT_TRUE(terrain.staticLights.empty()); // the light left the terrain with its node
}

TEST_F(CHierarchyNodeBuild, HandlesOtherLightNamesAndSpawnPoints)
{
    // ROOT -> {h_lgtx -> {inner}, H_SPAWN1}
    auto frames = makeFrames({{"ROOT", 1, -1, 50.0f},
                              {"h_lgtx", 3, 2, 5.0f},
                              {"H_SPAWN1", -1, -1, 7.0f},
                              {"inner", -1, -1}});
    frames[1].mesh = CRef<CMesh>::adopt(makeCube(1.0f));
    CHierarchyNode* root = new CHierarchyNode("ROOT");
    root->buildFromFrame(&frames[0], true);

    CHierarchyNode* other = root->firstChild;
    EXPECT_EQ(other->getBaseMesh(), nullptr);
    // Unlike body in the test above, this node keeps neither its frame's mesh nor its y of 5, yet
    // its child is still built.
    EXPECT_EQ(other->transform, CMatrix43());
    EXPECT_EQ(childNames(*other), (std::vector<std::string>{"inner"}));
    EXPECT_TRUE(terrain.staticLights.empty());

    CHierarchyNode* spawn = other->nextSibling;
    EXPECT_EQ(spawn->transform, CMatrix43());
    ASSERT_EQ(spawns.points.size(), 1u);
    EXPECT_EQ(spawns.points[0].kind, 0u);
    // The point is stored in world space: ROOT's y of 50 plus the frame's 7 gives 57, while the
    // spawn node itself stays at the default transform.
    EXPECT_EQ(spawns.points[0].transform.row(3), (CVector3{0.0f, 57.0f, 0.0f}));
    root->release();
}

TEST_F(CHierarchyNodeBuild, AppliesMeshesOfATreeOfAnotherShapeChildByChild)
{
    // Built from ROOT -> {a -> {a1}, b}; the other tree has more children, fewer grandchildren.
    auto built = makeFrames({{"ROOT", 1, -1}, {"a", 3, 2}, {"b", -1, -1}, {"a1", -1, -1}});
    auto other =
        makeFrames({{"HULK", 1, -1}, {"x", -1, 2}, {"y", 4, 3}, {"z", -1, -1}, {"y1", -1, -1}});
    for (int i = 1; i < 5; ++i)
    {
        other[i].mesh = CRef<CMesh>::adopt(makeCube(float(i)));
    }
    CHierarchyNode* root = new CHierarchyNode("ROOT");
    root->buildFromFrame(&built[0], true);
    // Nodes pair with frames by position and not by name: a takes x's mesh, b takes y's. Whatever
    // has no partner on the other side is passed over.
    root->applyFrameMeshes(&other[0], KILLED_MESH_SET, false, true);

    CHierarchyNode* a = root->firstChild;
    CHierarchyNode* b = a->nextSibling;
    EXPECT_EQ(a->meshSlots[KILLED_MESH_SET], other[1].mesh.get());
    EXPECT_EQ(b->meshSlots[KILLED_MESH_SET], other[2].mesh.get());
    EXPECT_EQ(a->firstChild->meshSlots[KILLED_MESH_SET], nullptr); // x has no children
    EXPECT_EQ(b->firstChild, nullptr);                             // y1 has no counterpart
    EXPECT_EQ(other[3].mesh->refCount(), 1);                       // neither has z
    root->release();
}

TEST(CHierarchyNode, CopiesGeometryOfANodeOfAnotherTree)
{
    CHierarchyNode* root = new CHierarchyNode("root");
    CHierarchyNode* part = new CHierarchyNode("part");
    root->addChild(part);
    root->transform.setRow(3, {5.0f, 0.0f, 0.0f});
    part->transform.setRow(3, {0.0f, 1.0f, 0.0f});
    CMesh* mesh = makeMesh(floorAt(0.0f, 0.0f, 0.0f, 1.0f, 1.0f));
    part->setLodMesh(mesh, 0);
    // part still holds the mesh, which keeps the pointer valid for the comparisons until root is
    // released.
    mesh->release();

    CHierarchyNode* copy = new CHierarchyNode("copy");
    copy->copyGeometryFrom(*part);
    // The copy stands alone, so it takes the world transform: the root's x 5 together with the
    // part's y 1.
    EXPECT_EQ(copy->transform.row(3), (CVector3{5.0f, 1.0f, 0.0f}));
    ASSERT_NE(copy->getCurrentMesh(), nullptr);
    EXPECT_NE(copy->getCurrentMesh(), mesh);
    EXPECT_EQ(copy->getCurrentMesh()->positions, mesh->positions);
    EXPECT_EQ(copy->localRadius, part->localRadius);
    root->release();
    copy->release();
}

TEST(CHierarchyNode, SavesAndLoadsEveryField)
{
    CHierarchyNode* saved = new CHierarchyNode("turret");
    saved->baseFrame.setRow(3, {1.0f, 2.0f, 3.0f});
    saved->maxHitPoints = 100;
    saved->hitPoints = 42;
    saved->spareInteger = 7;
    saved->transform.setEuler(0.25f, 0.5f, -0.75f, {10.5f, 20.25f, -30.125f});
    saved->setBoundingSphere(0.5f, 1.5f, -2.5f, 4.0f);
    saved->previousTransform.setRow(3, {0.0f, -1.0f, 0.0f});
    saved->currentMeshSet = KILLED_MESH_SET;
    saved->flags = CObjectHeader::FLAG_HIDDEN;
    saved->savedWord = 12;
    saved->noStaticLighting = 0;
    saved->die();

    FILE* stream = std::tmpfile();
    ASSERT_TRUE(saved->save(stream));
    // C requires a reposition between writing a stream and reading it.
    std::rewind(stream);
    CHierarchyNode* loaded = new CHierarchyNode("other");
    ASSERT_TRUE(loaded->load(stream));
    std::fclose(stream);

    EXPECT_EQ(loaded->baseFrame, saved->baseFrame);
    EXPECT_EQ(loaded->maxHitPoints, 100);
    EXPECT_EQ(loaded->hitPoints, 42);
    EXPECT_EQ(loaded->spareInteger, 7);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Only the transform and the world centre get a tolerance; every other value is
            // compared exactly.
            EXPECT_NEAR(loaded->transform.m[row][column], saved->transform.m[row][column], 1e-6);
        }
    }
    EXPECT_EQ(loaded->localCentre, saved->localCentre);
    EXPECT_EQ(loaded->localRadius, 4.0f);
    EXPECT_NEAR(loaded->worldCentre.x, saved->worldCentre.x, 1e-5);
    EXPECT_EQ(loaded->worldRadius, 4.0f);
    EXPECT_EQ(loaded->previousTransform, saved->previousTransform);
    EXPECT_EQ(loaded->currentMeshSet, KILLED_MESH_SET);
    EXPECT_EQ(loaded->flags, CObjectHeader::FLAG_HIDDEN);
    EXPECT_EQ(loaded->savedWord, 12);
    EXPECT_EQ(loaded->noStaticLighting, 0);
    EXPECT_STREQ(loaded->name(), "turret");
    EXPECT_FALSE(loaded->isAlive());
    saved->release();
    loaded->release();
}

TEST(CHierarchyNode, LoadsAnEmptyNameAsNoneAndStopsAtTheFirstBadValue)
{
    CHierarchyNode* saved = new CHierarchyNode(nullptr);
    FILE* stream = std::tmpfile();
    saved->save(stream);
    std::rewind(stream);
    CHierarchyNode* loaded = new CHierarchyNode("x");
    ASSERT_TRUE(loaded->load(stream));
    EXPECT_STREQ(loaded->name(), "None");

    // A level-of-detail index outside the six slots is refused.
    std::rewind(stream);
    std::string text(4096, '\0');
    // fread returns the number of bytes read, and the buffer is cut to that; the saved text must
    // fit in 4096 bytes.
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();)
    {
        // Every line, the last one too, has to end in a newline: otherwise find gives npos, end +
        // 1 wraps to 0 and the split starts over.
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The sum is 47, the 48th line. It counts the lines save writes before this value and must
    // follow any change in that order.
    lines[12 + 3 + 12 + 4 + 4 + 12] = "9"; // the level-of-detail index
    text.clear();
    for (const std::string& line : lines)
    {
        text += line + "\n";
    }
    FILE* damaged = streamOf(text);
    EXPECT_FALSE(loaded->load(damaged));
    std::fclose(damaged);
    saved->release();
    loaded->release();
}
