#pragma once

#include "editor/EditorWindow.h"
#include "editor/tools/CurveLists.h"
#include "tests/editor/map2d/Map2DFixture.h"

// The 2D map with empty curve lists, driven frame by frame through the mouse.
struct CurveToolFixture : Map2DFixture
{
    void TearDown() override
    {
        getPathList().clear();
        getRoadList().clear();
        getGuideList().clear();
        Map2DFixture::TearDown();
    }

    // One frame of the map with the mouse at the point and the buttons given.
    void frameAt(int x, int y, uint32_t buttons)
    {
        gMouseX = x;
        gMouseY = y;
        gMouseButtons = buttons;
        frame2DView();
    }

    void click(int x, int y)
    {
        frameAt(x, y, MOUSE_BUTTON_LEFT);
        frameAt(x, y, 0);
    }
};
