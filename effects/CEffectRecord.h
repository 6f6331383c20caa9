#pragma once

#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "meshes/CAnimSequence.h"
#include "meshes/CQuickMesh.h"

#include <cstdint>

class CAnimSequenceSet;
class CAttachedEffect;
class CCameraView;
class CEffectController;
class CVertexAnimController;
class CEmitter;
class CHierarchyNode;
class CLightFlare;
class CPointLight;

// Behaviour bits of CEffectRecord::flags.
constexpr uint32_t EFX_LIFETIME = 0x1;
constexpr uint32_t EFX_MOVE = 0x2;
constexpr uint32_t EFX_ACCEL = 0x4;
constexpr uint32_t EFX_JITTER = 0x8;
constexpr uint32_t EFX_WRAP = 0x10;
constexpr uint32_t EFX_WIND = 0x20;
constexpr uint32_t EFX_GROUND = 0x40;
constexpr uint32_t EFX_SPIN = 0x80;
constexpr uint32_t EFX_GROW = 0x100;
constexpr uint32_t EFX_FADE = 0x200;
constexpr uint32_t EFX_ANIMATED = 0x400;
constexpr uint32_t EFX_LOOP = 0x800;
constexpr uint32_t EFX_EMITTER = 0x1000;
constexpr uint32_t EFX_ATTACHED = 0x2000;
constexpr uint32_t EFX_FOG = 0x4000;
constexpr uint32_t EFX_LIT = 0x8000;
constexpr uint32_t EFX_SUN_ONLY = 0x10000;
constexpr uint32_t EFX_REFLECT = 0x20000;
constexpr uint32_t EFX_CONTROLLER = 0x40000;
constexpr uint32_t EFX_LIGHT = 0x80000;
constexpr uint32_t EFX_FLARE = 0x100000;
constexpr uint32_t EFX_PULSE = 0x200000;
constexpr uint32_t EFX_CAMERA = 0x400000;
constexpr uint32_t EFX_MAX_FALL = 0x1000000;
constexpr uint32_t EFX_SWING = 0x2000000;
constexpr uint32_t EFX_NO_CULL = 0x4000000;

// One pooled particle effect: set up by its kind, then moving, growing, spinning and fading on
// its own until its step answers true.
struct CEffectRecord : public CRefCounted
{
    ~CEffectRecord() override;

    // Fills the record for kind (0 to 40), files it on the terrain cluster under it and steps it
    // once by firstStep; false for any other kind, with only position, velocity and kind
    // written. Null pointers keep the old values. animations: the sprite sequences of kinds 25
    // and 26 (sequence 0 the explosion, 1 the looping flame), each key's first vertex value a
    // texture id.
    bool init(int32_t newKind,
              const CVector3* newPosition,
              const CVector3* newVelocity,
              const CVector3* extra,
              CAnimSequenceSet* animations,
              float firstStep);
    // Advances by dt seconds; true when the record is finished.
    bool step(float dt, const CCameraView* view);
    // Frees what the record carries and clears its flags (the reference count is
    // CRefCounted::release).
    void release();
    // An animated sprite from sequence of the set; false when the set lacks it.
    bool startAnimation(int32_t sequence, CAnimSequenceSet* animations);

    CEffectRecord* older = nullptr; // list links, towards the oldest and newest ends
    CEffectRecord* newer = nullptr;
    int32_t id = 0;
    int32_t detailClass = 0; // 0 to 3, distance culling class of drawing
    int32_t kind = 0;
    int32_t renderState = RS_TEXTURE_ALPHA;
    uint32_t flags = 0;
    float timeLeft = 0.0f;                   // seconds
    float lifeTime = 0.0f;                   // seconds
    CEffectController* controller = nullptr; // owned, with EFX_CONTROLLER
    CVector3 position;
    CVector3 velocity;     // units per second
    CVector3 acceleration; // units per second squared
    CVector3 jitterMax;
    CVector3 jitterMin;
    float groundHeight = 0.0f;
    int32_t clusterIndex = -1;
    float screenAnchor[2] = {};
    float maxFallSpeed = 0.0f;
    float angle = 0.0f;    // radians
    float spin = 0.0f;     // radians per second
    float spinRate = 0.0f; // radians per second squared
    float sinAngle = 0.0f;
    float cosAngle = 1.0f;
    CVector3 carrierVelocity;
    float width = 0.0f;
    float height = 0.0f;
    float growth = 0.0f;     // units per second
    float growthRate = 0.0f; // units per second squared
    float pulseScale = 0.0f;
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    int32_t texture = -1;
    uint8_t colour[4] = {255, 255, 255, 255}; // red, green, blue, alpha
    CEmitter* emitter = nullptr;              // owned, with EFX_EMITTER
    CPointLight* light = nullptr;             // owned, with EFX_LIGHT
    CHierarchyNode* lightNode = nullptr;      // owned: where the light hangs
    float lightRange = 0.0f;
    CLightFlare* flare = nullptr;                    // owned, with EFX_FLARE: a child of lightNode
    float flareParam = 0.0f;                         // its glow size
    CAttachedEffect* attachedEffect = nullptr;       // with EFX_ATTACHED; also in gProximityList
    float attachedScale = 0.0f;                      // the attached effect's radius = width x this
    CVertexAnimController* animController = nullptr; // owned, with EFX_ANIMATED
    VertexKey animTarget{0.0f, nullptr};             // the frame the controller wrote last
    int32_t animStatus = 0;                          // PLAY_END_REACHED once the sequence ended

  private:
    // The per-kind part of init; false for an unknown kind.
    bool setupKind(CAnimSequenceSet* animations);
    void stepMotion(float dt, const CCameraView* view);
    // False when a controller finished the record.
    bool stepController(float dt, const CCameraView* view);
    void wrapInWeatherBox();
    void stepSpin(float dt);
    void stepAppearance(float dt);
    void makeLight();
    // The lens flare of the light, hung on its node.
    void makeFlare();
    // Rides effect on the record and lists it where nearby objects are announced to it; takes
    // over the caller's reference.
    void attachEffect(CAttachedEffect* effect, float scale);
    void detachEffect();
    // Moves the record to the effect list of the cluster under it; false when it is on the
    // ground (EFX_GROUND).
    bool followCluster(bool moved);
    void joinCluster();
    void leaveCluster();
    // False once a non-looping animation has ended.
    bool stepAnimation(float dt);
    // The light follows the record's position and its colour scaled by its alpha.
    void stepRiders(float dt);
};
