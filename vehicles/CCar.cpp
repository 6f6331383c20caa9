/*
 * Builds a car from its definition text, prepares it for the world, and saves and loads its state.
 * The constructor sets defaults and reads the vehicle block; its Chassis key opens a second
 * record, read through the same key switch in chassis mode, and the engine, sounds and lights are
 * set up afterwards from the values read. Later, activate derives the collision box, rigid body,
 * ground probes and wheel springs from the mesh, wheels, mass and grades. The grades come
 * unchecked from text or stream, so they are clamped wherever they index a table. A saved record
 * holds no wheel count, so load needs a car already built with the same wheels.
 */
#include "vehicles/CCar.h"

#include "core/ArchiveStream.h"
#include "core/CGameConfig.h"
#include "core/CNameRegistry.h"
#include "core/CRandom.h"
#include "core/CRecord.h"
#include "core/CRecordCursor.h"
#include "core/CheckedScan.h"
#include "core/KeywordTable.h"
#include "core/NumericHelpers.h"
#include "core/WorldGlobals.h"
#include "display/CMaterial.h"
#include "effects/CEffectController.h"
#include "effects/CEmitter.h"
#include "effects/CFireStream.h"
#include "meshes/CMeshFile.h"
#include "meshes/MeshFrame.h"
#include "objects/CLightFlare.h"
#include "objects/CNetSession.h"
#include "objects/ObjectBuilders.h"
#include "physics/CBoxVolumes.h"
#include "physics/CCollisionVolume.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundManager.h"
#include "vehicles/CMountedGun.h"
#include "vehicles/CWheel.h"
#include "weapons/CMapWallContact.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponBuilder.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>

namespace
{
// The order of the values matters: readKey subtracts ENGINE_START to pick an engine sound,
// readWeapons accepts the run from FRONT to BUMPER, and readBoxOffsets indexes by the distance
// from FRONT_OFFSET. A code inserted inside one of these runs breaks its user.
enum CarKeyword
{
    END_OF_TEXT = 0,
    CLOSE_BLOCK = 1,
    OPEN_BLOCK = 2,
    VEHICLE_DATA = 3,
    CHASSIS_DATA = 4,
    NAME = 5,
    WEIGHT = 6,
    COST = 7,
    CHASSIS = 8,
    CHASSIS_TYPE = 9,
    ENGINE = 10,
    ENGINE_START = 11,
    ENGINE_STOP = 12,
    ENGINE_STOCK = 13,
    ENGINE_PERFORMANCE = 14,
    HORN = 15,
    SIREN = 16,
    DEATH_SOUND = 17,
    TRANSMISSION = 18,
    SUSPENSION = 19,
    BRAKES = 20,
    ARMOR = 21,
    INTERNAL = 22,
    DESCRIPTION = 23,
    STOCK_PAINT = 24,
    PAINT = 25,
    WHEELS = 26,
    WHEELS_LOD = 27,
    WEAPONS = 28,
    SHIELDS = 29,
    SPECIALS = 30,
    FRONT = 31,
    TOP = 32,
    TOP_TURRET = 33,
    BACK1 = 34,
    BACK2 = 35,
    DROPPER1 = 36,
    DROPPER2 = 37,
    BUMPER = 38,
    ENGINE_POWER = 39,
    COEF_DRAG = 40,
    BRAKES_FORCE = 41,
    TIRE_FRICTION = 42,
    TIRE_SKID_FRICTION = 43,
    REAR_DIFFERENTIAL = 44,
    SPRINGS = 45,
    CG_OFFSET = 46,
    BURNOUT = 47,
    BBOX_OFFSETS = 48,
    FRONT_OFFSET = 49,
    RIGHT_OFFSET = 54,
};

// The raw codes 50 to 53 close the gap between FRONT_OFFSET and RIGHT_OFFSET, so the six offset
// words form one unbroken run.
const KeywordEntry CAR_KEYWORDS[] = {
    {"}", CLOSE_BLOCK},
    {"{", OPEN_BLOCK},
    {"Vehicle_Data", VEHICLE_DATA},
    {"Chassis_Data", CHASSIS_DATA},
    {"Name", NAME},
    {"Weight", WEIGHT},
    {"Cost", COST},
    {"Chassis", CHASSIS},
    {"Chassis_Type", CHASSIS_TYPE},
    {"Engine", ENGINE},
    {"engine_start", ENGINE_START},
    {"engine_stop", ENGINE_STOP},
    {"engine_stock", ENGINE_STOCK},
    {"engine_performance", ENGINE_PERFORMANCE},
    {"horn", HORN},
    {"Death_Sound", DEATH_SOUND},
    {"siren", SIREN},
    {"Transmission", TRANSMISSION},
    {"Suspension", SUSPENSION},
    {"Description", DESCRIPTION},
    {"Brakes", BRAKES},
    {"Armor", ARMOR},
    {"Internal", INTERNAL},
    {"Stock_Paint", STOCK_PAINT},
    {"Paint", PAINT},
    {"Wheels", WHEELS},
    {"Wheels_LOD", WHEELS_LOD},
    {"Weapons", WEAPONS},
    {"Shields", SHIELDS},
    {"Specials", SPECIALS},
    {"Front", FRONT},
    {"Top", TOP},
    {"Back1", BACK1},
    {"Back2", BACK2},
    {"Dropper1", DROPPER1},
    {"Dropper2", DROPPER2},
    {"Top_Turret", TOP_TURRET},
    {"Bumper", BUMPER},
    {"engine_power", ENGINE_POWER},
    {"coef_drag", COEF_DRAG},
    {"brakes_force", BRAKES_FORCE},
    {"tire_friction", TIRE_FRICTION},
    {"tire_skid_friction", TIRE_SKID_FRICTION},
    {"rear_differential", REAR_DIFFERENTIAL},
    {"springs", SPRINGS},
    {"cg_offset", CG_OFFSET},
    {"burnout", BURNOUT},
    {"BBox_Offsets", BBOX_OFFSETS},
    {"Front_Offset", FRONT_OFFSET},
    {"Rear_Offset", 50},
    {"Top_Offset", 51},
    {"Bottom_Offset", 52},
    {"Left_Offset", 53},
    {"Right_Offset", RIGHT_OFFSET},
    {nullptr, END_OF_TEXT},
};

const KeywordTable gCarKeywordTable(CAR_KEYWORDS);

CKindBuilder<CCar> gCarBuilder("Vehicle_Object");

// The scan formats below stop at 255 characters, leaving one byte for the terminating zero. Size
// and formats must change together.
constexpr int WORD_SIZE = 256;

// Up to n floats after " = ", separated by commas; as many entries as converted are set.
template <int N>
void readNumbers(CRecordCursor& cursor, const char* field, float (&table)[N], float factor = 1.0f)
{
    // Values are scanned into a scratch array first, so a short list such as "1, 2" replaces two
    // entries and the rest keep their defaults. A failed scan changes nothing.
    float values[4] = {};
    const int read =
        N == 3 ? recScanfChecked(cursor, field, " = %f, %f, %f", &values[0], &values[1], &values[2])
               : recScanfChecked(cursor, field, " = %f, %f, %f, %f", &values[0], &values[1],
                                 &values[2], &values[3]);
    for (int i = 0; i < std::min(read, N); ++i)
    {
        table[i] = values[i] * factor;
    }
}

template <size_t N> void readWord(CRecordCursor& cursor, char (&field)[N])
{
    // A failed scan leaves the field as it was, which is how a default such as the horn's name
    // survives.
    char word[WORD_SIZE] = {};
    if (recScanf(cursor, " = %255s", word) == 1)
    {
        copyText(field, word);
    }
}

bool isNone(const char* name) { return name[0] == '\0' || strcasecmp(name, "none") == 0; }
} // namespace

CCar::CCar(const char* objectName, const CRecordCursor* cursor)
    : CCombatVehicle(objectName, cursor, 1)
{
    // Provisional spring values; setupSuspension replaces them with ones derived from the mass
    // when the car is activated.
    for (BodyProbe& probe : probes)
    {
        probe.stiffness = 40000.0f;
        probe.damping = 5000.0f;
    }
    options |= 1;
    steering = 0.0f;
    setThrottle(0.0f);
    releaseBrake();
    stateFlags = 0x401001;
    hitPoints = 100;
    maxHitPoints = 100;
    if (cursor != nullptr)
    {
        // Reading works on a copy, so the caller's cursor does not move.
        CRecordCursor text = *cursor;
        readVehicleData(text);
    }
    switchSound = CSoundManager::createSound("bswitchn.wav", this, 13, 2, 0, 0);
    hornSound = CSoundManager::createSound(hornName, this, 11, 6, 8, 0);
    // The default applies only if the text has not already set a death sound.
    if (deathSound == nullptr)
    {
        setDeathSound("cardeath.wav");
    }
    // Power, final drive and the burnout flag come from tables the text may have changed, so this
    // has to follow readVehicleData. The same holds for measureWheelbase, since the wheels are
    // made while the chassis is read.
    engine.setPower(enginePower[std::clamp(engineGrade, 0, 3)]);
    engine.setFinalDrive(rearDifferential[std::clamp(transmissionGrade, 0, 3)]);
    engine.steepCurve = burnout;
    engine.setOwner(this, engineGrade < 2);
    measureWheelbase();
    if (geometry)
    {
        if (const MeshFrame* door = geometry->findFrame("H_PED"))
        {
            // The door point lies 2 units along x from the mesh's "H_PED" frame; without that
            // frame the offset keeps its earlier value.
            doorOffset = CVector3{door->transform.m[3][0] + 2.0f, door->transform.m[3][1],
                                  door->transform.m[3][2]};
        }
    }
    brakeSound = CSoundManager::createSound("brakeSnd.wav", this, 11, 6, 8, 0);
    regenSound = CSoundManager::createSound("regencar.wav", nullptr, 10, 8, 10, 0);
    CSoundManager::setSoundDistances(regenSound, 100, 300);
    pintoSound = CSoundManager::createSound("pintocar.wav", nullptr, 10, 8, 10, 0);
    CSoundManager::setSoundDistances(pintoSound, 3, 10);
    brakeDamageSound = CSoundManager::createSound("brakdmg.wav", this, 11, 6, 8, 0);
    CSoundManager::setSoundDistances(brakeDamageSound, 5, 50);
    suspensionDamageSound = CSoundManager::createSound("suspdmg.wav", this, 11, 6, 8, 0);
    CSoundManager::setSoundDistances(suspensionDamageSound, 5, 50);
    exhaustEmitter = new CEmitter(false, EXHAUST_SPACING, 0.0f, this, emitExhaustSmoke);
    exhaustEmitter->enabled = false;
    // A random start angle from 0 to about 6.277 radians, just under a full turn; a draw of 500
    // gives about 3.14.
    beaconAngle = float(random15() % 1000) * 0.006283f;
    buildLights();
}

CCar::~CCar()
{
    releasePaintTexture(paintTexture);
    CSoundManager::releaseSound(switchSound);
    CSoundManager::releaseSound(hornSound);
    CSoundManager::releaseSound(regenSound);
    CSoundManager::releaseSound(pintoSound);
    for (CSoundInstance* sound :
         {skidSound, roadNoiseSound, brakeDamageSound, suspensionDamageSound})
    {
        CSoundManager::releaseSound(sound);
    }
    exhaustEmitter->release();
    for (CMaterial* material : glowMaterials)
    {
        if (material != nullptr)
        {
            material->release();
        }
    }
    // makeBoostFlames took further references for the child list and the draw list, so dropping
    // this one alone would not remove a flame from the world.
    for (CRef<CFireStream>& flame : boostFlames)
    {
        if (flame)
        {
            flame->die(); // the world's lists drop it
        }
    }
    for (CLightFlare** pair :
         {headlightFlares, tailFlares, brakeFlares, reverseFlares, beaconFlares})
    {
        for (int side = 0; side < 2; ++side)
        {
            if (pair[side] != nullptr)
            {
                pair[side]->release();
            }
        }
    }
}

bool CCar::isKindOf(uint32_t tag) const { return tag == TAG || CCombatVehicle::isKindOf(tag); }

// The distance between the left wheels; a car without both has none.
void CCar::measureWheelbase()
{
    if (wheels[0] == nullptr || wheels[2] == nullptr)
    {
        return;
    }
    CVector3 front;
    CVector3 back;
    nodeWorldPosition(front, *wheels[0]);
    nodeWorldPosition(back, *wheels[2]);
    const CVector3 d{front.x - back.x, front.y - back.y, front.z - back.z};
    wheelbase = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A wheelbase of 4 gives 0.125. Wheels at the same point give 0 rather than a division by
    // zero.
    halfInverseWheelbase = wheelbase > 0.0f ? 1.0f / (2.0f * wheelbase) : 0.0f;
}

// Vehicle_Data "{" key* "}"; the end of the text closes the block.
bool CCar::readVehicleData(CRecordCursor& cursor)
{
    // readSpecials only adds to these counts, so they must start from zero. Both ways out of this
    // method then call fitSpecials, so a block without its closing brace still gets its charges.
    std::fill(std::begin(specialUnits), std::end(specialUnits), 0);
    // These two calls consume the block's name and its opening brace without checking them.
    gCarKeywordTable.nextKeyword(cursor);
    gCarKeywordTable.nextKeyword(cursor);
    for (int32_t code = gCarKeywordTable.nextKeyword(cursor); code != END_OF_TEXT;
         code = gCarKeywordTable.nextKeyword(cursor))
    {
        if (code == CLOSE_BLOCK)
        {
            fitSpecials();
            return true;
        }
        readKey(code, cursor, false);
    }
    fitSpecials();
    return false;
}

// The chassis file's Chassis_Data "{" key* "}"; a missing file leaves the car as it is.
void CCar::readChassisFile(const char* name)
{
    uint32_t size = 0;
    const uint8_t* record = loadRecord(name, &size);
    if (record == nullptr)
    {
        return;
    }
    const CRecordInReading reading(name, record, size);
    CRecordCursor cursor(record, size);
    int32_t code = gCarKeywordTable.nextKeyword(cursor);
    // Keywords ahead of the chassis block are skipped; without such a block nothing is read, but
    // the record is still released below.
    while (code != CHASSIS_DATA && code != END_OF_TEXT)
    {
        code = gCarKeywordTable.nextKeyword(cursor);
    }
    if (code == CHASSIS_DATA)
    {
        gCarKeywordTable.nextKeyword(cursor);
        for (code = gCarKeywordTable.nextKeyword(cursor);
             code != END_OF_TEXT && code != CLOSE_BLOCK;
             code = gCarKeywordTable.nextKeyword(cursor))
        {
            readKey(code, cursor, true);
        }
    }
    // The cursor reads from the loaded record itself, so the release must come after the last key.
    releaseRecord(name);
}

// Handles one key of either text, with chassis telling which one is being read. Most keys count in
// only one of the two: grades, weapons, shields and specials belong to the vehicle text, while
// sounds, wheels and physics tables belong to the chassis. A key in the wrong text, or one with an
// unreadable number, leaves the car's value alone.
void CCar::readKey(int32_t code, CRecordCursor& cursor, bool chassis)
{
    const char* const field = gCarKeywordTable.keywordOf(code);
    float number = 0.0f;
    int32_t integer = 0;
    char word[WORD_SIZE] = {};
    std::string text;
    switch (code)
    {
    case NAME:
        // The name is scanned in both texts, which moves the cursor past it, but only the chassis
        // name is kept. It runs to the end of the line and may hold spaces.
        if (recScanf(cursor, " = %255[^\r\n]", word) == 1 && chassis)
        {
            copyText(displayName, word);
        }
        break;
    case WEIGHT:
        // Either text may set the mass; the one read last wins.
        if (recScanfChecked(cursor, field, " = %f", &number) == 1)
        {
            mass = number * POUNDS_TO_KILOGRAMS;
        }
        break;
    case COST:
        // The chassis cost only fills in for a cost that is still zero. A vehicle cost is always
        // taken, so a nonzero one wins in whichever order the two are read.
        if (recScanfChecked(cursor, field, " = %f", &number) == 1 && (!chassis || cost == 0.0f))
        {
            cost = number;
        }
        break;
    case CHASSIS:
        // A Chassis key inside a chassis record is ignored, so the nesting ends after one level.
        if (!chassis && recScanf(cursor, " = %255s", word) == 1 &&
            !refuseOwnName(cursor.position, field, word))
        {
            readChassisFile(word);
        }
        break;
    case ENGINE:
    case TRANSMISSION:
    case SUSPENSION:
    case BRAKES:
        if (!chassis && recScanfChecked(cursor, field, " = %d", &integer) == 1)
        {
            // The two arrays are parallel: index 2, for example, must mean suspension in both.
            // Each grade key also registers the matching component with the damage model.
            static const char* const codes[] = {"ENGINE__", "TRANSMIS", "SUSPENSI", "BRAKES__"};
            int32_t* grades[] = {&engineGrade, &transmissionGrade, &suspensionGrade, &brakesGrade};
            const int index = code == ENGINE         ? 0
                              : code == TRANSMISSION ? 1
                              : code == SUSPENSION   ? 2
                                                     : 3;
            *grades[index] = integer;
            damage.addComponent(codes[index], 5);
        }
        break;
    case ARMOR:
    case INTERNAL:
        if (recScanfChecked(cursor, field, " = %d", &integer) == 1)
        {
            damage.applyPool(code == ARMOR, chassis, float(integer));
        }
        break;
    case STOCK_PAINT:
        readWord(cursor, word);
        setStockPaint(word);
        break;
    case PAINT:
        readWord(cursor, word);
        // Paint needs stockPaint to be filled already, so the key has no effect if it is read
        // before the stock paint is known.
        if (!chassis && stockPaint[0] != '\0')
        {
            applyPaintJob(word);
        }
        break;
    case HORN:
        if (chassis)
        {
            readWord(cursor, hornName);
        }
        break;
    case SIREN:
        if (chassis)
        {
            hasSiren = 1;
            engine.createSiren(this);
            if (this == gViewedObject)
            {
                engine.setSiren(true, false);
            }
        }
        break;
    case ENGINE_START:
    case ENGINE_STOP:
    case ENGINE_STOCK:
    case ENGINE_PERFORMANCE:
        if (chassis)
        {
            // The difference runs from 0 for engine_start to 3 for engine_performance, so
            // SoundName must list its sounds in the same order.
            engine.readSoundName(CEngineModel::SoundName(code - ENGINE_START), cursor);
        }
        break;
    case DEATH_SOUND:
        if (chassis)
        {
            KeywordTable::readString(cursor, text);
            setDeathSound(text.c_str());
        }
        break;
    case WHEELS:
        if (chassis)
        {
            readWheelsBlock(cursor);
        }
        break;
    case WHEELS_LOD:
        // The number is read only to move the cursor past it; nothing uses it.
        recScanfChecked(cursor, field, " = %d", &integer);
        break;
    case WEAPONS:
        if (!chassis)
        {
            readWeapons(cursor);
        }
        break;
    case SHIELDS:
        if (!chassis)
        {
            readShields(cursor);
        }
        break;
    case SPECIALS:
        if (!chassis)
        {
            readSpecials(cursor);
        }
        break;
    case ENGINE_POWER:
        if (chassis)
        {
            // The list goes into a copy that starts from the present table, so missing entries
            // keep their values. A second cursor, taken before the first one moves, rereads the
            // first number: a list starting below 100, such as "80, 120, 150, 200", is dropped
            // whole.
            float power[4] = {enginePower[0], enginePower[1], enginePower[2], enginePower[3]};
            CRecordCursor values = cursor;
            float first = 0.0f;
            readNumbers(cursor, field, power);
            if (recScanf(values, " = %f", &first) == 1 && first >= 100.0f)
            {
                std::copy(std::begin(power), std::end(power), enginePower);
            }
        }
        break;
    case COEF_DRAG:
        if (chassis)
        {
            // The text holds ten times the stored value, so 3.5 becomes 0.35.
            readNumbers(cursor, field, dragCoefficient, 0.1f);
        }
        break;
    case BRAKES_FORCE:
    case TIRE_FRICTION:
    case TIRE_SKID_FRICTION:
    case SPRINGS:
    case CG_OFFSET:
        if (chassis)
        {
            // These five keys share one layout of three numbers, one for each grade, so a
            // reference to the right table is enough. The last branch can only be CG_OFFSET.
            float(&table)[3] = code == BRAKES_FORCE         ? brakesForce
                               : code == TIRE_FRICTION      ? tireFriction
                               : code == TIRE_SKID_FRICTION ? tireSkidFriction
                               : code == SPRINGS            ? springs
                                                            : cgOffset;
            readNumbers(cursor, field, table);
        }
        break;
    case REAR_DIFFERENTIAL:
        if (chassis)
        {
            readNumbers(cursor, field, rearDifferential);
        }
        break;
    case BURNOUT:
        if (chassis && recScanfChecked(cursor, field, " = %d", &integer) == 1)
        {
            burnout = integer != 0;
        }
        break;
    case BBOX_OFFSETS:
        if (chassis)
        {
            readBoxOffsets(cursor);
        }
        break;
    default:
        break;
    }
}

// "{" ("Front_Offset" .. "Right_Offset" " = %f")* "}"
void CCar::readBoxOffsets(CRecordCursor& cursor)
{
    gCarKeywordTable.nextKeyword(cursor);
    for (int32_t code = gCarKeywordTable.nextKeyword(cursor);
         code != END_OF_TEXT && code != CLOSE_BLOCK; code = gCarKeywordTable.nextKeyword(cursor))
    {
        float value = 0.0f;
        if (code >= FRONT_OFFSET && code <= RIGHT_OFFSET &&
            recScanfChecked(cursor, gCarKeywordTable.keywordOf(code), " = %f", &value) == 1)
        {
            // Top_Offset, code 51, lands in entry 2. The order is front, rear, top, bottom, left,
            // right, and activate relies on it by number.
            bboxOffsets[code - FRONT_OFFSET] = value;
        }
    }
}

// "{" front-mesh back-mesh "}"
void CCar::readWheelsBlock(CRecordCursor& cursor)
{
    gCarKeywordTable.nextKeyword(cursor);
    std::string front;
    std::string back;
    KeywordTable::readString(cursor, front);
    KeywordTable::readString(cursor, back);
    // The closing brace has to be consumed here, or the loop in readChassisFile would take it for
    // the end of the chassis block.
    gCarKeywordTable.nextKeyword(cursor);
    setupWheels(front.c_str(), back.c_str());
}

// Returns one name for each inner block, in text order. Words between the blocks are skipped, a
// block without a Name gives an empty string, and with several Names the last one read counts. The
// outer closing brace is consumed too, so the caller continues after the whole list.
std::vector<std::string> CCar::readEntryNames(CRecordCursor& cursor)
{
    std::vector<std::string> names;
    gCarKeywordTable.nextKeyword(cursor);
    for (int32_t code = gCarKeywordTable.nextKeyword(cursor);
         code != END_OF_TEXT && code != CLOSE_BLOCK; code = gCarKeywordTable.nextKeyword(cursor))
    {
        if (code != OPEN_BLOCK)
        {
            continue;
        }
        char name[WORD_SIZE] = {};
        for (int32_t key = gCarKeywordTable.nextKeyword(cursor);
             key != END_OF_TEXT && key != CLOSE_BLOCK; key = gCarKeywordTable.nextKeyword(cursor))
        {
            if (key == NAME)
            {
                recScanf(cursor, " = %255s", name);
            }
        }
        names.emplace_back(name);
    }
    return names;
}

// Each known shield name fits a shield of its damage-kind bit.
void CCar::readShields(CRecordCursor& cursor)
{
    static const struct
    {
        const char* name;
        int32_t bit;
    } SHIELD_NAMES[] = {
        {"Flame_Shielding", 0x01},        {"Acid_Shielding", 0x02},
        {"Heat_Missile_Shielding", 0x04}, {"Radar_Missile_Shielding", 0x08},
        {"CHIP_Shielding", 0x10},         {"Electro_Shielding", 0x20},
        {"Energy_Shielding", 0x40},
    };
    for (const std::string& name : readEntryNames(cursor))
    {
        for (const auto& shield : SHIELD_NAMES)
        {
            // An unknown name matches nothing and is ignored.
            if (strcasecmp(name.c_str(), shield.name) == 0)
            {
                weaponSystem->addShield(shield.bit);
            }
        }
    }
}

// Each entry adds one unit of the special it names; the units are fitted at the block's end.
void CCar::readSpecials(CRecordCursor& cursor)
{
    for (const std::string& name : readEntryNames(cursor))
    {
        const int32_t kind = readSpecialKeyword(name.c_str());
        // The clamp keeps the index valid whatever the keyword lookup returns, so specialUnits
        // must have at least NO_KIND + 1 entries.
        ++specialUnits[std::clamp(kind, 0, CSpecial::NO_KIND)];
    }
}

// Turns the unit counts into full charges: two units at 5 charges each give 10. Kinds without an
// entry are set to zero, so calling this again replaces the earlier charges instead of adding to
// them.
void CCar::fitSpecials()
{
    for (int kind = 0; kind < CSpecial::KIND_COUNT; ++kind)
    {
        CSpecial& special = *weaponSystem->specials[kind];
        special.maxCharges = special.chargesPerUnit * specialUnits[kind];
        special.setCharges(special.maxCharges);
    }
    weaponSystem->resetSpecialSelection();
}

// Loads both meshes before making any wheel, so a missing back mesh leaves no half-equipped car. A
// back name of "none" or an empty one reuses the front mesh. True means that the meshes were
// found, not that four wheels exist, since the results of makeWheel are not passed on.
bool CCar::setupWheels(const char* front, const char* back)
{
    if (isNone(front) || !geometry || gNameRegistry == nullptr)
    {
        return false;
    }
    CRef<CMeshFile> frontMesh = CMeshFile::loadShared(*gNameRegistry, front);
    if (!frontMesh)
    {
        return false;
    }
    CRef<CMeshFile> backMesh = frontMesh;
    if (!isNone(back))
    {
        backMesh = CMeshFile::loadShared(*gNameRegistry, back);
        if (!backMesh)
        {
            return false;
        }
    }
    // Even slots are left and odd ones right, with the front axle in 0 and 1. measureWheelbase and
    // setBodyPoints depend on 0 and 2 being the left side.
    makeWheel(1, CWheel::FRONT | CWheel::RIGHT, *frontMesh, "H_RIGHT", "WHRF");
    makeWheel(0, CWheel::FRONT | CWheel::LEFT, *frontMesh, "H_LEFT", "WHLF");
    makeWheel(3, CWheel::REAR | CWheel::RIGHT, *backMesh, "H_RIGHT", "WHRB");
    makeWheel(2, CWheel::REAR | CWheel::LEFT, *backMesh, "H_LEFT", "WHLB");
    return true;
}

bool CCar::makeWheel(int slot, int32_t code, CMeshFile& mesh, const char* side, const char* mount)
{
    MeshFrame* wheelsFrame = geometry->findFrame("H_WHEELS");
    MeshFrame* frame =
        wheelsFrame != nullptr ? findFrameByName(mount, wheelsFrame, 4, true) : nullptr;
    const MeshFrame* shape = mesh.findFrame(side);
    // A slot already filled is kept, so a second Wheels block cannot replace a wheel. A missing
    // side shape does not stop the wheel from being made; it is just left without that geometry.
    if (frame == nullptr || wheels[slot] != nullptr)
    {
        return false;
    }
    CWheel* wheel = new CWheel(this, code);
    if (shape != nullptr)
    {
        wheel->buildFromFrame(shape, true);
    }
    addChild(wheel);
    wheel->transform = frame->transform;
    wheels[slot] = wheel;
    return true;
}

// Builds the collision box from the mesh bounds less the definition's insets, the rigid body
// and the probes; the editor's object view runs it once after loading the car.
void CCar::activate()
{
    CVector3 low;
    CVector3 high;
    computeBoundingBox(low, high);
    // The box's floor starts at a fixed 0.5 instead of the mesh's lowest point, and the bottom
    // inset then raises it: an inset of 0.1 gives 0.6.
    low.y = 0.5f;
    // The insets shrink the box: entries 5 and 4 act on x, 3 and 2 on y, 0 and 1 on z. The front
    // is therefore the low z side and the left the high x side.
    low.x += 0.06f + bboxOffsets[5];
    high.x -= 0.06f + bboxOffsets[4];
    low.y += bboxOffsets[3];
    high.y -= bboxOffsets[2];
    low.z += 0.16f + bboxOffsets[0];
    high.z -= 0.08f + bboxOffsets[1];
    // An existing body is kept, and a car lacking a wheel gets none here, because the centre of
    // mass is taken from the mean of the four wheel positions.
    if (rigidBody == nullptr && std::all_of(std::begin(wheels), std::end(wheels),
                                            [](const CWheel* w) { return w != nullptr; }))
    {
        CVector3 centre;
        for (const CWheel* wheel : wheels)
        {
            centre.x += wheel->transform.m[3][0] * 0.25f;
            centre.y += wheel->transform.m[3][1] * 0.25f;
            centre.z += wheel->transform.m[3][2] * 0.25f;
        }
        // The suspension grade shifts the centre's height, but never below the car's origin.
        // rigidBodyOrigin and the mass must both be set before makeRigidBody, which reads them.
        centre.y = std::max(0.0f, centre.y + cgOffset[std::clamp(suspensionGrade, 0, 2)]);
        rigidBodyOrigin = centre;
        mass = std::max(mass, 100.0f);
        makeRigidBody();
    }
    // The car's box starts out of the collision world's tests.
    collisionTree = std::make_unique<CCollisionVolume>(this);
    collisionTree->addChild(std::make_unique<CMovingBoxVolume>(this, high, low));
    collisionTree->setStatic(false);
    setupSuspension();
    boxMin = low;
    boxMax = high;
    setBodyPoints();
    for (int i = 0; i < 8; ++i)
    {
        // Bit 0 picks x, bit 1 picks z and bit 2 picks y, so corners 0 to 3 are the floor and
        // corner 5 is high x, high y, low z.
        boxCorners[i] =
            CVector3{(i & 1) ? high.x : low.x, (i & 4) ? high.y : low.y, (i & 2) ? high.z : low.z};
        probes[i].point = boxCorners[i];
    }
    // Only the four lower probes drop to the car's ground level; boxCorners keep the raised floor.
    for (int i = 0; i < 4; ++i)
    {
        probes[i].point.y = 0.0f;
    }
    mapWallContact = std::make_unique<CMapWallContact>();
    mapWallContact->setup(getMass(), position());
    // The wheels and mounts made above join the car's hidden state.
    setHidden(isHidden(), true);
    hornTimer = 0.0f;
    hornStarted = 0;
    // The guard keeps a repeated activation from adding a second pair of flames.
    if (!boostFlames[0])
    {
        makeBoostFlames();
    }
    if (!gunPair)
    {
        gunPair = CRef<CMountedGunPair>::adopt(new CMountedGunPair(this));
    }
    CCombatVehicle::activate();
    if (gGameConfig != nullptr && gGameConfig->networkGame && gGameServices != nullptr &&
        gGameServices->getSession() != nullptr)
    {
        // In a network game the blend lasts as long as the session's interval between vehicle
        // updates.
        blendTime = gGameServices->getSession()->vehicleUpdatePeriod;
    }
}

// Below the rear mounts "GNR1" and "GNR2": the left flame 0.2 below the first and a fifth of the
// way toward the second, the right one a further 0.6 of the way.
void CCar::makeBoostFlames()
{
    CMatrix43 place;
    MeshFrame* weaponsFrame = geometry ? geometry->findFrame("H_WEAPONS") : nullptr;
    const MeshFrame* first =
        weaponsFrame != nullptr ? findFrameByName("GNR1", weaponsFrame, 4, true) : nullptr;
    const MeshFrame* second =
        weaponsFrame != nullptr ? findFrameByName("GNR2", weaponsFrame, 4, true) : nullptr;
    if (first != nullptr)
    {
        place = first->transform;
    }
    const CVector3 d =
        second != nullptr ? vectorSubtract(second->transform.row(3), place.row(3)) : CVector3{};
    // The flames end up at 0.2 and 0.8 of the span between the mounts. Without the second mount
    // the span is zero and both share one place.
    place.setRow(3, vectorAdd(vectorSubtract(place.row(3), vectorScale(0.2f, place.row(1))),
                              vectorScale(0.2f, d)));
    for (int side = 0; side < 2; ++side)
    {
        CFireStream* flame = new CFireStream(this, 4.0f);
        boostFlames[side] = CRef<CFireStream>::adopt(flame);
        flame->transform = place;
        // The car's own reference comes from adopt; the child list and the draw list are each
        // given another before they receive the flame.
        flame->addRef();
        addChild(flame);
        if (gDrawList != nullptr)
        {
            flame->addRef();
            gDrawList->append(flame);
        }
        place.setRow(3, vectorAdd(place.row(3), vectorScale(0.6f, d)));
    }
}

// Probe springs and tyre parameters from the body's mass and the definition's grade tables.
void CCar::setupSuspension()
{
    const float m = std::max(mass, 100.0f);
    const float g = gGravity; // 19.6 unless the configuration scales it
    // For a mass of 1000 and gravity 19.6 the stiffness is 23912 and the damping about 14670. Both
    // follow the mass, so this must run after the mass is final.
    const float k = 1.22f * g * m;
    const float c = 3.0f * std::sqrt(m * k);
    for (BodyProbe& probe : probes)
    {
        // Only the point, normal and touching state survive; the other probe values start again
        // from zero.
        probe = BodyProbe{probe.point, probe.normal, k, c, 0.0f, 0.0f, 0.0f, probe.touching};
    }
    const int suspension = std::clamp(suspensionGrade, 0, 2);
    const int brakes = std::clamp(brakesGrade, 0, 2);
    for (CWheel* wheel : wheels)
    {
        if (wheel != nullptr)
        {
            // Each wheel is given a quarter of the car's weight, 4900 for the mass above. The
            // suspension grade also selects the tyre friction.
            wheel->setupSuspension(0.25f * m * g, 0.34f * springs[suspension],
                                   tireFriction[suspension], tireSkidFriction[suspension], 20.0f,
                                   1000.0f * brakesForce[brakes]);
        }
    }
    contactThisFrame = 0;
    // Setting up the suspension also stops the car, so a call on a moving one loses its velocity.
    setVelocity(CVector3{});
}

// The vehicle base's three body points from the left wheels: beside the front and the back
// wheel, and ahead of the front axle.
void CCar::setBodyPoints()
{
    if (wheels[0] == nullptr || wheels[2] == nullptr)
    {
        // Without both left wheels the three points keep their former values.
        return;
    }
    const CVector3 front = wheels[0]->transform.row(3);
    const CVector3 back = wheels[2]->transform.row(3);
    bodyPoints[0] = {front.x + 1.0f, 0.6f, front.z - 1.0f};
    bodyPoints[1] = {back.x + 1.0f, 0.6f, back.z + 1.0f};
    bodyPointValues[0] = -1.0f;
    bodyPointValues[1] = -1.0f;
    bodyPoints[2] = {0.0f, 0.34f, front.z - 0.2f};
}

// A body over the car's box (its floor raised to 0.5) at the car's position plus its
// centre-of-mass offset.
void CCar::makeRigidBody()
{
    // The extents come from the full mesh bounds, without the insets that activate applies to the
    // collision box.
    CVector3 low;
    CVector3 high;
    computeBoundingBox(low, high);
    low.y = 0.5f;
    const CVector3 halfExtents{(high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f,
                               (high.z - low.z) * 0.5f};
    CMatrix43 body = transform;
    const CVector3& c = rigidBodyOrigin;
    for (int column = 0; column < 3; ++column)
    {
        // The centre's offset is in the car's own axes, so it is turned by the car's rows before
        // being added to the world position.
        body.m[3][column] += c.x * transform.m[0][column] + c.y * transform.m[1][column] +
                             c.z * transform.m[2][column];
    }
    setRigidBody(new CRigidBody(mass, body, halfExtents));
}

bool CCar::save(FILE* stream)
{
    // The order of the writes is the record's format and load repeats it step by step. A change
    // here needs the same change there, and a new version number so that older records are
    // refused.
    writeInt(stream, CAR_RECORD_VERSION);
    for (int32_t value : {stateWords[0], stateWords[1]})
    {
        writeInt(stream, value);
    }
    writeBool(stream, lightsOn);
    for (int32_t value :
         {transmissionMode, suspensionGrade, brakesGrade, engineGrade, transmissionGrade})
    {
        writeInt(stream, value);
    }
    writeString(stream, stockPaint);
    writeFloat(stream, cost);
    for (CWheel* wheel : wheels)
    {
        // An empty slot writes nothing and leaves no mark in the stream.
        if (wheel != nullptr)
        {
            wheel->save(stream);
        }
    }
    writeInt(stream, keptValue);
    writeVec3(stream, keptVector);
    writeFloat(stream, gravity);
    writeBool(stream, structoBumper);
    CCombatVehicle::save(stream);
    // The flag tells load whether a body state follows.
    writeBool(stream, rigidBody != nullptr ? 1 : 0);
    if (rigidBody != nullptr)
    {
        rigidBody->saveState(stream);
    }
    return true;
}

bool CCar::load(FILE* stream)
{
    int32_t version = 0;
    // A wrong version is refused before the car changes. A failure further down returns false with
    // the values read so far already in place.
    if (!readInt(stream, version) || version != CAR_RECORD_VERSION)
    {
        return false;
    }
    for (int32_t* value : {&stateWords[0], &stateWords[1]})
    {
        if (!readInt(stream, *value))
        {
            return false;
        }
    }
    if (!readBool(stream, lightsOn))
    {
        return false;
    }
    for (int32_t* value :
         {&transmissionMode, &suspensionGrade, &brakesGrade, &engineGrade, &transmissionGrade})
    {
        if (!readInt(stream, *value))
        {
            return false;
        }
    }
    char paint[STOCK_PAINT_SIZE] = {};
    if (!readString(stream, paint, sizeof paint) || !readFloat(stream, cost))
    {
        return false;
    }
    // Without a usable paint name the car keeps the paint it was built with.
    if (paint[0] != '\0' && strcasecmp(paint, "none") != 0)
    {
        applyPaintJob(paint);
    }
    for (CWheel* wheel : wheels)
    {
        if (wheel != nullptr && !wheel->load(stream))
        {
            return false;
        }
    }
    uint8_t hasBody = 0;
    if (!readInt(stream, keptValue) || !readVec3(stream, keptVector) ||
        !readFloat(stream, gravity) || !readBool(stream, structoBumper) ||
        !CCombatVehicle::load(stream) || !readBool(stream, hasBody))
    {
        return false;
    }
    if (hasBody != 0)
    {
        // The body has to exist before its state can be read into it. The wreck test further down
        // needs stateFlags, so it too waits until the base class has loaded.
        makeRigidBody();
        if (!rigidBody->loadState(stream))
        {
            return false;
        }
    }
    updateLights(true, 0.0f);
    if ((stateFlags & KILLED) != 0)
    {
        hideWreck(); // a wreck stays out of sight and out of the way
    }
    return true;
}

// Weapons "{" (entry "{" ("Name" word)* "}")* "}"; an entry mounts on its frame below
// "H_WEAPONS": Front on GNF1, GNF2 ..., Top and Top_Turret on the shared GNT count.
void CCar::readWeapons(CRecordCursor& cursor)
{
    // Top and Top_Turret draw from one count: Top, Top_Turret, Top mount on GNT1, GNT2 and GNT3.
    // The remainder below keeps the number to one digit, so a tenth front weapon would ask for
    // GNF0.
    int frontCount = 1;
    int topCount = 1;
    holdByte = 0;
    gCarKeywordTable.nextKeyword(cursor);
    for (int32_t code = gCarKeywordTable.nextKeyword(cursor);
         code != END_OF_TEXT && code != CLOSE_BLOCK; code = gCarKeywordTable.nextKeyword(cursor))
    {
        if (code < FRONT || code > BUMPER)
        {
            continue;
        }
        char mount[8] = {};
        // Kind 3 stands for the back and dropper mounts; the front and top cases replace it, and
        // the bumper passes kinds of its own.
        int32_t kind = 3;
        switch (code)
        {
        case FRONT:
            std::snprintf(mount, sizeof mount, "GNF%1d", frontCount++ % 10);
            kind = 0;
            break;
        case TOP:
        case TOP_TURRET:
            std::snprintf(mount, sizeof mount, "GNT%1d", topCount++ % 10);
            kind = code == TOP ? 1 : 2;
            break;
        default:
            std::snprintf(mount, sizeof mount, "%s",
                          code == BACK1      ? "GNR1"
                          : code == BACK2    ? "GNR2"
                          : code == DROPPER1 ? "GND1"
                          : code == DROPPER2 ? "GND2"
                                             : "");
            break;
        }
        char tag[WORD_SIZE] = {};
        // Takes the entry's opening brace. The loop below consumes the closing one, which would
        // otherwise end the Weapons block early.
        gCarKeywordTable.nextKeyword(cursor);
        for (int32_t key = gCarKeywordTable.nextKeyword(cursor);
             key != END_OF_TEXT && key != CLOSE_BLOCK; key = gCarKeywordTable.nextKeyword(cursor))
        {
            if (key == NAME)
            {
                recScanf(cursor, " = %255s", tag);
            }
        }
        if (code == BUMPER)
        {
            // The comparison covers three letters and is case-sensitive. Another bumper leaves the
            // flag as it was instead of clearing it.
            structoBumper = std::strncmp(tag, "Str", 3) == 0 ? 1 : structoBumper;
            // One bumper entry makes two parts, left and right. They become children of the car
            // but stay out of the weapon system's list.
            mountWeapon(tag, "UMPL", 5, false);
            mountWeapon(tag, "UMPR", 6, false);
        }
        else
        {
            mountWeapon(tag, mount, kind, true);
        }
    }
}

// The weapon on the frame below "H_WEAPONS" whose name ends with mount; nothing without the
// frame or a builder for the tag.
void CCar::mountWeapon(const char* tag, const char* mount, int32_t kind, bool inSystem)
{
    MeshFrame* weaponsFrame = geometry ? geometry->findFrame("H_WEAPONS") : nullptr;
    MeshFrame* frame =
        weaponsFrame != nullptr ? findFrameByName(mount, weaponsFrame, 4, true) : nullptr;
    // An entry without a Name arrives as an empty tag and mounts nothing.
    if (frame == nullptr || tag[0] == '\0')
    {
        return;
    }
    // The builder receives the frame's full name rather than the short mount code used to find it.
    CWeapon* weapon = CWeaponBuilder::createWeapon(tag, frame->name, kind);
    if (weapon == nullptr)
    {
        return;
    }
    if (inSystem)
    {
        weaponSystem->addWeapon(weapon);
    }
    // Listed or not, the weapon becomes a child of the car and takes over the mount frame's
    // transform, so it moves with the car.
    addChild(weapon);
    weapon->transform = frame->transform;
}
