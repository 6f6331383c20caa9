// The camera manager's line-of-sight correction: terrain between the subject and the eye pulls
// the eye in, the eye distance is smoothed, the eye stays out of the subject, and a lifted eye
// tilts the view down.
#include "core/CObjectHeader.h"
#include "display/CCameraManager.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float NO_LIMIT = 1.0e8f;
constexpr float LIMITED = 1.0e6f;

bool hitTerrain(CTerrain* terrain,
                const CVector3& from,
                const CVector3& to,
                CObjectHeader* object,
                SegmentHit& hit)
{
    // No terrain counts as no hit; otherwise the whole segment is searched, from t 0 up to t 1.
    hit.ignoreObject = object;
    hit.t = 1.0f;
    return terrain != nullptr && terrain->intersectSegment(from, to, &hit, SEGMENT_FULL);
}

// A corner ray's clearance as a distance along the centre ray: scaled by the cosine between the
// two rays. An unlimited one stays unlimited, which a negative cosine (an eye close to the
// subject, the corner ray pointing back past it) would otherwise make the nearest limit.
float alongCentreRay(float clearance, float cosine)
{
    return clearance < LIMITED ? clearance * cosine : clearance;
}

float quaternionDot(const CQuaternion& a, const CQuaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

} // namespace

// Casts from a to half a unit past b, so that a surface just behind b is found too. Along the ray
// the distance to the hit plane falls evenly from sA at a to 0 at the hit, so it equals near at
// length * (1 - near / sA). With sA 4, length 8 and near 1 the result is 6, where the plane is 4 *
// (1 - 6 / 8) = 1 away.
float cameraClearance(
    CTerrain* terrain, const CVector3& a, const CVector3& b, CObjectHeader* object, float near)
{
    const CVector3 beyond = vectorAdd(b, vectorScale(0.5f, cameraUnit(vectorSubtract(b, a))));
    SegmentHit hit;
    if (!hitTerrain(terrain, a, beyond, object, hit))
    {
        return NO_LIMIT;
    }
    const float h = -hit.normal.dot(hit.point);
    // A hit whose plane is at least near away from b sets no limit.
    if (!(hit.normal.dot(b) + h < near))
    {
        return NO_LIMIT;
    }
    const float sA = hit.normal.dot(a) + h;
    const float length = vectorSubtract(a, hit.point).length();
    // The margin keeps the computed distance at 0.02 or more; a start point closer to the plane
    // gets 0.02 itself.
    const float margin = 0.02f * sA / length;
    return near + margin <= sA ? length * (1.0f - near / sA) : 0.02f;
}

bool segmentBlocked(CTerrain* terrain,
                    const CVector3& from,
                    const CVector3& to,
                    CObjectHeader* object)
{
    SegmentHit hit;
    return hitTerrain(terrain, from, to, object, hit);
}

void CCameraManager::applyLineOfSight(CTerrain* terrain, CMatrix43& m, float dt)
{
    const CCameraSubject& subject = currentSubject();
    const CVector3 c = subject.centre;
    const float near = currentNearPlane();
    CVector3 eye = m.row(3);
    const CVector3 d = vectorSubtract(eye, c);
    // Until the orbit is primed, the smoothing below starts from the present distance.
    if (!orbitPrimed)
    {
        eyeDistance = d.length();
    }
    if (!currentHidesTarget())
    {
        const CVector3 hr = vectorScale(0.5f, m.row(0));
        CVector3 hu = vectorScale(0.5f, m.row(1));
        const CVector3 v = vectorSubtract(eye, c);
        const CVector3 w = vectorSubtract(vectorSubtract(v, hr), hu);
        // Cosine between the centre ray and the ray to the lower left corner; it scales both
        // corner clearances.
        const float k = w.dot(v) / std::sqrt(w.dot(w) * v.dot(v));
        const float lenV = v.length();
        const uint32_t carTag = 0x43415200u;
        if (subject.object != nullptr && !subject.object->isKindOf(carTag) && mode == 3 &&
            cameras[3]->subView == 2)
        {
            // Here the corners lie only sideways of the eye, without the half unit down.
            hu = {};
        }
        CObjectHeader* object = subject.object;
        const CVector3 lowLeft = vectorSubtract(vectorSubtract(eye, hr), hu);
        const CVector3 lowRight = vectorSubtract(vectorAdd(eye, hr), hu);
        const float d0 = cameraClearance(terrain, c, eye, object, near);
        const float dA = alongCentreRay(cameraClearance(terrain, c, lowLeft, object, near), k);
        const float dB = alongCentreRay(cameraClearance(terrain, c, lowRight, object, near), k);
        // Set when a limit lies within near of the present eye distance; the side test is then
        // skipped and the nearest limit applies.
        const bool clear = std::fabs(lenV - dA) < near || std::fabs(lenV - d0) < near ||
                           std::fabs(lenV - dB) < near;
        bool keepEye = false;
        if (!clear)
        {
            const CVector3 side = vectorScale(subject.radius, m.row(0));
            // Looks at the eye from both sides of the subject. If either view is unlimited the eye
            // may stay, unless a limited corner has an open segment back to the centre.
            const float e1 = cameraClearance(terrain, vectorSubtract(c, side), eye, object, near);
            const float e2 = cameraClearance(terrain, vectorAdd(c, side), eye, object, near);
            keepEye = e1 > LIMITED || e2 > LIMITED;
            if ((dA < LIMITED && !segmentBlocked(terrain, lowLeft, c, object)) ||
                (dB < LIMITED && !segmentBlocked(terrain, lowRight, c, object)))
            {
                keepEye = false;
            }
        }
        if (!keepEye)
        {
            const float nearest = std::min({d0, dA, dB});
            if (nearest < LIMITED)
            {
                eye = vectorAdd(c, vectorScale(nearest, cameraUnit(d)));
            }
        }
    }
    CVector3 d2 = vectorSubtract(eye, c);
    const float len = d2.length();
    // Closes part of the gap per step: with dt 0.02, s is 0.3 and a distance of 10 heading for 6
    // becomes 8.8. The cap at 1 stops a long step from overshooting.
    const float s = std::min(15.0f * dt, 1.0f);
    const float newDistance = eyeDistance + (len - eyeDistance) * s;
    // An eye exactly on the centre has no direction to scale along and stays there.
    if (len != 0.0f)
    {
        d2.scale(newDistance / len);
    }
    eye = vectorAdd(c, d2);
    const float y0 = eye.y;
    if (!currentHidesTarget())
    {
        subject.keepEyeOutside(eye, near);
    }
    const float lift = eye.y - y0;
    // The tilt grows with the lift and is complete once the eye has risen by the subject's radius.
    const float f = lift == 0.0f ? 0.0f : std::min(lift / subject.radius, 1.0f);
    CQuaternion q1;
    m.toQuaternion(q1);
    CMatrix43 down;
    // The orientation to tilt towards: third row straight down, the others built from m's first
    // row so that the sideways axis is kept.
    down.setRow(2, {0.0f, -1.0f, 0.0f});
    down.setRow(1, cameraUnit(vectorCross(down.row(2), m.row(0))));
    down.setRow(0, cameraUnit(vectorCross(down.row(1), down.row(2))));
    CQuaternion q2;
    down.toQuaternion(q2);
    // A quaternion and its negative are the same rotation; matching the signs makes slerp take the
    // shorter way.
    if (quaternionDot(q1, q2) < 0.0f)
    {
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
    }
    CQuaternion q;
    q1.slerp(q, q2, f);
    q.toMatrix(m);
    m.setRow(3, eye);
    // This is the distance before keepEyeOutside moved the eye, so that push does not enter the
    // next step's smoothing.
    eyeDistance = newDistance;
}
