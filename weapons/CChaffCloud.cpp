/*
 * Throws a canister that turns into falling particles and carries a marker for radar missiles. The
 * constructor builds the mesh and, given a launch transform, sets the motion and puts a
 * CChaffEffect on the proximity list. Each update then ages, moves and perhaps bursts the cloud
 * and takes the marker along, while the marker's onTouched lures a missile that meets it. The
 * destructor takes the marker off the list again.
 */
#include "weapons/CChaffCloud.h"

#include "core/ArchiveStream.h"
#include "core/CNameRegistry.h"
#include "core/CRandom.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "meshes/CMeshFile.h"
#include "terrain/CTerrain.h"
#include "weapons/CRadarMissile.h"

#include <cmath>

namespace
{
constexpr float FALL_DRAG = 3.0f;     // per second, against the vertical speed
constexpr float FALL_GRAVITY = -7.3f; // with the drag: a fall of about 2.43 units per second
constexpr float LATE_AGE = 0.1f;      // past the life: a cloud on the ground ends next update
} // namespace

CChaffEffect::CChaffEffect(const CVector3* position, float effectRadius)
    : CAttachedEffect(KIND_CHAFF, position, effectRadius)
{
}

bool CChaffEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CAttachedEffect::isKindOf(tag);
}

void CChaffEffect::onTouched(CHierarchyNode* source)
{
    auto* missile = dynamic_cast<CRadarMissile*>(source);
    if (missile != nullptr && source->isKindOf(CRadarMissile::TAG))
    {
        lureMissile(*missile);
    }
}

CChaffCloud::CChaffCloud(CEntity*, const char* meshName, const CMatrix43* launch)
    : CHierarchyNode(nullptr, nullptr)
{
    if (meshName != nullptr)
    {
        meshFile = gNameRegistry != nullptr ? CMeshFile::loadShared(*gNameRegistry, meshName)
                                            : CMeshFile::load(meshName);
        if (meshFile)
        {
            buildFromFrame(meshFile->root(), true);
        }
    }
    if (launch == nullptr)
    {
        return;
    }
    transform = *launch;
    velocity = {0.0f, THROW_SPEED, 0.0f};
    acceleration = {0.0f, THROW_GRAVITY, 0.0f};
    const CVector3 at = transform.row(3);
    chaffEffect = new CChaffEffect(&at, CChaffEffect::LURE_RADIUS);
    chaffEffect->joinProximityList();
}

CChaffCloud::~CChaffCloud()
{
    if (chaffEffect != nullptr)
    {
        // The list holds a reference of its own, so giving up this one would not be enough: the
        // marker must also leave the list and die, or it could outlast its cloud.
        chaffEffect->leaveProximityList();
        chaffEffect->die();
        chaffEffect->release();
    }
}

bool CChaffCloud::isKindOf(uint32_t tag) const
{
    return tag == TAG || CHierarchyNode::isKindOf(tag);
}

void CChaffCloud::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    age += dt;
    if (age > life)
    {
        expire();
        return;
    }
    CVector3 position = transform.row(3);
    position.addAssign(vectorScale(dt, velocity));
    transform.setRow(3, position);
    if (burst == 0 && velocity.y < 0.0f)
    {
        burstOut();
    }
    if (groundHeightAt(position.x, position.y, position.z, nullptr, nullptr, false) > position.y)
    {
        // With a life of 10 the age becomes 10.1, so the test at the top expires the cloud at the
        // next update while this step still runs to its end.
        age = life + LATE_AGE;
    }
    velocity.addAssign(vectorScale(dt, acceleration));
    // The drag works against a climb as well as a fall. After a first step of 0.01 s the speed is
    // 38 - 0.098 = 37.902, and the next acceleration is -7.3 - 113.706 = -121.006.
    acceleration.y = FALL_GRAVITY - FALL_DRAG * velocity.y;
    if (chaffEffect != nullptr)
    {
        chaffEffect->transform.setRow(3, position);
    }
}

void CChaffCloud::burstOut()
{
    // Set before the manager is checked, so the canister stops being drawn and bursts only once
    // even if no particles can be spawned.
    burst = 1;
    if (gEffectManager == nullptr)
    {
        return;
    }
    const CVector3 at = transform.row(3);
    for (int i = 0; i < PARTICLES; ++i)
    {
        // The angle spans about twelve full turns, so the headings cover the whole circle; the
        // negative speed merely points each one the opposite way.
        const float angle = static_cast<float>(random15()) / 431.1236f;        // radians, 0 to 76
        const float speed = static_cast<float>(random15()) * 2.1f / -32768.0f; // -2.1 to 0
        const float rise = static_cast<float>(random15()) / 32768.0f;
        const CVector3 v{std::cos(angle) * speed, rise, std::sin(angle) * speed};
        gEffectManager->spawn(PARTICLE_EFFECT, &at, &v, nullptr, 0.0f);
    }
}

void CChaffCloud::draw(const CMatrix43& placement, CView* view)
{
    if (burst == 0)
    {
        CHierarchyNode::draw(placement, view);
    }
}

bool CChaffCloud::save(FILE* stream)
{
    // Apart from the code, load must read the same fields in this same order.
    return writeInt(stream, SAVE_CODE) && writeVec3(stream, velocity) &&
           writeVec3(stream, acceleration) && writeBool(stream, burst) &&
           writeFloat(stream, life) && writeFloat(stream, age) && CHierarchyNode::save(stream);
}

bool CChaffCloud::load(FILE* stream)
{
    return readVec3(stream, velocity) && readVec3(stream, acceleration) &&
           readBool(stream, burst) && readFloat(stream, life) && readFloat(stream, age) &&
           CHierarchyNode::load(stream);
}

void CChaffCloud::expire() { die(); }
