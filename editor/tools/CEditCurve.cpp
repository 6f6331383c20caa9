/*
 * Keeps the point list of a curve and turns it into the byte sequence of the link file. init has
 * to run before points are added: until then the list is null and appended points are dropped
 * silently. addPoint and addPointIfMoved both end in the virtual appendPoint, and the binary
 * writer starts from the virtual linkPoints, so a subclass with its own storage can redirect them
 * by overriding those two.
 */
#include "editor/tools/CEditCurve.h"

#include "core/CNamedObject.h"
#include "editor/tools/RoadTypes.h"

#include <cstring>
#include <strings.h>

namespace
{

// Low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

bool equalsEditPoint(const int32_t edit[3], const CVector3& point)
{
    return static_cast<float>(edit[0]) == point.x && static_cast<float>(edit[1]) == point.y &&
           static_cast<float>(edit[2]) == point.z;
}

// The casts cut toward zero, -3.7 to -3, and need coordinates that fit 32 bits.
void setEditPoint(int32_t edit[3], const CVector3& point)
{
    edit[0] = static_cast<int32_t>(point.x);
    edit[1] = static_cast<int32_t>(point.y);
    edit[2] = static_cast<int32_t>(point.z);
}

} // namespace

void appendPointSequence(std::vector<uint8_t>& out, const std::vector<CVector3>& points)
{
    putU32(out, static_cast<uint32_t>(points.size()));
    for (const CVector3& point : points)
    {
        for (const float value : {point.x, point.y, point.z})
        {
            uint32_t bits = 0;
            // Copies the float's bit pattern; a cast would convert the value, 1.5 to 1.
            std::memcpy(&bits, &value, sizeof bits);
            putU32(out, bits);
        }
    }
}

CEditCurve::CEditCurve(uint32_t colour) : xorColour(colour), roadType(findRoadType("ra22_a22.bmp"))
{
}

void CEditCurve::init()
{
    points = std::make_unique<std::vector<CVector3>>();
    std::fill(std::begin(lastPoint), std::end(lastPoint), -1);
    std::fill(std::begin(cursorPoint), std::end(cursorPoint), -1);
}

void CEditCurve::addPoint(double x, double y, double z)
{
    if (points != nullptr)
    {
        appendPoint(CVector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    }
}

void CEditCurve::appendPoint(const CVector3& point)
{
    if (points != nullptr)
    {
        points->push_back(point);
    }
}

void CEditCurve::addPointIfMoved(const CVector3& point)
{
    if (equalsEditPoint(lastPoint, point))
    {
        return;
    }
    setEditPoint(cursorPoint, point);
    setEditPoint(lastPoint, point);
    appendPoint(point);
}

bool CEditCurve::isEmpty() const { return points == nullptr; }

std::vector<CVector3> CEditCurve::linkPoints() const
{
    return points != nullptr ? *points : std::vector<CVector3>();
}

void CEditCurve::writePointsBinary(std::vector<uint8_t>& out) const
{
    appendPointSequence(out, linkPoints());
}

// The pointers lead into the vector, so an append that reallocates it, or another init, leaves
// them dangling.
void CEditCurve::getEndpoints(const CVector3** first, const CVector3** last) const
{
    *first = nullptr;
    *last = nullptr;
    if (points != nullptr && !points->empty())
    {
        *first = &points->front();
        *last = &points->back();
    }
}

void CEditCurve::setScrollFromPoint(const CVector3& point) { setEditPoint(scroll, point); }

void CEditCurve::setName(const char* text) { copyText(name, text); }

bool CEditCurve::isMapWall() const { return strcasecmp(name, "mapwall") == 0; }
