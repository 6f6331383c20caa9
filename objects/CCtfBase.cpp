/*
 * Runs a team's home stand for its flag. Activation finds the flag point in the mesh and builds
 * two separate volumes, a sphere around that point and a box around the body. attachRider and
 * detachRider move the flag on and off the stand, each pair taking and dropping one reference.
 * Touches are only passed on from here: the flags involved decide whether one is taken or
 * captured.
 */
#include "objects/CCtfBase.h"

#include "core/CRecordCursor.h"
#include "core/TextTable.h"
#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CFont.h"
#include "meshes/CMeshFile.h"
#include "objects/CFlag.h"
#include "objects/CTargetTracker.h"
#include "objects/ClassBlock.h"
#include "objects/ObjectBuilders.h"
#include "physics/CCollisionWorld.h"
#include "physics/CShapeVolumes.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
CKindBuilder<CCtfBase> gCtfBaseBuilder("CTF_Base_Object");

} // namespace

CCtfBase::CCtfBase(const char* objectName, const CRecordCursor* cursor)
    : CActor(objectName, cursor, 0)
{
    holdByte = 1;
    if (cursor != nullptr)
    {
        readDataText(*cursor);
    }
    invulnerable = 1;
    options |= OPTION_MOBILE;
    setLightingHook(1);
    registerTargetable(this);
}

CCtfBase::~CCtfBase()
{
    // The collision world is given a raw pointer, so the zone must be taken out before the
    // unique_ptr member frees it.
    if (gCollisionWorld != nullptr && captureZone)
    {
        gCollisionWorld->removeStaticVolume(captureZone.get());
    }
    detachRider();
    unregisterTargetable(this);
}

bool CCtfBase::readDataText(CRecordCursor) { return true; } // its class block stores nothing

bool CCtfBase::readDataFile(FILE* file) { return skipClassBlockInFile(file); }

bool CCtfBase::isKindOf(uint32_t tag) const { return tag == TAG || CActor::isKindOf(tag); }

void CCtfBase::activate()
{
    CEntity::activate();
    setAnimSequence(0, 1, true);
    // A radius under 0.001, zero and negative included, falls back to 1 so that the zone can still
    // be touched.
    if (zoneRadius < 0.001f)
    {
        zoneRadius = 1.0f;
    }
    captureZone = std::make_unique<CCollisionVolume>(this);
    // Without geometry or this frame the zone stays empty and flagPoint keeps its earlier value.
    if (const MeshFrame* frame = geometry ? geometry->findFrame("frm-H_FLAG", 0, false) : nullptr)
    {
        const CVector3 local = frame->transform.row(3);
        transform.transformPoints(&flagPoint, &local, 1);
        captureZone->addChild(std::make_unique<CSphereVolume>(this, flagPoint, zoneRadius));
        captureZone->setStatic(true);
    }
    auto own = std::make_unique<CCollisionVolume>(this);
    CVector3 low;
    CVector3 high;
    if (computeBoundingBox(low, high))
    {
        own->addChild(std::make_unique<CFixedBoxVolume>(this, high, low));
    }
    own->setStatic(true);
    collisionTree = std::move(own);
}

void CCtfBase::update(float dt)
{
    collisionFlag = 0;
    if (carried != nullptr)
    {
        carried->update(dt);
    }
    CActor::update(dt);
}

// The base itself does not move, so the base class is not called; only the carried flag gets the
// call.
void CCtfBase::applyPendingMotion(int argument)
{
    if (carried != nullptr)
    {
        carried->applyPendingMotion(argument);
    }
}

void CCtfBase::draw(const CMatrix43& objectToWorld, CView* baseView)
{
    const char* label = getSimText(TEAM_LABEL_TEXT + team);
    if (label != nullptr && label[0] != '\0' && gLabelFont != nullptr && baseView != nullptr &&
        baseView->isKindOf(CAMERA_VIEW_TAG))
    {
        CCameraView& view = *static_cast<CCameraView*>(baseView);
        CVector3 p;
        view.worldToViewPoint(p, worldCentre);
        // Only a centre strictly between the clip planes is labelled, which also keeps the
        // division by p.z below away from zero when the near plane is positive.
        if (p.z > view.clipRect->near && p.z < view.clipRect->far)
        {
            float screen[4];
            view.projectPoint(screen, p);
            // The size only lifts the text: a quotient of 40.7 becomes 40 and raises it by about
            // 21.3 on top of its own height, while 10 counts as 23 and 400 as 150.
            const float size = std::clamp(std::trunc(std::fabs(view.projScale / p.z * worldRadius)),
                                          23.0f, 150.0f);
            const float x = screen[0] - gLabelFont->measureText(label, 1.0f) * 0.5f * screen[2];
            const float y = screen[1] - (gLabelFont->textHeight(label, 1.0f) + size * 0.5333f);
            gLabelFont->printfAtDepth(view, x, y, labelColour(), 1.0f, p.z, {}, "%s", label);
        }
    }
    CActor::draw(objectToWorld, baseView);
}

// Only the zone is withdrawn; CActor::die is not called and a flag at home stays attached.
void CCtfBase::die()
{
    if (gCollisionWorld != nullptr && captureZone)
    {
        gCollisionWorld->removeStaticVolume(captureZone.get());
    }
}

void CCtfBase::collisionHook(CEntity* other)
{
    if (other == nullptr || !other->isKindOf(CActor::TAG))
    {
        return;
    }
    if (carried != nullptr)
    {
        carried->onTouchedBy(other);
    }
    // Read after the call above, which may just have handed the base's flag to this actor. That
    // flag then finds its carrier on another team than the base and ignores the touch.
    if (CFlag* theirs = static_cast<CActor*>(other)->carried)
    {
        theirs->onTouchedBy(this);
    }
}

void CCtfBase::attachRider(CFlag* flag)
{
    if (flag == nullptr)
    {
        return;
    }
    flag->addRef(); // held while at home
    carried = flag;
    flag->stateFlags &= ~KILLED;
    flag->setCarrierLink(this);
    flag->transform = transform;
    // The flag takes the base's orientation but stands at the flag point instead of the base's
    // origin.
    flag->transform.setRow(3, flagPoint);
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(flag, true);
    }
}

CFlag* CCtfBase::detachRider()
{
    // Cleared first, so the base no longer names the flag while it is being unlinked. The release
    // below may drop the last reference, so a caller that goes on using the flag must hold its
    // own, as setCarrier does.
    CFlag* flag = std::exchange(carried, nullptr);
    if (flag != nullptr)
    {
        flag->stateFlags |= KILLED;
        flag->setCarrierLink(nullptr);
        if (gTerrain != nullptr)
        {
            gTerrain->removeObject(flag, true);
        }
        flag->release();
    }
    return flag;
}
