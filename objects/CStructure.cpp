/*
 * Builds placed structures from their text settings, gives them collision volumes and carries out
 * their deaths. Damage arrives through destroy() and ends in runDeathSequence(), or only swaps in
 * the dead look; a hit arrives through onCollision(), which shatters a window through die() or
 * sends the whole piece flying through breakAway(). These paths meet in the KILLED flag: each sets
 * it when done, and the death routines test it first so that a structure dies once. The death
 * animation reports its end through stateBits, which update() watches to show the dead meshes.
 * load() replays a death without its effects by calling destroy() with DESTROY_SHOW_DEAD.
 */
#include "objects/CStructure.h"

#include "core/ArchiveStream.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/CRandom.h"
#include "core/CRecord.h"
#include "core/CWorldRecordManager.h"
#include "core/CheckedScan.h"
#include "core/KeywordTable.h"
#include "core/ParsedTexts.h"
#include "core/WorldGlobals.h"
#include "effects/CCollapseEffect.h"
#include "meshes/CMeshFile.h"
#include "objects/CNetSession.h"
#include "objects/CScoreBoard.h"
#include "objects/ObjectBuilders.h"
#include "physics/CBoxVolumes.h"
#include "physics/CCollisionWorld.h"
#include "physics/CShapeVolumes.h"
#include "physics/Explosion.h"
#include "sound/CSoundManager.h"
#include "sound/CSurfaceSoundTable.h"
#include "terrain/CTerrain.h"
#include "vehicles/CChunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
enum StructureKeyword
{
    END_OF_TEXT = 0,
    CLOSE_BLOCK = 1,
    OPEN_BLOCK = 2,
    STRUCTURE_DATA = 3,
    DESTRUCTIBLE,
    HIT_POINTS,
    DRIVEABLE,
    BSP_COLLISION,
    BREAKAWAY,
    NO_LIGHTMAPS,
    AI_IGNORE,
    EXPLODES,
    WINDOW,
    BREAKAWAY_SOUND,
    DEATH_SOUND,
};

// The null row closes the table, and its code is what the parser's loops take as the end of the
// text.
const KeywordEntry STRUCTURE_KEYWORDS[] = {
    {"}", CLOSE_BLOCK},
    {"{", OPEN_BLOCK},
    {"Structure_Data", STRUCTURE_DATA},
    {"Destructible", DESTRUCTIBLE},
    {"Hit_Points", HIT_POINTS},
    {"Driveable", DRIVEABLE},
    {"BSP_Collision", BSP_COLLISION},
    {"Breakaway", BREAKAWAY},
    {"No_Lightmaps", NO_LIGHTMAPS},
    {"AI_Ignore", AI_IGNORE},
    {"Explodes", EXPLODES},
    {"Window", WINDOW},
    {"Breakaway_Sound", BREAKAWAY_SOUND},
    {"Death_Sound", DEATH_SOUND},
    {nullptr, END_OF_TEXT},
};

const KeywordTable gStructureKeywords(STRUCTURE_KEYWORDS);

CKindBuilder<CStructure> gStructureBuilder("Structure_Object");

// One setting of a Structure_Data block, in text order.
struct StructureSetting
{
    int32_t code = 0;
    int32_t points = 0; // HIT_POINTS
    std::string text;   // BREAKAWAY_SOUND
};
using StructureSettings = std::vector<StructureSetting>;

// ... Structure_Data "{" { keyword [value] } "}"; flag keywords count by their presence alone.
StructureSettings parseStructureData(CRecordCursor cursor)
{
    StructureSettings settings;
    int32_t code = gStructureKeywords.nextKeyword(cursor);
    // Whatever comes before the block is skipped; a text without the block yields no settings, so
    // the constructor's defaults stand.
    while (code != STRUCTURE_DATA && code != END_OF_TEXT)
    {
        code = gStructureKeywords.nextKeyword(cursor);
    }
    if (code == END_OF_TEXT)
    {
        return settings;
    }
    // Takes the opening brace, so that the loop starts at the first setting.
    gStructureKeywords.nextKeyword(cursor);
    for (code = gStructureKeywords.nextKeyword(cursor); code != END_OF_TEXT && code != CLOSE_BLOCK;
         code = gStructureKeywords.nextKeyword(cursor))
    {
        StructureSetting setting;
        setting.code = code;
        // An unreadable value keeps the default.
        if (code == HIT_POINTS &&
            recScanfChecked(cursor, "Hit_Points", " = %d", &setting.points) != 1)
        {
            continue;
        }
        // Both sound keywords carry a name that has to be read to get past it, but only the
        // breakaway name is kept; Death_Sound is dropped below.
        if (code == BREAKAWAY_SOUND || code == DEATH_SOUND)
        {
            KeywordTable::readString(cursor, setting.text);
        }
        if (code != DEATH_SOUND && code != OPEN_BLOCK)
        {
            settings.push_back(std::move(setting));
        }
    }
    return settings;
}

ParsedTexts<StructureSettings> gStructureTexts;

constexpr int32_t DEATH_EVENT = 0x3649;
constexpr int DEATH_RECORD_SIZE = 17;

// The file name without its folders.
const char* baseName(const char* path)
{
    // Both kinds of separator count and the later one wins, so "a\b/c.stf" gives "c.stf". A path
    // with neither is returned whole.
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last != nullptr ? last + 1 : path;
}

// Writes the low byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
void putU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = uint8_t(value >> (8 * i));
    }
}
} // namespace

CStructure::CStructure(const char* objectName, const CRecordCursor* cursor)
    : CEntity(objectName, cursor, 0)
{
    defaultStructure =
        objectName != nullptr && strcasecmp(baseName(objectName), "aaeptwr1.stf") == 0 ? 1 : 0;
    // These defaults have to be in place before the settings are read, since a setting replaces
    // only the value it names. Without "Destructible" the structure stays invulnerable, whatever
    // its hit points.
    hitPoints = 100;
    maxHitPoints = 100;
    deathSound = CSoundManager::createSound("cardeath.wav", this, 10, 7, 10, 0);
    CSoundManager::setSoundDistances(deathSound, 100, 300);
    invulnerable = 1;
    if (cursor != nullptr)
    {
        readStructureData(*cursor);
    }
    // Loaded after the settings because they may rename the sound. The flag remembers whether the
    // load succeeded, so that the destructor releases only a record that was obtained.
    holdsBreakawayRecord = loadRecord(breakawaySound) != nullptr;
    // One controller anywhere in the subtree makes the structure animated. That decides whether it
    // counts as mobile and whether update() runs the base class's update.
    for (CHierarchyNode* node : collectSubtree(nullptr))
    {
        if (node->animController)
        {
            animated = 1;
        }
    }
    options = animated ? (options | OPTION_MOBILE) : (options & ~OPTION_MOBILE);
}

CStructure::~CStructure()
{
    if (gWorldRecordManager != nullptr)
    {
        gWorldRecordManager->removeEntityRecords(this);
    }
    CSoundManager::releaseSound(deathSound);
    if (holdsBreakawayRecord)
    {
        releaseRecord(breakawaySound);
    }
}

void CStructure::readStructureData(CRecordCursor cursor)
{
    // Held here: a parse that refused a value is not kept by the cache, so this is its only owner.
    const auto settings = gStructureTexts.parseOf(cursor, parseStructureData);
    // Applied in text order, so when a keyword with a value is repeated the last one wins.
    for (const StructureSetting& setting : *settings)
    {
        switch (setting.code)
        {
        case DESTRUCTIBLE:
            invulnerable = 0;
            break;
        // Sets the maximum as well, so that the structure starts at full strength.
        case HIT_POINTS:
            hitPoints = setting.points;
            maxHitPoints = setting.points;
            break;
        case DRIVEABLE:
            driveable = 1;
            break;
        case BSP_COLLISION:
            bspCollision = 1;
            break;
        case BREAKAWAY:
            breakaway = 1;
            break;
        case NO_LIGHTMAPS:
            useLightmaps = 0;
            break;
        case AI_IGNORE:
            aiIgnore = 1;
            break;
        case EXPLODES:
            explodes = 1;
            break;
        case WINDOW:
            window = 1;
            break;
        case BREAKAWAY_SOUND:
            // A longer name is cut to the field, as every name field of the file is.
            copyText(breakawaySound, setting.text.c_str());
            break;
        default:
            break;
        }
    }
}

bool CStructure::isKindOf(uint32_t tag) const { return tag == TAG || CEntity::isKindOf(tag); }

void CStructure::activate()
{
    buildCollisionVolumes();
    CEntity::activate();
}

// Chooses one source of volumes: a single fixed box for BSP_Collision, otherwise the named
// children of the collision frame, otherwise one oriented box around the whole structure. A
// collision frame whose children match no known name gives no volumes; the oriented box does not
// step in for it.
void CStructure::buildCollisionVolumes()
{
    auto root = std::make_unique<CCollisionVolume>(this);
    CVector3 low;
    CVector3 high;
    const bool boxed = computeBoundingBox(low, high);
    if (bspCollision)
    {
        if (boxed)
        {
            root->addChild(std::make_unique<CFixedBoxVolume>(this, high, low));
        }
    }
    else if (collisionFrame != nullptr)
    {
        for (const MeshFrame* frame = collisionFrame->firstChild; frame != nullptr;
             frame = frame->nextSibling)
        {
            const char* name = frame->name;
            // The prefix is optional, case is ignored and only the first five characters after it
            // count, so "frm-H_BOX01" and "h_box2" are both boxes.
            if (strncasecmp(name, "frm-", 4) == 0)
            {
                name += 4;
            }
            CMatrix43 world;
            // The frame is placed relative to the structure, so its transform is combined with the
            // structure's to get a world position.
            matrixMultiply(world, frame->transform, transform);
            const CVector3 at(world.m[3][0], world.m[3][1], world.m[3][2]);
            if (strncasecmp(name, "H_POL", 5) == 0 && boxed)
            {
                // A pole is an upright segment at the frame's position, as tall as the structure's
                // bounding box: with at.y 10, low.y 0 and high.y 6 it runs from 10 to 16.
                root->addChild(std::make_unique<CSegmentVolume>(
                    this, CVector3(at.x, at.y + low.y, at.z), CVector3(at.x, at.y + high.y, at.z)));
            }
            else if (strncasecmp(name, "H_BOX", 5) == 0 && frame->mesh)
            {
                CVector3 meshLow;
                CVector3 meshHigh;
                frame->mesh->getBounds(meshLow, meshHigh);
                root->addChild(
                    std::make_unique<COrientedBoxVolume>(this, meshHigh, meshLow, world));
            }
        }
    }
    else if (boxed)
    {
        root->addChild(std::make_unique<COrientedBoxVolume>(this, high, low, transform));
    }
    if (breakaway)
    {
        root->setBreakaway(true);
    }
    // Has to be read before the move, which leaves root null. A tree without children is still
    // kept in collisionTree but is not added to the world.
    const bool made = !root->children.empty();
    collisionTree = std::move(root);
    if (gCollisionWorld != nullptr && made)
    {
        gCollisionWorld->addVolume(collisionTree.get());
    }
}

void CStructure::update(float dt)
{
    if (animated)
    {
        CEntity::update(dt);
    }
    // Stands outside the animated test, so it also serves structures that had no controller when
    // they were built. Clearing the bit makes the swap to the dead meshes happen once for each
    // finished animation.
    if (isKilled() && (stateBits & DEATH_ANIMATION_ENDED) && geometry)
    {
        if (const MeshFrame* dead = geometry->findFrame("frm-H_DEAD", 0, false))
        {
            applyFrameMeshes(dead, 0, true, true);
            setAnimSequence(0, 1, true);
            stateBits &= ~DEATH_ANIMATION_ENDED;
        }
    }
}

// Left empty so that pending motion does not move a structure.
void CStructure::applyPendingMotion(int) {}

// Reports the death, then runs it. The kill is scored and the session told before
// runDeathSequence() sets KILLED; the test at the top keeps a second call from scoring or sending
// again.
void CStructure::die()
{
    if (isKilled())
    {
        return;
    }
    if (remoteWord == 0 && gScoreBoard != nullptr)
    {
        gScoreBoard->onKill(this, getKillCredit(), nullptr, nullptr);
    }
    if (gGameConfig != nullptr && gGameConfig->networkGame && networkId != 0)
    {
        // Byte 0 stays zero, bytes 1 to 4 hold the structure's network id and bytes 5 to 8 the
        // killer's, or 0 when nobody gets the credit. The remaining bytes stay zero.
        uint8_t record[DEATH_RECORD_SIZE] = {};
        CEntity* credit = getKillCredit();
        putU32(record + 1, uint32_t(networkId));
        putU32(record + 5, credit != nullptr ? uint32_t(credit->networkId) : 0);
        sendSessionEvent(DEATH_EVENT, record, DEATH_RECORD_SIZE);
    }
    runDeathSequence();
}

namespace
{
constexpr float CHUNK_SECONDS = 10.0f;
constexpr int32_t SMOKING_CHUNK = 5;
constexpr float CHUNK_SPEED = 5.0f;
constexpr float BREAKAWAY_SECONDS = 3.0f;
constexpr float PI = 3.1415927f;

float unitRandom() { return float(random15()) / 65535.0f; }         // [0, 0.5)
float signedRandom() { return float(randomSigned16()) / 32768.0f; } // [-1, 1)

} // namespace

// Each child of "frm-H_CHUNK" flies off outwards from the structure, trailing smoke; a child at
// the structure's origin has no outward direction and flies off by the random part alone.
void CStructure::throwChunks()
{
    const MeshFrame* holder = geometry ? geometry->findFrame("frm-H_CHUNK", 0, false) : nullptr;
    for (const MeshFrame* child = holder != nullptr ? holder->firstChild : nullptr;
         child != nullptr; child = child->nextSibling)
    {
        CChunk* chunk = new CChunk(CHUNK_SECONDS, SMOKING_CHUNK, child);
        matrixMultiply(chunk->transform, child->transform, transform);
        const CVector3 offset = child->transform.row(3);
        const float length = offset.length();
        // Sets the outward speed to 5 however far out the chunk sits: an offset of (6, 0, 8) has
        // length 10, is scaled by 0.5 and gives (3, 0, 4). The length test avoids dividing by
        // zero.
        CVector3 velocity = length > 0.0f ? vectorScale(CHUNK_SPEED / length, offset) : CVector3();
        // The random part adds -4 to 4 along x and z and 0 to 7.5 upwards, so it never pushes a
        // chunk down.
        velocity = vectorAdd(velocity, CVector3(float(random15()) / 32768.0f * 8.0f - 4.0f,
                                                15.0f * float(random15()) / 65535.0f,
                                                float(random15()) / 32768.0f * 8.0f - 4.0f));
        const CVector3 spin(signedRandom() * 2.0f * PI, signedRandom() * 2.0f * PI,
                            signedRandom() * 2.0f * PI);
        chunk->launch(chunk->transform.row(3), velocity, spin);
        chunk->releaseIntoWorld();
    }
}

// The piece turns about a point 60% up the structure.
void CStructure::breakAway(const CVector3& impulse, float mass)
{
    MeshFrame* root = geometry ? geometry->root() : nullptr;
    if (root == nullptr)
    {
        return;
    }
    CVector3 low;
    CVector3 high;
    // A box 10 high puts the turning point 6 up; without a bounding box it stays at the
    // structure's origin.
    const float height = computeBoundingBox(low, high) ? (high.y - low.y) * 0.6f : 0.0f;
    CChunk* chunk = new CChunk(BREAKAWAY_SECONDS, -1, root);
    chunk->transform = transform;
    // The chunk's origin moves up along the structure's own up axis while its mesh is lowered by
    // the same height inside it. The two cancel out, so the piece starts where the structure stood
    // but turns about the raised point.
    for (int i = 0; i < 3; ++i)
    {
        chunk->transform.m[3][i] += transform.m[1][i] * height;
    }
    if (chunk->firstChild != nullptr)
    {
        chunk->firstChild->transform.m[3][1] -= height;
    }
    const float a = unitRandom();
    // Upward speed from 5 to just under 10, along the structure's own up axis; a and c add a small
    // drift along the other two axes.
    const float b = 10.0f * unitRandom() + 5.0f;
    const float c = signedRandom();
    CVector3 velocity =
        vectorAdd(vectorAdd(vectorScale(a, transform.row(0)), vectorScale(b, transform.row(1))),
                  vectorScale(c, transform.row(2)));
    // The impulse is subtracted, so the piece is pushed against the vector passed in, and harder
    // the greater the mass: an impulse of (10, 0, 0) with mass 0.5 adds -4 along x.
    velocity = vectorSubtract(velocity, vectorScale(0.8f * mass, impulse));
    const CVector3 spin(signedRandom() * 0.8f * PI, signedRandom() * 2.8f * PI,
                        signedRandom() * 1.5f * PI);
    chunk->launch(chunk->transform.row(3), velocity, spin);
    chunk->releaseIntoWorld();
}

// Applies the frame's meshes with their animation and starts sequence 0; false without it.
void CStructure::applyFrame(const char* frameName, int32_t playFlags)
{
    const MeshFrame* frame = geometry ? geometry->findFrame(frameName, 0, false) : nullptr;
    if (frame != nullptr)
    {
        applyFrameMeshes(frame, 0, true, true);
        setAnimSequence(0, playFlags, true);
    }
}

void CStructure::collapse()
{
    // The collapse keeps itself alive through the world's lists.
    (new CCollapseEffect(this, lastImpactPoint))->release();
    // Takes the volumes out of the collision world, while the structure goes on owning the tree
    // itself.
    if (gCollisionWorld != nullptr && collisionTree)
    {
        gCollisionWorld->removeStaticVolume(collisionTree.get());
    }
    // Names the base class on purpose: the virtual die() would come back to this class's override,
    // with its scoring and session event.
    CEntity::die();
}

void CStructure::runDeathSequence()
{
    if (isKilled())
    {
        return;
    }
    // The constructor clears this option on structures without a controller, so it is set again
    // here before a death animation may start.
    options |= OPTION_MOBILE;
    CSoundManager::playSound(deathSound, -1);
    // The explosion belongs at ground level under the structure's centre, or at height 0 when
    // there is no terrain.
    CVector3 point(worldCentre.x, 0.0f, worldCentre.z);
    point.y = gTerrain != nullptr ? gTerrain->heightAt(point.x, point.z) : 0.0f;
    if (defaultStructure)
    {
        point.y += 10.0f;
        spawnExplosion(3, point, 0.0f, nullptr, 0);
    }
    else if (explodes)
    {
        spawnExplosion(localRadius > 4.0f ? 2 : 3, point, 0.0f, nullptr, 0);
    }
    throwChunks();
    const bool hasAnim = geometry && geometry->findFrame("frm-H_ANIM", 0, false) != nullptr;
    const bool hasDead = geometry && geometry->findFrame("frm-H_DEAD", 0, false) != nullptr;
    if (hasAnim)
    {
        const CVector3 forward(transform.m[2][0], transform.m[2][1], transform.m[2][2]);
        // Turns the pane so that its forward axis agrees with the hit. With forward (0, 0, 1) and
        // a hit of (0, 0, -50) the dot product is -50, and the axis becomes (0, 0, -1). A window
        // killed without a recorded hit gives 0 and is left as it is.
        if (window && killingHitVector.dot(forward) < 0.0f)
        {
            for (float& value : transform.m[2])
            {
                value = -value;
            }
        }
        applyFrame("frm-H_ANIM", 0);
        // Has to follow applyFrame(), which puts in the animated meshes. The controller then
        // writes into stateBits, where update() looks for DEATH_ANIMATION_ENDED.
        if (firstChild != nullptr && firstChild->animController)
        {
            firstChild->animController->statusWord = &stateBits;
        }
    }
    else if (hasDead)
    {
        applyFrameMeshes(geometry->findFrame("frm-H_DEAD", 0, false), 0, true, true);
    }
    else
    {
        collapse();
    }
    // Set for all three outcomes, since the tests in die(), destroy() and update() depend on it.
    stateFlags |= KILLED;
}

// Invulnerable and breakaway structures ignore this call. With DESTROY_SHOW_DEAD it skips
// explosion, sound and chunks, and prefers the dead frame to the animation, the reverse of
// runDeathSequence(); with neither frame the structure collapses.
void CStructure::destroy(int how)
{
    if (invulnerable || breakaway)
    {
        return;
    }
    if (!(how & DESTROY_SHOW_DEAD))
    {
        runDeathSequence();
        return;
    }
    if (isKilled())
    {
        return;
    }
    if (geometry && geometry->findFrame("frm-H_DEAD", 0, false) != nullptr)
    {
        applyFrame("frm-H_DEAD", 1);
    }
    else if (geometry && geometry->findFrame("frm-H_ANIM", 0, false) != nullptr)
    {
        applyFrame("frm-H_ANIM", 9);
    }
    else
    {
        collapse();
    }
    stateFlags |= KILLED;
}

void CStructure::onCollision(const CVector3&, const CVector3& impulse, float mass)
{
    if (!isAlive())
    {
        return;
    }
    if (window)
    {
        // Stored before die(), because runDeathSequence() reads it to choose which way the pane
        // faces.
        killingHitVector = impulse;
        die();
        return;
    }
    breakAway(impulse, mass);
    CSoundDescriptor sound;
    copyText(sound.soundName, breakawaySound);
    // The volume is the size of the hit, held within what the sound layer takes.
    const float volume = std::min(impulse.length() / 250.0f, 65535.0f);
    CSoundManager::playOneShot(transform.row(3), &sound, uint16_t(volume));
    // Finishes through the base class, so a breakaway prop is marked dead without scoring a kill
    // or sending the death event.
    stateFlags |= KILLED;
    CEntity::die();
}

bool CStructure::save(FILE* stream)
{
    // load() reads the fields back in this same order, and the leading tag lets it refuse a record
    // of another kind.
    writeInt(stream, STRUCTURE_RECORD_TAG);
    writeBool(stream, driveable);
    writeVec3(stream, lastImpactPoint);
    CEntity::save(stream);
    return true;
}

// A structure saved dead comes back dead: shown with its dead meshes, without scoring, sound or
// debris again.
bool CStructure::load(FILE* stream)
{
    int32_t tag = 0;
    if (!readInt(stream, tag) || tag != STRUCTURE_RECORD_TAG || !readBool(stream, driveable) ||
        !readVec3(stream, lastImpactPoint) || !CEntity::load(stream))
    {
        return false;
    }
    if (hitPoints <= 0)
    {
        // destroy() returns early for a structure that is killed, invulnerable or breakaway, so
        // all three are lifted for the call. It sets KILLED again itself, and the two settings are
        // put back afterwards.
        stateFlags &= ~KILLED;
        const int32_t wasInvulnerable = std::exchange(invulnerable, 0);
        const uint8_t wasBreakaway = std::exchange(breakaway, uint8_t(0));
        destroy(DESTROY_SHOW_DEAD);
        invulnerable = wasInvulnerable;
        breakaway = wasBreakaway;
    }
    return true;
}
