/*
 * Places static trees: activation snaps the heading to a fixed sector and builds an upright trunk
 * segment for collisions. The per-frame and motion hooks are empty, so a tree does no work of its
 * own after that. A tree in a manager's chain unlinks itself when destroyed, since the manager
 * holds no reference on it.
 */
#include "objects/CTree.h"

#include "core/CQuaternion.h"
#include "objects/CTreeManager.h"
#include "objects/ObjectBuilders.h"
#include "physics/CCollisionWorld.h"
#include "physics/CShapeVolumes.h"

#include <cmath>

namespace
{
CKindBuilder<CTree> gTreeBuilder("Tree_Object");
CKindBuilder<CAspenTree> gAspenTreeBuilder("Aspen_Tree_Object");
CKindBuilder<CPineTree> gPineTreeBuilder("Pine_Tree_Object");

constexpr float TWO_PI = 6.2831853f;
} // namespace

CTree::CTree(const char* objectName, const CRecordCursor* cursor) : CEntity(objectName, cursor, 0)
{
}

CTree::~CTree()
{
    if (treeManager != nullptr)
    {
        treeManager->removeTree(this);
    }
}

bool CTree::isKindOf(uint32_t tag) const { return tag == TAG || CEntity::isKindOf(tag); }

void CTree::update(float) {}

void CTree::applyPendingMotion(int) {}

void CTree::activate()
{
    CQuaternion q;
    transform.toQuaternion(q);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion is left as it is, since dividing by its length would spread invalid
    // numbers into the heading.
    if (length > 0.0f)
    {
        q = CQuaternion{q.x / length, q.y / length, q.z / length, q.w / length};
    }
    CMatrix43 rotation;
    q.toMatrix(rotation);
    float heading = std::atan2(-rotation.m[2][0], rotation.m[2][2]);
    if (heading < 0.0f)
    {
        heading += TWO_PI;
    }
    // A heading of 2.0 gives 2.0 * 7 / 6.2832 = 2.23, so sector 2. The upper limit matters when a
    // tiny negative heading plus TWO_PI rounds to TWO_PI itself, which would give sector 7.
    headingSector = std::min(int32_t(heading * HEADING_SECTORS / TWO_PI), HEADING_SECTORS - 1);
    // Sector 2 becomes 2 * 0.8976 + 0.2618 = 2.057 radians. The direction built from it has no y
    // part and the up axis is vertical, so a lean in the placed transform is not kept.
    const float a = float(headingSector) * (TWO_PI / HEADING_SECTORS) + float(M_PI) / 12.0f;
    transform.setFrame(position(), CVector3(std::cos(a), 0.0f, std::sin(a)),
                       CVector3(0.0f, 1.0f, 0.0f));
    CVector3 low;
    CVector3 high;
    if (computeBoundingBox(low, high) && gCollisionWorld != nullptr)
    {
        const CVector3 at = position();
        auto root = std::make_unique<CCollisionVolume>(this);
        // The trunk is a line through the tree's position: at height 10 with a box from -0.5 to 6
        // it runs from 9.5 to 16.
        root->addChild(std::make_unique<CSegmentVolume>(this, CVector3(at.x, at.y + low.y, at.z),
                                                        CVector3(at.x, at.y + high.y, at.z)));
        // The tree owns the volume and the collision world is handed a plain pointer, so the
        // volume must be stored before it is added.
        collisionTree = std::move(root);
        gCollisionWorld->addVolume(collisionTree.get());
    }
    CEntity::activate();
}
