#pragma once

#include "core/CEntity.h"

#include <cstdint>

class CChunk;
class CSoundInstance;
class KeywordTable;

constexpr int32_t STRUCTURE_RECORD_TAG = 7; // the structure's part of a save
constexpr size_t BREAKAWAY_SOUND_SIZE = 32; // 31 characters and the terminator

// A placed building or prop that never moves on its own: it builds its collision volumes when
// activated and dies by breaking away, shattering (a window) or damage, which plays its death
// animation and swaps in its dead meshes. The ground probes drive on it only when it is
// "Driveable"; the obstacle probe and the AI mesh pass through it when it is "Breakaway".
class CStructure : public CEntity
{
  public:
    static constexpr uint32_t TAG = typeTag("STRU");
    static constexpr int32_t DEATH_ANIMATION_ENDED = 0x10; // set by the animation controller
    static constexpr uint8_t DESTROY_SHOW_DEAD = 0x02;     // destroy() without effects

    CStructure(const char* objectName, const CRecordCursor* cursor);
    ~CStructure() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void die() override;
    void activate() override;
    void destroy(int how) override;
    void onCollision(const CVector3& point, const CVector3& impulse, float mass) override;

    void runDeathSequence();
    bool isKilled() const { return (stateFlags & KILLED) != 0; }

    uint8_t driveable = 0;
    uint8_t bspCollision = 0;
    uint8_t animated = 0;
    uint8_t breakaway = 0;
    int32_t stateBits = 0;
    uint8_t aiIgnore = 0;
    uint8_t explodes = 0;
    uint8_t window = 0;
    uint8_t useLightmaps = 1;
    CVector3 lastImpactPoint;
    CVector3 killingHitVector;
    char breakawaySound[BREAKAWAY_SOUND_SIZE] = "bcactusx.wav";
    int32_t defaultStructure = 0; // the object file is "aaeptwr1.stf"
    CSoundInstance* deathSound = nullptr;

  private:
    void readStructureData(CRecordCursor cursor);
    void buildCollisionVolumes();
    void applyFrame(const char* frameName, int32_t playFlags);
    void collapse();
    void throwChunks();
    // The whole structure tumbles away as one piece, pushed by the impulse of the hit.
    void breakAway(const CVector3& impulse, float mass);

    bool holdsBreakawayRecord = false;
};

// Tag of the capture-the-flag bases.
constexpr uint32_t CTF_BASE_TAG = typeTag("CTFB");
