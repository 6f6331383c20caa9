// The translucent shells drawn over a car's body, drawn headless through the recording device.
#include "CameraViewFixture.h"
#include "DrivenCarFiles.h"
#include "display/CVertexPool.h"
#include "vehicles/CCar.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// The camera view of the shared display fixture, set up beside the car's files.
struct Screen : CameraViewFixture
{
    void TestBody() override {}
    using CameraViewFixture::display;
    using CameraViewFixture::recorder;
    using CameraViewFixture::SetUp;
    using CameraViewFixture::TearDown;
    using CameraViewFixture::view;
};

class CarShells : public DrivenCar
{
  protected:
    void SetUp() override
    {
        DrivenCar::SetUp();
        screen.SetUp();
        subject = car();
        ASSERT_TRUE(subject);
        CMatrix43 ahead;
        ahead.setRow(3, {0.0f, 0.0f, 20.0f});
        subject->setBodyTransform(ahead, CVector3{}, CVector3{});
    }
    void TearDown() override
    {
        subject.reset();
        screen.TearDown();
        DrivenCar::TearDown();
    }

    // How many drawn vertices had each colour in one draw of the car.
    std::vector<TLVertex> drawn()
    {
        screen.recorder->drawnVertices.clear();
        subject->draw(CMatrix43{}, screen.view.get());
        EXPECT_EQ(screen.view->vertexPool->used(), 0);
        screen.display->present();
        return screen.recorder->drawnVertices;
    }
    static size_t count(const std::vector<TLVertex>& vertices, uint32_t colour)
    {
        return size_t(std::count_if(vertices.begin(), vertices.end(),
                                    [colour](const TLVertex& v) { return v.diffuse == colour; }));
    }

    Screen screen;
    CRef<CCar> subject;
};

constexpr size_t BOX_CORNERS = 36; // a box body of 12 triangles

TEST_F(CarShells, TheRegenerationShellFadesInThenTheCarFadesOut)
{
    const struct
    {
        int32_t phase;
        float timer;
        uint32_t colour;
        bool carDrawn;
    } cases[] = {
        {1, 0.2f, 0x7F6777FFu, true}, // half strength
        {2, 0.4f, 0xFFCFEFFFu, true}, // full strength
        {2, 0.6f, 0xFFCFEFFFu, true}, // clamped
        {3, 0.6f, 0x7F6777FFu, false},
        {3, 0.8f, 0x000000FFu, false}, // fully transparent, and the car is gone
    };
    subject->regenPhase = 0;
    const size_t carOnly = drawn().size();
    ASSERT_GT(carOnly, 0u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phase * 10 + int(c.timer * 10));
        subject->regenPhase = c.phase;
        subject->regenTimer = c.timer;
        const std::vector<TLVertex> vertices = drawn();
        EXPECT_EQ(count(vertices, c.colour), BOX_CORNERS);
        EXPECT_EQ(vertices.size(), BOX_CORNERS + (c.carDrawn ? carOnly : 0u));
    }
}

TEST_F(CarShells, AShieldFlashDrawsAShellOfItsColourExceptForTwoKinds)
{
    CWeaponSystem& weapons = *subject->weaponSystem;
    const struct
    {
        int32_t kind;
        uint32_t colour;
        bool shell;
    } cases[] = {
        {0x01, 0xBFFF3F3Fu, true}, {0x10, 0xBF3FFF3Fu, true}, {4, 0, false}, {8, 0, false}};
    const size_t carOnly = drawn().size();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        weapons.shieldCount = 1;
        weapons.shieldKinds[0] = c.kind;
        weapons.shieldTimers[0] = CWeaponSystem::SHIELD_FLASH_TIME; // a fresh flash: fraction 1
        const std::vector<TLVertex> vertices = drawn();
        EXPECT_EQ(vertices.size(), carOnly + (c.shell ? BOX_CORNERS : 0u));
        if (c.shell)
        {
            EXPECT_EQ(count(vertices, c.colour), BOX_CORNERS);
        }
    }
    weapons.shieldKinds[0] = 0x01;
    weapons.shieldTimers[0] = 0.5f * CWeaponSystem::SHIELD_FLASH_TIME;
    EXPECT_EQ(count(drawn(), 0x5FFF3F3Fu), BOX_CORNERS); // half a flash: alpha 95
    subject->setHidden(true, true);
    EXPECT_EQ(count(drawn(), 0x5FFF3F3Fu), 0u); // a hidden car shows no shield
}
} // namespace
