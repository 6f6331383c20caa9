#pragma once

#include "effects/CEffectRecord.h"
#include "meshes/CAnimSequence.h"

#include <cstdint>
#include <vector>

class CCameraView;

// An intrusive list of records through their older and newer links; each linked record holds one
// reference for the list.
struct CEffectList
{
    void link(CEffectRecord* record); // at the newest end
    void unlink(CEffectRecord* record);

    CEffectRecord* newest = nullptr;
    CEffectRecord* oldest = nullptr;
    int32_t count = 0;
};

// The game session's pool of effect records. Spawning takes a free record, or recycles the
// oldest active one that is not snow, rain or the record being stepped.
class CEffectManager
{
  public:
    explicit CEffectManager(int32_t poolSize);
    CEffectManager(const CEffectManager&) = delete;
    CEffectManager& operator=(const CEffectManager&) = delete;
    ~CEffectManager();

    // The new record's id, or -1 when no record could be had or the kind is unknown.
    int32_t spawn(int32_t kind,
                  const CVector3* position,
                  const CVector3* velocity,
                  const CVector3* extra,
                  float firstStep);
    // Steps every active record once; finished records go back to the free list.
    void stepEffects(float dt, const CCameraView* view);
    // Draws one record into the view as a camera-facing sprite, a rain streak or a spark.
    void drawEffects(CEffectRecord& record, CCameraView& view);

    // Sequence `sequence` of the sprite animations shows the textures in turn, each for
    // frameSeconds; sequence 0 is the explosion (played once), 1 the body flame (looped).
    void
    setSpriteSequence(int32_t sequence, const std::vector<int32_t>& textures, float frameSeconds);

    std::vector<CEffectRecord*> records; // by id; each holds the table's reference
    CRef<CAnimSequenceSet> spriteAnimations;
    CEffectList freeList;
    CEffectList activeList;
    int32_t protectedId = -1;
};
