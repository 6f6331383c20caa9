/*
 * Holds a pedestrian's set-up, saved state and network state. The constructor reads the character
 * from the object's text and builds the body; load reads back what save wrote and keeps vehicle
 * indices pending until resolveReferences turns them into pointers. packNetState writes inputs,
 * action and vehicle id into a record, and unpackNetState applies one to a remote copy, which
 * catchUp then steps forward to the present. Both directions use awakeReported and awakeReportTime
 * to remember whether the pedestrian was last reported awake or at rest.
 */
#include "objects/CPedestrian.h"

#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/CWorldRecordManager.h"
#include "core/CheckedScan.h"
#include "core/KeywordTable.h"
#include "core/WorldGlobals.h"
#include "display/CMaterial.h"
#include "meshes/CMeshFile.h"
#include "objects/CFlag.h"
#include "objects/CLightFlare.h"
#include "objects/CNetSession.h"
#include "objects/CTargetTracker.h"
#include "objects/ObjectBuilders.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"
#include "vehicles/NetRecord.h"
#include "weapons/CMapWallContact.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
// END_OF_TEXT is also the code of the table's closing entry, so the reading loops must stop on it
// as well as on CLOSE_BLOCK, or a text without its brace would never end them.
enum PedestrianKeyword
{
    END_OF_TEXT = 0,
    CLOSE_BLOCK = 1,
    OPEN_BLOCK = 2,
    PEDESTRIAN_DATA = 3,
    NAME,
    WALK_SPEED,
    JOG_SPEED,
    RUN_SPEED,
    JUMP_HEIGHT,
};

const KeywordEntry PEDESTRIAN_KEYWORDS[] = {
    {"}", CLOSE_BLOCK},
    {"{", OPEN_BLOCK},
    {"Pedestrian_Data", PEDESTRIAN_DATA},
    {"Name", NAME},
    {"Walk_speed", WALK_SPEED},
    {"Jog_speed", JOG_SPEED},
    {"Run_speed", RUN_SPEED},
    {"Jump_height", JUMP_HEIGHT},
    {nullptr, END_OF_TEXT},
};
const KeywordTable gPedestrianKeywords(PEDESTRIAN_KEYWORDS);

CKindBuilder<CPedestrian> gPedestrianBuilder("Pedestrian_Object");

constexpr uint32_t VEHICLE_TAG = typeTag("VHCL");

struct Character
{
    const char* name;
    int32_t id;
};
// The ids are explicit and do not follow the table order, as the last two entries show. They are
// written to saved games, so an existing id must keep its meaning.
constexpr Character CHARACTERS[] = {{"Dorvex", 1}, {"Mirel", 2}, {"Torbin", 3}, {"Pellor", 4},
                                    {"Dulm", 5},   {"Vesko", 7}, {"Zzh", 6}};

constexpr int HEADER_SIZE = 6;     // flags, action, vehicle id
constexpr int INPUT_BYTES = 3;     // turn, forward, look
constexpr int AT_REST_HEADER = 11; // time, delay, id, flags, length
// The record's length travels in a single byte of the event, so this must stay below 256. With the
// 11-byte header the largest event is 242 bytes.
constexpr int AT_REST_CAPACITY = 231;
constexpr double AT_REST_REPORT_SECONDS = 5.0;
constexpr double REMOTE_AWAKE_SECONDS = 2.0;

int8_t inputByte(float value)
{
    // Truncation goes toward zero: 0.5 becomes 63, which the receiver reads as about 0.496, while
    // -1, 0 and 1 survive exactly.
    return int8_t(std::trunc(std::clamp(value, -1.0f, 1.0f) * 127.0f));
}
} // namespace

int32_t CPedestrian::characterId(const char* name)
{
    // Case is ignored, and a name outside the table gives 0, which no entry uses.
    for (const Character& c : CHARACTERS)
    {
        if (strcasecmp(name, c.name) == 0)
        {
            return c.id;
        }
    }
    return 0;
}

CPedestrian::CPedestrian(const char* objectName, const CRecordCursor* cursor)
    : CActor(objectName, cursor, 0)
{
    tracker = std::make_unique<CTargetTracker>(this);
    options |= OPTION_MOBILE;
    setLightingHook(1);
    referenceHeight = transform.m[3][1];
    maxHitPoints = 10;
    hitPoints = 10;
    if (cursor != nullptr)
    {
        readData(*cursor);
    }
    buildBody();
}

CPedestrian::~CPedestrian()
{
    // The tracker was built with a pointer to this pedestrian, so it goes first, while the
    // pedestrian is still whole.
    tracker.reset();
    if (gWorldRecordManager != nullptr)
    {
        gWorldRecordManager->removeEntityRecords(this);
    }
    for (CSoundInstance* sound : {gunshotSound, enterVehicleSound, pushSound, regenerateSound})
    {
        CSoundManager::releaseSound(sound);
    }
    if (headLampFlare != nullptr)
    {
        headLampFlare->release();
    }
    // A CLightFlare counts its own references on its materials, so these releases give back just
    // the pedestrian's.
    for (CMaterial* material : {glowMaterial, ghostMaterial})
    {
        if (material != nullptr)
        {
            material->release();
        }
    }
}

// Three blocks of the base classes, three dropped keywords, then keywords up to "}".
void CPedestrian::readData(CRecordCursor cursor)
{
    // Each pass reads up to and including one closing brace, which leaves the cursor at the start
    // of the next block.
    for (int block = 0; block < 3; ++block)
    {
        int32_t code = gPedestrianKeywords.nextKeyword(cursor);
        while (code != CLOSE_BLOCK && code != END_OF_TEXT)
        {
            code = gPedestrianKeywords.nextKeyword(cursor);
        }
    }
    for (int dropped = 0; dropped < 3; ++dropped)
    {
        gPedestrianKeywords.nextKeyword(cursor);
    }
    for (int32_t code = gPedestrianKeywords.nextKeyword(cursor);
         code != CLOSE_BLOCK && code != END_OF_TEXT; code = gPedestrianKeywords.nextKeyword(cursor))
    {
        // Room for the 255 characters that the scan format allows, plus the terminator.
        char line[256] = {};
        float ignored = 0.0f;
        switch (code)
        {
        case NAME:
            // A longer name is cut to the field.
            if (recScanf2(cursor, " = %255[^\n\r]", line) == 1)
            {
                copyText(characterName, line);
                // The id is looked up from the stored name, after any cut, so the name and the id
                // agree.
                character = characterId(characterName);
            }
            break;
        case WALK_SPEED:
        case JOG_SPEED:
        case RUN_SPEED:
        case JUMP_HEIGHT:
            // The number is parsed and then dropped: these four keywords are accepted in the text
            // but set no field.
            recScanf2Checked(cursor, gPedestrianKeywords.keywordOf(code), " = %f", &ignored);
            break;
        default:
            break;
        }
    }
}

bool CPedestrian::isKindOf(uint32_t tag) const { return tag == TAG || CActor::isKindOf(tag); }

void CPedestrian::setTargetVehicle(CEntity* target)
{
    targetVehicle = target;
    // The id is kept beside the pointer because a network record can name a vehicle that is not
    // known here; unpackNetState then stores the id with a null pointer.
    targetVehicleId = target != nullptr ? uint32_t(target->networkId) : 0;
}

CEntity* CPedestrian::getVehicle() { return vehicle != nullptr ? vehicle : this; }

float CPedestrian::getTurnFactor() { return turnFactor; }

void CPedestrian::releaseReferences()
{
    tracker->clearTarget();
    CActor::releaseReferences();
}

CTargetTracker* CPedestrian::getPedRecord() { return tracker.get(); }

CEntity* CPedestrian::getPedVehicle()
{
    CEntity* target = tracker->getTarget();
    return target != nullptr ? target->getVehicle() : nullptr;
}

int32_t CPedestrian::getPlayerId() { return playerId; }

uint8_t CPedestrian::setHoldState(uint8_t flag, bool reset, float dt)
{
    const uint8_t previous = std::exchange(holdByte, flag);
    // A set flag restarts the timer only while it is still within HOLD_SECONDS. Once the time has
    // run out, the flag alone cannot bring it back and the timer keeps growing until reset or
    // resetHoldTimer clears it.
    if (reset || (flag && holdTimerWithin()))
    {
        holdTimer = 0.0f;
    }
    else
    {
        holdTimer += dt;
    }
    return previous;
}

bool CPedestrian::holdTimerWithin() { return holdTimer <= HOLD_SECONDS; }

void CPedestrian::resetHoldTimer() { holdTimer = 0.0f; }

void CPedestrian::clearResortFlag()
{
    if (!isActivated())
    {
        return;
    }
    // A remote copy last reported awake, with a state less than two seconds old, returns before
    // the base class can clear the flag; older or at-rest copies go on to it.
    if (remoteWord != 0 && awakeReported &&
        gGameClock.currentTime() - lastStateTime < REMOTE_AWAKE_SECONDS)
    {
        return;
    }
    CActor::clearResortFlag();
}

void CPedestrian::setDriverLabel(const char* text)
{
    const size_t length = std::strlen(text);
    // driverLabelSize is the buffer's capacity, not the current text's length. A shorter label
    // reuses the buffer, so a pointer from getDriverLabel then shows the new text, whereas a
    // longer label frees the buffer behind it.
    if (driverLabel == nullptr || length + 1 > driverLabelSize)
    {
        driverLabelSize = length + 1;
        driverLabel = std::make_unique<char[]>(driverLabelSize);
    }
    std::memcpy(driverLabel.get(), text, length + 1);
}

const char* CPedestrian::getDriverLabel() { return driverLabel.get(); }

void CPedestrian::attachRider(CFlag* flag)
{
    CActor::attachRider(flag);
    // The base class decides whether the flag is taken, so it is raised by one unit only when it
    // has really become the carried one.
    if (flag != nullptr && carried == flag)
    {
        flag->transform.m[3][1] += 1.0f;
    }
}

bool CPedestrian::save(FILE* stream)
{
    // The stream has no field names: load must read the same types in the same order, and any
    // change here needs the matching change there.
    writeInt(stream, PEDESTRIAN_RECORD_VERSION);
    writeInt(stream, playerId);
    writeFloat(stream, turnInput);
    writeFloat(stream, forwardInput);
    writeFloat(stream, turnFactor);
    for (uint8_t request : {useRequest, rollLeftRequest, rollRightRequest, fireRequest})
    {
        writeBool(stream, request);
    }
    writeFloat(stream, lookInput);
    for (int32_t value : {animationEvents, action, reservedWord, groundState})
    {
        writeInt(stream, value);
    }
    for (float value : {referenceHeight, reservedFloat, actionTimer})
    {
        writeFloat(stream, value);
    }
    writeVec3(stream, velocity);
    writeVec3(stream, acceleration);
    writeVec3(stream, reservedVector);
    saveEntityRef(stream, vehicle, false);
    saveEntityRef(stream, targetVehicle, false);
    writeBool(stream, inVehicle);
    writeBool(stream, boarding);
    writeDouble(stream, boardingStart);
    writeInt(stream, aimPose);
    writeFloat(stream, fireTime);
    writeInt(stream, leanState);
    writeFloat(stream, leanTimer);
    writeString(stream, characterName[0] != '\0' ? characterName : nullptr);
    writeInt(stream, character);
    writeInt(stream, animationSlot);
    writeBool(stream, reversed);
    tracker->transfer(stream, true, false);
    CActor::save(stream);
    // The body's state comes last, behind a flag, because load can build a body to receive it only
    // after the rest has been read.
    writeBool(stream, rigidBody != nullptr ? 1 : 0);
    if (rigidBody != nullptr)
    {
        rigidBody->saveState(stream);
    }
    return true;
}

bool CPedestrian::load(FILE* stream)
{
    int32_t version = 0;
    // The chain stops at the first failed read, and the fields before it have by then been
    // overwritten, so a pedestrian whose load returned false is only partly restored.
    if (!readInt(stream, version) || version != PEDESTRIAN_RECORD_VERSION ||
        !readInt(stream, playerId) || !readFloat(stream, turnInput) ||
        !readFloat(stream, forwardInput) || !readFloat(stream, turnFactor) ||
        !readBool(stream, useRequest) || !readBool(stream, rollLeftRequest) ||
        !readBool(stream, rollRightRequest) || !readBool(stream, fireRequest) ||
        !readFloat(stream, lookInput) || !readInt(stream, animationEvents) ||
        !readInt(stream, action) || !readInt(stream, reservedWord) ||
        !readInt(stream, groundState) || !readFloat(stream, referenceHeight) ||
        !readFloat(stream, reservedFloat) || !readFloat(stream, actionTimer) ||
        !readVec3(stream, velocity) || !readVec3(stream, acceleration) ||
        !readVec3(stream, reservedVector))
    {
        return false;
    }
    // Only indices are kept at this stage; resolveReferences looks up the entities later.
    pendingVehicle = loadEntityIndex(stream, false);
    pendingTargetVehicle = loadEntityIndex(stream, false);
    uint8_t hasBody = 0;
    if (!readBool(stream, inVehicle) || !readBool(stream, boarding) ||
        !readDouble(stream, boardingStart) || !readInt(stream, aimPose) ||
        !readFloat(stream, fireTime) || !readInt(stream, leanState) ||
        !readFloat(stream, leanTimer) || !readString(stream, characterName, sizeof characterName) ||
        !readInt(stream, character) || !readInt(stream, animationSlot) ||
        !readBool(stream, reversed) || !tracker->transfer(stream, false, false) ||
        !CActor::load(stream) || !readBool(stream, hasBody))
    {
        return false;
    }
    // The text None stands for no name, so the field goes back to the empty string that save tests
    // for.
    if (std::strcmp(characterName, "None") == 0)
    {
        characterName[0] = '\0';
    }
    if (action < 1 || action > PEDESTRIAN_ACTIONS)
    {
        action = 1; // a damaged record never selects an action outside the table
    }
    if (hasBody)
    {
        CVector3 low;
        CVector3 high;
        // Without a bounding box the body gets zero half extents, so loadState still has an object
        // to fill and the stream stays in step.
        if (!computeBoundingBox(low, high))
        {
            low = high = CVector3();
        }
        const CVector3 half((high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f,
                            (high.z - low.z) * 0.5f);
        setRigidBody(new CRigidBody(MASS, transform, half));
        if (!rigidBody->loadState(stream))
        {
            return false;
        }
    }
    if (animationSlot < 0 || animationSlot >= ANIMATION_SLOTS)
    {
        animationSlot = 2; // a damaged record never indexes past the table
    }
    // Turns the slot's root velocity from the pedestrian's own axes by the current transform. It
    // needs both the restored transform and the slot check above, since the slot indexes the
    // table.
    transform.rotateVector(animationVelocity, rootVelocities[animationSlot]);
    deathTimer = 0.0f;
    return true;
}

CEntity* CPedestrian::vehicleAt(int32_t index, bool& resolved)
{
    // An index of -1 means no vehicle was saved and is no error. Any other index that does not
    // lead to a vehicle clears resolved; this method never sets it to true, so the caller must
    // start with true.
    if (index == -1)
    {
        return nullptr;
    }
    CEntity* found = entityFromIndex(index);
    if (found == nullptr || !found->isKindOf(VEHICLE_TAG))
    {
        resolved = false;
        return nullptr;
    }
    return found;
}

bool CPedestrian::resolveReferences()
{
    bool resolved = true;
    // The exchange uses up the pending index. A second call without a new load would find -1 and
    // set both vehicle pointers to null, so this belongs once after each load.
    setVehicle(vehicleAt(std::exchange(pendingVehicle, -1), resolved));
    if (!resolved)
    {
        return false;
    }
    setTargetVehicle(vehicleAt(std::exchange(pendingTargetVehicle, -1), resolved));
    if (!resolved)
    {
        return false;
    }
    return tracker->resolveAfterLoad();
}

void CPedestrian::updateRemoteState() {}

int CPedestrian::packNetState(uint8_t* record, int capacity, int force, int extra)
{
    const double now = gGameClock.elapsedTime();
    if (!force)
    {
        // A sleeping pedestrian sends nothing once its rest has been reported. Until then it goes
        // on sending ordinary records, and when more than five seconds have passed since
        // awakeReportTime it sends one at-rest report. With a last report at 97 seconds, a call at
        // 100 packs an ordinary record, one at 103 the at-rest report, and later ones return 0
        // until it wakes.
        if (!awake && !awakeReported)
        {
            return 0;
        }
        if (!awake && now - awakeReportTime > AT_REST_REPORT_SECONDS)
        {
            awakeReported = 0;
            awakeReportTime = now;
            capacity = AT_REST_CAPACITY;
        }
        else
        {
            awakeReported = 1;
        }
    }
    if (capacity < HEADER_SIZE)
    {
        return -1;
    }
    uint8_t bits = 0;
    // A driver's record carries no inputs or body state of its own, just the header and, when
    // killed, the killer's id.
    if (action == ACTION_DRIVING)
    {
        bits |= STATE_DRIVING;
        pushTarget = nullptr;
    }
    int length = HEADER_SIZE;
    if (stateFlags & KILLED)
    {
        if (capacity < length + 4)
        {
            return -1;
        }
        CEntity* killer = getKillCredit();
        // The killer's id stands directly behind the header, before the inputs, and unpackNetState
        // reads it in that place; 0 means no killer.
        putLittle32(record + length, killer != nullptr ? uint32_t(killer->networkId) : 0);
        length += 4;
        bits |= STATE_KILLED;
    }
    if (!(bits & STATE_DRIVING))
    {
        if (capacity < length + INPUT_BYTES)
        {
            return -1;
        }
        record[length] = uint8_t(inputByte(turnInput));
        record[length + 1] = uint8_t(inputByte(forwardInput));
        // The look input is reduced to a direction: 0.5 becomes 1, -0.5 becomes -1, and everything
        // from -0.2 to 0.2 becomes 0.
        record[length + 2] = uint8_t(int8_t(lookInput > 0.2f ? 1 : lookInput < -0.2f ? -1 : 0));
        length += INPUT_BYTES;
        // An at-rest report asks the base class for the full state, as a forced record does,
        // because no ordinary record follows it while the pedestrian sleeps.
        const bool full = force || !awakeReported;
        const int state = CEntity::packNetState(record + length, capacity - length, full, extra);
        if (state < 0)
        {
            return -1;
        }
        length += state;
    }
    record[1] = uint8_t(action);
    uint32_t id = targetVehicle != nullptr ? targetVehicleId : 0;
    if (getNetEvents() & 1)
    {
        bits |= STATE_FIRED;
    }
    addNetEvents(0, true);
    // A push is reported only while its countdown is running; after that the target is forgotten.
    if (pushTarget != nullptr && countdown <= 0.001f)
    {
        pushTarget = nullptr;
    }
    // The header has room for one vehicle id, so a push replaces the target vehicle's id, and the
    // bit tells the receiver to treat the id as a push.
    if (pushTarget != nullptr)
    {
        bits |= STATE_PUSHING;
        id = uint32_t(pushTarget->networkId);
    }
    putLittle32(record + 2, id);
    if (!force && !awakeReported)
    {
        // The at-rest record goes out as an event of its own. Its header holds the time in
        // milliseconds, the delay in steps of 1/250 second, the network id, whether this is the
        // viewed object, and the record's length. A time of 12.5 seconds is sent as 12500 and a
        // delay of 0.1 as 25.
        record[0] = bits | STATE_AT_REST;
        uint8_t event[AT_REST_HEADER + AT_REST_CAPACITY] = {};
        putLittle32(event, uint32_t(int32_t(now * 1000.0)));
        CNetSession* session = gGameServices != nullptr ? gGameServices->getSession() : nullptr;
        const float delay = session != nullptr ? session->getLocalPlayerDelay() : 0.0f;
        event[4] = uint8_t(int32_t(delay * 250.0f));
        putLittle32(event + 5, uint32_t(networkId));
        event[9] = gViewedObject == this ? 1 : 0;
        event[10] = uint8_t(length);
        std::memcpy(event + AT_REST_HEADER, record, size_t(length));
        sendSessionEvent(AT_REST_EVENT, event, AT_REST_HEADER + length);
        // The event has already carried the record, so 0 tells the caller that there is nothing
        // left to send.
        return 0;
    }
    record[0] = bits;
    return length;
}

namespace
{
constexpr int32_t ACTION_BOARDING = 16;
constexpr float CATCH_UP_RATE = 20.0f; // steps a second of delay
constexpr int CATCH_UP_STEPS = 20;
constexpr float PUSH_COOLDOWN = 0.5f; // seconds
constexpr float USE_COOLDOWN_DONE = 0.001f;

CCombatVehicle* combatVehicle(CObjectHeader* object)
{
    return object != nullptr && object->isKindOf(CCombatVehicle::TAG)
               ? static_cast<CCombatVehicle*>(object)
               : nullptr;
}
} // namespace

// Puts the position back, with the motion stopped, when it has left the terrain.
void CPedestrian::keepOnTerrain(const CVector3& before)
{
    // Only x and z decide whether the position is outside, but the height is put back too, since
    // it belongs to the old place. The motion is stopped so that the next step does not carry the
    // pedestrian out again.
    if (gTerrain == nullptr || !gTerrain->isOutside(transform.m[3][0], transform.m[3][2]))
    {
        return;
    }
    transform.m[3][0] = before.x;
    transform.m[3][1] = before.y;
    transform.m[3][2] = before.z;
    setVelocity(CVector3());
    setAcceleration(CVector3());
}

// Applies a remote copy's state: a driver leaving its seat, the kill, the inputs and the entity
// state, a push or a boarding of a local vehicle, the action, and steps that catch up with the
// sender's clock. A record that fails after the driver was put out puts it back.
int CPedestrian::unpackNetState(const uint8_t* record, int size, double time)
{
    if (size < HEADER_SIZE)
    {
        return -1;
    }
    const uint8_t bits = record[0];
    const uint32_t id = getLittle32(record + 2);
    CObjectHeader* found = nullptr;
    if (id != 0 && gGameServices != nullptr)
    {
        found = gGameServices->findObjectById(id);
        // An id that names something other than a vehicle rejects the record before anything has
        // changed. An id that finds nothing is accepted, with found left null.
        if (found != nullptr && !found->isKindOf(VEHICLE_TAG))
        {
            return -1;
        }
    }
    const int32_t recordAction = record[1];
    // Remembered now because ejecting, dying and setAction below can all change action, and both
    // the later comparison and catchUp need the value from before the record.
    const int32_t actionBefore = action;
    CCombatVehicle* left = nullptr;
    // The driver leaves its seat when the record shows another action, and also when it still
    // drives but in another vehicle, such as a change from id 12 to id 15. The seat is emptied
    // only if it still names this pedestrian as its driver.
    if (action == ACTION_DRIVING && (recordAction != ACTION_DRIVING || id != targetVehicleId) &&
        isActivated())
    {
        CCombatVehicle* seat = combatVehicle(targetVehicle);
        if (seat != nullptr && seat->driver == this)
        {
            seat->ejectDriver(1);
            left = seat;
        }
    }
    // Every failure after the ejection must return through here, or the vehicle would be left
    // without the driver it had before the rejected record.
    const auto fail = [&]
    {
        if (left != nullptr)
        {
            left->takeDriver(this);
        }
        return -1;
    };
    int read = HEADER_SIZE;
    if (bits & STATE_KILLED)
    {
        if (size < read + 4)
        {
            return fail();
        }
        const uint32_t killerId = getLittle32(record + read);
        read += 4;
        CObjectHeader* killer = killerId != 0 && gGameServices != nullptr
                                    ? gGameServices->findObjectById(killerId)
                                    : nullptr;
        // The credit is set before die() so that it is already in place when the death is handled.
        setKillCredit(killer != nullptr && killer->isKindOf(CEntity::TAG)
                          ? static_cast<CEntity*>(killer)
                          : nullptr);
        if (isActivated())
        {
            die();
        }
    }
    if (!(bits & STATE_DRIVING))
    {
        if (size < read + INPUT_BYTES)
        {
            return fail();
        }
        // Taken before the base class unpacks its state, so that since below measures the gap from
        // the earlier state and not from this one.
        const double previous = lastStateTime;
        const CVector3 before = transform.row(3);
        // The base state lies behind the three input bytes but is applied first, so a record it
        // rejects leaves the current inputs alone.
        const int state =
            CEntity::unpackNetState(record + read + INPUT_BYTES, size - read - INPUT_BYTES, time);
        if (state < 0)
        {
            return fail();
        }
        keepOnTerrain(before);
        float turn = float(int8_t(record[read])) / 127.0f;
        float forward = float(int8_t(record[read + 1])) / 127.0f;
        const double since = gGameClock.currentTime() - previous;
        // A record that arrives sooner than the update period is blended with the current inputs
        // to soften jumps. With a period of 0.1 and a gap of 0.05, f is 0.25, so a turn going from
        // 0 to 1 becomes 0.25. From a full period on, the new input is taken as it is.
        if (networkUpdatePeriod > 0.0f && since < networkUpdatePeriod)
        {
            const float f = float(since / (2.0 * networkUpdatePeriod));
            turn = (1.0f - f) * turnInput + f * turn;
            forward = (1.0f - f) * forwardInput + f * forward;
        }
        turnInput = turn;
        forwardInput = forward;
        lookInput = float(int8_t(record[read + 2]));
        getVelocity(velocity);
        getAcceleration(acceleration);
        // After leaving a seat, the reference height must follow the place where the pedestrian
        // now stands.
        if (left != nullptr)
        {
            referenceHeight = transform.m[3][1];
        }
        read += INPUT_BYTES + state;
    }
    if (isActivated())
    {
        fireRequest = (bits & STATE_FIRED) ? 1 : 0;
        targetVehicle = static_cast<CEntity*>(found);
    }
    // Stored even when the vehicle was not found, because the seat test above compares ids when
    // the next record arrives.
    targetVehicleId = id;
    CCombatVehicle* named = combatVehicle(found);
    // A vehicle with a zero remoteWord is run by this machine, and the pushes and boardings below
    // are decided only for such vehicles.
    const bool localVehicle = named != nullptr && named->remoteWord == 0;
    // The countdown set below makes repeated records of the same push act once: for half a second
    // further ones are ignored.
    if ((bits & STATE_PUSHING) && isActivated() && localVehicle && countdown <= USE_COOLDOWN_DONE)
    {
        bool pushed = false;
        canBoard(this, named, pushed);
        if (pushed && gGameServices != nullptr)
        {
            // After a push the vehicle is claimed for the owner of the pushing pedestrian, once
            // any driver has been put out.
            const int32_t owner = gGameServices->ownerOf(uint32_t(networkId));
            if (named->driver != nullptr)
            {
                named->ejectDriver(1);
            }
            gGameServices->claimObject(id, owner);
        }
        countdown = PUSH_COOLDOWN;
    }
    // An emptied seat counts as a change even when both actions are the same, as when a driver
    // moves straight to another vehicle; without it the new action would not be set after the
    // ejection.
    if (isActivated() && (recordAction != actionBefore || left != nullptr))
    {
        if (recordAction == ACTION_BOARDING && localVehicle)
        {
            bool pushed = false;
            if (canBoard(this, named, pushed))
            {
                const int32_t owner =
                    gGameServices != nullptr ? gGameServices->ownerOf(uint32_t(networkId)) : 0;
                // Boarding needs both canBoard and a successful claim, and the present driver is
                // put out only after the claim. Each outcome reaches the vehicle through
                // setBoardingPedestrian, with false for a refusal, so a failed attempt is answered
                // as well; without game services the answer is a refusal.
                if (gGameServices != nullptr && gGameServices->claimObject(id, owner))
                {
                    named->setBoardingPedestrian(this, true);
                    if (named->driver != nullptr)
                    {
                        named->ejectDriver(1);
                    }
                }
                else
                {
                    named->setBoardingPedestrian(this, false);
                }
            }
            else
            {
                named->setBoardingPedestrian(this, false);
            }
        }
        // An action outside the table is ignored and the current one stays.
        if (recordAction >= 1 && recordAction <= PEDESTRIAN_ACTIONS)
        {
            setAction(recordAction, 1);
        }
    }
    // Must be settled before catchUp, which does not step a copy reported at rest. clearResortFlag
    // reads the same field to tell an awake copy from a resting one.
    if (bits & STATE_AT_REST)
    {
        awakeReported = 0;
        awakeReportTime = gGameClock.elapsedTime();
    }
    else
    {
        awakeReported = 1;
    }
    catchUp(time, actionBefore);
    // The number of bytes used, which can be less than size.
    return read;
}

// Steps a remote copy through the time its record spent on the way: a twentieth of a second a
// step, at most 20 steps. A record from beyond the catch-up is taken as it stands.
void CPedestrian::catchUp(double recordTime, int32_t actionBefore)
{
    const double late = netrecord::catchUpTime(gGameClock.currentTime(), recordTime);
    // Written as a negation so that a time that is not a number is turned away too. Seated
    // pedestrians are skipped here as well.
    if (!(late > 0.0) || !isActivated() || inVehicle || !awakeReported)
    {
        return;
    }
    const float elapsed = float(late);
    // A delay of 0.12 seconds gives 2 + 1 = 3 steps of 0.04 each. Adding one keeps the count above
    // zero for the shortest delay; at the cap of 20 the steps grow longer instead of more
    // numerous.
    const int steps = std::min(CATCH_UP_STEPS, int(elapsed * CATCH_UP_RATE) + 1);
    const float step = elapsed / float(steps);
    const CVector3 before = transform.row(3);
    for (int i = 0; i < steps; ++i)
    {
        previousTransform = CMatrix43();
        think(step);
        moveOnGround(step);
        // The comparison is made anew in each step, so an action that think or moveOnGround
        // changes part way brings in the actor's update from that step on.
        if (action != actionBefore)
        {
            CActor::update(step);
        }
    }
    // If the steps end outside the terrain, the whole catch-up is undone and the copy stands still
    // where it was before them.
    keepOnTerrain(before);
}
