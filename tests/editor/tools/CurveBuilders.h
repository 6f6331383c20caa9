#pragma once

#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"

#include <memory>
#include <vector>

// A Bezier road through the knots, each knot's handles on the knot.
inline std::unique_ptr<CEditRoad> roadThrough(const std::vector<CVector3>& knots)
{
    auto road = std::make_unique<CEditRoad>(0xAAAAAA, 0xFFFFFF);
    road->init();
    for (const CVector3& knot : knots)
    {
        road->appendPoint(knot);
    }
    return road;
}

// A curve of straight segments through the points.
inline std::unique_ptr<CEditPath> pathThrough(const std::vector<CVector3>& points)
{
    auto path = std::make_unique<CEditPath>(0xAAAAAA);
    path->init();
    for (const CVector3& point : points)
    {
        path->appendPoint(point);
    }
    return path;
}
