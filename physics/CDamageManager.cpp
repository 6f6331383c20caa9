/*
 * Turns hits and blasts into lost armour, internal points or hit points, and makes the victim die
 * when they run out. Blasts gather their victims first and then send each through applyDamage(),
 * which hands combat vehicles on to damageVehicle(). Burning marks live in records taken from a
 * fixed pool: each record sits either on the active list, holding references to its target and
 * source, or on the free list. addRecord() and removeRecord() move records between the two.
 */
#include "physics/CDamageManager.h"

#include "ai/CVehicleAI.h"
#include "core/CEntity.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "effects/CEmitter.h"
#include "input/CForceFeedback.h"
#include "objects/CActor.h"
#include "objects/CCtfFlag.h"
#include "objects/CPedestrian.h"
#include "objects/CScoreBoard.h"
#include "objects/CStructure.h"
#include "vehicles/CCar.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>

CDamageManager* gDamageManager = nullptr;

namespace
{

constexpr float BLAST_CAP = 15000.0f;
constexpr int32_t BLAST_SHIELD = 0x40;
constexpr float PEDESTRIAN_BLAST_BASE = 5000.0f;
constexpr float PEDESTRIAN_BLAST_SCALE = 600.0f;
constexpr float PEDESTRIAN_BLAST_LIFT = 2.0f;
constexpr float BLAST_LIFT = 1.3f;     // pushes lean upwards
constexpr float AI_BLAST_SHARE = 0.4f; // of an AI driver's blast that reaches another AI

// Driven from another machine: its damage is applied there.
bool isRemote(const CObjectHeader* object)
{
    const auto* net = dynamic_cast<const CNetObject*>(object);
    return net != nullptr && net->remoteWord != 0;
}

CActor* asActor(CObjectHeader* object)
{
    return object != nullptr && object->isKindOf(CActor::TAG) ? dynamic_cast<CActor*>(object)
                                                              : nullptr;
}

// An actor whose AI controller is driving it.
bool isAiDriven(CObjectHeader* object)
{
    // Null is accepted and gives false, which applyAreaDamage() relies on for a blast without an
    // attacker.
    const CActor* actor = asActor(object);
    const auto* ai =
        actor != nullptr ? dynamic_cast<const CVehicleAI*>(actor->aiController) : nullptr;
    return ai != nullptr && ai->aiActive != 0;
}

bool isKilled(const CObjectHeader* object)
{
    const auto* entity = dynamic_cast<const CEntity*>(object);
    return entity != nullptr && (entity->stateFlags & CEntity::KILLED) != 0;
}

// The removal mark: the destroyed state bit an entity's destroyed check sets once it is counted
// destroyed.
bool isMarkedForRemoval(const CObjectHeader* object)
{
    const auto* entity = dynamic_cast<const CEntity*>(object);
    return entity != nullptr && (entity->stateFlags & CEntity::DESTROYED) != 0;
}

} // namespace

// The plain form is 1 - (d/r)^2, so half the radius leaves 0.75 and the edge 0. For a shaped blast
// of radius 80, the first 10 units get full force, 15 gets 1 - 5 * 0.975 / 10 = 0.5125, and 45
// gets only 0.5 * 0.025 = 0.0125.
float blastFalloff(float distance, float radius, bool shaped)
{
    if (!shaped)
    {
        return (radius * radius - distance * distance) / (radius * radius);
    }
    const float eighth = radius / 8.0f;
    if (distance < eighth)
    {
        return 1.0f;
    }
    if (distance < 2.0f * eighth)
    {
        return 1.0f - (distance - eighth) * 0.975f / eighth;
    }
    return (1.0f - (distance - 3.0f * eighth) / (3.0f * eighth)) * 0.025f;
}

// A negative size gives an empty pool. The lists point straight into the vector, so it must not be
// resized while the manager lives.
CDamageManager::CDamageManager(int32_t poolSize)
    : m_pool(static_cast<size_t>(std::max(poolSize, 0)))
{
    for (Record& record : m_pool)
    {
        record.nextFree = freeList;
        freeList = &record;
    }
}

CDamageManager::~CDamageManager()
{
    // Goes through removeRecord() so that the references held by each record are released.
    while (active != nullptr)
    {
        removeRecord(nullptr, active);
    }
}

void CDamageManager::applyDamage(CObjectHeader* victim,
                                 CObjectHeader* attacker,
                                 float amount,
                                 bool directHit,
                                 const CVector3* hitPoint,
                                 bool scaleByDifficulty)
{
    // Turns away victims already killed or marked, so that later hits cannot credit a kill or call
    // die() a second time.
    if (victim == nullptr || isKilled(victim) || isMarkedForRemoval(victim))
    {
        return;
    }
    CActor* attackerActor = asActor(attacker);
    if (CActor* actor = asActor(victim))
    {
        const bool singlePlayer = gGameConfig != nullptr && !gGameConfig->networkGame;
        // Scaling needs a config and a single-player game. With no user entity the player's team
        // counts as 0, so the victim is scaled as an enemy.
        if (actor->team != 0 && amount != 0.0f && singlePlayer && scaleByDifficulty)
        {
            const int32_t playerTeam = gUserEntity != nullptr ? gUserEntity->team : 0;
            amount *= gGameConfig->getDamageScale(actor->team != playerTeam);
        }
        // Recorded before the remote check, as is the player's hit count below, so both happen on
        // this machine even when the damage itself is applied elsewhere.
        if (auto* ai = dynamic_cast<CVehicleAI*>(actor->aiController))
        {
            ai->recordHit(dynamic_cast<CEntity*>(attacker), directHit ? 1 : 0);
        }
        const bool byPlayer = attackerActor != nullptr && attackerActor->getPlayerId() != 0;
        if (byPlayer && directHit && actor->team != 0 && attackerActor->team != actor->team)
        {
            ++playerHitsOnEnemies;
        }
    }
    if (isRemote(victim))
    {
        return;
    }
    bool destroyed = false;
    // Tested first, so a combat vehicle is judged by its damage model and not by the node's hit
    // points.
    if (victim->isKindOf(CCombatVehicle::TAG))
    {
        auto* vehicle = dynamic_cast<CCombatVehicle*>(victim);
        destroyed = vehicle != nullptr && damageVehicle(vehicle->damage, amount);
    }
    else if (victim->isKindOf(CStructure::TAG) || victim->isKindOf(PEDESTRIAN_TAG))
    {
        auto* node = static_cast<CHierarchyNode*>(victim);
        // Hit points are whole numbers: an amount of 0.4 costs nothing and 2.5 costs 3.
        node->takeDamage(static_cast<int32_t>(std::lround(amount)));
        destroyed = node->hitPoints <= 0;
        auto* structure = dynamic_cast<CStructure*>(victim);
        if (destroyed && structure != nullptr && hitPoint != nullptr)
        {
            // Stored before die() is called below, so the vector is in place by the time the
            // structure dies.
            structure->killingHitVector = *hitPoint;
        }
    }
    // A vehicle without a damage model, and every other kind, takes nothing.
    if (!destroyed || dynamic_cast<CHierarchyNode*>(victim) == nullptr)
    {
        return;
    }
    auto* entity = dynamic_cast<CEntity*>(victim);
    auto* attackerEntity = dynamic_cast<CEntity*>(attacker);
    if (entity != nullptr && attackerEntity != nullptr)
    {
        // The credit goes to whoever operates the attacker, and is set before die() so it is known
        // while the victim dies.
        entity->setKillCredit(attackerEntity->getOperator());
    }
    static_cast<CHierarchyNode*>(victim)->die();
}

bool CDamageManager::damageVehicle(CVehicleDamage& model, float amount)
{
    const float armor = model.armor;
    // Armour that covers the whole hit leaves the internal points and components alone. The result
    // is still read from the internal points, so a model already at zero reports destroyed.
    if (amount <= armor)
    {
        model.armor -= amount;
        return model.internal <= 0.0f;
    }
    if (armor > 0.0f)
    {
        model.armor = 0.0f;
    }
    // Internal health in hundredths of a percent; one roll per 250 of them lost.
    const auto health = [&model]
    {
        // A model without internal points has no health to lose in steps.
        return model.maxInternal > 0.0f
                   ? static_cast<int32_t>(model.internal * 100.0f / model.maxInternal * 100.0f)
                   : 0;
    };
    // Compared before and after the loss, because the rolls depend on multiples of 250 crossed and
    // not on the size of one hit. From 10000, a drop to 9990 gives 40 - 39 = 1 roll; a further
    // drop to 9760 gives none.
    const int32_t before = health();
    // Only what the armour did not stop goes inside. With 100 armour, 1000 of 1000 internal points
    // and a hit of 300, 200 are lost, health goes from 10000 to 8000, and 40 - 32 = 8 rolls
    // follow.
    const float internalLoss = amount - armor;
    model.internal -= internalLoss;
    model.internalTaken += internalLoss;
    const int32_t after = health();
    const int32_t hits = before / 250 - after / 250;
    if (hits > 0)
    {
        // Any crossed step restarts this sum, so it holds the internal loss since the last
        // crossing.
        model.internalTaken = 0.0f;
        for (int32_t i = 0; i < hits; ++i)
        {
            if (static_cast<float>(random15()) / 32768.0f * 100.0f < 25.0f &&
                model.componentCount() > 0)
            {
                const int32_t count = model.componentCount();
                int32_t index = static_cast<int32_t>(std::lround(
                    static_cast<float>(random15()) / 32768.0f * static_cast<float>(count)));
                // Rounding can yield count itself, which wraps to 0. With 4 components, index 0
                // gets draws below 0.5 and from 3.5 up, which makes its chance equal to the
                // others'.
                index = index >= count ? 0 : index;
                model.damageComponentFrom(index, 1);
            }
        }
    }
    return model.internal <= 0.0f;
}

void CDamageManager::addTimedEffect(CObjectHeader* target, CObjectHeader* source, uint32_t kind)
{
    if (target == nullptr || !target->isKindOf(VEHICLE_TAG))
    {
        return;
    }
    // Renewal looks for the BURNING bit, so kind has to contain it or each call would add another
    // record. A renewed record gets its full time back but keeps its first source and value.
    Record* burning = findRecord(target, BURNING);
    if (burning != nullptr)
    {
        burning->time = BURN_SECONDS;
    }
    else
    {
        addRecord(target, source, BURN_VALUE, BURN_SECONDS, kind);
    }
    if (auto* vehicle = dynamic_cast<CCombatVehicle*>(target))
    {
        // On again from where the vehicle is now.
        vehicle->bodyFireEmitter->enabled = true;
        vehicle->bodyFireEmitter->firstUpdate = true;
    }
}

void CDamageManager::addRecord(
    CObjectHeader* target, CObjectHeader* source, float value, float time, uint32_t kind)
{
    // The target must not be null. Both references taken here are held until removeRecord() gives
    // them back.
    Record* record = freeList;
    if (record == nullptr)
    {
        ++droppedRecords;
        return;
    }
    freeList = record->nextFree;
    record->nextFree = nullptr;
    record->next = active;
    active = record;
    record->target = target;
    record->source = source;
    target->addRef();
    if (source != nullptr)
    {
        source->addRef();
    }
    record->value = value;
    record->time = time;
    record->kind = kind;
}

CDamageManager::Record* CDamageManager::removeRecord(Record* previous, Record* record)
{
    // The active list is searched first, so a record that is not on it is left alone. Null is
    // returned then, and also when the removed record was the last one.
    Record* found = nullptr;
    for (Record* r = active; r != nullptr; r = r->next)
    {
        if (r == record)
        {
            found = r;
        }
    }
    if (found == nullptr)
    {
        return nullptr;
    }
    Record* following = record->next;
    // The given predecessor is not checked: passing null for a record that is not the head would
    // cut off all those before it.
    if (previous != nullptr)
    {
        previous->next = following;
    }
    else
    {
        active = following;
    }
    // Released before the record is blanked, since blanking clears both pointers.
    record->target->release();
    if (record->source != nullptr)
    {
        record->source->release();
    }
    *record = Record{};
    // Has to follow the blanking, which would otherwise wipe the free-list link.
    record->nextFree = freeList;
    freeList = record;
    return following;
}

CDamageManager::Record* CDamageManager::findRecord(const CObjectHeader* target,
                                                   uint32_t kindBits) const
{
    // One shared bit is enough for a match, and the newest record is found first because records
    // are added at the head.
    for (Record* r = active; r != nullptr; r = r->next)
    {
        if ((r->kind & kindBits) != 0 && r->target == target)
        {
            return r;
        }
    }
    return nullptr;
}

void CDamageManager::cancelTimedEffect(const CObjectHeader* target)
{
    Record* previous = nullptr;
    for (Record* r = active; r != nullptr; previous = r, r = r->next)
    {
        if ((r->kind & BURNING) != 0 && r->target == target)
        {
            removeRecord(previous, r);
            // The loop cannot go on from here: the removed record's next link has been cleared.
            // Only the newest burning record of the target goes.
            return;
        }
    }
}

void CDamageManager::applyAreaDamage(const CVector3* centre,
                                     float radius,
                                     float damage,
                                     CObjectHeader* attacker,
                                     bool shaped,
                                     const CObjectHeader* excluded)
{
    if (damage == 0.0f || gMissionObjects == nullptr)
    {
        return;
    }
    // Collected first: a victim that dies may leave the list.
    std::vector<CObjectHeader*> victims;
    // The position of the walk is kept by the list itself, so nothing in this loop should start
    // another walk over it.
    for (CObjectHeader* object = gMissionObjects->first(); object != nullptr;
         object = gMissionObjects->next())
    {
        const CVector3 d = vectorSubtract(object->transform.row(3), *centre);
        if (object != excluded && !isKilled(object) && !isRemote(object) &&
            d.dot(d) <= radius * radius)
        {
            victims.push_back(object);
        }
    }
    // Settled once before anyone is hurt, so the attacker being caught in its own blast does not
    // change the share for later victims.
    const bool aiAttacker = isAiDriven(attacker);
    for (CObjectHeader* object : victims)
    {
        // A blast shield takes a shaped blast: it flashes and the vehicle is spared.
        auto* shielded = dynamic_cast<CCombatVehicle*>(object);
        // The shield is asked only for a shaped blast, so a plain one does not touch it. Absorbing
        // skips the push and the feedback as well.
        if (shaped && shielded != nullptr && shielded->weaponSystem != nullptr &&
            shielded->weaponSystem->absorbHit(BLAST_SHIELD))
        {
            continue;
        }
        const CVector3 d = vectorSubtract(object->transform.row(3), *centre);
        // Past six eighths of a shaped blast the fall-off turns negative: nothing is healed.
        const float hurt = std::max(blastFalloff(d.length(), radius, shaped), 0.0f) * damage;
        const CVector3 origin;
        // Between AI drivers a hurt of 1000 becomes 400. The push below still uses the full 1000.
        const bool aiVictim = aiAttacker && isAiDriven(object);
        applyDamage(object, attacker, aiVictim ? hurt * AI_BLAST_SHARE : hurt, false, &origin,
                    true);
        const CVector3 push = blastDirection(d);
        float k = 0.0f;
        if (object->isKindOf(VEHICLE_TAG))
        {
            // Kept for any vehicle because the feedback below needs it, though only a car is
            // pushed.
            k = std::min(hurt, BLAST_CAP);
            if (auto* car = dynamic_cast<CCar*>(object))
            {
                car->applyBlast(vectorScale(k, push));
            }
        }
        else if (object->isKindOf(PEDESTRIAN_TAG))
        {
            // The base gives even a weak blast a visible throw: a hurt of 1000 gives 6000 / 600 =
            // 10, and the cap holds it at 25.
            k = std::min(hurt + PEDESTRIAN_BLAST_BASE, BLAST_CAP) / PEDESTRIAN_BLAST_SCALE;
            if (auto* pedestrian = dynamic_cast<CPedestrian*>(object))
            {
                pedestrian->knockBack(
                    CVector3(k * push.x, k * push.y + PEDESTRIAN_BLAST_LIFT, k * push.z));
            }
        }
        else
        {
            continue;
        }
        if (object == gViewedObject && gForceFeedback != nullptr)
        {
            // A vehicle at half the cap gives 7500 * 60 / 15000 + 40 = 70, and at the cap 100. A
            // pedestrian's k is at most 25, so its magnitude stays at 40.
            gForceFeedback->setEffectMagnitude(
                "EXPLOSIO", static_cast<uint32_t>(k * 60.0f / BLAST_CAP + 40.0f));
            gForceFeedback->startEffect("EXPLOSIO");
        }
    }
}

CVector3 blastDirection(const CVector3& offset)
{
    // An object 1 unit below the centre ends at +0.3 and goes up; one 2 units below still goes
    // down. If the lift cancels the offset exactly, there is no direction left and straight up is
    // used.
    const CVector3 lifted = vectorAdd(offset, CVector3(0.0f, BLAST_LIFT, 0.0f));
    const float length = lifted.length();
    return length > 0.0f ? vectorScale(0.9999999f / length, lifted) : CVector3(0.0f, 1.0f, 0.0f);
}
