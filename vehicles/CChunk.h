#pragma once

#include "core/CHierarchyNode.h"

class CEmitter;
class CMesh;
struct MeshFrame;

// A flying piece of debris: a copy of a mesh frame (or one mesh) that tumbles, falls under
// gravity, bounces off the ground until it rests and leaves its list when its lifetime is over.
// Kinds 15 and 5 trail fire or dark smoke behind them; other kinds trail nothing.
class CChunk : public CHierarchyNode
{
  public:
    static constexpr float REST_SPEED = 5.0f; // a rebound slower than this comes to rest

    CChunk(float lifetimeSeconds, int32_t kind, const MeshFrame* frame);
    CChunk(float lifetimeSeconds, int32_t kind, CMesh* mesh);
    ~CChunk() override;

    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    void launch(const CVector3& position, const CVector3& startVelocity, const CVector3& startSpin);
    // Hands a new chunk to the world: the update list and the terrain's global objects each take
    // a reference, and the creator's is dropped.
    void releaseIntoWorld();

    float elapsed = 0.0f;        // seconds
    float lifetime = 0.0f;       // seconds; 0 or less: for ever
    CEmitter* emitter = nullptr; // counted
    uint8_t flying = 0;
    CVector3 velocity; // units per second
    CVector3 spin;     // radians per second about x, y and z

  private:
    void makeEmitter(int32_t kind);
};
