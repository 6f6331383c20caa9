#include "display/CMaterial.h"
#include "editor/EditorWindow.h"
#include "editor/tools/CClusterTools2D.h"
#include "editor/tools/CHeightTools2D.h"
#include "editor/tools/CTerrainUndo.h"
#include "terrain/CCluster.h"
#include "tests/editor/map2d/Map2DFixture.h"

#include <algorithm>
#include <set>

namespace
{

// At zoom 16 each brush cell falls on its own point of the 16-unit height grid.
struct Tools2DTest : Map2DFixture
{
    void SetUp() override
    {
        Map2DFixture::SetUp();
        gZoom2D = 16;
        computeMapExtent2D();
    }

    // One frame of the tool with the cursor and buttons given.
    void step(CTool2D& tool, int x, int y, int left, int right)
    {
        tool.setZoom(gZoom2D);
        tool.setScroll(gScrollX2D, gScrollY2D);
        tool.setInput(x, y, left, right);
        tool.apply();
    }

    int selectedCount()
    {
        int count = 0;
        for (int i = 0; i < 128 * 128; ++i)
        {
            count += terrain().isClusterSelected(i) != 0 ? 1 : 0;
        }
        return count;
    }
};

// The rows (= columns) of the pattern's full cells.
std::set<int> fullRows(const CBrushKindTool2D& tool)
{
    std::set<int> rows;
    for (int r = 0; r < 32; ++r)
    {
        for (int c = 0; c < 32; ++c)
        {
            if (tool.pattern(r, c) == 255)
            {
                rows.insert(r);
            }
        }
    }
    return rows;
}

} // namespace

TEST_F(Tools2DTest, BrushKindsBuildCentredSquaresAndDiscs)
{
    CPaintTool tool(gTerrainView->terrain(), 4);
    const struct
    {
        int button;
        int first;
        int last;
    } squares[] = {{1012, 10, 21}, {1008, 14, 17}, {1019, 3, 28}, {1020, 8, 23}};
    for (const auto& c : squares)
    {
        if (c.button != 1012)
        {
            tool.setBrushKind(c.button);
        }
        const std::set<int> rows = fullRows(tool);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(*rows.begin(), c.first) << c.button;
        EXPECT_EQ(*rows.rbegin(), c.last) << c.button;
        int full = 0;
        for (int r = 0; r < 32; ++r)
        {
            for (int c2 = 0; c2 < 32; ++c2)
            {
                full += tool.pattern(r, c2) == 255 ? 1 : 0;
            }
        }
        EXPECT_EQ(full, (c.last - c.first + 1) * (c.last - c.first + 1)) << c.button;
    }
    tool.setBrushKind(1031); // the largest disc, then a square clears its cells outside
    EXPECT_EQ(tool.pattern(16, 3), 255);
    EXPECT_EQ(tool.pattern(3, 3), 0);
    tool.setBrushKind(1008);
    EXPECT_EQ(tool.pattern(16, 3), 0);
    tool.setBrushKind(999); // not a brush button: unchanged
    EXPECT_EQ(fullRows(tool), (std::set<int>{14, 15, 16, 17}));
}

// Every brush tool shows its own "Brush Kind" window: 24 buttons showing their patterns, the 12 x
// 12 square pressed; a press there changes the current tool's brush. The window goes with the
// last brush tool.
TEST_F(Tools2DTest, BrushKindWindowChoosesTheCurrentToolsPattern)
{
    const auto window = [&]() -> const ModelessDialog*
    {
        const auto found = ui.chrome().dialogs.find(142);
        return found != ui.chrome().dialogs.end() ? &found->second : nullptr;
    };
    sendCommand(40092);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->title, "Brush Kind");
    ASSERT_EQ(window()->buttons.size(), 24u);
    std::vector<int> ids;
    for (const PictureButton& button : window()->buttons)
    {
        ids.push_back(button.controlId);
        if (button.controlId == 1019)
        {
            EXPECT_EQ(std::count(button.picture.begin(), button.picture.end(), 255), 26 * 26);
        }
    }
    EXPECT_EQ(ids, (std::vector<int>{1008, 1009, 1010, 1011, 1012, 1013, 1014, 1021,
                                     1022, 1023, 1024, 1025, 1020, 1015, 1016, 1017,
                                     1018, 1019, 1026, 1027, 1028, 1029, 1030, 1031}));
    EXPECT_TRUE(window()->buttons[12].startsRow);
    EXPECT_EQ(window()->focusedButton, 1012);

    editorWindowProc({WindowEventKind::DIALOG_BUTTON, 1008, 142});
    EXPECT_EQ(window()->focusedButton, 1008);
    EXPECT_EQ(fullRows(static_cast<CBrushKindTool2D&>(*getCurrentTool2D())),
              (std::set<int>{14, 15, 16, 17}));

    sendCommand(40099); // a new brush tool: its own window, the pattern back at 12 x 12
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->focusedButton, 1012);
    EXPECT_EQ(fullRows(static_cast<CBrushKindTool2D&>(*getCurrentTool2D())).size(), 12u);
    editorWindowProc({WindowEventKind::DIALOG_BUTTON, 1031, 142});
    EXPECT_EQ(static_cast<CBrushKindTool2D&>(*getCurrentTool2D()).pattern(16, 3), 255);

    sendKey(VK_ESCAPE); // 3D mode hides the window; back in 2D it shows the tool's brush
    EXPECT_EQ(window(), nullptr);
    sendKey(VK_ESCAPE);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->focusedButton, 1031);

    sendCommand(40087); // the select tool has no brush
    EXPECT_EQ(window(), nullptr);
    editorWindowProc({WindowEventKind::DIALOG_BUTTON, 1008, 142}); // a late press is dropped
    EXPECT_EQ(getCurrentTool2DType(), 3);
}

TEST_F(Tools2DTest, PaintRaisesAndLowersUnderTheBrush)
{
    CPaintTool tool(gTerrainView->terrain(), 4);
    // Cursor (40, 40): the brush's cells start at world (384, 384), 16 units apart.
    step(tool, 40, 40, 1, 0);
    const float raised = stored(0.015f);
    EXPECT_GT(raised, 0.0f);
    int changed = 0;
    for (int r = 0; r < 32; ++r)
    {
        for (int c = 0; c < 32; ++c)
        {
            const float h = terrain().heightAt(384.0f + 16 * c, 384.0f + 16 * r);
            const bool inside = r >= 10 && r <= 21 && c >= 10 && c <= 21;
            changed += h != 0.0f ? 1 : 0;
            EXPECT_FLOAT_EQ(h, inside ? raised : 0.0f) << r << " " << c;
        }
    }
    EXPECT_EQ(changed, 144);
    // Lowering never goes below 0.
    step(tool, 40, 40, 0, 1);
    step(tool, 40, 40, 0, 1);
    EXPECT_FLOAT_EQ(terrain().heightAt(384.0f + 16 * 15, 384.0f + 16 * 15), 0.0f);
}

TEST_F(Tools2DTest, ConstantElevationSetsAndPicksHeights)
{
    CConstantElevationTool tool(gTerrainView->terrain(), 4);
    tool.setValueText("100");
    step(tool, 40, 40, 1, 0);
    EXPECT_FLOAT_EQ(terrain().heightAt(384.0f + 16 * 15, 384.0f + 16 * 15), stored(99.609375f));
    EXPECT_FLOAT_EQ(terrain().heightAt(384.0f + 16 * 2, 384.0f + 16 * 2), 0.0f);

    const struct
    {
        float ground;
        const char* value;
    } picks[] = {{12.05f, "12"}, {12.15f, "13"}, {0.0f, "0"}};
    for (const auto& p : picks)
    {
        // The pick reads 8 pixels left of and above the cursor.
        terrain().setHeightAt(1472.0f, 1472.0f, p.ground);
        step(tool, 100, 100, 0, 1);
        EXPECT_EQ(tool.valueText(), p.value) << p.ground;
    }
    tool.setValueText("abc"); // no number counts as 0
    step(tool, 40, 40, 1, 0);
    EXPECT_FLOAT_EQ(terrain().heightAt(384.0f + 16 * 15, 384.0f + 16 * 15), 0.0f);
}

// The "Height" window: its ramp runs from the upper colour bound at the top to the lower at the
// bottom, a press or drag in it picks the height shown there, a height typed in its field is
// what a stroke sets, and "Change Bounds" draws the ramp again for the new bounds.
TEST_F(Tools2DTest, TheValueWindowPicksTheHeightItsRampShows)
{
    sendCommand(40098);
    ASSERT_EQ(getCurrentTool2DType(), 2);
    auto& tool = *static_cast<CConstantElevationTool*>(getCurrentTool2D());
    const auto window = [&]() -> const ModelessDialog&
    { return ui.chrome().dialogs.at(VALUE_WINDOW); };
    ASSERT_EQ(ui.chrome().dialogs.count(VALUE_WINDOW), 1u);
    EXPECT_EQ(window().title, "Height");
    EXPECT_EQ(window().texts.at(VALUE_EDIT), ""); // a new tool starts without a value
    ASSERT_TRUE(window().ramp.has_value());
    const ColourRamp& ramp = *window().ramp;
    ASSERT_EQ(ramp.rows.size(), size_t(VALUE_RAMP_ROWS));
    EXPECT_EQ(ramp.topLabel, "500");
    EXPECT_EQ(ramp.bottomLabel, "0");
    EXPECT_EQ(ramp.rows.front(), 0xFFFFFFu); // the top of the map's colour ramp is white
    EXPECT_GT(ramp.rows.back() & 0xFF, (ramp.rows.back() >> 16) & 0xFF); // the bottom blue
    const struct
    {
        int row;
        const char* value;
    } picks[] = {{0, "500"}, {VALUE_RAMP_ROWS - 1, "0"}, {180, "249"}};
    for (const auto& p : picks)
    {
        editorWindowProc({WindowEventKind::DIALOG_RAMP, VALUE_RAMP, VALUE_WINDOW, p.row});
        EXPECT_EQ(tool.valueText(), p.value) << p.row;
        EXPECT_EQ(window().texts.at(VALUE_EDIT), p.value);
    }
    ui.setDialogText(VALUE_WINDOW, VALUE_EDIT, "100"); // typed
    step(tool, 40, 40, 1, 0);
    EXPECT_FLOAT_EQ(terrain().heightAt(384.0f + 16 * 15, 384.0f + 16 * 15), stored(99.609375f));

    ScriptedDialog bounds;
    bounds.texts = {{1007, "300"}, {1008, "100"}};
    ui.queueDialog(bounds);
    sendCommand(40156);
    EXPECT_EQ(window().ramp->topLabel, "300");
    EXPECT_EQ(window().ramp->bottomLabel, "100");
    EXPECT_EQ(window().texts.at(VALUE_EDIT), "100"); // the typed value stays
    editorWindowProc({WindowEventKind::DIALOG_RAMP, VALUE_RAMP, VALUE_WINDOW, 0});
    EXPECT_EQ(tool.valueText(), "300");

    // The window goes with its tool, and only then.
    sendCommand(40098);
    EXPECT_EQ(ui.chrome().dialogs.count(VALUE_WINDOW), 1u);
    EXPECT_EQ(window().texts.at(VALUE_EDIT), "");
    sendCommand(40092);
    EXPECT_EQ(ui.chrome().dialogs.count(VALUE_WINDOW), 0u);
}

TEST_F(Tools2DTest, SmudgeSmoothsOnlyWhileTheBrushMoves)
{
    CSmudgeTool tool(gTerrainView->terrain(), 4);
    // A spike of 18 at the brush's centre cell when the cursor is at (64, 64): world (1024, 1024).
    terrain().setHeightAt(1024.0f, 1024.0f, 18.0f);
    step(tool, 63, 64, 1, 0); // arms the tool
    EXPECT_FLOAT_EQ(terrain().heightAt(1024.0f, 1024.0f), 18.0f);
    step(tool, 63, 64, 1, 0); // resting: nothing
    EXPECT_FLOAT_EQ(terrain().heightAt(1024.0f, 1024.0f), 18.0f);
    step(tool, 64, 64, 1, 0);
    // The ground is read back interpolated, a little off the grid's hundredths.
    EXPECT_NEAR(terrain().heightAt(1024.0f, 1024.0f), 10.0f, 0.011f);
    EXPECT_NEAR(terrain().heightAt(1040.0f, 1024.0f), 1.0f, 0.011f);
    EXPECT_NEAR(terrain().heightAt(1008.0f, 1008.0f), 1.0f, 0.011f);
    EXPECT_FLOAT_EQ(terrain().heightAt(1056.0f, 1024.0f), 0.0f);
}

TEST_F(Tools2DTest, SelectAreaMarksTheDraggedRectangle)
{
    // Clusters are 2 map pixels: cluster (row 2, column 3) is at pixel (7, 5).
    const struct
    {
        int fromX, fromY, toX, toY;
    } drags[] = {{7, 5, 15, 11}, {15, 11, 7, 5}};
    for (const auto& d : drags)
    {
        CSelectAreaTool tool(&terrain(), 4);
        step(tool, d.fromX, d.fromY, 1, 0);
        EXPECT_EQ(selectedCount(), 0); // a press without dragging marks nothing
        step(tool, d.toX, d.toY, 1, 0);
        EXPECT_EQ(selectedCount(), 12);
        for (int row = 2; row <= 4; ++row)
        {
            for (int column = 3; column <= 6; ++column)
            {
                EXPECT_NE(terrain().isClusterSelected(row * 128 + column), 0);
            }
        }
        step(tool, d.toX, d.toY, 0, 0); // releasing keeps the marks
        EXPECT_EQ(selectedCount(), 12);
        terrain().clearSelection();
    }
}

TEST_F(Tools2DTest, SelectClusterMarksAndUnmarks)
{
    CSelectClusterTool tool(&terrain(), 4);
    step(tool, 7, 5, 1, 0);
    EXPECT_NE(terrain().isClusterSelected(2 * 128 + 3), 0);
    step(tool, 7, 5, 0, 1);
    EXPECT_EQ(terrain().isClusterSelected(2 * 128 + 3), 0);
    step(tool, 600, 5, 1, 0); // beyond the map: nothing is marked
    EXPECT_EQ(selectedCount(), 0);
}

TEST_F(Tools2DTest, PastePreviewsWhereTheClipboardLands)
{
    terrain().setClusterSelected(0, 1);
    terrain().setClusterSelected(1, 1);
    terrain().setClusterSelected(128, 1);
    terrain().setHeightAt(8.0f, 8.0f, 55.0f);
    const auto clipboard = terrain().copySelection();
    CPasteClustersTool tool(&terrain(), 4);
    EXPECT_EQ(selectedCount(), 0);
    tool.setClipboard(clipboard.get());
    step(tool, 20, 10, 0, 0); // cluster (row 5, column 10)
    EXPECT_EQ(selectedCount(), 3);
    EXPECT_NE(terrain().isClusterSelected(5 * 128 + 11), 0);
    EXPECT_NE(terrain().isClusterSelected(6 * 128 + 10), 0);
    step(tool, 254, 10, 0, 0); // column 127: the entry to its right is left out
    EXPECT_EQ(selectedCount(), 2);
    step(tool, 20, 10, 1, 0);
    EXPECT_FLOAT_EQ(terrain().heightAt(328.0f, 168.0f), 55.0f);
}

TEST_F(Tools2DTest, TexturePaintsAndTurnsQuadrants)
{
    CTextureTool tool(&terrain(), 4);
    step(tool, 0, 0, 1, 0); // no material: nothing
    CCluster& cluster = *terrain().getCluster(0);
    EXPECT_EQ(cluster.getQuadrantZone(0.0f, 0.0f), nullptr);

    auto* zone = new CMaterial();
    zone->textures[0] = 0;
    terrain().zones->addZone(zone, "gdirt1.bmp");
    gCurrentMaterial2D = CRef<CMaterial>(zone);
    step(tool, 0, 0, 1, 0);
    EXPECT_EQ(cluster.getQuadrantZone(0.0f, 0.0f), zone);
    EXPECT_EQ(cluster.getQuadrantZone(20.0f, 0.0f), nullptr);
    const uint32_t flips = CLUSTER_FLIP_A | CLUSTER_FLIP_B;
    for (int click = 1; click <= 4; ++click)
    {
        step(tool, 0, 0, 0, 1);
        step(tool, 0, 0, 0, 1); // held: one click is one step
        step(tool, 0, 0, 0, 0);
        EXPECT_EQ(cluster.quadrantRotation[0], click % 4) << click;
        EXPECT_EQ((cluster.flags & flips) != 0, click == 4) << click;
    }
}

TEST_F(Tools2DTest, TheTextureToolStartsAndEndsWithoutATexture)
{
    auto* zone = new CMaterial();
    terrain().zones->addZone(zone, "gdirt1.bmp");
    gCurrentMaterial2D = CRef<CMaterial>(zone);
    sendCommand(40116);
    EXPECT_EQ(gCurrentMaterial2D.get(), nullptr);
    gCurrentMaterial2D = CRef<CMaterial>(zone); // chosen for the tool
    sendCommand(40118); // "Load from List" keeps a texture tool and its texture
    EXPECT_EQ(gCurrentMaterial2D.get(), zone);
    sendCommand(40092);
    EXPECT_EQ(gCurrentMaterial2D.get(), nullptr);
}

TEST_F(Tools2DTest, ToolCommandsMakeTheirToolsCurrent)
{
    const struct
    {
        int command;
        int type;
    } cases[] = {{40092, 1}, {40087, 3},  {40097, 5}, {40094, 6},
                 {40099, 7}, {40116, 15}, {40098, 2}, {40088, 0}};
    for (const auto& c : cases)
    {
        sendCommand(c.command);
        EXPECT_EQ(getCurrentTool2DType(), c.type) << c.command;
    }
}

TEST_F(Tools2DTest, StrokesInTheViewPaintTheTerrain)
{
    sendCommand(40092);
    gMouseX = 40;
    gMouseY = 40;
    gMouseButtons = MOUSE_BUTTON_LEFT;
    frame2DView();
    frame2DView();
    EXPECT_EQ(gStrokeEnded2D, 0);
    gMouseButtons = 0;
    frame2DView();
    EXPECT_EQ(gStrokeEnded2D, 1);
    EXPECT_FLOAT_EQ(terrain().heightAt(640.0f, 640.0f), stored(0.025f));
}

TEST_F(Tools2DTest, AStrokeIsOneUndoGroupThatZRestores)
{
    sendCommand(40092);
    gTerrainUndo = CTerrainUndo();
    const size_t before = gTerrainUndo.groupCount();
    gMouseX = 40;
    gMouseY = 40;
    gMouseButtons = MOUSE_BUTTON_LEFT;
    for (int pass = 0; pass < 3; ++pass)
    {
        frame2DView();
    }
    gMouseButtons = 0;
    frame2DView();
    EXPECT_EQ(gTerrainUndo.groupCount(), before + 1);
    EXPECT_GT(terrain().heightAt(640.0f, 640.0f), 0.0f);
    sendKey('Z');
    EXPECT_EQ(terrain().heightAt(640.0f, 640.0f), 0.0f);
}

// On uneven ground at the editor's zoom a brush cell near a cluster's edge also moves the next
// cluster's edge sample: undoing a stroke of each height tool puts every sample back as it was.
TEST_F(Tools2DTest, UndoingAStrokeOfAHeightToolRestoresEverySample)
{
    gZoom2D = 8;
    computeMapExtent2D();
    for (int z = 0; z < 4096; z += 16)
    {
        for (int x = 0; x < 4096; x += 16)
        {
            terrain().setHeightAt(float(x), float(z), float((x * 7 + z * 13) % 97) * 0.5f);
        }
    }
    const struct
    {
        const char* name;
        CTool2D* (*make)();
    } tools[] = {
        {"constant elevation",
         []() -> CTool2D*
         {
             auto* tool = new CConstantElevationTool(gTerrainView->terrain(), 4);
             tool->setValueText("40");
             return tool;
         }},
        {"paint", []() -> CTool2D* { return new CPaintTool(gTerrainView->terrain(), 4); }},
        {"smudge", []() -> CTool2D* { return new CSmudgeTool(gTerrainView->terrain(), 4); }},
    };
    for (const auto& t : tools)
    {
        SCOPED_TRACE(t.name);
        setCurrentTool2D(t.make());
        const std::vector<int> before = gridHeights(terrain());
        gMouseButtons = MOUSE_BUTTON_LEFT;
        for (const int x : {100, 103, 140, 170})
        {
            gMouseX = x;
            gMouseY = x / 2;
            frame2DView();
        }
        gMouseButtons = 0;
        frame2DView();
        ASSERT_NE(gridHeights(terrain()), before);
        sendKey('Z');
        EXPECT_EQ(gridHeights(terrain()), before);
    }
}
