#pragma once

#include "core/CHierarchyNode.h"
#include "core/CRefCounted.h"

#include <cstdint>

class CEntity;
class CMeshFile;
class CSoundInstance;

// One first-person gun model beside the driver's window: its mesh's animation raises it (from 0
// to 2/3 s), recoils it (from 2/3 s to the end) and lowers it (backwards over the raise).
class CMountedGun : public CHierarchyNode
{
  public:
    static constexpr int STOWED = 0;
    static constexpr int RAISING = 1;
    static constexpr int LOWERING = 2;
    static constexpr int RAISED = 3;
    static constexpr int RECOILING = 4;
    static constexpr float RAISE_TIME = 0.666667f; // seconds

    // The gun of the named mesh file, shared through the name registry; a mesh that cannot be
    // loaded leaves a gun with nothing to draw and no muzzle.
    CMountedGun(CEntity* vehicle, const char* meshName);
    ~CMountedGun() override;

    // Each answers true once the move has ended; the first call of a move starts it.
    bool raise();
    bool lower();
    bool recoil();
    // A bullet from the muzzle, parallel to the ground under the vehicle; none without a muzzle.
    void fire();
    // The animation time of the gun, seconds.
    float animTime() const;

    float lowerTime = 0.0f;
    float endTime = 0.0f; // end of the mesh's first sequence
    float raiseTime = RAISE_TIME;
    int state = STOWED;
    CEntity* owner; // not counted: the vehicle holds the pair that holds the gun
    CSoundInstance* sound = nullptr;
    CHierarchyNode* muzzleNode = nullptr; // the gun's node ending in "POF"
    CVector3 viewPoint;                   // the driver's eye, vehicle space
    CRef<CMeshFile> mesh;

  private:
    void play(float start, float end, int32_t playFlags, float time);
};

// The pair of side guns of a car: looking left or right raises that side's gun, the trigger fires
// it while it is up, and looking ahead lowers it. Only the viewed vehicle reads the controls.
class CMountedGunPair : public CHierarchyNode
{
  public:
    // Pair states: the left gun raising, lowering, raised, recoiling; then the same for the
    // right gun; 0 both stowed.
    static constexpr int LEFT_RAISING = 1;
    static constexpr int LEFT_LOWERING = 2;
    static constexpr int LEFT_RAISED = 3;
    static constexpr int LEFT_RECOILING = 4;
    static constexpr int RIGHT_RAISING = 5;
    static constexpr int RIGHT_LOWERING = 6;
    static constexpr int RIGHT_RAISED = 7;
    static constexpr int RIGHT_RECOILING = 8;

    explicit CMountedGunPair(CEntity* vehicle);

    void update(float dt) override;
    // The raised gun at the camera, turned as the vehicle; nothing while both are stowed.
    void draw(const CMatrix43& placement, CView* view) override;
    // One step of the state machine on the three inputs.
    void step(bool lookRight, bool lookLeft, bool fire);

    CRef<CMountedGun> leftGun;
    CRef<CMountedGun> rightGun;
    CEntity* owner; // not counted
    int state = 0;
};
