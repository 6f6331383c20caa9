#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "editor/EditorGlobals.h"
#include "editor/tools/BrushKeys.h"
#include "editor/tools/CBrushSet.h"
#include "editor/tools/CClusterBrushes.h"
#include "editor/tools/CGridFlipBrush.h"
#include "editor/tools/CHeightBrushes.h"
#include "editor/tools/CTerrainUndo.h"
#include "editor/tools/CTextureBrush.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace
{

struct CTerrainBrushTest : testing::Test
{
    CTerrain* terrain = new CTerrain();

    void SetUp() override
    {
        terrain->reset();
        gTerrainUndo = CTerrainUndo();
        gMouseButtons = 0;
        gMouseButtonsLatched = 0;
        gMouseButtonsLastFrame = 0;
    }
    void TearDown() override
    {
        gMouseButtons = 0;
        gMouseButtonsLatched = 0;
        gMouseButtonsLastFrame = 0;
        terrain->release();
    }

    // One brush frame with these buttons held, as the window procedure leaves them.
    void frame(CTerrainBrush& brush, const CVector3& at, uint32_t held)
    {
        gMouseButtonsLatched |= held & ~gMouseButtons;
        gMouseButtons = held;
        brush.frame(at);
    }

    std::vector<float> heights(const CTerrainBrush& brush) const
    {
        std::vector<float> out;
        for (int z = brush.z0 & ~1; z <= (brush.z1 & ~1); z += 2)
        {
            for (int x = brush.x0 & ~1; x <= (brush.x1 & ~1); x += 2)
            {
                out.push_back(terrain->heightAt(float(x), float(z)));
            }
        }
        return out;
    }
};

} // namespace

TEST_F(CTerrainBrushTest, TheFootprintSurroundsThePositionOnTheEvenGrid)
{
    const struct
    {
        float x, z;
        int x0, z0, x1, z1, cells;
    } cases[] = {
        {101.7f, 50.2f, 99, 48, 103, 52, 9},
        {10.0f, 10.0f, 8, 8, 12, 12, 9},
        {0.0f, 0.0f, -2, -2, 2, 2, 9},
        {-50.0f, 5000.0f, -2, 4061, 2, 4065, 9}, // kept within 0 .. 4063
    };
    for (const auto& c : cases)
    {
        CSmoothBrush brush(terrain);
        brush.setPosition({c.x, 0.0f, c.z});
        EXPECT_EQ(brush.x0, c.x0) << c.x;
        EXPECT_EQ(brush.z0, c.z0) << c.x;
        EXPECT_EQ(brush.x1, c.x1) << c.x;
        EXPECT_EQ(brush.z1, c.z1) << c.x;
        EXPECT_EQ(heights(brush).size(), size_t(c.cells)) << c.x;
    }
}

TEST_F(CTerrainBrushTest, ResizingStepsByFourUpToThirtyTwo)
{
    CSmoothBrush brush(terrain);
    std::vector<int> grown;
    for (int i = 0; i < 7; ++i)
    {
        brush.resize(1);
        grown.push_back(brush.width());
    }
    EXPECT_EQ(grown, (std::vector<int>{8, 12, 16, 20, 24, 32, 32}));
    EXPECT_EQ(brush.height(), 32);
    brush.resize(0);
    EXPECT_EQ(brush.width(), 28);
    for (int i = 0; i < 10; ++i)
    {
        brush.resize(0);
    }
    EXPECT_EQ(brush.width(), 0);
    EXPECT_EQ(brush.height(), 0);
}

TEST_F(CTerrainBrushTest, HeldElevatorRaisesEveryFrameAndOneUndoTakesTheStrokeBack)
{
    CElevatorBrush brush(terrain); // 2 x 2: four cells, all on the grid point (96, 48)
    const CVector3 at{101.0f, 0.0f, 51.0f};
    brush.setPosition(at);
    const std::vector<float> before = heights(brush);
    for (int i = 0; i < 3; ++i)
    {
        frame(brush, at, MOUSE_BUTTON_LEFT);
    }
    frame(brush, at, 0);
    for (const float h : heights(brush))
    {
        EXPECT_FLOAT_EQ(h, 11.5f);
    }
    // A lowering stroke is a group of its own.
    frame(brush, at, MOUSE_BUTTON_RIGHT);
    frame(brush, at, 0);
    EXPECT_FLOAT_EQ(heights(brush)[0], 11.0f);
    gTerrainUndo.undo(terrain);
    EXPECT_FLOAT_EQ(heights(brush)[0], 11.5f);
    gTerrainUndo.undo(terrain);
    EXPECT_EQ(heights(brush), before);
}

TEST_F(CTerrainBrushTest, LoweringStopsAtTheGround)
{
    CElevatorBrush brush(terrain);
    brush.setPosition({200.0f, 0.0f, 200.0f});
    terrain->setHeightAt(200.0f, 200.0f, 0.2f);
    brush.apply(0);
    EXPECT_EQ(terrain->heightAt(200.0f, 200.0f), 0.0f);
}

TEST_F(CTerrainBrushTest, HeightsAreKeptWithinTheTerrainsRange)
{
    const struct
    {
        float set, stored;
    } cases[] = {{-1.0f, 0.0f}, {700.0f, 655.34f}, {164.0f, 164.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        terrain->setHeightAt(300.0f, 300.0f, c.set);
        EXPECT_NEAR(terrain->heightAt(300.0f, 300.0f), c.stored, 0.011f) << c.set;
    }
}

TEST_F(CTerrainBrushTest, GaussianWeightsFallFromTheCentreAndARaiseNeverWraps)
{
    CGaussianBrush brush(terrain);
    EXPECT_FLOAT_EQ(brush.weight(1, 1), 1.0f);
    EXPECT_NEAR(brush.weight(0, 1), 0.3247f, 1e-4f);
    EXPECT_NEAR(brush.weight(2, 2), 0.1054f, 1e-4f);
    // On the 16-unit grid of a new terrain the cell (432, 432) is the first on its grid point,
    // with the centre weight.
    const CVector3 at{432.0f, 0.0f, 432.0f};
    brush.setPosition(at);
    terrain->setHeightAt(432.0f, 432.0f, 163.75f);
    brush.strength = 0.25f;
    brush.apply(1);
    // 164.0 stays 164.0: past 163.84 the height goes on rising rather than wrapping to 0.16.
    EXPECT_NEAR(terrain->heightAt(432.0f, 432.0f), 164.0f, 0.001f);
    terrain->setHeightAt(432.0f, 432.0f, 655.3f);
    brush.apply(1);
    EXPECT_NEAR(terrain->heightAt(432.0f, 432.0f), 655.34f, 0.011f);
    brush.strength = 10000.0f;
    brush.apply(0);
    EXPECT_EQ(terrain->heightAt(432.0f, 432.0f), 0.0f);
}

TEST_F(CTerrainBrushTest, SmoothFlattensToTheMeanOncePerPress)
{
    CSmoothBrush brush(terrain);
    for (int i = 0; i < 6; ++i)
    {
        brush.resize(1); // 32 x 32: cells 484 .. 516 on the grid points 480, 496 and 512
    }
    const CVector3 at{500.0f, 0.0f, 500.0f};
    brush.setPosition(at);
    terrain->setHeightAt(496.0f, 496.0f, 19.0f); // 64 of the 289 cells read it
    brush.strength = 1.0f;
    frame(brush, at, MOUSE_BUTTON_LEFT);
    const float mean = (64.0f * 19.0f + 225.0f * 10.0f) / 289.0f;
    for (const float h : heights(brush))
    {
        EXPECT_NEAR(h, mean, 0.011f);
    }
    terrain->setHeightAt(496.0f, 496.0f, 30.0f);
    frame(brush, at, MOUSE_BUTTON_LEFT); // still held: no second smoothing
    EXPECT_NEAR(terrain->heightAt(496.0f, 496.0f), 30.0f, 0.011f);
}

TEST_F(CTerrainBrushTest, FixedHeightLevelsAnEightUnitGridCutAtTheMapEdge)
{
    CFixedHeightBrush brush(terrain);
    brush.squareWidth = 2;
    brush.elevation = 600.0f;
    brush.setPosition({1001.0f, 0.0f, 1001.0f}); // centre (1001, 1001)
    brush.apply(1);
    EXPECT_EQ(terrain->heightAt(985.0f, 985.0f), 500.0f);
    EXPECT_EQ(terrain->heightAt(1017.0f, 1017.0f), 500.0f);
    EXPECT_EQ(terrain->heightAt(1041.0f, 1001.0f), 10.0f);
    brush.elevation = 20.0f;
    brush.setPosition({4.0f, 0.0f, 4.0f}); // the square is cut at 0
    brush.apply(1);
    EXPECT_EQ(terrain->heightAt(0.0f, 0.0f), 20.0f);
    EXPECT_EQ(terrain->heightAt(16.0f, 16.0f), 20.0f);
    EXPECT_EQ(terrain->heightAt(48.0f, 48.0f), 10.0f);
}

TEST_F(CTerrainBrushTest, SelectingKeepsThePositionAndRefusesAKindWithoutBrush)
{
    CBrushSet set(terrain);
    ASSERT_TRUE(set.selectBrush(BRUSH_ELEVATION));
    set.current()->setPosition({300.0f, 0.0f, 700.0f});
    ASSERT_TRUE(set.selectBrush(BRUSH_SMOOTH));
    EXPECT_EQ(set.current()->type(), BRUSH_SMOOTH);
    EXPECT_EQ(set.current()->position().x, 300.0f);
    EXPECT_EQ(set.current()->position().z, 700.0f);
    EXPECT_FALSE(set.selectBrush(8));
    EXPECT_EQ(set.current(), nullptr);
}

TEST_F(CTerrainBrushTest, GridFlipFlipsOnPressAndPaintsThatSplitWhileHeld)
{
    CGridFlipBrush brush(terrain);
    const CVector3 first{104.0f, 0.0f, 104.0f};
    const CVector3 second{120.0f, 0.0f, 104.0f}; // the next quadrant along x
    terrain->setQuadrantBit(104.0f, 104.0f, true);
    frame(brush, first, MOUSE_BUTTON_LEFT);
    EXPECT_FALSE(terrain->getQuadrantBit(104.0f, 104.0f));
    frame(brush, second, MOUSE_BUTTON_LEFT); // already clear: painted clear, not flipped
    EXPECT_FALSE(terrain->getQuadrantBit(120.0f, 104.0f));
    frame(brush, second, 0);
    frame(brush, second, MOUSE_BUTTON_LEFT); // a new click flips it
    EXPECT_TRUE(terrain->getQuadrantBit(120.0f, 104.0f));
}

namespace
{

// Every grid sample of the clusters around (x, z), as the clusters hold them.
std::vector<int> gridAround(CTerrain* terrain, int x, int z)
{
    std::vector<int> out;
    for (int row = z / 32 - 2; row <= z / 32 + 2; ++row)
    {
        for (int column = x / 32 - 2; column <= x / 32 + 2; ++column)
        {
            const CCluster* cluster = terrain->getCluster(row * GRID_CLUSTERS + column);
            for (int r = 0; r < cluster->gridSize; ++r)
            {
                for (int c = 0; c < cluster->gridSize; ++c)
                {
                    out.push_back(cluster->getGridHeight(c, r));
                }
            }
        }
    }
    return out;
}

} // namespace

// A stroke across a cluster seam changes, through the seam stitching, samples of the cluster
// beside the one each world position reaches; undo puts back every one of them.
TEST_F(CTerrainBrushTest, UndoAfterAStrokeAcrossClusterSeamsRestoresEverySampleExactly)
{
    const struct
    {
        int32_t kind;
        CVector3 at;
        uint32_t button;
    } cases[] = {
        {BRUSH_ELEVATION, {128.0f, 0.0f, 100.0f}, MOUSE_BUTTON_LEFT}, // on a +x seam
        {BRUSH_GAUSSIAN, {160.0f, 0.0f, 160.0f}, MOUSE_BUTTON_LEFT},  // on a corner
        {BRUSH_FIXED_HEIGHT, {96.0f, 0.0f, 64.0f}, MOUSE_BUTTON_LEFT},
        {BRUSH_ELEVATION, {64.0f, 0.0f, 95.0f}, MOUSE_BUTTON_RIGHT},
    };
    CBrushSet brushes(terrain);
    terrain->refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(brushes.selectBrush(c.kind));
        CTerrainBrush& brush = *brushes.current();
        if (c.kind == BRUSH_FIXED_HEIGHT)
        {
            static_cast<CFixedHeightBrush&>(brush).elevation = 23.45f;
        }
        brush.resize(1);
        brush.resize(1);
        const std::vector<int> before = gridAround(terrain, int(c.at.x), int(c.at.z));
        for (int i = 0; i < 5; ++i)
        {
            frame(brush, {c.at.x + float(i) * 3.0f, 0.0f, c.at.z}, c.button);
        }
        frame(brush, c.at, 0);
        ASSERT_NE(gridAround(terrain, int(c.at.x), int(c.at.z)), before);
        gTerrainUndo.undo(terrain);
        EXPECT_EQ(gridAround(terrain, int(c.at.x), int(c.at.z)), before);
    }
}

TEST_F(CTerrainBrushTest, TheFillModesPaintTheWholeMapOrItsOpenQuadrants)
{
    const auto material = [](int texture)
    {
        CRef<CMaterial> m = CRef<CMaterial>::adopt(new CMaterial());
        m->textures[ZONE_TEXTURE_SLOT] = texture;
        return m;
    };
    const CRef<CMaterial> first = material(1);
    const CRef<CMaterial> second = material(2);
    const auto zoneAt = [&](float x, float z)
    { return terrain->getCluster(terrain->clusterIndexAt(x, z))->getQuadrantZone(x, z); };
    CTextureBrush brush(terrain);
    brush.setMaterial(first.get());
    brush.setPosition({40.0f, 0.0f, 40.0f});
    brush.apply(1); // single cell
    EXPECT_EQ(zoneAt(40.0f, 40.0f), first.get());
    EXPECT_EQ(zoneAt(8.0f, 8.0f), nullptr);
    brush.setMaterial(second.get());
    brush.fillMode = CTextureBrush::FILL_OPEN_CELLS;
    brush.apply(0); // the place flag does not matter
    EXPECT_EQ(zoneAt(40.0f, 40.0f), first.get());
    for (const float at : {0.0f, 8.0f, 2000.0f, 4090.0f})
    {
        EXPECT_EQ(zoneAt(at, at), second.get()) << at;
    }
    brush.setMaterial(first.get());
    brush.fillMode = CTextureBrush::FILL_ALL_CELLS;
    brush.apply(1);
    for (const float at : {0.0f, 40.0f, 2000.0f, 4090.0f})
    {
        EXPECT_EQ(zoneAt(at, at), first.get()) << at;
    }
    char status[128] = "";
    brush.getStatusText(status, sizeof status);
    EXPECT_NE(std::string(status).find(", All Cells, Auto-Flipping"), std::string::npos) << status;
}

TEST_F(CTerrainBrushTest, TheSetHoldsOneBrushOfEachSelectableKind)
{
    CBrushSet brushes(terrain);
    const struct
    {
        int32_t type;
        bool held;
        int32_t width;
    } cases[] = {
        {BRUSH_ELEVATION, true, 2},   {BRUSH_GAUSSIAN, true, 4},     {BRUSH_SMOOTH, true, 4},
        {BRUSH_TEXTURE, true, 4},     {BRUSH_FIXED_HEIGHT, true, 4}, {BRUSH_SELECT, true, 4},
        {BRUSH_SELECT_AREA, true, 4}, {BRUSH_PASTE, true, 4},        {8, false, 0},
        {BRUSH_PATH_POINT, true, 1},  {BRUSH_POINT_SELECT, true, 1}, {BRUSH_LIGHT_POINT, true, 4},
        {BRUSH_GRID_FLIP, true, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        const CTerrainBrush* brush = brushes.findByType(c.type);
        ASSERT_EQ(brush != nullptr, c.held);
        if (brush != nullptr)
        {
            EXPECT_EQ(brush->width(), c.width);
        }
    }
    // The select-area brush marks the cluster under it.
    ASSERT_TRUE(brushes.selectBrush(BRUSH_SELECT_AREA));
    brushes.current()->setPosition({100.0f, 0.0f, 70.0f});
    brushes.current()->apply(1);
    EXPECT_EQ(terrain->isClusterSelected(terrain->clusterIndexAt(100.0f, 70.0f)), 1);
}

// The brush moves by the keypad and glides by the pointer's offset from the window's centre, in
// the camera's heading; no button is involved, so the ground stays as it was.
TEST_F(CTerrainBrushTest, TheKeypadAndThePointerMoveTheBrushWithoutEditing)
{
    std::array<uint8_t, 256> keys{};
    gKeyState = keys.data();
    CElevatorBrush brush(terrain);
    const CMatrix43 eye; // right +x, forward +z
    const struct
    {
        std::vector<uint8_t> down;
        int offsetX, offsetY;
        CVector3 moved; // from (100, ground, 100) after one frame
        float cursorHeight;
    } cases[] = {
        {{KEY_PAD_6}, 0, 0, {1.0f, 0.0f, 0.0f}, 10.0f},
        {{KEY_PAD_4, KEY_LEFT_CONTROL}, 0, 0, {-10.0f, 0.0f, 0.0f}, 10.0f},
        {{KEY_PAD_8, KEY_RIGHT_CONTROL}, 0, 0, {0.0f, 0.0f, 10.0f}, 10.0f},
        {{KEY_PAD_2}, 0, 0, {0.0f, 0.0f, -1.0f}, 10.0f},
        {{KEY_PAD_9, KEY_LEFT_CONTROL}, 0, 0, {0.0f, 0.0f, 0.0f}, 12.5f},
        {{KEY_PAD_3}, 0, 0, {0.0f, 0.0f, 0.0f}, 9.75f},
        {{}, 100, 0, {1.3f, 0.0f, 0.0f}, 10.0f}, // 100 px x 20 x 0.00065
        {{}, 0, -200, {0.0f, 0.0f, -2.6f}, 10.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offsetX << " " << c.offsetY);
        keys.fill(0);
        for (const uint8_t key : c.down)
        {
            keys[key] = 0x80;
        }
        gCursorHeight = 10.0f;
        gMouseOffsetX = c.offsetX;
        gMouseOffsetY = c.offsetY;
        brush.setPosition({100.0f, 0.0f, 100.0f});
        brush.frame(eye, 20.0f);
        const CVector3 at = brush.position();
        EXPECT_NEAR(at.x, 100.0f + c.moved.x, 1e-4f);
        EXPECT_NEAR(at.z, 100.0f + c.moved.z, 1e-4f);
        EXPECT_EQ(at.y, 10.0f); // on the flat ground at 10 while snapping: keypad 9 and 3 aside
        EXPECT_EQ(gCursorHeight, c.cursorHeight);
        EXPECT_EQ(brush.x0, int(at.x) - 1); // the footprint follows
    }
    EXPECT_EQ(terrain->heightAt(100.0f, 100.0f), 10.0f);
    EXPECT_EQ(gTerrainUndo.groupCount(), 1u); // only the group made at construction
    // Snapping off, the brush stands at the height the keypad sets, kept within -1000 .. 1000.
    keys.fill(0);
    keys[KEY_PAD_9] = keys[KEY_LEFT_CONTROL] = 0x80;
    gMouseOffsetX = gMouseOffsetY = 0;
    gSnapToGround = 0;
    gCursorHeight = 999.0f;
    brush.frame(eye, 20.0f);
    EXPECT_EQ(brush.position().y, 1000.0f);
    // Caps Lock turns the pointer's steering off and, pressed again, on.
    keys.fill(0);
    gMouseOffsetX = 100;
    for (const bool caps : {true, false, false, true, false})
    {
        keys[KEY_CAPS_LOCK] = caps ? 0x80 : 0;
        brush.frame(eye, 20.0f);
    }
    const float before = brush.position().x;
    brush.frame(eye, 20.0f);
    EXPECT_NEAR(brush.position().x, before + 1.3f, 1e-4f);
    keys[KEY_CAPS_LOCK] = 0x80;
    brush.frame(eye, 20.0f);
    EXPECT_EQ(gMouseSteeringOff, 1);
    EXPECT_NEAR(brush.position().x, before + 1.3f, 1e-4f); // stood still this frame
    // Whatever the input, the brush stays on the map.
    keys.fill(0);
    gMouseSteeringOff = 0;
    gMouseOffsetX = -320;
    for (int i = 0; i < 40; ++i)
    {
        brush.frame(eye, 20.0f);
    }
    EXPECT_EQ(brush.position().x, 0.0f);
    gSnapToGround = 1;
    gCursorHeight = 10.0f;
    gMouseOffsetX = gMouseOffsetY = 0;
    gKeyState = nullptr;
}

// The current brush's model is in the world's draw and update lists; choosing another brush
// swaps the models at the same position, and the set lets go of them when it goes.
TEST_F(CTerrainBrushTest, TheCurrentBrushsModelIsInTheDrawAndUpdateLists)
{
    CList<CObjectHeader> draw;
    CList<CObjectHeader> update;
    {
        CBrushSet brushes(terrain, &draw, &update);
        ASSERT_TRUE(brushes.selectBrush(BRUSH_ELEVATION));
        brushes.current()->setPosition({50.0f, 10.0f, 60.0f});
        CObjectHeader* elevator = brushes.current()->model();
        EXPECT_EQ(draw.first(), elevator);
        EXPECT_EQ(update.first(), elevator);
        ASSERT_TRUE(brushes.selectBrush(BRUSH_TEXTURE));
        CObjectHeader* texture = brushes.current()->model();
        EXPECT_NE(texture, elevator);
        EXPECT_EQ(draw.first(), texture);
        EXPECT_EQ(draw.next(), nullptr);
        EXPECT_EQ(update.first(), texture);
        EXPECT_EQ(update.next(), nullptr);
        EXPECT_EQ(brushes.current()->position().x, 50.0f);
        EXPECT_EQ(brushes.current()->position().z, 60.0f);
        ASSERT_TRUE(brushes.selectBrush(BRUSH_TEXTURE)); // again: out and in at the same place
        EXPECT_EQ(draw.first(), texture);
        EXPECT_EQ(draw.next(), nullptr);
        EXPECT_EQ(brushes.current()->position().x, 50.0f);
    }
    EXPECT_TRUE(draw.isEmpty());
    EXPECT_TRUE(update.isEmpty());
}

// A stroke that changes no height (a texture click) pushes no undo group: the next undo takes the
// height stroke before it back.
TEST_F(CTerrainBrushTest, AStrokeThatChangesNoHeightLeavesNoUndoGroup)
{
    CElevatorBrush elevator(terrain);
    CTextureBrush texture(terrain);
    const CVector3 at{100.0f, 0.0f, 100.0f};
    frame(elevator, at, MOUSE_BUTTON_LEFT);
    frame(elevator, at, 0);
    EXPECT_EQ(gTerrainUndo.groupCount(), 2u);
    frame(texture, at, MOUSE_BUTTON_LEFT);
    frame(texture, at, MOUSE_BUTTON_RIGHT);
    frame(texture, at, 0);
    EXPECT_EQ(gTerrainUndo.groupCount(), 2u);
    gTerrainUndo.undo(terrain);
    EXPECT_EQ(terrain->heightAt(100.0f, 100.0f), 10.0f);
    // Lowering ground already at 0 changes nothing either.
    elevator.speed = 20.0f;
    frame(elevator, at, MOUSE_BUTTON_RIGHT);
    frame(elevator, at, 0);
    const size_t held = gTerrainUndo.groupCount();
    frame(elevator, at, MOUSE_BUTTON_RIGHT);
    frame(elevator, at, 0);
    EXPECT_EQ(gTerrainUndo.groupCount(), held);
}

// With the left button held over a quadrant the drag has painted, a right press flips it; without
// that press the held drag leaves it as it is.
TEST_F(CTerrainBrushTest, ARightPressDuringAPaintingDragTurnsThePaintedQuadrant)
{
    CRef<CMaterial> paint = CRef<CMaterial>::adopt(new CMaterial());
    paint->textures[ZONE_TEXTURE_SLOT] = 1;
    CTextureBrush brush(terrain);
    brush.autoFlipping = false;
    brush.setMaterial(paint.get());
    const CVector3 at{40.0f, 0.0f, 40.0f};
    CCluster* cluster = terrain->getCluster(terrain->clusterIndexAt(at.x, at.z));
    frame(brush, at, MOUSE_BUTTON_LEFT);
    ASSERT_EQ(cluster->getQuadrantZone(at.x, at.z), paint.get());
    const uint32_t painted = cluster->flags;
    frame(brush, at, MOUSE_BUTTON_LEFT); // held: the painted quadrant stays
    EXPECT_EQ(cluster->flags, painted);
    frame(brush, at, MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT);
    EXPECT_NE(cluster->flags, painted); // flipped
    EXPECT_EQ(cluster->getQuadrantZone(at.x, at.z), paint.get());
    frame(brush, at, 0);
}

// A 4 x 4 brush at (16, 16) covers the cells x, z = 14, 16, 18; the grid point (16, 16) is higher
// than the one at (0, 0) below the others.
TEST_F(CTerrainBrushTest, TheCursorMeshLaysTheFootprintOnTheGround)
{
    terrain->setHeightAt(0.0f, 0.0f, 10.0f);
    terrain->setHeightAt(16.0f, 16.0f, 12.5f);
    CSmoothBrush brush(terrain);
    brush.setPosition({16.0f, 0.0f, 16.0f});
    int indexCount = 6; // the mesh is appended after what the count already holds
    int vertexCount = 0;
    brush.buildCursorMesh(indexCount, vertexCount);
    ASSERT_EQ(vertexCount, 9);
    EXPECT_EQ(indexCount, 6 + 4 * 6);
    const float third = 1.0f / 3.0f;
    for (int n = 0; n < 9; ++n)
    {
        const int column = n % 3;
        const int row = n / 3;
        const float x = 14.0f + 2.0f * column;
        const float z = 14.0f + 2.0f * row;
        const float y = x >= 16.0f && z >= 16.0f ? 12.5f : 10.0f;
        EXPECT_EQ(brush.cursorVertices()[n], (CVector3{x, y, z})) << n;
        EXPECT_FLOAT_EQ(brush.cursorTexCoords()[n][0], column * third) << n;
        EXPECT_FLOAT_EQ(brush.cursorTexCoords()[n][1], row * third) << n;
    }
    const auto quad = [&](int first)
    {
        return std::vector<uint16_t>(brush.cursorIndices().begin() + first,
                                     brush.cursorIndices().begin() + first + 6);
    };
    EXPECT_EQ(quad(6), (std::vector<uint16_t>{1, 4, 3, 1, 3, 0}));  // column 0, row 0
    EXPECT_EQ(quad(12), (std::vector<uint16_t>{2, 5, 4, 2, 4, 1})); // column 1, row 0
    EXPECT_EQ(quad(24), (std::vector<uint16_t>{5, 8, 7, 5, 7, 4})); // column 1, row 1
}

TEST_F(CTerrainBrushTest, ThePasteCursorMarksThePasteUnderTheBrush)
{
    ClusterClipboard clipboard;
    CPasteBrush brush(terrain);
    brush.setClipboard(&clipboard);
    brush.setPosition({100.0f, 0.0f, 70.0f});
    int indexCount = 0;
    int vertexCount = 0;
    brush.buildCursorMesh(indexCount, vertexCount);
    EXPECT_EQ(vertexCount, 9);
    EXPECT_EQ(indexCount, 24);
    EXPECT_EQ(terrain->previewClipboard, &clipboard);
    EXPECT_EQ(terrain->previewIndex, 2 * 128 + 3);
}

// "Texture Brush Parameters": a fill-mode radio button sets the mode as it is clicked, so Cancel
// keeps it; the auto-flipping check box is taken on OK.
TEST_F(CTerrainBrushTest, TheFillModeButtonsSetTheModeAsTheyAreClicked)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    CHeadlessUserInterface& ui = platform.userInterface();
    CTextureBrush brush(terrain);
    const auto checkedModes = [&]
    {
        std::vector<int> checked;
        for (const DialogField& field : ui.dialogs().back().fields)
        {
            if (field.isRadioButton && field.checked)
            {
                checked.push_back(field.controlId);
            }
        }
        return checked;
    };
    ui.queueDialog({false, {}, {{1222, false}}, {{1220, 0}}});
    brush.showParameters();
    EXPECT_EQ(brush.fillMode, CTextureBrush::FILL_OPEN_CELLS);
    EXPECT_TRUE(brush.autoFlipping);
    EXPECT_EQ(checkedModes(), (std::vector<int>{1220}));

    ui.queueDialog({true, {}, {}, {}}); // opens showing the mode set
    brush.showParameters();
    EXPECT_EQ(checkedModes(), (std::vector<int>{1220}));

    ui.queueDialog({true, {}, {{1222, false}}, {{1221, 0}}});
    brush.showParameters();
    EXPECT_EQ(brush.fillMode, CTextureBrush::FILL_ALL_CELLS);
    EXPECT_FALSE(brush.autoFlipping);
    ui.queueDialog({false, {}, {}, {{1006, 0}}});
    brush.showParameters();
    EXPECT_EQ(brush.fillMode, CTextureBrush::FILL_SINGLE_CELL);
    EXPECT_EQ(checkedModes(), (std::vector<int>{1006}));
}
