#include "physics/CCollisionVolume.h"

#include "core/CObjectHeader.h"

#include <algorithm>

CCollisionVolume::CCollisionVolume(CObjectHeader* ownerObject) : owner(ownerObject) {}

bool CCollisionVolume::isStatic() const { return staticFlag; }

bool CCollisionVolume::isOwnerAlive() const { return owner != nullptr && owner->isAlive(); }

void CCollisionVolume::computeSweptBounds() {}

void CCollisionVolume::updateCentre() {}

bool CCollisionVolume::collide(CCollisionVolume*) { return false; }

int CCollisionVolume::getType() const { return GROUP_TYPE; }

bool CCollisionVolume::testType0(CCollisionVolume*) { return false; }

bool CCollisionVolume::testMovingBox(CCollisionVolume*) { return false; }

bool CCollisionVolume::testOrientedBox(CCollisionVolume*) { return false; }

bool CCollisionVolume::testType3(CCollisionVolume*) { return false; }

bool CCollisionVolume::testSegment(CCollisionVolume*) { return false; }

bool CCollisionVolume::testFixedBox(CCollisionVolume*) { return false; }

bool CCollisionVolume::testSphere(CCollisionVolume*) { return false; }

void CCollisionVolume::addChild(std::unique_ptr<CCollisionVolume> child)
{
    child->parent = this;
    if (!child->isStatic())
    {
        staticFlag = false;
    }
    boundsMin = CVector3(std::min(boundsMin.x, child->boundsMin.x),
                         std::min(boundsMin.y, child->boundsMin.y),
                         std::min(boundsMin.z, child->boundsMin.z));
    boundsMax = CVector3(std::max(boundsMax.x, child->boundsMax.x),
                         std::max(boundsMax.y, child->boundsMax.y),
                         std::max(boundsMax.z, child->boundsMax.z));
    children.push_back(std::move(child));
}

void CCollisionVolume::setStatic(bool flag)
{
    std::vector<CCollisionVolume*> stack{this}; // grows with the tree
    while (!stack.empty())
    {
        CCollisionVolume* volume = stack.back();
        stack.pop_back();
        volume->staticFlag = flag;
        for (const auto& child : volume->children)
        {
            stack.push_back(child.get());
        }
    }
}
