#include "core/CGameClock.h"
#include "core/CQuaternion.h"
#include "vehicles/CCar.h"

#include <algorithm>

void CCar::getTransform(CMatrix43& out)
{
    if (!blendRecord)
    {
        out = transform;
        return;
    }
    // t falls from 1 when the record arrived to 0 blendTime seconds later.
    const double now = gGameClock.elapsedTime();
    const float t =
        blendTime > 0.0f
            ? std::clamp(float((blendTime + blendRecord->startTime - now) / blendTime), 0.0f, 1.0f)
            : 0.0f;
    CQuaternion own;
    CQuaternion drawn;
    transform.toQuaternion(own);
    blendRecord->transform.toQuaternion(drawn);
    // q and -q are one rotation: take the short way round.
    if (own.x * drawn.x + own.y * drawn.y + own.z * drawn.z + own.w * drawn.w < 0.0f)
    {
        drawn = {-drawn.x, -drawn.y, -drawn.z, -drawn.w};
    }
    CQuaternion blended;
    own.slerp(blended, drawn, t).toMatrix(out);
    const CVector3 offset = blendRecord->transform.row(3);
    out.setRow(3, {transform.m[3][0] + t * offset.x, transform.m[3][1] + t * offset.y,
                   transform.m[3][2] + t * offset.z});
}

void CCar::draw(const CMatrix43& placement, CView* view)
{
    // While a correction is being smoothed the car is drawn at its blended transform.
    const CMatrix43 own = transform;
    const bool blending =
        blendRecord && gGameClock.elapsedTime() - blendRecord->startTime < blendTime;
    if (blending)
    {
        getTransform(transform);
    }
    updateWheelDetail(view);
    CCombatVehicle::draw(placement, view);
    if (blending)
    {
        transform = own;
    }
}
