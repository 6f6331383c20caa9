/*
 * Implements a pad with one trigger sphere that reports touches to the network session. The
 * constructor reads the sphere's radius from the object record, activate builds and registers the
 * volume, and collisionHook handles a touch. triggerTree owns the volume while gCollisionWorld
 * gets a plain pointer to it, so the tree is taken out of the world before it is replaced or
 * destroyed.
 */
#include "objects/CRegen.h"

#include "core/CGameConfig.h"
#include "core/CheckedScan.h"
#include "core/KeywordTable.h"
#include "meshes/CMeshFile.h"
#include "objects/CFlag.h"
#include "objects/CNetSession.h"
#include "objects/ObjectBuilders.h"
#include "physics/CCollisionWorld.h"
#include "physics/CShapeVolumes.h"
#include "sound/CSoundManager.h"

CList<CObjectHeader>* gRegenList = nullptr;

namespace
{
const KeywordEntry REGEN_KEYWORDS[] = {{"}", 1}, {"{", 2}, {"Regen_Data", 3}, {nullptr, 0}};
const KeywordTable gRegenKeywords(REGEN_KEYWORDS);

CKindBuilder<CRegen> gRegenBuilder("Regen_Object");

constexpr int TOUCH_RECORD_SIZE = 8;
} // namespace

CRegen::CRegen(const char* objectName, const CRecordCursor* cursor) : CStructure(objectName, cursor)
{
    regenSound = CSoundManager::createSound("regen.wav", this, 10, 8, 10, 0);
    hitPoints = HIT_POINTS;
    maxHitPoints = HIT_POINTS;
    if (cursor != nullptr)
    {
        readRegenData(*cursor);
    }
    if (gRegenList != nullptr)
    {
        gRegenList->append(this);
    }
}

CRegen::~CRegen()
{
    CSoundManager::releaseSound(regenSound);
    if (gCollisionWorld != nullptr && triggerTree)
    {
        // Must happen in this body, because the member that owns the volume is destroyed right
        // after it.
        gCollisionWorld->removeStaticVolume(triggerTree.get());
    }
    if (gRegenList != nullptr)
    {
        gRegenList->remove(this);
    }
}

// Regen_Data "{" NAME "=" radius "}"; the name before "=" is not checked.
void CRegen::readRegenData(CRecordCursor cursor)
{
    // The cursor is a copy, so the caller's own is not advanced. Without the section, or without
    // both a name and a number in it, the radius keeps its default of 1.
    int32_t code = gRegenKeywords.nextKeyword(cursor);
    while (code != 3 && code != 0)
    {
        code = gRegenKeywords.nextKeyword(cursor);
    }
    if (code == 0)
    {
        return;
    }
    gRegenKeywords.nextKeyword(cursor);
    char name[128] = {};
    float radius = 0.0f;
    if (recScanfChecked(cursor, nullptr, "%127s = %f", name, &radius) == 2)
    {
        triggerRadius = radius;
    }
}

bool CRegen::isKindOf(uint32_t tag) const { return tag == TAG || CStructure::isKindOf(tag); }

void CRegen::update(float) {}

void CRegen::activate()
{
    CStructure::activate();
    setAnimSequence(0, 1, false);
    // Zero, negative and tiny radii from the record all become 1.
    if (triggerRadius < 0.001f)
    {
        triggerRadius = 1.0f;
    }
    if (gCollisionWorld != nullptr && triggerTree)
    {
        // On a repeated activate the old tree has to leave the world before the assignment below
        // destroys it.
        gCollisionWorld->removeStaticVolume(triggerTree.get());
    }
    triggerTree = std::make_unique<CCollisionVolume>(this);
    // A mesh without this frame leaves the tree childless, and a childless tree is not registered
    // below. The centre is computed once, from the transform at activation.
    if (const MeshFrame* frame = geometry ? geometry->findFrame("frm-H_REGEN", 0, false) : nullptr)
    {
        const CVector3 local = frame->transform.row(3);
        CVector3 centre;
        transform.transformPoints(&centre, &local, 1);
        triggerTree->addChild(std::make_unique<CSphereVolume>(this, centre, triggerRadius));
        triggerTree->setStatic(true);
    }
    // Registered like the ordinary volumes, so that the collision code can deliver touches.
    if (gCollisionWorld != nullptr && !triggerTree->children.empty())
    {
        gCollisionWorld->addVolume(triggerTree.get());
    }
}

void CRegen::collisionHook(CEntity* other)
{
    // Entities already killed or destroyed are passed over, so they are not reported again, and so
    // are those with a nonzero remoteWord.
    if (gGameConfig == nullptr || !gGameConfig->networkGame || other == nullptr ||
        (other->stateFlags & (KILLED | DESTROYED)) || other->remoteWord != 0)
    {
        return;
    }
    other->checkDestroyed();
    CSoundManager::playSound(regenSound, -1);
    uint8_t record[TOUCH_RECORD_SIZE];
    // The pad's id comes first and the toucher's second, four bytes each.
    putLittle32(record, uint32_t(networkId));
    putLittle32(record + 4, uint32_t(other->networkId));
    sendSessionEvent(TOUCH_EVENT, record, TOUCH_RECORD_SIZE);
}

void CRegen::die()
{
    if (isKilled())
    {
        return;
    }
    if (gCollisionWorld != nullptr && triggerTree)
    {
        // The tree is unregistered but kept; it is freed by a later activate or with the object.
        gCollisionWorld->removeStaticVolume(triggerTree.get());
    }
    stateFlags |= KILLED;
}
