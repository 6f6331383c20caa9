#pragma once

#include "core/CHierarchyNode.h"
#include "core/CRefCounted.h"

#include <cstdint>
#include <cstdio>

class CObjectHeader;
class CSoundInstance;

// One of a vehicle's five countermeasures: a counter of charges read from the special's own
// weapon file and filled from the vehicle's loadout.
class CSpecial : public CRefCounted
{
  public:
    static constexpr int32_t KIND_COUNT = 5; // SuCCLeR, chaff, flare, Fire-X, NO2
    static constexpr int32_t NO_KIND = 5;
    static constexpr float LOCK_TIME = 2.5f; // seconds between two activation attempts

    // Reads the kind's weapon file and fits that many units (0: not fitted, empty).
    CSpecial(CObjectHeader* vehicle, int32_t specialKind, int32_t units);
    ~CSpecial() override;

    bool loadFile(const char* fileName);
    // Uses one charge and performs the kind's action (timeAgo: the age of a replayed use);
    // refuses within 2.5 s of the last attempt and, with the empty click, when empty.
    bool activate(float timeAgo);
    void setCharges(int32_t count);
    // charges then maxCharges.
    bool transfer(FILE* stream, bool saving, bool text);
    // charges / maxCharges; -1 when not fitted.
    float fraction() const;

    // The weapon file of a kind.
    static const char* fileNameOf(int32_t specialKind);

    CObjectHeader* owner;
    int32_t kind;
    int32_t charges = 0;
    int32_t maxCharges = 0;
    int32_t chargesPerUnit = 0;
    char cockpitName[32] = {};
    double lastUseTime = -1.0;
    CSoundInstance* firingSound = nullptr; // owned; Firing_Sound of the special's file
    // The chaff special's unlaunched cloud and the Fire-X's idle extinguisher: they keep what
    // the kind's effect loads in memory while the special lives.
    CRef<CHierarchyNode> spareEffect;

  private:
    void act(float timeAgo);
    void jump(float timeAgo);
    // The update list and the terrain's global objects take the new effect's reference.
    static void placeInWorld(CHierarchyNode* effect);
};

// The kind a loadout word names: a "_1" word anywhere wins over "_2" words; 5 for none.
int32_t readSpecialKeyword(const char* text);
