/*
 * Draws the car, easing network corrections and adding coloured shells over the body.
 * unpackNetState leaves the old orientation and the positional offset in blendRecord, and
 * getTransform mixes them with the car's own pose. draw puts that mix into transform for the
 * length of the call, so shells, wheels and body share one pose, then restores the real one.
 */
#include "core/CGameClock.h"
#include "core/CQuaternion.h"
#include "meshes/CMesh.h"
#include "vehicles/CCar.h"
#include "weapons/BodyShell.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>

namespace
{
constexpr int32_t SHELL_RENDER_STATE = 13; // untextured, blended over what lies below
} // namespace

void CCar::getTransform(CMatrix43& out)
{
    if (!blendRecord)
    {
        out = transform;
        return;
    }
    // t falls from 1 when the record arrived to 0 blendTime seconds later.
    const double now = gGameClock.elapsedTime();
    // With blendTime 0.5, a tenth of a second after the start gives t = 0.4 / 0.5 = 0.8. A
    // blendTime of zero gives 0, the car's own pose, and avoids the division.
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
    // Row 3 of the record is an offset from the new position, not a place: at t = 0.8 an offset of
    // 10 in x draws the car 8 units away.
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
    // Leaving the world after a wreck: the shell fades in, then the car alone fades out.
    bool drawCar = true;
    if (regenPhase != 0)
    {
        const float a = std::clamp(regenPhase == 1 || regenPhase == 2 ? regenTimer / 0.4f
                                   : regenPhase == 3                  ? (0.8f - regenTimer) / 0.4f
                                                                      : 0.0f,
                                   0.0f, 1.0f);
        // Phases 1 and 2 fade in over 0.4 s; phase 3 fades out between 0.4 and 0.8. At 0.1 s in
        // phase 1, a is 0.25 and the bytes are 63, 51, 59 and 255: the lowest byte does not fade.
        drawShell(view, uint32_t(255.0f * a) << 24 | uint32_t(207.0f * a) << 16 |
                            uint32_t(239.0f * a) << 8 | 255u);
        // In phase 3 the shell is drawn alone, without the car.
        drawCar = regenPhase != 3;
    }
    if (drawCar && !isHidden() && weaponSystem)
    {
        for (int i = 0; i < CWeaponSystem::MAX_SHIELDS; ++i)
        {
            const float fraction = weaponSystem->getShieldFraction(i);
            const int32_t kind = weaponSystem->getShieldKind(i);
            if (fraction > 0.0f && kind != 4 && kind != 8)
            {
                // The shield's own top byte is masked off and replaced by its strength: a full
                // shield gives 191, so the shell never becomes opaque.
                drawShell(view, (weaponSystem->getShieldColour(i) & 0xFFFFFFu) |
                                    uint32_t(191.0f * fraction) << 24);
            }
        }
    }
    if (drawCar)
    {
        updateWheelDetail(view);
        CCombatVehicle::draw(placement, view);
    }
    if (blending)
    {
        // The blend is for display only; leaving it in transform would feed the smoothed pose into
        // the next state update.
        transform = own;
    }
}

void CCar::drawShell(CView* view, uint32_t colour)
{
    CHierarchyNode* body = findNode("BDY", true);
    const CMesh* mesh = body != nullptr ? body->getCurrentMesh() : nullptr;
    if (mesh == nullptr || mesh->faces.empty())
    {
        return;
    }
    drawBodyShell(*mesh, body->getWorldTransform(nullptr), view, colour, nullptr,
                  SHELL_RENDER_STATE, -1);
}
