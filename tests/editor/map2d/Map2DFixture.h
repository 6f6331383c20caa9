#pragma once

#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/map2d/CSurfaceLock2D.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapView2D.h"
#include "editor/tools/CTerrainBrush.h"
#include "platform/CSurface.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <gtest/gtest.h>
#include <vector>

// A terrain view with its flat terrain, the 2D map set up on it in 2D terrain mode, drawing into
// the map's own 640 x 480 surface.
struct Map2DFixture : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CHeadlessUserInterface& ui = platform.userInterface();

    void SetUp() override
    {
        gTerrainView = new CTerrainEditorView();
        ASSERT_TRUE(gTerrainView->init());
        ui.clearMessageBoxes(); // the test folder has no "roadtype.txt"; its box is not under test
        gCurrentView = gTerrainView;
        gTerrainViewMode = 0;
        // The new terrain is flat at 10; the tests start from 0.
        for (int z = 0; z < 4096; z += 16)
        {
            for (int x = 0; x < 4096; x += 16)
            {
                gTerrainView->terrain()->setHeightAt(float(x), float(z), 0.0f);
            }
        }
        init2DView(gTerrainView, MAP_SCALE_FACTOR);
        // The brush marker stands below the map's last row at zoom 8, out of every picture.
        placeBrush(3500.0f, 3900.0f);
        gMouseX = 0;
        gMouseY = 0;
        gMouseButtons = 0;
        ui.clearMessageBoxes(); // the views' start-up messages
    }
    void TearDown() override
    {
        shutdown2DView();
        gCurrentView = nullptr;
        gTerrainView->shutdown();
        gTerrainView->release();
        gTerrainView = nullptr;
        gTerrainViewMode = TERRAIN_MODE_3D;
        gModelessDialogOpen = 0;
    }

    CTerrain& terrain() { return *gTerrainView->terrain(); }

    // Puts the terrain view's 3D brush at the world point.
    static void placeBrush(float x, float z)
    {
        ASSERT_NE(gTerrainView->currentBrush(), nullptr);
        gTerrainView->currentBrush()->setPosition(CVector3{x, 0.0f, z});
    }

    uint16_t pixel(int x, int y) const
    {
        return static_cast<uint16_t>(gSurfaceLock2D->surface()->pixel(x, y));
    }

    // Every grid sample of the terrain as stored, cluster by cluster.
    static std::vector<int> gridHeights(const CTerrain& terrain)
    {
        std::vector<int> heights;
        for (int i = 0; i < 128 * 128; ++i)
        {
            const CCluster* cluster = terrain.getCluster(i);
            for (int r = 0; cluster != nullptr && r < cluster->gridSize; ++r)
            {
                for (int c = 0; c < cluster->gridSize; ++c)
                {
                    heights.push_back(cluster->getGridHeight(c, r));
                }
            }
        }
        return heights;
    }

    // Uneven ground over the square from (0, 0) to (side, side): samples 16 apart, their heights
    // spread over hundreds of hundredths, most of which read back a little below their value.
    void roughen(int side)
    {
        for (int z = 0; z <= side; z += 16)
        {
            for (int x = 0; x <= side; x += 16)
            {
                terrain().setHeightAt(float(x), float(z),
                                      1.0f + float((x * 7 + z * 13) % 997) * 0.01f);
            }
        }
    }

    // The height the terrain keeps for a value written to it.
    float stored(float height)
    {
        const float old = terrain().heightAt(4000.0f, 4000.0f);
        terrain().setHeightAt(4000.0f, 4000.0f, height);
        const float kept = terrain().heightAt(4000.0f, 4000.0f);
        terrain().setHeightAt(4000.0f, 4000.0f, old);
        return kept;
    }
};
