/*
 * Takes the bunker from alive to wreck and back. Once recordDeath accepts the kill, die sets off
 * sound, fire, wreck effects and debris and switches the whole node tree to mesh set 1;
 * afterNetUpdate clears the killed flag and returns the tree to set 0. throwDebris pairs frames of
 * the geometry with live turret nodes, so pieces start from where the turret stands at that
 * moment.
 */
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "meshes/CMesh.h"
#include "meshes/CMeshFile.h"
#include "meshes/MeshFrame.h"
#include "physics/Explosion.h"
#include "sound/CSoundManager.h"
#include "vehicles/CBunker.h"
#include "vehicles/CChunk.h"
#include "weapons/CWeaponSystem.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr KillLines BUNKER_KILL_LINES = {129, 133, 28, 29};
constexpr float DEBRIS_LIFETIME = 10.0f;   // seconds
constexpr int32_t DEBRIS_KIND = 15;        // trails fire
constexpr float DEBRIS_SPEED = 4.9999995f; // outward from the bunker
constexpr float RANDOM_SCALE = 1.0f / 32768.0f;
} // namespace

// The node must not be null. The recursion passes false so that a child's siblings are reached,
// while true at the top leaves the siblings of the starting node unchanged.
void selectMeshSetTree(CHierarchyNode* node, int set, bool thisSubtreeOnly)
{
    node->selectMeshSet(set);
    if (node->firstChild != nullptr)
    {
        selectMeshSetTree(node->firstChild, set, false);
    }
    if (!thisSubtreeOnly && node->nextSibling != nullptr)
    {
        selectMeshSetTree(node->nextSibling, set, false);
    }
}

void CBunker::die()
{
    // A false answer ends the call before any effect, so a refused kill neither burns nor throws
    // pieces.
    if (!recordDeath(BUNKER_KILL_LINES))
    {
        return;
    }
    if (gViewedObject == this && gPlayerFeedback)
    {
        gPlayerFeedback->clearChannels();
    }
    CSoundManager::playSound(deathSound, -1);
    (new CFire(this, CFire::BIG))->release(); // the update list keeps it burning
    spawnWreckEffects();
    throwDebris();
    weaponSystem->placeWeaponsAtOwner();
    selectMeshSetTree(this, 1, true);
}

// Each mesh frame below "frm-H_CHUNK" breaks off the turret node named like it without its last
// character, flying out from the bunker at 5 units per second with a random push and spin.
void CBunker::throwDebris()
{
    MeshFrame* pieces = geometry ? geometry->findFrame("H_CHUNK") : nullptr;
    if (pivotY == nullptr || pieces == nullptr)
    {
        return;
    }
    const CVector3 centre = position();
    for (const MeshFrame* frame = pieces->firstChild; frame != nullptr; frame = frame->nextSibling)
    {
        const size_t length = std::strlen(frame->name);
        if (!frame->mesh || frame->mesh->faces.empty() || length == 0) // no piece to throw
        {
            continue;
        }
        // A frame "DOOR1" looks for the node "DOOR"; the length test above keeps length - 1 from
        // wrapping round on an empty name.
        const std::string stem(frame->name, length - 1);
        CHierarchyNode* node = pivotY->findNode(stem.c_str(), false);
        if (node == nullptr)
        {
            continue;
        }
        auto* chunk = new CChunk(DEBRIS_LIFETIME, DEBRIS_KIND, frame);
        chunk->transform = node->getWorldTransform(nullptr);
        const CVector3 at = chunk->transform.row(3);
        CVector3 out(at.x - centre.x, at.y - centre.y, at.z - centre.z);
        const float distance = out.length();
        // A piece 3 off in x and 4 in z is 5 away, so the factor is about 1 and the outward
        // velocity (3, 0, 4). At distance 0 a zero vector avoids the division.
        out = distance > 0.0f ? vectorScale(DEBRIS_SPEED / distance, out) : CVector3();
        // A draw of 16384 gives 0.5 * 2 + 2 = 3; the added 2 is the least push a piece gets.
        const float push = float(random15()) * RANDOM_SCALE * 2.0f + 2.0f;
        const float heading = float(randomSigned16()) * RANDOM_SCALE * 3.1415927f;
        const float lift = float(random15()) * RANDOM_SCALE * 8.0f;
        CVector3 spin;
        for (float* angle : {&spin.x, &spin.y, &spin.z})
        {
            *angle = float(randomSigned16()) * RANDOM_SCALE * 6.2831855f;
        }
        const CVector3 velocity(out.x + push * std::sin(heading), out.y + lift,
                                out.z + push * std::cos(heading));
        chunk->launch(at, velocity, spin);
        chunk->releaseIntoWorld();
    }
}

void CBunker::afterNetUpdate()
{
    if (gViewedObject == this && gPlayerFeedback && gPlayerFeedback->mode == 2)
    {
        gPlayerFeedback->setMode(0);
    }
    stateFlags &= ~KILLED;
    setKillCredit(nullptr);
    // Reverses the mesh switch made by die; without it the living bunker would still look wrecked.
    selectMeshSetTree(this, 0, true);
    weaponSystem->setWeaponsHidden(false);
}
