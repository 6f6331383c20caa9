/*
 * Runs a vehicle's two side guns from the viewed player's look and fire controls. The pair's
 * update turns the controls into three flags, step feeds them to a state machine that calls raise,
 * lower, recoil and fire on the guns, and the guns are updated after that. Each gun keeps a state
 * of its own beside the pair's, so the first call of a move starts it and later calls poll it. The
 * pair's state also tells draw which gun to show.
 */
#include "vehicles/CMountedGun.h"

#include "core/CEntity.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "input/CControls.h"
#include "meshes/CAnimSequence.h"
#include "meshes/CMeshFile.h"
#include "meshes/MeshFrame.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/VehicleControls.h"
#include "weapons/CBullet.h"

namespace
{
constexpr float EPSILON = 0.0001f;
constexpr float RADIUS = 3.0f;
constexpr float BULLET_SPEED = 100.0f;
constexpr float BULLET_FLIGHT = 1.5f; // seconds
constexpr float BULLET_DAMAGE = 10.0f;
constexpr float LOOK_THRESHOLD = 0.5f;
} // namespace

// Looks up once what the gun needs later: its nodes, the end of sequence 0, the muzzle and the
// driver's eye. The vehicle's geometry must be in place before the gun is made, or viewPoint keeps
// its default.
CMountedGun::CMountedGun(CEntity* vehicle, const char* meshName)
    : CHierarchyNode(nullptr, nullptr), owner(vehicle)
{
    if (gNameRegistry != nullptr)
    {
        mesh = CMeshFile::loadShared(*gNameRegistry, meshName);
    }
    const MeshFrame* root = mesh ? mesh->root() : nullptr;
    if (root != nullptr && root->firstChild != nullptr)
    {
        buildFromFrame(root->firstChild, true);
    }
    if (animController && animController->set && animController->set->count() > 0 &&
        animController->set->sequences[0] != nullptr)
    {
        endTime = animController->set->sequences[0]->end;
    }
    setBoundingSphere(0.0f, 0.0f, 0.0f, RADIUS);
    sound = CSoundManager::createSound("h45chxxx.wav", this, 12, 6, 8, 0);
    CSoundManager::setSoundDistances(sound, 5, 50);
    muzzleNode = findNode("POF", true);
    const MeshFrame* eye =
        owner != nullptr && owner->geometry ? owner->geometry->findFrame("H_POV") : nullptr;
    if (eye != nullptr)
    {
        viewPoint = eye->transform.row(3);
    }
}

CMountedGun::~CMountedGun()
{
    if (sound != nullptr)
    {
        CSoundManager::releaseSound(sound);
    }
}

float CMountedGun::animTime() const { return animController ? animController->time : 0.0f; }

// Sequence 0 of the gun and its nodes over [start, end], played with the flags from time.
void CMountedGun::play(float start, float end, int32_t playFlags, float time)
{
    setAnimSequenceRange(0, start, end, false);
    setAnimSequence(0, playFlags, false);
    setAnimTime(time, false);
}

// Polling answers true once the time is within EPSILON of raiseTime, from 0.666567 s on. Another
// call on a RAISED gun would replay the raise from lowerTime, so the pair has to stop calling
// after a true.
bool CMountedGun::raise()
{
    if (state == RAISING)
    {
        if (animTime() >= raiseTime - EPSILON)
        {
            setAnimTime(raiseTime + EPSILON, false);
            state = RAISED;
            return true;
        }
        return false;
    }
    // A lowering gun turns round where it is.
    play(lowerTime, raiseTime, 0, state == LOWERING ? animTime() : lowerTime);
    state = RAISING;
    return false;
}

// A gun caught raising at 0.3 s is played backwards from 0.3 s; a raised or recoiling one starts
// from raiseTime, which cuts a recoil short.
bool CMountedGun::lower()
{
    if (state == LOWERING)
    {
        if (animTime() <= lowerTime + EPSILON)
        {
            setAnimTime(lowerTime - EPSILON, false);
            state = STOWED;
            return true;
        }
        return false;
    }
    play(lowerTime, raiseTime, PLAY_BACKWARDS, state == RAISING ? animTime() : raiseTime);
    state = LOWERING;
    return false;
}

bool CMountedGun::recoil()
{
    if (state == RECOILING)
    {
        if (animTime() >= endTime - EPSILON)
        {
            // Back to the end of the raise, so the gun rests in its raised pose, ready for lower
            // or another shot.
            setAnimTime(raiseTime, false);
            state = RAISED;
            return true;
        }
        return false;
    }
    play(raiseTime, endTime, 0, raiseTime);
    state = RECOILING;
    return false;
}

void CMountedGun::fire()
{
    if (owner == nullptr || muzzleNode == nullptr)
    {
        return;
    }
    // The muzzle's world transform hangs on the gun's own, so the gun is first put at the driver's
    // eye with the vehicle's rotation.
    transform = owner->transform;
    CVector3 eye;
    owner->transform.transformPoints(&eye, &viewPoint, 1);
    transform.setRow(3, eye);
    const CVector3 at = owner->position();
    CVector3 ground{0.0f, 1.0f, 0.0f};
    groundHeightAt(at.x, at.y + 2.0f, at.z, &ground, nullptr, true);
    const CMatrix43 muzzle = muzzleNode->getWorldTransform(nullptr);
    // The shot leaves parallel to the ground.
    const CVector3 right = vectorCross(ground, muzzle.row(2));
    CMatrix43 launch = muzzle;
    launch.setRow(0, right);
    launch.setRow(1, ground);
    // The two cross products take out the muzzle's slope: with a ground normal of (0, 1, 0) and a
    // muzzle along (0, 0.6, 0.8), this row has no y part left.
    launch.setRow(2, vectorCross(right, ground));
    CSoundManager::stopSound(sound);
    if (sound != nullptr)
    {
        sound->priority = owner == gViewedObject ? 4 : 6;
    }
    CSoundManager::playSound(sound, 0);
    auto* bullet = new CBullet(launch, owner, BULLET_SPEED, BULLET_FLIGHT, BULLET_DAMAGE, true);
    if (gUpdateList != nullptr)
    {
        // The list gets a reference of its own, because the one from new is given up at the end.
        bullet->addRef();
        gUpdateList->append(bullet);
    }
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(bullet, true);
    }
    bullet->release();
}

CMountedGunPair::CMountedGunPair(CEntity* vehicle)
    : CHierarchyNode(nullptr, nullptr), owner(vehicle)
{
    leftGun = CRef<CMountedGun>::adopt(new CMountedGun(vehicle, "L_VSHTTA.six"));
    rightGun = CRef<CMountedGun>::adopt(new CMountedGun(vehicle, "R_VSHTTA.six"));
    setBoundingSphere(0.0f, 0.0f, 0.0f, RADIUS);
}

// The flags stay false unless the owner is the viewed object, so a gun left up on another vehicle
// sees a look ahead and lowers. A look value of -0.7 means right and 0.7 left; both can't be true
// together.
void CMountedGunPair::update(float dt)
{
    bool lookRight = false;
    bool lookLeft = false;
    bool trigger = false;
    if (owner != nullptr && owner == gViewedObject && gPlayerControls != nullptr)
    {
        const float look = vehiclecontrols::valueOf(*gPlayerControls, vehiclecontrols::SLOT_LOOK);
        lookRight = look < -LOOK_THRESHOLD;
        lookLeft = look > LOOK_THRESHOLD;
        trigger = vehiclecontrols::pressed(*gPlayerControls, vehiclecontrols::SLOT_FIRE);
    }
    step(lookRight, lookLeft, trigger);
    leftGun->update(dt);
    rightGun->update(dt);
}

// Moves at most one gun per call. The other side can only start from state 0, once the first gun
// is stowed.
void CMountedGunPair::step(bool lookRight, bool lookLeft, bool trigger)
{
    CMountedGun& left = *leftGun;
    CMountedGun& right = *rightGun;
    // Each move sets the state it stands for, then the state it ends in once it is over.
    const auto move = [this](int during, CMountedGun& gun, bool (CMountedGun::*op)(), int after)
    {
        state = during;
        if ((gun.*op)())
        {
            state = after;
        }
    };
    const auto recoil = [this](CMountedGun& gun, int after)
    {
        if (gun.recoil())
        {
            state = after;
        }
    };
    const bool ahead = !lookRight && !lookLeft;
    switch (state)
    {
    case 0:
        if (lookRight)
        {
            move(RIGHT_RAISING, right, &CMountedGun::raise, RIGHT_RAISED);
        }
        else if (lookLeft)
        {
            move(LEFT_RAISING, left, &CMountedGun::raise, LEFT_RAISED);
        }
        break;
    // A look right while the left gun is rising matches neither branch, so the pair stays in
    // LEFT_RAISING until the look changes. A lowering already begun does go on under a look right.
    case LEFT_RAISING:
    case LEFT_LOWERING:
        if (lookLeft)
        {
            move(LEFT_RAISING, left, &CMountedGun::raise, LEFT_RAISED);
        }
        else if (ahead || state == LEFT_LOWERING)
        {
            move(LEFT_LOWERING, left, &CMountedGun::lower, 0);
        }
        break;
    case LEFT_RAISED:
        if (lookLeft)
        {
            if (trigger)
            {
                left.fire();
                // The gun itself is still RAISED here; its recoil starts with the next step.
                // LEFT_RECOILING reads no trigger, so another shot has to wait until that state is
                // over.
                state = LEFT_RECOILING;
            }
        }
        else
        {
            move(LEFT_LOWERING, left, &CMountedGun::lower, 0);
        }
        break;
    case LEFT_RECOILING:
        // Looking right lets the recoil finish before the gun lowers, while looking ahead breaks
        // it off and lowers at once.
        if (lookRight)
        {
            recoil(left, LEFT_LOWERING);
        }
        else if (lookLeft)
        {
            recoil(left, LEFT_RAISED);
        }
        else
        {
            move(LEFT_LOWERING, left, &CMountedGun::lower, 0);
        }
        break;
    // These cases mirror the left gun's, with the two look directions swapped.
    case RIGHT_RAISING:
    case RIGHT_LOWERING:
        if (lookRight)
        {
            move(RIGHT_RAISING, right, &CMountedGun::raise, RIGHT_RAISED);
        }
        else if (ahead || state == RIGHT_LOWERING)
        {
            move(RIGHT_LOWERING, right, &CMountedGun::lower, 0);
        }
        break;
    case RIGHT_RAISED:
        if (lookRight)
        {
            if (trigger)
            {
                right.fire();
                state = RIGHT_RECOILING;
            }
        }
        else
        {
            move(RIGHT_LOWERING, right, &CMountedGun::lower, 0);
        }
        break;
    case RIGHT_RECOILING:
        if (lookRight)
        {
            recoil(right, RIGHT_RAISED);
        }
        else if (lookLeft)
        {
            recoil(right, RIGHT_LOWERING);
        }
        else
        {
            move(RIGHT_LOWERING, right, &CMountedGun::lower, 0);
        }
        break;
    default:
        break;
    }
}

void CMountedGunPair::draw(const CMatrix43&, CView* view)
{
    if (state == 0 || owner == nullptr)
    {
        return;
    }
    transform = owner->transform;
    if (const auto* camera = dynamic_cast<const CCameraView*>(view))
    {
        // Only the position comes from the camera; the rotation stays the vehicle's, so the gun
        // does not turn with the view.
        transform.setRow(3, camera->cameraTransform.row(3));
    }
    // States 1 to 4 belong to the left gun and 5 to 8 to the right one, so the order of those
    // constants matters.
    CMountedGun& gun = state <= LEFT_RECOILING ? *leftGun : *rightGun;
    gun.transform = transform;
    gun.CHierarchyNode::draw(CMatrix43(), view); // its own transform places it
}
