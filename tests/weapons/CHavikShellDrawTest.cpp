// The Havik shell's electric overlay on the body it sticks to, drawn headless.
#include "CameraViewFixture.h"
#include "display/CVertexPool.h"
#include "meshes/CMesh.h"
#include "weapons/CHavikShell.h"

#include <gtest/gtest.h>

namespace
{

class CHavikShellDrawTest : public CameraViewFixture
{
  protected:
    void SetUp() override
    {
        CameraViewFixture::SetUp();
        body->transform.setRow(3, {0.0f, 0.0f, 40.0f});
        root->addChild(body);
        mesh->positions = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
        mesh->faces.resize(1);
        mesh->faces[0].corners[1].positionIndex = 1;
        mesh->faces[0].corners[2].positionIndex = 2;
        body->setLodMesh(mesh.get(), 0);
        shell = new CHavikShell(nullptr, 0.0f, 5.0f, 1.0f, false);
        shell->stickTo(root.get(), nullptr); // the body frame holds the shell
        shell->age = 1.0f;
        shell->effectRunning = true;
    }
    void TearDown() override
    {
        root.reset();
        mesh.reset();
        CameraViewFixture::TearDown();
    }

    // The vertices the device drew for one draw of the shell.
    std::vector<TLVertex> drawn()
    {
        recorder->drawnVertices.clear();
        shell->drawAt(CMatrix43{}, view.get());
        EXPECT_EQ(view->vertexPool->used(), 0);
        display->present();
        return recorder->drawnVertices;
    }

    CRef<CHierarchyNode> root = CRef<CHierarchyNode>::adopt(new CHierarchyNode("car"));
    CHierarchyNode* body = new CHierarchyNode("HULLBDY");
    CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh());
    CHavikShell* shell = nullptr;
};

// Each draw advances the flicker phase by 1 or 2 (wrapping past 2 to 0) and gives the
// triangle's corners that phase's texture corners.
TEST_F(CHavikShellDrawTest, TheOverlayFlickersThroughThreeTextureMappings)
{
    const float corners[3][3][2] = {
        {{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {0, 1}, {0, 0}}, {{0, 1}, {0, 0}, {1, 0}}};
    for (int before = 0; before < 3; ++before)
    {
        SCOPED_TRACE(before);
        CHavikShell::gFlickerPhase = before;
        const std::vector<TLVertex> vertices = drawn();
        const int after = CHavikShell::gFlickerPhase;
        if (before == 2)
        {
            EXPECT_EQ(after, 0);
        }
        else
        {
            EXPECT_TRUE(after == before + 1 || after == before + 2 || after == 0) << after;
        }
        ASSERT_EQ(vertices.size(), 3u);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(vertices[size_t(k)].diffuse, 0xFFFFFFFFu);
            EXPECT_FLOAT_EQ(vertices[size_t(k)].tu0, corners[after][k][0]) << k;
            EXPECT_FLOAT_EQ(vertices[size_t(k)].tv0, corners[after][k][1]) << k;
        }
    }
}

TEST_F(CHavikShellDrawTest, NoOverlayOnAHiddenBodyOrBeforeTheShock)
{
    body->setHidden(true, true);
    EXPECT_TRUE(drawn().empty());
    body->setHidden(false, true);
    shell->effectRunning = false;
    shell->age = 0.2f;
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(drawn().size(), 0u);
}

// A body beyond the scratch arrays gets no overlay rather than a partial one.
TEST_F(CHavikShellDrawTest, ABodyTooLargeForTheScratchArraysGetsNoOverlay)
{
    const MeshFace face = mesh->faces[0];
    mesh->faces.assign(CHavikShell::MAX_OVERLAY_TRIANGLES + 1, face);
    EXPECT_TRUE(drawn().empty());
    mesh->faces.pop_back();
    EXPECT_EQ(drawn().size(), 3u * CHavikShell::MAX_OVERLAY_TRIANGLES);
}

} // namespace
