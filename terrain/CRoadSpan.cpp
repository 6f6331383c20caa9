#include "terrain/CRoadSpan.h"

#include "display/CMaterial.h"
#include "terrain/CRoad.h"

#include <algorithm>
#include <cmath>

void roadSegmentCells(std::array<std::pair<int, int>, 4>& cells,
                      const CVector3& a0,
                      const CVector3& b0,
                      const CVector3& a1,
                      const CVector3& b1)
{
    const float minX = std::min({a0.x, b0.x, a1.x, b1.x});
    const float maxX = std::max({a0.x, b0.x, a1.x, b1.x});
    const float minZ = std::min({a0.z, b0.z, a1.z, b1.z});
    const float maxZ = std::max({a0.z, b0.z, a1.z, b1.z});
    const auto cell = [](float v)
    { return int(std::clamp(std::floor(double(v) / 32.0), -1.0e6, 1.0e6)); };
    const int cx0 = cell(minX), cx1 = cell(maxX), cz0 = cell(minZ), cz1 = cell(maxZ);
    cells = {{{cx0, cz0}, {cx1, cz0}, {cx0, cz1}, {cx1, cz1}}};
    if (cx0 == cx1)
    {
        cells[1] = cells[3] = {-1, -1};
    }
    if (cz0 == cz1)
    {
        cells[2] = cells[3] = {-1, -1};
    }
}

bool CRoadSpan::insideTriangleXZ(
    float x, float z, const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    const float px = x - p0.x;
    const float pz = z - p0.z;
    const float e1x = p1.x - p0.x, e1z = p1.z - p0.z;
    const float e2x = p2.x - p0.x, e2z = p2.z - p0.z;
    const float denominator = e2z * e1x - e2x * e1z;
    if (denominator == 0.0f)
    {
        return false; // a degenerate triangle holds no point
    }
    const float v = (e1x * pz - e1z * px) / denominator;
    if (v < -0.01f || v > 1.01f)
    {
        return false;
    }
    const float u = std::fabs(e1x) < std::fabs(e1z) ? (pz - v * e2z) / e1z : (px - v * e2x) / e1x;
    return !(u < -0.01f || u + v > 1.01f);
}

void CRoadSpan::surfaceAt(float x, float z, const SurfaceQuality** out) const
{
    const auto& a = road->edgeA;
    const auto& b = road->edgeB;
    const int last = std::min(lastPoint, int32_t(a.size()) - 1);
    for (int i = std::max(firstPoint, 0); i < last; ++i)
    {
        if (insideTriangleXZ(x, z, a[size_t(i)], b[size_t(i)], b[size_t(i) + 1]) ||
            insideTriangleXZ(x, z, a[size_t(i)], b[size_t(i) + 1], a[size_t(i) + 1]))
        {
            *out = road->material->surface;
            return;
        }
    }
    *out = nullptr;
}
