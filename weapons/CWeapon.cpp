/*
 * Runs a carried weapon from its definition file to its debris. Loading parses the file into a
 * list of values through a shared cache, applies them in file order and builds the node's shape
 * from the geometry they name. After that, each update runs the firing cycle: it finds the
 * carrying vehicle, counts the cooldown down, calls the fire hook when the trigger is set, then
 * clears the trigger. Whoever wants continued fire must therefore set the trigger again before
 * each update. The save and load methods hold the same fields in the same order, and text is
 * reduced to single tokens so that the record stays readable.
 */
#include "weapons/CWeapon.h"

#include "core/ArchiveStream.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/CRandom.h"
#include "core/CRecordCursor.h"
#include "core/CheckedScan.h"
#include "core/WorldGlobals.h"
#include "meshes/CMeshFile.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CChunk.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponFileCache.h"
#include "weapons/CWeaponSystem.h"
#include "weapons/WeaponFileKeywords.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr float DEBRIS_SECONDS = 10.0f;
constexpr float DEBRIS_SPEED = 4.9999995f;
constexpr float TWO_PI = 6.2831853f;

// Ends the string at its first line feed within its size, so one string stays one record line;
// other white space would split it into several tokens and shift every later field of the
// record, so it becomes '_'.
void keepOneToken(char* text, size_t size)
{
    // The size bound covers an array without a terminator. For example, "a b" followed by a line
    // feed and "c" becomes "a_b".
    for (size_t i = 0; i < size && text[i] != '\0'; ++i)
    {
        if (text[i] == '\n')
        {
            text[i] = '\0';
            return;
        }
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')
        {
            text[i] = '_';
        }
    }
}

// block -> value* "}": the values the weapon takes, each kept only when its number or name reads;
// the other keywords' words are passed over as unknown words.
void readBlockValues(CRecordCursor& cursor, WeaponFileValues& values)
{
    for (;;)
    {
        // A fresh value on each turn, so nothing read for one keyword leaks into the next.
        WeaponFileValue value;
        value.code = gWeaponFileTable.nextKeyword(cursor);
        const char* const field = gWeaponFileTable.keywordOf(value.code);
        char text[256] = {};
        bool kept = false;
        switch (value.code)
        {
        case WDF_END:
        case WDF_CLOSE:
            return;
        case WDF_GEOMETRY_FILE:
            gWeaponFileTable.nextKeyword(cursor); // the opening brace
            KeywordTable::readString(cursor, value.text);
            gWeaponFileTable.nextKeyword(cursor); // the closing brace
            kept = true;
            break;
        case WDF_FIRING_SOUND:
            // Read only to step over the word; kept stays false, so the name never reaches the
            // weapon.
            recScanf(cursor, "%255s", text);
            break;
        case WDF_BULLET_VELOCITY:
        case WDF_MAX_RANGE:
        case WDF_FIRE_RATE:
            kept = recScanfChecked(cursor, field, "%f", &value.number) == 1;
            break;
        case WDF_DAMAGES:
        case WDF_MAX_AMMO:
            kept = recScanfChecked(cursor, field, "%i", &value.integer) == 1;
            break;
        case WDF_WEAPON_COCKPIT_NAME:
            // Limited to the size of the weapon's own array, not of this buffer, because
            // applyValue copies the text there.
            kept = readCockpitName(cursor, text, sizeof(CWeapon::cockpitName));
            value.text = text;
            break;
        case WDF_YAW_RATE:
        case WDF_PITCH_RATE:
            // The number is consumed but not kept, so these two rates change nothing in the
            // weapon.
            recScanfChecked(cursor, field, "%f", &value.number);
            break;
        default:
            break;
        }
        if (kept)
        {
            values.push_back(std::move(value));
        }
    }
}

// file -> ("Weapon_Name" word "{" block)*, keywords outside a block passed over.
WeaponFileValues readWeaponValues(CRecordCursor cursor)
{
    WeaponFileValues values;
    // Values of several blocks go into one list; when they are applied, a later block overrides an
    // earlier one.
    for (int32_t code = gWeaponFileTable.nextKeyword(cursor); code != WDF_END;
         code = gWeaponFileTable.nextKeyword(cursor))
    {
        if (code == WDF_WEAPON_NAME)
        {
            char name[256] = {};
            recScanf(cursor, "%255s", name);      // the weapon keeps its construction name
            gWeaponFileTable.nextKeyword(cursor); // the opening brace, taken unchecked
            readBlockValues(cursor, values);
        }
    }
    return values;
}

// One cache for all weapons; the reader must depend on nothing but the bytes, since its result is
// reused for other weapons naming the same file.
CWeaponFileCache gWeaponFiles(readWeaponValues);
} // namespace

// Both the node and weaponName take the tag, a null tag giving an empty name. The mount kind is
// kept for loadFile, which picks the frame by it.
CWeapon::CWeapon(const char* weaponTag, int32_t mount) : CHierarchyNode(weaponTag), mountKind(mount)
{
    copyText(weaponName, weaponTag != nullptr ? weaponTag : "");
}

CWeapon::~CWeapon()
{
    if (firingSound != nullptr)
    {
        CSoundManager::releaseSound(firingSound);
    }
    // Not released here: the muzzle is a plain pointer into the weapon's own subtree.
    muzzleNode = nullptr;
}

bool CWeapon::isKindOf(uint32_t tag) const { return tag == TAG || CHierarchyNode::isKindOf(tag); }

const char* CWeapon::hardPointName(int32_t mount)
{
    static const char* const names[] = {"H_INTERNAL", "H_TOP",     "H_TURRET", "H_INTERNAL",
                                        "H_BUMPERR",  "H_BUMPERL", "H_BUMPERR"};
    // The bound 7 is the length of the table and must change with it. Kinds 0 and 3 share a frame,
    // as do 4 and 6.
    return mount >= 0 && mount < 7 ? names[mount] : "none";
}

// Each case overwrites what an earlier value set, so the last of a repeated keyword wins. The mesh
// goes to the caller's variable, so only the last geometry named gets built.
void CWeapon::applyValue(const WeaponFileValue& value, CRef<CMeshFile>& mesh)
{
    switch (value.code)
    {
    case WDF_GEOMETRY_FILE:
        mesh = gNameRegistry != nullptr ? CMeshFile::loadShared(*gNameRegistry, value.text)
                                        : CMeshFile::load(value.text);
        break;
    case WDF_BULLET_VELOCITY:
        bulletVelocity = value.number;
        break;
    case WDF_DAMAGES:
        damage = value.integer;
        break;
    case WDF_MAX_RANGE:
        maxRange = value.number;
        break;
    case WDF_WEAPON_COCKPIT_NAME:
        copyText(cockpitName, value.text.c_str());
        break;
    case WDF_FIRE_RATE:
        fireRate = value.number;
        // A rate of 0 or less would stop the weapon for good: keep the interval.
        if (value.number > 0.0f)
        {
            // The interval is in seconds: a rate of 4 gives 0.25.
            fireInterval = 1.0f / value.number;
        }
        break;
    case WDF_MAX_AMMO:
        maxAmmo = value.integer;
        // A newly loaded weapon starts full, and refill is virtual, so a derived class may fill
        // itself differently.
        refill();
        break;
    default:
        break;
    }
}

bool CWeapon::loadFile()
{
    const CRecord record = openWeaponFile(fileName);
    if (!record)
    {
        return false;
    }
    CRef<CMeshFile> mesh;
    for (const WeaponFileValue& value : gWeaponFiles.valuesOf(record))
    {
        applyValue(value, mesh);
    }
    // Worked out after the loop because range and velocity can come in either order. A range of
    // 300 at velocity 600 gives 0.5 seconds. A velocity near zero would make the division blow up,
    // so the range itself is used then.
    flightTime = bulletVelocity > 0.001f ? maxRange / bulletVelocity : maxRange;
    // The last geometry named gives the shape: the frame of the mount kind and its children.
    if (mesh)
    {
        geometry = mesh;
        if (const MeshFrame* frame = geometry->findFrame(hardPointName(mountKind)))
        {
            buildFromFrame(frame, true);
        }
    }
    // Searched only after the shape is built, since the muzzle is one of the nodes that building
    // creates.
    muzzleNode = findNode("_PF", true);
    return true;
}

void CWeapon::update(float dt) { updateFiring(dt, 0.0f); }

// The order matters: the owner is needed for the rack and the sound priority, the cooldown must
// run before it is tested, and the trigger is cleared last because every step before reads it.
void CWeapon::updateFiring(float dt, float timeAgo)
{
    if (owner == nullptr && muzzleNode != nullptr)
    {
        CHierarchyNode* root = muzzleNode;
        // Climbs to the top of the tree. Unless that is a combat vehicle the owner stays null, and
        // the search is repeated on the next call.
        while (root->parent != nullptr)
        {
            root = root->parent;
        }
        if (root->isKindOf(CCombatVehicle::TAG))
        {
            owner = root;
        }
    }
    if (trackTimer > 0.0f)
    {
        trackTimer -= dt;
    }
    CWeaponSystem* rack = ownerWeaponSystem();
    // A looping sound is kept going while the trigger is held; any other is started once per shot
    // below.
    const bool loops = firingSound != nullptr && (firingSound->flags & CSoundInstance::FLAG_LOOP);
    // A replayed shot a tenth of a second old or more does not start the loop.
    if (trigger != 0 && loops && ammo > 0 && timeAgo < 0.1f)
    {
        playFiringSound();
    }
    // The cooldown stands still while the weapon is empty; holding the trigger then only clicks.
    if (ammo > 0)
    {
        coolDown -= dt;
    }
    else if (trigger != 0 && rack != nullptr)
    {
        rack->playNoAmmoClick();
    }
    if (coolDown <= 0.0f)
    {
        // Idle time is not saved up for extra shots. With an interval of 0.25 and steps of 0.1 the
        // cooldown goes 0.15, 0.05, -0.05, so the next shot comes on the third step, after 0.3
        // seconds.
        coolDown = 0.0f;
        if (trigger != 0 && ammo > 0)
        {
            if (firingSound != nullptr && !loops)
            {
                CSoundManager::stopSound(firingSound);
                playFiringSound();
            }
            preFire();
            if (rack != nullptr)
            {
                rack->recordShot(this);
            }
            // The base fire is empty and nothing here lowers ammo; the derived class must do so,
            // or the weapon never runs out.
            fire(dt, timeAgo);
            coolDown = fireInterval; // what is left of the last interval is not carried over
        }
    }
    // The rest of the tree walk, as a hierarchy node does: a replayed shot steps nothing else.
    if (timeAgo < 0.001f)
    {
        if (firstChild != nullptr)
        {
            firstChild->update(dt);
        }
        // Each node passes the update on to its next sibling, so skipping this call would stop
        // every sibling after the weapon.
        if (nextSibling != nullptr)
        {
            nextSibling->update(dt);
        }
    }
    trigger = 0;
}

void CWeapon::detachAsDebris(const CVector3& ownerPosition)
{
    MeshFrame* frame = nullptr;
    if (geometry)
    {
        // The first frame found wins: H_TOP, then H_LOD1, then the root of the geometry.
        frame = geometry->findFrame("H_TOP");
        frame = frame != nullptr ? frame : geometry->findFrame("H_LOD1");
        frame = frame != nullptr ? frame : geometry->root();
    }
    if (frame != nullptr && frame->mesh)
    {
        CChunk* piece = new CChunk(DEBRIS_SECONDS, 1, frame);
        piece->transform = getWorldTransform(nullptr);
        const CVector3 at = piece->transform.row(3);
        CVector3 away = vectorSubtract(at, ownerPosition);
        // Scales the offset to a fixed speed: an offset of (3, 0, 4) has length 5 and gives a
        // velocity of about (3, 0, 4).
        const float length = away.length();
        // A weapon at the owner's own position is thrown straight up.
        away = length > 0.0f ? vectorScale(DEBRIS_SPEED / length, away)
                             : CVector3{0.0f, DEBRIS_SPEED, 0.0f};
        // Scatter: up to 5 either way on x and z, but only upwards on y, by less than 10, so
        // pieces tend to fly up.
        away.x += static_cast<float>(randomSigned16()) / 32768.0f * 5.0f;
        away.y += static_cast<float>(random15()) / 32768.0f * 10.0f;
        away.z += static_cast<float>(randomSigned16()) / 32768.0f * 5.0f;
        CVector3 spin;
        spin.x = static_cast<float>(randomSigned16()) / 32768.0f * TWO_PI;
        spin.y = static_cast<float>(randomSigned16()) / 32768.0f * TWO_PI;
        spin.z = static_cast<float>(randomSigned16()) / 32768.0f * TWO_PI;
        piece->launch(at, away, spin);
        if (gUpdateList != nullptr)
        {
            // This reference is for the update list; the release at the end gives up only the one
            // from construction.
            piece->addRef();
            gUpdateList->append(piece);
        }
        if (gTerrain != nullptr)
        {
            gTerrain->insertObject(piece, true);
        }
        piece->release();
    }
    setHidden(true, false);
}

CWeaponSystem* CWeapon::ownerWeaponSystem() const
{
    auto* vehicle = dynamic_cast<CCombatVehicle*>(owner);
    // The cast gives null for a null owner as well as for one that is not a combat vehicle.
    return vehicle != nullptr ? vehicle->weaponSystem.get() : nullptr;
}

// The caller must have checked that firingSound is not null; only the sound manager is checked
// here.
void CWeapon::playFiringSound()
{
    if (gSoundManager == nullptr)
    {
        return;
    }
    // Set before each start, because the viewed object can change between shots.
    firingSound->priority = owner != nullptr && owner == gViewedObject ? 4 : 6;
    CSoundManager::playSound(firingSound, -1);
}

void CWeapon::fire(float, float) {}

void CWeapon::preFire() {}

// A count above the maximum is cut: 50 with a maximum of 40 stores 40.
void CWeapon::setAmmo(int32_t count) { ammo = count < maxAmmo ? count : maxAmmo; }

float CWeapon::getAmmoFraction() const
{
    // A weapon without capacity counts as empty, which also avoids dividing by zero.
    return maxAmmo == 0 ? 0.0f : static_cast<float>(ammo) / static_cast<float>(maxAmmo);
}

// Runs from 1 just after a shot to 0 when ready: 0.5 left of an interval of 2 gives 0.25. An empty
// weapon reports a full wait, and intervals of half a second or less report 0 throughout.
float CWeapon::getReloadFraction() const
{
    if (ammo == 0)
    {
        return 1.0f;
    }
    return fireInterval > 0.5f ? coolDown / fireInterval : 0.0f;
}

void CWeapon::refill() { ammo = maxAmmo; }

void CWeapon::setTrigger(bool pressed) { trigger = pressed ? 1 : 0; }

bool CWeapon::isTriggered() const { return trigger != 0; }

bool CWeapon::trackTarget(CObjectHeader*, float, float, bool) { return false; }

float CWeapon::relativeProjection(const CVector3& a,
                                  const CVector3& b,
                                  const CVector3& c,
                                  const CVector3& d)
{
    const CVector3 v = vectorSubtract(d, b);
    const float lengthSquared = v.dot(v);
    // The limit is on the squared length, so it means points closer than 0.1. With b at the
    // origin, d = (2, 0, 0), a = (3, 0, 0) and c = (1, 0, 0), the result is 4 / 4 = 1.
    if (lengthSquared < 0.01f)
    {
        return 1e7f;
    }
    return v.dot(vectorSubtract(a, c)) / lengthSquared;
}

bool CWeapon::drawAt(const CMatrix43& matrix, CView* view)
{
    // Stored before drawing, so it holds the latest matrix whatever the base class returns.
    lastDrawMatrix = matrix;
    return CHierarchyNode::drawAt(matrix, view);
}

// The strings are changed in the weapon itself, not in a copy. The field order is the record
// format, so load must change with it. Damage, mount kind and group are not written.
bool CWeapon::save(FILE* stream)
{
    keepOneToken(fileName, sizeof(fileName));
    keepOneToken(weaponName, sizeof(weaponName));
    keepOneToken(cockpitName, sizeof(cockpitName));
    return writeString(stream, fileName) && writeString(stream, weaponName) &&
           writeString(stream, cockpitName) && writeFloat(stream, reserved) &&
           writeFloat(stream, coolDown) && writeFloat(stream, fireInterval) &&
           writeFloat(stream, bulletVelocity) && writeFloat(stream, flightTime) &&
           writeInt(stream, maxAmmo) && writeInt(stream, ammo) && writeFloat(stream, fireRate) &&
           writeFloat(stream, maxRange) && writeInt(stream, lockKind);
}

bool CWeapon::load(FILE* stream)
{
    // Reading stops at the first field that fails, leaving the earlier fields already overwritten.
    const bool loaded = readString(stream, fileName, sizeof(fileName)) &&
                        readString(stream, weaponName, sizeof(weaponName)) &&
                        readString(stream, cockpitName, sizeof(cockpitName)) &&
                        readFloat(stream, reserved) && readFloat(stream, coolDown) &&
                        readFloat(stream, fireInterval) && readFloat(stream, bulletVelocity) &&
                        readFloat(stream, flightTime) && readInt(stream, maxAmmo) &&
                        readInt(stream, ammo) && readFloat(stream, fireRate) &&
                        readFloat(stream, maxRange) && readInt(stream, lockKind);
    // Done even after a failed read, so the names are single tokens in either case.
    keepOneToken(fileName, sizeof(fileName));
    keepOneToken(weaponName, sizeof(weaponName));
    keepOneToken(cockpitName, sizeof(cockpitName));
    return loaded;
}
