/*
 * Gives placed objects their base behaviour: membership of the world list, save and load, motion
 * estimates, collision and kill records, and references to each other by list position. A
 * constructed entity joins gWorldObjects, when that exists, through a link that holds a counted
 * reference, and die takes it out again. activate starts the motion sampling that update continues
 * for the viewed object. References are stored as positions in gMissionObjects, so that list needs
 * the same order at save and at load. Many methods are plain defaults that do nothing, give a
 * fixed answer or return the entity itself.
 */
#include "core/CEntity.h"

#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/CRecordCursor.h"
#include "core/WorldGlobals.h"
#include "input/CInputSystem.h"
#include "meshes/CMeshFile.h"
#include "physics/CCollisionVolume.h"
#include "physics/CRigidBody.h"

#include <cstring>

CEntityList* gWorldObjects = nullptr;

CEntityLink::CEntityLink(CEntity* linked) : entity(linked) { entity->addRef(); }

// Joins the neighbours to each other but leaves the list's first, last and count alone: whoever
// releases a listed link must correct those first.
CEntityLink::~CEntityLink()
{
    if (next != nullptr)
    {
        next->previous = previous;
    }
    if (previous != nullptr)
    {
        previous->next = next;
    }
    entity->release();
}

CEntityList::~CEntityList()
{
    while (first != nullptr)
    {
        CEntityLink* link = first;
        first = link->next;
        // Cut from its neighbours before the release, so that the link's destructor has none to
        // write to.
        link->previous = nullptr;
        link->next = nullptr;
        link->release();
    }
    last = nullptr;
    count = 0;
}

void CEntityList::pushFront(CEntityLink* link)
{
    link->next = first;
    link->previous = nullptr;
    if (first != nullptr)
    {
        first->previous = link;
    }
    first = link;
    if (last == nullptr)
    {
        last = link;
    }
    ++count;
}

bool CEntityList::remove(const CEntity* entity)
{
    for (CEntityLink* link = first; link != nullptr; link = link->next)
    {
        if (link->entity != entity)
        {
            continue;
        }
        // For a lone link both tests hold, which leaves first and last null.
        if (first == link)
        {
            first = link->next;
        }
        if (last == link)
        {
            last = link->previous;
        }
        --count;
        link->release(); // its destructor joins the neighbours
        return true;
    }
    return false;
}

CEntity::CEntity(const char* objectName, const CRecordCursor* cursor, uint32_t flag)
    : CNetObject(objectName)
{
    if (objectName != nullptr)
    {
        const size_t length = std::strlen(objectName);
        fileName = std::make_unique<char[]>(length + 1);
        std::memcpy(fileName.get(), objectName, length + 1);
    }
    // Defaults are set before the record is read; set later, they would overwrite whatever the
    // read had stored in them.
    hitPoints = 10;
    options = (flag & 1) ? OPTION_PRIVATE_GEOMETRY : 0;
    if (cursor != nullptr)
    {
        readEntityData(*cursor);
    }
    if (gWorldObjects != nullptr)
    {
        // This runs before the constructor of a derived class, so the list can already hold an
        // entity whose derived part is not built yet.
        CEntityLink* link = new CEntityLink(this);
        gWorldObjects->pushFront(link);
    }
    lastStateTime = gGameClock.currentTime();
}

CEntity::~CEntity()
{
    setRigidBody(nullptr);
    if (killCredit != nullptr)
    {
        killCredit->release();
    }
}

bool CEntity::isKindOf(uint32_t tag) const { return tag == TAG || CNetObject::isKindOf(tag); }

CVector3 CEntity::position() const
{
    return CVector3(transform.m[3][0], transform.m[3][1], transform.m[3][2]);
}

void CEntity::update(float dt)
{
    CHierarchyNode::update(dt);
    if (!isActivated() || gViewedObject != this)
    {
        return;
    }
    const double now = gGameClock.elapsedTime();
    // activationTime doubles as the time of the last sample. After a step of 0.001 or less the old
    // sample stays, so the interval grows until it is long enough to divide by.
    const double t = now - activationTime;
    if (t > 0.001)
    {
        const float inverse = float(1.0 / t);
        CVector3 velocity = vectorSubtract(position(), samplePosition);
        velocity.scale(inverse);
        // Needs the previous estimate, so it comes before estimatedVelocity is replaced. Moving 2
        // units in 0.5 gives velocity 4; if the last estimate was 3, the acceleration is (4 - 3) *
        // 2 = 2.
        estimatedAcceleration = vectorSubtract(velocity, estimatedVelocity);
        estimatedAcceleration.scale(inverse);
        estimatedVelocity = velocity;
        samplePosition = position();
        activationTime = now;
    }
}

void CEntity::applyPendingMotion(int argument)
{
    // The product goes to a local because transform is also an operand.
    CMatrix43 moved;
    matrixMultiply(moved, previousTransform, transform);
    transform = moved;
    CHierarchyNode::applyPendingMotion(argument);
}

// Refused only for "User_Header": a file-loaded entity answers for "Object_Header" and for no
// block at all. The mission writer and reader choose an object's block by this answer, and the
// mission files need every placed entity under "Object_Header" (the user object, an actor,
// answers "User_Header" by its own rule), so the rule is not the reverse one (true only for
// "User_Header") that a plain entity could also be given.
bool CEntity::isHeaderType(const char* blockName) const
{
    if (blockName != nullptr && std::strcmp(blockName, "User_Header") == 0)
    {
        return false;
    }
    // A dot in the name is what marks the entity as loaded from a file; without one the answer is
    // false for every block.
    return std::strchr(name(), '.') != nullptr;
}

void CEntity::writeText(FILE* file) const
{
    CObjectHeader::writeText(file);
    writeDriverLines(file);
    // An empty name has no line: "Name:" would take the next line's keyword as the name.
    if (missionName[0] != '\0')
    {
        std::fprintf(file, "\tName: %s\n", missionName);
    }
    std::fprintf(file, "\tTeam: %d\n", team);
    // Exactly -1 stands for no amount and writes no line, while 0 is written.
    if (cash != -1.0f)
    {
        std::fprintf(file, "\tCash: %f\n", double(cash));
    }
    if (driverCash != -1.0f)
    {
        std::fprintf(file, "\tDriver_Cash: %f\n", double(driverCash));
    }
}

void CEntity::writeDriverLines(FILE* file) const
{
    std::fprintf(file, "\tDriver: None\n");
    std::fprintf(file, "\tDriver_ID: None\n");
}

// The order and types here are the ones load reads back; a change to one needs the same change in
// the other.
bool CEntity::save(FILE* stream)
{
    writeInt(stream, aiMeshNode);
    writeInt(stream, reservedInteger);
    writeInt(stream, team);
    writeInt(stream, previousTeam);
    writeInt(stream, int32_t(stateFlags));
    writeBool(stream, (options & OPTION_MOBILE) != 0 ? 1 : 0);
    // writeMatrixRow clamps the floats it is given, so a copy keeps rigidBodyOrigin itself
    // unchanged.
    float origin[3] = {rigidBodyOrigin.x, rigidBodyOrigin.y, rigidBodyOrigin.z};
    writeMatrixRow(stream, origin);
    return CHierarchyNode::save(stream);
}

bool CEntity::load(FILE* stream)
{
    int32_t flagsRead = 0;
    uint8_t mobile = 0;
    float origin[3] = {};
    // The reads stop at the first failure, and the fields read before it keep their new values.
    if (!readInt(stream, aiMeshNode) || !readInt(stream, reservedInteger) ||
        !readInt(stream, team) || !readInt(stream, previousTeam) || !readInt(stream, flagsRead))
    {
        return false;
    }
    // ACTIVATED is dropped, so a loaded entity stays inactive until activate runs and takes a
    // fresh time and position sample.
    stateFlags = uint32_t(flagsRead) & ~ACTIVATED;
    if (!readBool(stream, mobile))
    {
        return false;
    }
    // Replaces the one option bit that is saved and keeps the others; just the lowest bit of the
    // byte counts.
    options = (options & ~OPTION_MOBILE) | ((mobile & 1) ? OPTION_MOBILE : 0);
    if (!readMatrixRow(stream, origin))
    {
        return false;
    }
    rigidBodyOrigin = CVector3(origin[0], origin[1], origin[2]);
    return CHierarchyNode::load(stream);
}

int CEntity::reservedQuery(int) { return 0; }

void CEntity::die()
{
    stateFlags |= KILLED;
    setAlive(false);
    if (gWorldObjects != nullptr)
    {
        // Comes last because it can give up the list's reference to this entity, possibly the
        // final one. A second call finds no link and changes nothing.
        gWorldObjects->remove(this);
    }
}

void CEntity::activate()
{
    stateFlags |= ACTIVATED;
    // Starts the sampling from here, so the first estimate in update does not span the time before
    // activation.
    if (options & OPTION_MOBILE)
    {
        activationTime = gGameClock.elapsedTime();
        samplePosition = position();
    }
}

bool CEntity::isTarget() { return false; }

bool CEntity::isTargetableBy(CEntity*, int) { return false; }

bool CEntity::isVisibleTo(bool) { return false; }

uint32_t CEntity::labelColour()
{
    constexpr uint32_t BLUE = 0xFF2F2FFFu;
    constexpr uint32_t GREEN = 0xFF00BF00u;
    constexpr uint32_t RED = 0xFFEF0000u;
    // In team play the viewed object is blue whatever its team; otherwise team 0 is green and the
    // rest are red.
    if (gGameConfig != nullptr && gGameConfig->teamPlay && gViewedObject == this)
    {
        return BLUE;
    }
    return team == 0 ? GREEN : RED;
}

bool CEntity::resolveReferences() { return true; }

void CEntity::weaponFileHook(int) {}

void CEntity::updateRemoteState() {}

void CEntity::destroy(int)
{
    // KILLED makes a repeated destroy harmless. load restores that flag, so an entity saved as
    // killed does not die again here.
    if (!(stateFlags & KILLED))
    {
        die();
    }
}

void CEntity::respawnHook() {}

void CEntity::getTransform(CMatrix43& out) { out = transform; }

CEntity* CEntity::getOperator() { return this; }

CEntity* CEntity::getVehicle() { return this; }

float CEntity::getTurnFactor() { return 1.0f; }

// True until DESTROYED is set. With remoteWord 0 the first call sets it and later ones give false;
// with another value the flag is not set here, so the next call can be true again.
bool CEntity::checkDestroyed()
{
    if (stateFlags & DESTROYED)
    {
        return false;
    }
    if (remoteWord == 0)
    {
        stateFlags |= DESTROYED;
    }
    if (gViewedObject == this && gInputSystem != nullptr)
    {
        gInputSystem->setEnabled(false);
    }
    return true;
}

void CEntity::afterNetUpdate() {}

void CEntity::collisionHook(CEntity*) {}

void CEntity::onCollision(const CVector3&, const CVector3&, float) {}

bool CEntity::hasStrChassis() { return false; }

// Two entities that credit each other would hold each other's count above zero, so the reference
// has to be dropped before destruction, not by the destructor.
void CEntity::releaseReferences() { setKillCredit(nullptr); }

// Only the stored angles change; transform is not touched.
void CEntity::setOrientationAngles(float yaw, float pitch, float roll)
{
    editAngles[0] = yaw;
    editAngles[1] = pitch;
    editAngles[2] = roll;
}

void CEntity::getOrientationAngles(float& yaw, float& pitch, float& roll) const
{
    yaw = editAngles[0];
    pitch = editAngles[1];
    roll = editAngles[2];
}

void CEntity::setMissionName(const char* text)
{
    // Null becomes an empty name, for which writeText leaves out the line.
    copyText(missionName, text != nullptr ? text : "");
}

void CEntity::recordCollision(
    int32_t flag, int32_t value, const CVector3& point, const CVector3& vector, CEntity* other)
{
    collisionFlag = flag;
    collisionValue = value;
    collisionPoint = point;
    collisionVector = vector;
    collidedWith = other;
}

void CEntity::setKillCredit(CEntity* entity)
{
    if (killCredit != nullptr)
    {
        killCredit->release();
        killCredit = nullptr;
    }
    // A dead entity is not taken: the earlier credit is gone by then and the result is no credit.
    if (entity != nullptr && entity->isAlive())
    {
        entity->addRef();
        killCredit = entity;
    }
}

// Drops a credit whose entity has died since it was set, so the result is null or alive. No
// reference is added for the caller.
CEntity* CEntity::getKillCredit()
{
    if (killCredit != nullptr && !killCredit->isAlive())
    {
        killCredit->release();
        killCredit = nullptr;
    }
    return killCredit;
}

namespace
{
// Puts the list's cursor back on the item it stood on (the head when it stood on none).
void restoreCursor(CPtrList<CObjectHeader>& list, const CObjectHeader* saved)
{
    const CObjectHeader* item = list.first();
    while (saved != nullptr && item != nullptr && item != saved)
    {
        item = list.next();
    }
}

// The position of object in the list, -1 when absent.
int32_t indexInList(CPtrList<CObjectHeader>& list, const CObjectHeader* object)
{
    // first and next move the list's own cursor, so it is saved and put back for a caller that is
    // in the middle of a walk.
    const CObjectHeader* saved = list.current();
    int32_t index = -1;
    int32_t position = 0;
    for (CObjectHeader* item = list.first(); item != nullptr; item = list.next(), ++position)
    {
        if (item == object)
        {
            index = position;
            break;
        }
    }
    restoreCursor(list, saved);
    return index;
}

CEntity* objectAt(CPtrList<CObjectHeader>& list, int32_t index)
{
    if (index < 0)
    {
        return nullptr;
    }
    const CObjectHeader* saved = list.current();
    CObjectHeader* object = list.first();
    // Index 2 takes two steps from the head to the third item; an index past the end runs off the
    // list and gives null.
    for (int32_t position = 0; object != nullptr && position < index; ++position)
    {
        object = list.next();
        if (object == nullptr)
        {
            break;
        }
    }
    restoreCursor(list, saved);
    // The list holds object headers of any kind, so the tag is checked before the cast and another
    // kind gives null.
    return object != nullptr && object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object)
                                                               : nullptr;
}
} // namespace

bool serializeEntityRef(FILE* stream, CEntity*& entity, bool writing, bool textMode)
{
    int32_t index = -1;
    if (writing)
    {
        CEntity* referenced = entity;
        // An entity with this tag is stored as its vehicle's position; loading undoes that through
        // getOperator. A plain entity returns itself from both calls.
        if (referenced != nullptr && referenced->isKindOf(typeTag("PEDO")))
        {
            referenced = referenced->getVehicle();
        }
        // Null, an object not in the list and a missing list all leave the index at -1, which
        // loads as null.
        if (referenced != nullptr && gMissionObjects != nullptr)
        {
            index = indexInList(*gMissionObjects, referenced);
        }
        return serializeInt(stream, index, true, textMode);
    }
    if (!serializeInt(stream, index, false, textMode))
    {
        return false;
    }
    // Looked up at once, so gMissionObjects must already be filled. An index that finds nothing
    // sets entity to null and still counts as a successful read.
    CEntity* found = entityFromIndex(index);
    entity = found != nullptr ? found->getOperator() : nullptr;
    return true;
}

bool saveEntityRef(FILE* stream, CEntity* entity, bool textMode)
{
    return serializeEntityRef(stream, entity, true, textMode);
}

// Null means either a failed read or a stored null; serializeEntityRef tells them apart.
CEntity* loadEntityRef(FILE* stream, bool textMode)
{
    CEntity* entity = nullptr;
    return serializeEntityRef(stream, entity, false, textMode) ? entity : nullptr;
}

// Reads the position without looking it up, for use before the list is complete. A later
// entityFromIndex gives the listed entity itself, without the getOperator step. A failed read also
// gives -1.
int32_t loadEntityIndex(FILE* stream, bool textMode)
{
    int32_t index = -1;
    return serializeInt(stream, index, false, textMode) ? index : -1;
}

CEntity* entityFromIndex(int32_t index)
{
    return gMissionObjects != nullptr ? objectAt(*gMissionObjects, index) : nullptr;
}
