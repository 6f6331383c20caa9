/*
 * Lays a strip of quads over the ground, lengthens it and tells whether a point lies on it. The
 * constructor sets three sections and closes the two quads between them; growTo then adds one
 * section and one quad at a time. A quad can be closed only after both its sections are set, as
 * closeQuad reads their corners. growTo does not check count, so isClosed must be asked first: at
 * 16 the next section would lie past the array.
 */
#include "weapons/CGroundStrip.h"

#include "core/CRandom.h"
#include "terrain/CTerrain.h"

#include <algorithm>

namespace
{
// The end tile of a strip in each row of the sheet, and the first quad's tile.
constexpr uint8_t END_TILES[4] = {11, 15, 0, 4};
constexpr uint8_t START_TILES[4] = {8, 12, 3, 7};

float distanceSquared(const CVector3& a, const CVector3& b)
{
    const CVector3 d = vectorSubtract(a, b);
    return d.dot(d);
}
} // namespace

CGroundStrip::CGroundStrip(const CVector3& point, const CMatrix43& frame) : CListedObject(nullptr)
{
    const CVector3 right = frame.row(0);
    const CVector3 forward = frame.row(2);
    setSection(0, vectorAdd(point, vectorScale(2.0f * SECTION_SPACING, forward)), right);
    setSection(1, vectorAdd(point, vectorScale(SECTION_SPACING, forward)), right);
    setSection(2, point, right);
    // Seeded from a real corner, since bounds starting at zero would stretch to the origin.
    boundsMin = boundsMax = CVector3(sections[0][0].x, 0.0f, sections[0][0].z);
    closeQuad(0);
    closeQuad(1);
    tiles[0] = START_TILES[random15() & 3];
    tiles[1] = END_TILES[random15() & 3];
}

void CGroundStrip::setSection(int32_t index, const CVector3& centre, const CVector3& right)
{
    const CVector3 side = vectorScale(HALF_WIDTH, right);
    sections[index][0] = vectorSubtract(centre, side);
    sections[index][1] = vectorAdd(centre, side);
    // Each corner takes its own ground height, so a section tilts with the slope.
    for (CVector3& corner : sections[index])
    {
        corner.y =
            groundHeightAt(corner.x, corner.y, corner.z, nullptr, nullptr, true) + ABOVE_GROUND;
    }
}

// Quad index joins sections index and index + 1: the bounds take its corners, its centre is
// their mean.
void CGroundStrip::closeQuad(int32_t index)
{
    CVector3 sum;
    for (const CVector3* section : {sections[index], sections[index + 1]})
    {
        for (int side = 0; side < 2; ++side)
        {
            const CVector3& c = section[side];
            boundsMin.x = std::min(boundsMin.x, c.x);
            boundsMin.z = std::min(boundsMin.z, c.z);
            boundsMax.x = std::max(boundsMax.x, c.x);
            boundsMax.z = std::max(boundsMax.z, c.z);
            sum = vectorAdd(sum, c);
        }
    }
    centres[index] = vectorScale(0.25f, sum);
}

void CGroundStrip::growTo(const CVector3& point, const CMatrix43& frame)
{
    const CVector3 middle =
        vectorScale(0.5f, vectorAdd(sections[count - 1][0], sections[count - 1][1]));
    if (distanceSquared(point, middle) < SPACING_SQUARED)
    {
        return;
    }
    // With count 3 this sets section 3 and closes quad 2; quad 1, the end until now, gets a middle
    // tile and quad 2 the end tile. The count rises last because these indices use the old one.
    setSection(count, point, frame.row(0));
    closeQuad(count - 1);
    const int r = random15();
    const int row = (r & 12) / 4;
    tiles[count - 2] = static_cast<uint8_t>((r & 1) + 1 + 4 * row);
    tiles[count - 1] = END_TILES[row];
    ++count;
}

bool CGroundStrip::containsPoint(const CVector3& q) const
{
    if (q.x < boundsMin.x || q.x > boundsMax.x || q.z < boundsMin.z || q.z > boundsMax.z)
    {
        return false;
    }
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        // On a straight strip a point at the very edge, 1.7 from the middle line, is out of reach
        // though inside the bounds.
        if (distanceSquared(q, centres[i]) < REACH_SQUARED)
        {
            return true;
        }
    }
    return false;
}
