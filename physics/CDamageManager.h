#pragma once

#include "core/CVector3.h"

#include <cstdint>
#include <vector>

class CObjectHeader;
class CVehicleDamage;

// The game session's one service for hurting things: it turns an amount into lost hit points
// by the victim's kind, credits the kill and makes the victim die; it keeps the timed records
// that mark vehicles burning, and applies the area damage of blasts.
class CDamageManager
{
  public:
    static constexpr uint32_t BURNING = 4;
    static constexpr float BURN_SECONDS = 7.0f;
    static constexpr float BURN_VALUE = 900.0f;

    struct Record
    {
        Record* next = nullptr;
        Record* nextFree = nullptr;
        float time = 0.0f;
        CObjectHeader* target = nullptr; // counted
        CObjectHeader* source = nullptr; // counted, may be null
        float value = 0.0f;
        uint32_t kind = 0;
    };

    explicit CDamageManager(int32_t poolSize);
    CDamageManager(const CDamageManager&) = delete;
    CDamageManager& operator=(const CDamageManager&) = delete;
    ~CDamageManager();

    void applyDamage(CObjectHeader* victim,
                     CObjectHeader* attacker,
                     float amount,
                     bool directHit,
                     const CVector3* hitPoint,
                     bool scaleByDifficulty);
    // A vehicle's share of a hit: the armour first, then the internal points, with a 25 percent
    // chance per 2.5 percent of internal health lost that a random component loses one level.
    // True when the vehicle is destroyed.
    static bool damageVehicle(CVehicleDamage& model, float amount);
    // Starts or renews burning on a vehicle.
    void addTimedEffect(CObjectHeader* target, CObjectHeader* source, uint32_t kind);
    // Nothing is made while the pool is empty; the drop is counted.
    void
    addRecord(CObjectHeader* target, CObjectHeader* source, float value, float time, uint32_t kind);
    // Unlinks an active record (previous is the one before it, or null for the head) and returns
    // the record that followed it.
    Record* removeRecord(Record* previous, Record* record);
    Record* findRecord(const CObjectHeader* target, uint32_t kindBits) const;
    void cancelTimedEffect(const CObjectHeader* target);
    // Everything of the world's object list within radius of the centre but the excluded object
    // takes damage falling off with distance and a push away from the centre.
    void applyAreaDamage(const CVector3* centre,
                         float radius,
                         float damage,
                         CObjectHeader* attacker,
                         bool shaped,
                         const CObjectHeader* excluded);

    Record* active = nullptr;
    Record* freeList = nullptr;
    int32_t droppedRecords = 0;
    // Direct hits by a player on actors of another team.
    int32_t playerHitsOnEnemies = 0;

  private:
    std::vector<Record> m_pool;
};

// The fall-off of a blast at distance s of radius r; the shaped blast keeps its force close in.
float blastFalloff(float distance, float radius, bool shaped);
// The unit push of a blast on an object at offset from its centre, lifted a little so that
// objects close under the centre are thrown up, not down.
CVector3 blastDirection(const CVector3& offset);

// Made by a game session; the editor makes none.
extern CDamageManager* gDamageManager;
