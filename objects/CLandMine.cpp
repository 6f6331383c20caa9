/*
 * Runs a proximity mine. Each update walks the mission's objects, and the first vehicle or
 * pedestrian inside the trigger box makes the mine explode, take the KILLED flag and disappear.
 * That flag carries the mine's whole history: update and die return at once when it is set, save
 * writes it and load restores it.
 */
#include "objects/CLandMine.h"

#include "core/ArchiveStream.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "objects/ObjectBuilders.h"
#include "physics/Explosion.h"

#include <cmath>

namespace
{
CKindBuilder<CLandMine> gLandMineBuilder("Land_Mine_Object");

constexpr uint32_t VEHICLE_TAG = typeTag("VHCL");
constexpr uint32_t PEDESTRIAN_TAG = typeTag("PEDO");
} // namespace

CLandMine::CLandMine(const char* objectName, const CRecordCursor* cursor)
    : CStructure(objectName, cursor)
{
    hitPoints = HIT_POINTS;
    maxHitPoints = HIT_POINTS; // its class block stores nothing
}

bool CLandMine::isKindOf(uint32_t tag) const { return tag == TAG || CStructure::isKindOf(tag); }

bool CLandMine::triggeredBy(const CObjectHeader& object) const
{
    if (!object.isKindOf(VEHICLE_TAG) && !object.isKindOf(PEDESTRIAN_TAG))
    {
        return false;
    }
    // Both comparisons are strict and run along the world axes, so turning the mine does not turn
    // its box. With the default half widths of 1.0, an origin 0.9 away on both axes triggers it
    // and one exactly 1.0 away does not.
    return std::fabs(object.transform.m[3][0] - transform.m[3][0]) < halfWidthX &&
           std::fabs(object.transform.m[3][2] - transform.m[3][2]) < halfWidthZ;
}

void CLandMine::goOff()
{
    die();
    setHidden(true, true);
}

void CLandMine::update(float dt)
{
    if (isKilled())
    {
        return;
    }
    if (gMissionObjects != nullptr)
    {
        for (CObjectHeader* object = gMissionObjects->first(); object != nullptr;
             object = gMissionObjects->next())
        {
            if (triggeredBy(*object))
            {
                goOff();
                // One trigger is enough, since a second die() would return at once.
                break;
            }
        }
    }
    if (contact.active != 0)
    {
        contact.clear();
    }
    CEntity::update(dt);
}

void CLandMine::applyPendingMotion(int) {}

void CLandMine::activate() {}

void CLandMine::die()
{
    if (isKilled())
    {
        return;
    }
    spawnExplosion(4, position(), EXPLOSION_DAMAGE, nullptr, 0);
    stateFlags |= KILLED;
}

// The record tag and whether the mine has gone off, so that a spent mine is not armed again by a
// reload.
bool CLandMine::save(FILE* stream)
{
    writeInt(stream, LAND_MINE_RECORD_TAG);
    writeBool(stream, isKilled() ? 1 : 0);
    return true;
}

bool CLandMine::load(FILE* stream)
{
    int32_t tag = 0;
    uint8_t spent = 0;
    if (!readInt(stream, tag) || tag != LAND_MINE_RECORD_TAG || !readBool(stream, spent))
    {
        return false;
    }
    if (spent)
    {
        // The flag is set directly because die() would spawn the explosion again on every load.
        stateFlags |= KILLED;
        setHidden(true, true);
    }
    return true;
}
