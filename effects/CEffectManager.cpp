/*
 * Keeps a fixed pool of effect records that move between a free list and an active list, both
 * threaded through the records' own links, so a record can sit on only one of them at a time.
 * Spawning sets a record up while it is still on the free list and makes it active only if that
 * succeeds. The per-frame pass walks the active list from oldest to newest and hands finished
 * records back. The id table holds its own reference to each record, so changing lists does not
 * delete it.
 */
#include "effects/CEffectManager.h"

#include <algorithm>

// The record must be on no list, since both its links are overwritten here.
void CEffectList::link(CEffectRecord* record)
{
    record->addRef();
    record->older = newest;
    record->newer = nullptr;
    if (newest != nullptr)
    {
        newest->newer = record;
    }
    else
    {
        oldest = record;
    }
    newest = record;
    ++count;
}

// The record must be on this list. At an end it has no neighbour on that side, so the list's own
// end pointer moves instead.
void CEffectList::unlink(CEffectRecord* record)
{
    (record->older != nullptr ? record->older->newer : oldest) = record->newer;
    (record->newer != nullptr ? record->newer->older : newest) = record->older;
    record->older = nullptr;
    record->newer = nullptr;
    --count;
    // The qualified call drops the list's reference; a plain release() would run the record's
    // clean-up and leave the count alone.
    record->CRefCounted::release();
}

CEffectManager::CEffectManager(int32_t poolSize)
{
    // At least one record, so spawning always has one to recycle.
    const int32_t size = std::max(poolSize, 1);
    records.reserve(static_cast<size_t>(size));
    for (int32_t id = 0; id < size; ++id)
    {
        auto* record = new CEffectRecord();
        record->id = id;
        records.push_back(record);
        freeList.link(record);
    }
}

CEffectManager::~CEffectManager()
{
    while (activeList.oldest != nullptr)
    {
        activeList.unlink(activeList.oldest);
    }
    while (freeList.oldest != nullptr)
    {
        freeList.unlink(freeList.oldest);
    }
    // The lists have given up their references by now, so these are the last ones the manager
    // holds.
    for (CEffectRecord* record : records)
    {
        record->CRefCounted::release();
    }
}

int32_t CEffectManager::spawn(int32_t kind,
                              const CVector3* position,
                              const CVector3* velocity,
                              const CVector3* extra,
                              float firstStep)
{
    CEffectRecord* record = freeList.newest;
    if (record == nullptr)
    {
        // Snow and rain are never recycled, nor the record being stepped.
        CEffectRecord* candidate = activeList.oldest;
        while (candidate != nullptr &&
               (candidate->kind == 0 || candidate->kind == 1 || candidate->id == protectedId))
        {
            candidate = candidate->newer;
        }
        if (candidate == nullptr)
        {
            return -1;
        }
        activeList.unlink(candidate);
        freeList.link(candidate);
        // Lets go of the old effect's light, emitter and other riders before init reuses the
        // record.
        candidate->release();
        record = candidate;
    }
    // On failure the record is still on the free list and needs no undoing, though an effect
    // recycled to make room has ended all the same.
    if (!record->init(kind, position, velocity, extra, spriteAnimations.get(), firstStep))
    {
        return -1;
    }
    freeList.unlink(record);
    activeList.link(record);
    return record->id;
}

void CEffectManager::setSpriteSequence(int32_t sequence,
                                       const std::vector<int32_t>& textures,
                                       float frameSeconds)
{
    if (sequence < 0 || textures.empty())
    {
        return;
    }
    if (!spriteAnimations)
    {
        spriteAnimations = CRef<CAnimSequenceSet>::adopt(
            new CAnimSequenceSet(std::vector<std::unique_ptr<CAnimSequence>>{}));
    }
    auto& sequences = spriteAnimations->sequences;
    if (sequences.size() <= static_cast<size_t>(sequence))
    {
        // Slots skipped over stay null, and startAnimation refuses a null sequence.
        sequences.resize(static_cast<size_t>(sequence) + 1);
    }
    std::vector<VertexKey> keys;
    // Four textures at 0.1 s each give keys at 0, 0.1, 0.2 and 0.3 and 0.4 for the whole run, so
    // the last texture also gets its full time.
    auto made = std::make_unique<CVertexSequence>(std::move(keys), 0.0f,
                                                  frameSeconds * float(textures.size()), 0);
    // One value per frame, the texture id; the keys point into the sequence's own storage.
    made->vertexData.assign(textures.begin(), textures.end());
    for (size_t i = 0; i < textures.size(); ++i)
    {
        made->keys.push_back({frameSeconds * float(i), &made->vertexData[i]});
    }
    sequences[static_cast<size_t>(sequence)] = std::move(made);
}

void CEffectManager::stepEffects(float dt, const CCameraView* view)
{
    CEffectRecord* record = activeList.oldest;
    while (record != nullptr)
    {
        // A spawn made from inside the step may need to recycle a record; this keeps it from
        // taking the one being stepped.
        protectedId = record->id;
        const bool finished = record->step(dt, view);
        // Taken after the step: a record spawned or recycled by it has moved to the newest end,
        // where this pass still reaches it.
        CEffectRecord* const next = record->newer;
        if (finished)
        {
            // unlink clears the record's links, which is why next was read before it.
            activeList.unlink(record);
            freeList.link(record);
            record->release();
        }
        record = next;
    }
    // Ids start at 0, so -1 matches no record and spawns outside the pass may recycle freely.
    protectedId = -1;
}
