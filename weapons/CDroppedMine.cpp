/*
 * Lays a mine on the ground beneath its launcher and sets it off by touch or by time. The
 * constructor places the mine and enters a trigger sphere in the proximity list; a touch on that
 * sphere and the fuse run down in update both end in detonate. Mine and sphere point at each
 * other: the mine holds a counted reference, the sphere a bare pointer that the mine's destructor
 * has to clear.
 */
#include "weapons/CDroppedMine.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/ProximityList.h"
#include "meshes/CMeshFile.h"
#include "physics/Explosion.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CProjectile.h"

namespace
{
constexpr int EXPLOSION_KIND = 4;
} // namespace

CMineEffect::CMineEffect(const CVector3& position, float effectRadius, CDroppedMine* owningMine)
    : CAttachedEffect(KIND_MINE, &position, effectRadius), mine(owningMine)
{
}

bool CMineEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CAttachedEffect::isKindOf(tag);
}

void CMineEffect::onTouched(CHierarchyNode* object)
{
    // The layer is exempt only while source still refers to it. Once update has let go of a dead
    // layer, source is null and matches no vehicle.
    if (mine != nullptr && mine->isAlive() && object != mine->source.get() &&
        object->isKindOf(CCombatVehicle::TAG))
    {
        mine->detonate();
    }
}

CDroppedMine::CDroppedMine(CHierarchyNode* launcher, float, float hitDamage) : CHierarchyNode("")
{
    const CRef<CMeshFile> mesh = gNameRegistry != nullptr
                                     ? CMeshFile::loadShared(*gNameRegistry, GEOMETRY)
                                     : CMeshFile::load(GEOMETRY);
    if (mesh)
    {
        buildFromFrame(mesh->root(), true);
    }
    if (launcher == nullptr)
    {
        return;
    }
    transform = launcher->getWorldTransform(nullptr);
    CVector3 normal{0.0f, 1.0f, 0.0f};
    transform.m[3][1] = groundHeightAt(transform.m[3][0], transform.m[3][1], transform.m[3][2],
                                       &normal, nullptr, false);
    // Flat on the ground, tilted with it.
    const CVector3 forward{0.0f, normal.z, -normal.y};
    // The forward row (0, nz, -ny) is at right angles to the normal, since ny*nz - nz*ny = 0.
    // Level ground gives (0, 0, -1), whatever way the launcher was heading.
    transform.setRow(1, normal);
    transform.setRow(2, forward);
    transform.setRow(0, vectorCross(normal, forward));
    source = CRef<CObjectHeader>(launcher->getRoot());
    if (CEntity* entity = asEntity(source.get()))
    {
        attacker = CRef<CObjectHeader>(entity->getOperator());
    }
    damage = hitDamage;
    fuse = FUSE_TIME;
    trigger = CRef<CMineEffect>::adopt(new CMineEffect(transform.row(3), TRIGGER_RADIUS, this));
    trigger->joinProximityList();
}

CDroppedMine::~CDroppedMine()
{
    if (!trigger)
    {
        return;
    }
    // The proximity list may keep the sphere alive after this destructor, so the back pointer goes
    // first; onTouched then finds null and does nothing.
    trigger->mine = nullptr;
    trigger->leaveProximityList();
    trigger->die();
}

bool CDroppedMine::isKindOf(uint32_t tag) const
{
    return tag == TAG || tag == CHierarchyNode::TAG || tag == CObjectHeader::TAG;
}

void CDroppedMine::update(float dt)
{
    // The reset also gives up the counted reference, which would otherwise hold the dead object in
    // memory.
    if (source && !source->isAlive())
    {
        source.reset(); // from now on no vehicle is exempt
    }
    if (!isAlive())
    {
        return;
    }
    fuse -= dt;
    if (fuse < 0.0f)
    {
        detonate();
        return;
    }
    CHierarchyNode::update(dt);
}

void CDroppedMine::detonate()
{
    // Touch and fuse can both arrive here; the alive test allows one explosion for each mine.
    if (isAlive())
    {
        spawnExplosion(EXPLOSION_KIND, transform.row(3), damage, asEntity(attacker.get()), nullptr);
        die();
    }
}

bool CDroppedMine::save(FILE* stream)
{
    // load starts after this code, so whoever re-creates the mine must have read it already.
    return writeInt(stream, SAVE_CODE) && saveShooters(stream, source.get(), attacker.get()) &&
           writeFloat(stream, fuse) && writeFloat(stream, damage) && CHierarchyNode::save(stream);
}

bool CDroppedMine::load(FILE* stream)
{
    return loadShooters(stream, source, attacker) && readFloat(stream, fuse) &&
           readFloat(stream, damage) && CHierarchyNode::load(stream);
}
