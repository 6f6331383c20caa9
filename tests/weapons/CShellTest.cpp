#include "weapons/CShell.h"

#include "core/ArchiveStream.h"
#include "meshes/CMesh.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A shell that counts its expiries, which the base leaves to the derived shells.
class CCountingShell : public CShell
{
  public:
    using CShell::CShell;
    void expire() override { ++expiries; }
    int expiries = 0;
};

// A node that counts its updates.
class CCountingNode : public CHierarchyNode
{
  public:
    CCountingNode() : CHierarchyNode("counter") {}
    void update(float dt) override
    {
        ++updates;
        CHierarchyNode::update(dt);
    }
    int updates = 0;
};

class CTestCar : public CHierarchyNode
{
  public:
    CTestCar() : CHierarchyNode("car") {}
};

class CTestBunker : public CHierarchyNode
{
  public:
    CTestBunker() : CHierarchyNode("bunker") {}
    bool isKindOf(uint32_t tag) const override
    {
        return tag == typeTag("BUNK") || CHierarchyNode::isKindOf(tag);
    }
};

// An object whose body frame "HULLBDY" stands 2 above the root at (10, 0, 0).
template <typename T> struct Target
{
    Target()
    {
        root->transform.setRow(3, {10.0f, 0.0f, 0.0f});
        body = new CHierarchyNode("HULLBDY");
        body->transform.setRow(3, {0.0f, 2.0f, 0.0f});
        root->addChild(body);
    }
    CRef<T> root = CRef<T>::adopt(new T());
    CHierarchyNode* body = nullptr;
};

CShell* newShell() { return new CShell(nullptr, 0.0f, 5.0f, 10.0f, false); }

// Low and level or downward shots skim the (flat, 0) ground; higher or climbing shots fly free.
TEST(CShell, SkimsTheGroundOnlyWhenLaunchedLowAndNotClimbing)
{
    const struct
    {
        float height;
        CVector3 forward;
        bool follows;
    } cases[] = {
        {6.0f, {0.0f, 0.0f, 1.0f}, true},   {0.0f, {0.0f, -0.6f, 0.8f}, true},
        {6.5f, {0.0f, 0.0f, 1.0f}, false},  {2.0f, {0.0f, 0.6f, 0.8f}, false},
        {2.0f, {0.0f, 0.28f, 0.96f}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        SCOPED_TRACE(c.forward.y);
        auto launcher = CRef<CHierarchyNode>::adopt(new CHierarchyNode("launcher"));
        const CVector3 right = vectorCross({0.0f, 1.0f, 0.0f}, c.forward);
        launcher->transform.setFrame({0.0f, c.height, 0.0f}, c.forward,
                                     vectorCross(c.forward, right));
        auto shell = CRef<CShell>::adopt(new CShell(launcher.get(), 50.0f, 3.0f, 20.0f, false));
        EXPECT_EQ(shell->followsTerrain != 0, c.follows);
        EXPECT_EQ(shell->heightRamp != nullptr, c.follows);
        EXPECT_NEAR(shell->velocity.length(), 50.0f, 1e-3f);
        EXPECT_FLOAT_EQ(shell->flightTime, 3.0f);
        EXPECT_FLOAT_EQ(shell->damage, 20.0f);
        EXPECT_FLOAT_EQ(shell->lingerTime, 8.0f);
        EXPECT_FALSE(shell->stuck);
    }
}

TEST(CShell, IsAProjectile)
{
    auto shell = CRef<CShell>::adopt(newShell());
    for (const char* tag : {"KRPN", "PRJL", "HIER", "OBJC"})
    {
        EXPECT_TRUE(shell->isKindOf(typeTag(*reinterpret_cast<const char(*)[5]>(tag)))) << tag;
    }
}

// On a vehicle the hit point stays; the shell sits there on the body frame and points back
// into the body and downward, whatever the random draws.
TEST(CShell, SticksToTheBodyFrameAtTheHitPointPointingInward)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        Target<CTestCar> car;
        CShell* shell = newShell(); // its reference goes to the body frame
        CVector3 hit{13.0f, 2.0f, 0.0f};
        shell->stickTo(car.root.get(), &hit);
        EXPECT_TRUE(shell->stuck);
        EXPECT_EQ(shell->bodyFrame, car.body);
        EXPECT_EQ(shell->struckObject, car.root.get());
        EXPECT_EQ(car.body->firstChild, shell);
        const CVector3 local = shell->transform.row(3);
        EXPECT_NEAR(local.x, 3.0f, 1e-4f);
        EXPECT_NEAR(local.y, 0.0f, 1e-4f);
        EXPECT_NEAR(hit.x, 13.0f, 1e-4f);
        EXPECT_NEAR(hit.y, 2.0f, 1e-4f);
        const CVector3 forward = shell->transform.row(2);
        EXPECT_LT(forward.x, 0.0f);
        EXPECT_LT(forward.y, 0.0f);
        EXPECT_NEAR(forward.length(), 1.0f, 1e-4f);
    }
}

// A hit outside a bunker's body box is pulled inside it, axis by axis, by scaling the whole
// local point; the caller's point moves with it.
TEST(CShell, HitOutsideABunkerBodyIsPulledIntoItsBox)
{
    Target<CTestBunker> bunker;
    auto mesh = CRef<CMesh>::adopt(new CMesh());
    mesh->positions = {{-4.0f, -1.0f, -2.0f}, {4.0f, 1.0f, 2.0f}};
    bunker.body->setLodMesh(mesh.get(), 0);
    const struct
    {
        CVector3 local;
        CVector3 kept;
    } cases[] = {
        {{10.0f, 1.0f, 0.0f}, {4.0f, 0.4f, 0.0f}},
        {{2.0f, -4.0f, 1.0f}, {0.5f, -1.0f, 0.25f}},
        {{-8.0f, 0.0f, 6.0f}, {-8.0f / 3.0f, 0.0f, 2.0f}}, // x halves it, then z takes 2/3
        {{1.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.local.x);
        CShell* shell = newShell();
        CVector3 hit = vectorAdd(c.local, {10.0f, 2.0f, 0.0f});
        shell->stickTo(bunker.root.get(), &hit);
        const CVector3& kept = c.kept;
        const CVector3 local = shell->transform.row(3);
        EXPECT_NEAR(local.x, kept.x, 1e-4f);
        EXPECT_NEAR(local.y, kept.y, 1e-4f);
        EXPECT_NEAR(local.z, kept.z, 1e-4f);
        EXPECT_NEAR(hit.x, kept.x + 10.0f, 1e-4f);
        EXPECT_NEAR(hit.y, kept.y + 2.0f, 1e-4f);
        EXPECT_NEAR(hit.z, kept.z, 1e-4f);
    }
}

// A stuck shell expires on the first update after its age passes the linger time, and goes on
// updating the body frame's other children on that frame.
TEST(CShell, StuckShellLingersThenExpiresAndKeepsItsSiblingsUpdating)
{
    Target<CTestCar> car;
    auto* sibling = new CCountingNode();
    car.body->addChild(sibling);
    auto* shell = new CCountingShell(nullptr, 0.0f, 5.0f, 10.0f, false);
    shell->stickTo(car.root.get(), nullptr);
    ASSERT_EQ(shell->nextSibling, sibling);
    shell->age = 0.0f;
    EXPECT_LT(shell->transform.row(2).y, 0.0f); // on the frame's axis it still turns downward
    shell->update(4.0f);
    shell->update(4.0f);
    EXPECT_EQ(shell->expiries, 0);
    shell->update(0.01f);
    EXPECT_EQ(shell->expiries, 1);
    EXPECT_EQ(sibling->updates, 3);
    EXPECT_NEAR(shell->age, 8.01f, 1e-4f);
}

TEST(CShell, SaveAndLoadKeepTheReservedValuesBeforeTheFlight)
{
    auto shell = CRef<CShell>::adopt(newShell());
    shell->reservedFloat = 1.5f;
    shell->reservedInt = -7;
    shell->velocity = {1.0f, 2.0f, 3.0f};
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(shell->save(stream));
    const long length = std::ftell(stream);
    std::rewind(stream);
    float first = 0.0f;
    int32_t second = 0;
    ASSERT_TRUE(readFloat(stream, first));
    ASSERT_TRUE(readInt(stream, second));
    EXPECT_FLOAT_EQ(first, 1.5f);
    EXPECT_EQ(second, -7);
    std::rewind(stream);
    auto copy = CRef<CShell>::adopt(newShell());
    ASSERT_TRUE(copy->load(stream));
    EXPECT_FLOAT_EQ(copy->reservedFloat, 1.5f);
    EXPECT_EQ(copy->reservedInt, -7);
    EXPECT_FLOAT_EQ(copy->velocity.z, 3.0f);
    std::fclose(stream);

    // A record cut anywhere fails to load.
    for (long cut : {2L, 6L, length / 2})
    {
        SCOPED_TRACE(cut);
        FILE* shortStream = std::tmpfile();
        ASSERT_NE(shortStream, nullptr);
        shell->save(shortStream);
        std::rewind(shortStream);
        std::vector<char> bytes(static_cast<size_t>(cut));
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), shortStream), bytes.size());
        std::fclose(shortStream);
        shortStream = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), shortStream);
        std::rewind(shortStream);
        auto broken = CRef<CShell>::adopt(newShell());
        EXPECT_FALSE(broken->load(shortStream));
        std::fclose(shortStream);
    }
}

} // namespace
