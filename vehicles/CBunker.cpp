/*
 * Builds a combat vehicle from keyword text, gives it a static collision box, and saves and
 * restores it. The constructor reads the Vehicle_Data block, whose Chassis key opens a second
 * record with a Chassis_Data block; both blocks go through readKey, with a flag telling which one
 * is being read. The pivot nodes found afterwards feed updatePivotMatrix, which has to run again
 * when the transform or the pivot changes. Loading takes two steps: load keeps the target as an
 * index, and resolveReferences later turns it into a pointer.
 */
#include "vehicles/CBunker.h"

#include "ai/CAIMesh.h"
#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/CRecord.h"
#include "core/CRecordCursor.h"
#include "core/CheckedScan.h"
#include "core/KeywordTable.h"
#include "meshes/CMeshFile.h"
#include "meshes/MeshFrame.h"
#include "objects/CFlag.h"
#include "objects/ObjectBuilders.h"
#include "physics/CCollisionVolume.h"
#include "physics/CCollisionWorld.h"
#include "physics/CShapeVolumes.h"
#include "platform/CPlatform.h"
#include "sound/CSoundManager.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponBuilder.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace
{
// The four engine sound codes must stay consecutive and in this order, because readKey subtracts
// ENGINE_START from them to get a CEngineModel::SoundName.
enum BunkerKeyword
{
    END_OF_TEXT = 0,
    CLOSE_BLOCK = 1,
    OPEN_BLOCK = 2,
    VEHICLE_DATA = 3,
    CHASSIS_DATA = 4,
    NAME = 5,
    COST = 6,
    CHASSIS = 7,
    ENGINE = 8,
    ENGINE_START = 9,
    ENGINE_STOP = 10,
    ENGINE_STOCK = 11,
    ENGINE_PERFORMANCE = 12,
    DEATH_SOUND = 13,
    TRANSMISSION = 14,
    SUSPENSION = 15,
    BRAKES = 16,
    ARMOR = 17,
    INTERNAL = 18,
    PAINT = 19,
    WHEELS = 20,
    WEAPONS = 21,
    SHIELDS = 22,
    SPECIALS = 23,
    FRONT = 24,
    TOP = 25,
    TOP_TURRET = 26,
    BACK = 27,
    DROPPER = 28,
    LEFT = 29,
    RIGHT = 30,
    YAW_SPEED = 31,
    PITCH_SPEED = 32,
    SPIN_INERTIA = 33,
    PITCH_MIN = 34,
    PITCH_MAX = 35,
};

// Each row pairs a word with its code, so rows need not follow the numeric order: Dropper (28)
// stands before Top_Turret (26). The null row carries END_OF_TEXT, the code on which the reading
// loops stop.
const KeywordEntry BUNKER_KEYWORDS[] = {
    {"}", CLOSE_BLOCK},
    {"{", OPEN_BLOCK},
    {"Vehicle_Data", VEHICLE_DATA},
    {"Chassis_Data", CHASSIS_DATA},
    {"Name", NAME},
    {"Cost", COST},
    {"Chassis", CHASSIS},
    {"Engine", ENGINE},
    {"engine_start", ENGINE_START},
    {"engine_stop", ENGINE_STOP},
    {"engine_stock", ENGINE_STOCK},
    {"engine_performance", ENGINE_PERFORMANCE},
    {"Death_Sound", DEATH_SOUND},
    {"Transmission", TRANSMISSION},
    {"Suspension", SUSPENSION},
    {"Brakes", BRAKES},
    {"Armor", ARMOR},
    {"Internal", INTERNAL},
    {"Paint", PAINT},
    {"Wheels", WHEELS},
    {"Weapons", WEAPONS},
    {"Shields", SHIELDS},
    {"Specials", SPECIALS},
    {"Front", FRONT},
    {"Top", TOP},
    {"Back", BACK},
    {"Dropper", DROPPER},
    {"Top_Turret", TOP_TURRET},
    {"Left", LEFT},
    {"Right", RIGHT},
    {"Yaw_Speed", YAW_SPEED},
    {"Pitch_Speed", PITCH_SPEED},
    {"Spin_Inertia", SPIN_INERTIA},
    {"Pitch_Min", PITCH_MIN},
    {"Pitch_Max", PITCH_MAX},
    {nullptr, END_OF_TEXT},
};

const KeywordTable gBunkerKeywordTable(BUNKER_KEYWORDS);

CKindBuilder<CBunker> gBunkerBuilder("Bunker_Object");

constexpr float DEGREES_TO_RADIANS = 3.1415927f / 180.0f;
constexpr int WORD_SIZE = 256;

// A speed factor applies from 0 up to, not including, 5.
void scaleBySpeedFactor(CRecordCursor& cursor, const char* name, float& field)
{
    float value = 0.0f;
    // A missing, unreadable or out-of-range number leaves the field as it was. The factor
    // multiplies the current value, so repeated keys compound: factors 2 and 1.5 together give 3
    // times the starting speed.
    if (recScanfChecked(cursor, name, " = %f", &value) == 1 && value >= 0.0f && value < 5.0f)
    {
        field *= value;
    }
}

// A pitch limit in degrees applies within -90..90.
void readPitchLimit(CRecordCursor& cursor, const char* name, float& field)
{
    float value = 0.0f;
    // Unlike the speed factors this replaces the field, so the last valid line wins. For example,
    // 45 is stored as about 0.785 radians.
    if (recScanfChecked(cursor, name, " = %f", &value) == 1 && value >= -90.0f && value <= 90.0f)
    {
        field = value * DEGREES_TO_RADIANS;
    }
}
} // namespace

CBunker::CBunker(const char* objectName, const CRecordCursor* cursor)
    : CCombatVehicle(objectName, cursor, 0)
{
    options |= OPTION_MOBILE;
    stateFlags = 0x400001;
    // Fallback offset, kept when there is no geometry or it has no "H_PED" frame.
    doorOffset = CVector3{0.4f, 0.1f, -4.5f};
    if (cursor != nullptr)
    {
        // Reading advances a copy, so the caller's cursor stays where it was.
        CRecordCursor text = *cursor;
        if (!readVehicleData(text))
        {
            // Leaves the engine owner, sounds and pivots not set up by this constructor. A
            // constructor returns no result, so for a missing chassis record the sign of failure
            // is the setAlive(false) made in readChassisFile.
            return;
        }
    }
    engine.setOwner(this, false);
    // Comes after the text is read, so the default applies only when no chassis Death_Sound has
    // set one.
    if (deathSound == nullptr)
    {
        setDeathSound("cardeath.wav");
    }
    // Both times start at the present, so neither lies ahead of the clock.
    nextBurstTime = burstEndTime = gGameClock.currentTime();
    pivotY = findNode("PIVOTY", false);
    pivotX = findNode("PIVOTX", false);
    for (CHierarchyNode* pivot : {pivotY, pivotX})
    {
        if (pivot != nullptr)
        {
            pivot->setAnimController(nullptr); // only the turret step turns them
        }
    }
    // Needs pivotY, so it must follow the node lookups above.
    updatePivotMatrix();
    if (geometry)
    {
        if (const MeshFrame* door = geometry->findFrame("H_PED"))
        {
            // Row 3 of the matrix holds the translation, which is the frame's position.
            doorOffset =
                CVector3{door->transform.m[3][0], door->transform.m[3][1], door->transform.m[3][2]};
        }
    }
}

bool CBunker::isKindOf(uint32_t tag) const { return tag == TAG || CCombatVehicle::isKindOf(tag); }

// The turret's world transform; a bunker without a "PIVOTY" frame turns about its own origin.
void CBunker::updatePivotMatrix()
{
    // Set first so that it stands as the result when there is no pivot. The matrix is a stored
    // copy and does not follow later movement by itself.
    pivotMatrix = transform;
    if (pivotY != nullptr)
    {
        matrixMultiply(pivotMatrix, pivotY->transform, transform);
    }
}

// Vehicle_Data "{" key* "}" after the entity's blocks; the end of the text closes the block.
bool CBunker::readVehicleData(CRecordCursor& cursor)
{
    int32_t name = gBunkerKeywordTable.nextKeyword(cursor);
    while (name != VEHICLE_DATA && name != END_OF_TEXT)
    {
        name = gBunkerKeywordTable.nextKeyword(cursor);
    }
    // Takes the opening brace; its code is not checked.
    gBunkerKeywordTable.nextKeyword(cursor);
    bool ok = true;
    for (int32_t code = gBunkerKeywordTable.nextKeyword(cursor);
         code != END_OF_TEXT && code != CLOSE_BLOCK; code = gBunkerKeywordTable.nextKeyword(cursor))
    {
        readKey(code, cursor, false, ok);
        if (!ok)
        {
            // Only the Chassis key can clear ok, so reading stops here when that file is refused
            // or missing.
            return false;
        }
    }
    return true;
}

// Fails only when the record does not exist; a record without a Chassis_Data block changes nothing
// and still returns true.
bool CBunker::readChassisFile(const char* name)
{
    uint32_t size = 0;
    const uint8_t* record = loadRecord(name, &size);
    if (record == nullptr)
    {
        // The fixed words take 49 characters and readKey passes at most 255 for the name, so with
        // the closing zero the text needs 305 of these 320 bytes.
        char text[WORD_SIZE + 64];
        std::snprintf(text, sizeof text, "Error: bunker object refers to non-existent file %s",
                      name);
        showMessageBox(text, "");
        setAlive(false);
        return false;
    }
    const CRecordInReading reading(name, record, size);
    CRecordCursor cursor(record, size);
    int32_t code = gBunkerKeywordTable.nextKeyword(cursor);
    while (code != CHASSIS_DATA && code != END_OF_TEXT)
    {
        code = gBunkerKeywordTable.nextKeyword(cursor);
    }
    if (code == CHASSIS_DATA)
    {
        gBunkerKeywordTable.nextKeyword(cursor);
        bool ok = true;
        for (code = gBunkerKeywordTable.nextKeyword(cursor);
             code != END_OF_TEXT && code != CLOSE_BLOCK;
             code = gBunkerKeywordTable.nextKeyword(cursor))
        {
            // Passing true makes readKey ignore a Chassis key, so chassis files cannot nest and ok
            // stays true throughout this loop.
            readKey(code, cursor, true, ok);
        }
    }
    // Pairs with loadRecord and must come after the last use of the cursor, which reads the
    // record's bytes.
    releaseRecord(name);
    return true;
}

// Handles one key of either block. A key that belongs to the other block matches its case but
// reads nothing, leaving its value for the caller's next keyword search.
void CBunker::readKey(int32_t code, CRecordCursor& cursor, bool chassis, bool& ok)
{
    const char* const field = gBunkerKeywordTable.keywordOf(code);
    int32_t integer = 0;
    char word[WORD_SIZE] = {};
    std::string text;
    switch (code)
    {
    case NAME:
    case PAINT:
        // The rest of the line is consumed and dropped; otherwise a name containing a word such as
        // Front could be taken for a key. The width 255 leaves room for the closing zero.
        recScanf(cursor, " = %255[^\r\n]", word);
        break;
    case COST:
        recScanfChecked(cursor, field, " = %d", &integer);
        break;
    case CHASSIS:
        if (!chassis && recScanf(cursor, " = %255s", word) == 1)
        {
            // The own-name check comes first and short-circuits, so a refused name never reaches
            // readChassisFile.
            ok = !refuseOwnName(cursor.position, field, word) && readChassisFile(word);
        }
        break;
    case ENGINE:
    case TRANSMISSION:
    case SUSPENSION:
    case BRAKES:
        // Any number that parses adds the component; the second argument is 5 whatever the number
        // was.
        if (!chassis && recScanfChecked(cursor, field, " = %d", &integer) == 1)
        {
            damage.addComponent(code == ENGINE         ? "ENGINE__"
                                : code == TRANSMISSION ? "TRANSMIS"
                                : code == SUSPENSION   ? "SUSPENSI"
                                                       : "BRAKES__",
                                5);
        }
        break;
    case ARMOR:
    case INTERNAL:
        if (recScanfChecked(cursor, field, " = %d", &integer) == 1)
        {
            // Accepted from both blocks, with the chassis flag telling applyPool which one the
            // value came from.
            damage.applyPool(code == ARMOR, chassis, float(integer));
        }
        break;
    case DEATH_SOUND:
        if (chassis)
        {
            KeywordTable::readString(cursor, text);
            setDeathSound(text.c_str());
        }
        break;
    case ENGINE_START:
    case ENGINE_STOP:
    case ENGINE_STOCK:
    case ENGINE_PERFORMANCE:
        if (chassis)
        {
            // For example, ENGINE_STOCK gives 11 - 9 = 2, the third sound name.
            engine.readSoundName(CEngineModel::SoundName(code - ENGINE_START), cursor);
        }
        break;
    case WEAPONS:
        if (!chassis)
        {
            readWeapons(cursor);
        }
        break;
    case SHIELDS:
    case SPECIALS:
        if (!chassis)
        {
            skipStrings(cursor);
        }
        break;
    case YAW_SPEED:
    case PITCH_SPEED:
    case SPIN_INERTIA:
        if (!chassis)
        {
            scaleBySpeedFactor(cursor, field,
                               code == YAW_SPEED     ? yawSpeed
                               : code == PITCH_SPEED ? pitchSpeed
                                                     : spinInertia);
        }
        break;
    case PITCH_MIN:
    case PITCH_MAX:
        if (!chassis)
        {
            readPitchLimit(cursor, field, code == PITCH_MIN ? pitchMin : pitchMax);
        }
        break;
    default:
        break;
    }
}

// "{" string* "}": the content means nothing to a bunker.
void CBunker::skipStrings(CRecordCursor& cursor)
{
    gBunkerKeywordTable.nextKeyword(cursor);
    std::string value;
    do
    {
        // The first empty string ends the list, so one read is made even for an empty block.
        KeywordTable::readString(cursor, value);
    } while (!value.empty());
    gBunkerKeywordTable.nextKeyword(cursor);
}

void CBunker::activate()
{
    CCombatVehicle::activate();
    buildCollisionTree();
}

// Assigning the new group destroys the previous tree, so a tree already in the collision world
// must be removed from it before this call.
void CBunker::buildCollisionTree()
{
    CVector3 low;
    CVector3 high;
    computeBoundingBox(low, high);
    auto group = std::make_unique<CCollisionVolume>(this);
    // The box takes the high corner first, the reverse of the order in computeBoundingBox.
    group->addChild(std::make_unique<CFixedBoxVolume>(this, high, low));
    group->setStatic(true);
    collisionTree = std::move(group);
    const CVector3 at = position();
    // The previous node serves as the search hint; without an AI mesh the node becomes -1.
    aiMeshNode = gAIMesh != nullptr ? gAIMesh->findNodeFromHint(aiMeshNode, at.x, at.z) : -1;
}

void CBunker::placeOnGround(const CMatrix43& matrix, float speed)
{
    CActor::placeOnGround(matrix, speed);
    if (!collisionTree)
    {
        // With no tree built yet there is nothing to move in the collision world; activate builds
        // the first one.
        return;
    }
    if (gCollisionWorld != nullptr)
    {
        // Must precede the rebuild, which frees the volume this pointer refers to.
        gCollisionWorld->removeStaticVolume(collisionTree.get());
    }
    buildCollisionTree();
    if (gCollisionWorld != nullptr)
    {
        gCollisionWorld->addVolume(collisionTree.get());
    }
}

void CBunker::attachRider(CFlag* flag)
{
    CActor::attachRider(flag);
    // Tested after the base call, since that call may leave nothing carried. The addition lifts
    // the carried object one unit along y.
    if (carried != nullptr)
    {
        carried->transform.m[3][1] += 1.0f;
    }
}

// Full throttle up to the wanted speed, easing off as the speed nears it; above it, full
// throttle again, as the limit of either direction is 1.
float CBunker::throttleForSpeed(float wanted)
{
    const float speed = getSpeed();
    if (wanted > speed)
    {
        // At half the wanted speed the ratio is 0.5 and the throttle 1 - 0.75 * 0.25 = 0.8125;
        // close to the wanted speed it falls towards 0.25. A limit of 1 caps the result at 0.9999.
        const float ratio = speed / wanted;
        return std::min(1.0f - 0.75f * ratio * ratio, throttleLimit(1.0f) * 0.9999f);
    }
    return std::max(-1.0f, throttleLimit(-1.0f) * 0.9999f);
}

// The order of writes is the record format: load reads the same sequence, so a change to either
// needs the other changed, along with the version.
bool CBunker::save(FILE* stream)
{
    const double now = gGameClock.currentTime();
    writeInt(stream, BUNKER_RECORD_VERSION);
    for (float value :
         {yawRate, pitchRate, pitchSpeed, yawSpeed, spinInertia, pitchMin, pitchMax, rateLimit,
          aimAccuracy, fireEagerness, aimOffset.x, aimOffset.y, aimOffset.z})
    {
        writeFloat(stream, value);
    }
    writeBool(stream, leadTarget);
    writeInt(stream, autoAim);
    // Times are stored relative to the clock: a burst ending at 12.5 saved at 10 writes 2.5, and
    // loading at 100 restores 102.5.
    writeFloat(stream, float(burstEndTime - now));
    writeFloat(stream, float(nextBurstTime - now));
    saveEntityRef(stream, target, false);
    CCombatVehicle::save(stream);
    return true;
}

bool CBunker::load(FILE* stream)
{
    int32_t version = 0;
    // An unknown version is refused before any field changes; a failure further down leaves the
    // fields read so far overwritten.
    if (!readInt(stream, version) || version != BUNKER_RECORD_VERSION)
    {
        return false;
    }
    for (float* value :
         {&yawRate, &pitchRate, &pitchSpeed, &yawSpeed, &spinInertia, &pitchMin, &pitchMax,
          &rateLimit, &aimAccuracy, &fireEagerness, &aimOffset.x, &aimOffset.y, &aimOffset.z})
    {
        if (!readFloat(stream, *value))
        {
            return false;
        }
    }
    float burstEnd = 0.0f;
    float nextBurst = 0.0f;
    if (!readBool(stream, leadTarget) || !readInt(stream, autoAim) ||
        !readFloat(stream, burstEnd) || !readFloat(stream, nextBurst))
    {
        return false;
    }
    const double now = gGameClock.currentTime();
    burstEndTime = now + burstEnd;
    nextBurstTime = now + nextBurst;
    // Only the index is kept here; target stays null until resolveReferences runs.
    targetIndex = loadEntityIndex(stream, false);
    target = nullptr;
    if (!CCombatVehicle::load(stream))
    {
        return false;
    }
    // The pivot matrix is not among the values saved here, so it is recomputed once the base
    // record has been loaded.
    updatePivotMatrix();
    selectMeshSetTree(this, (stateFlags & KILLED) != 0 ? 1 : 0, true);
    return true;
}

bool CBunker::resolveReferences()
{
    // An index of -1 means there is no target to look up. An index that matches no entity fails
    // the whole step, and a resolved one is reset so that a second call does not repeat the
    // lookup.
    if (targetIndex != -1)
    {
        target = entityFromIndex(targetIndex);
        if (target == nullptr)
        {
            return false;
        }
        targetIndex = -1;
    }
    return CCombatVehicle::resolveReferences();
}

// Weapons "{" (entry "{" ("Name" word)* "}")* "}". An entry takes the first free gun node of
// its list; an entry without one (and Back, Dropper, Top_Turret) is passed over by itself, so
// its "}" ends the block.
void CBunker::readWeapons(CRecordCursor& cursor)
{
    static const char* const NODES[] = {"GNI1", "GNI2", "GNT1", "GNT2"};
    bool used[4] = {};
    holdByte = 0;
    gBunkerKeywordTable.nextKeyword(cursor);
    for (int32_t code = gBunkerKeywordTable.nextKeyword(cursor);
         code != END_OF_TEXT && code != CLOSE_BLOCK; code = gBunkerKeywordTable.nextKeyword(cursor))
    {
        // Indices into NODES in order of preference. After two Front entries have taken GNI1 and
        // GNI2, a Left entry finds 0 used and takes 2, GNT1; a third Front would find nothing
        // free.
        const int choices[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}}; // Front, Top, Left, Right
        const int entry = code == FRONT   ? 0
                          : code == TOP   ? 1
                          : code == LEFT  ? 2
                          : code == RIGHT ? 3
                                          : -1;
        int node = -1;
        for (int i = 0; entry >= 0 && i < 2 && node < 0; ++i)
        {
            node = used[choices[entry][i]] ? -1 : choices[entry][i];
        }
        if (node < 0)
        {
            continue;
        }
        // Marked before the weapon is made, so an entry without a name or with a missing gun node
        // still uses up its place.
        used[node] = true;
        char tag[WORD_SIZE] = {};
        gBunkerKeywordTable.nextKeyword(cursor);
        for (int32_t key = gBunkerKeywordTable.nextKeyword(cursor);
             key != END_OF_TEXT && key != CLOSE_BLOCK;
             key = gBunkerKeywordTable.nextKeyword(cursor))
        {
            if (key == NAME)
            {
                recScanf(cursor, " = %255s", tag);
            }
        }
        CHierarchyNode* gun = findNode(NODES[node], true);
        // The last argument is 0 for the GNI nodes and 1 for the GNT nodes.
        CWeapon* weapon = gun != nullptr && tag[0] != '\0'
                              ? CWeaponBuilder::createWeapon(tag, NODES[node], node < 2 ? 0 : 1)
                              : nullptr;
        if (weapon != nullptr)
        {
            // The weapon goes both to the weapon system and under its gun node in the hierarchy.
            weaponSystem->addWeapon(weapon);
            gun->addChild(weapon);
        }
    }
    // Runs after the loop so that the weapons added above are all in the system when the
    // ammunition is scaled.
    weaponSystem->scaleAmmo(12.0f);
}
