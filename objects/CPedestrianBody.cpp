/*
 * Gives a pedestrian what it needs to be seen, heard and hit. buildBody() does the setup that
 * rests on the loaded mesh: it looks up named frames, reads sequence times and root velocities
 * from the animation, and builds the head lamp and the first-person model. activate() adds what
 * ties the pedestrian to its place in the world: collision volume, rigid body, ground height and
 * wall contact. draw() chooses between the body and the first-person model and runs the timer that
 * lets a dead pedestrian's view sink. The head lamp hangs on the muzzle frame, so that frame has
 * to be found first.
 */
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CNameRegistry.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "display/CameraGlobals.h"
#include "meshes/CAnimController.h"
#include "meshes/CLight.h"
#include "meshes/CMeshFile.h"
#include "meshes/MeshFrame.h"
#include "objects/CLightFlare.h"
#include "objects/CNetSession.h"
#include "objects/CPedestrian.h"
#include "physics/CBoxVolumes.h"
#include "physics/CCollisionVolume.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CLightNode.h"
#include "weapons/CMapWallContact.h"

#include <algorithm>

namespace
{
constexpr float HEAD_LAMP_RANGE = 20.0f;
constexpr float HEAD_LAMP_ANGLE = 90.0f;
constexpr float FLARE_SIZE = 0.5f;
constexpr const char* FIRST_PERSON_MESH = "fpDorvex.sbx"; // every character's
constexpr float FIRST_PERSON_RADIUS = 4.0f;
constexpr float EYE_DROP = 0.06f; // the first-person model hangs this far below the body

struct BodySound
{
    const char* file;
    bool owned;
    uint32_t flags;
    int32_t nearDistance, farDistance;
};
constexpr BodySound GUNSHOT = {"h45chxxx.wav", true, 8, 5, 50};
constexpr BodySound ENTER_VEHICLE = {"poutocar.wav", false, 10, 3, 10};
constexpr BodySound PUSH = {"ppushcar.wav", false, 10, 3, 10};
constexpr BodySound REGENERATE = {"regenped.wav", false, 10, 5, 50};

// An owned sound is created with its pedestrian as owner; the others pass null and a different
// pair of numbers. The distances are set in a second call, so a sound made elsewhere without it
// would lack the ranges from the table above.
CSoundInstance* makeSound(const BodySound& sound, const void* owner)
{
    CSoundInstance* instance =
        CSoundManager::createSound(sound.file, sound.owned ? owner : nullptr, sound.owned ? 12 : 10,
                                   sound.owned ? 6 : 8, sound.flags, 0);
    CSoundManager::setSoundDistances(instance, sound.nearDistance, sound.farDistance);
    return instance;
}

CMaterial* textureMaterial(const char* textureName)
{
    CMaterial* material = new CMaterial();
    // Without a display manager the texture index is -1, so the material can still be built when
    // nothing is displayed.
    material->textures[0] = gDisplayManager != nullptr
                                ? gDisplayManager->findTexture(textureName, TEXTURE_LOAD, 0)
                                : -1;
    return material;
}

// The start and end time of a sequence of the frame's animation, zero when it has none.
void sequenceTimes(const CHierarchyNode* frame, int32_t sequence, float& start, float& end)
{
    // Both results are cleared first, so each early return below leaves a zero-length range
    // instead of old values.
    start = end = 0.0f;
    if (frame == nullptr || !frame->animController || !frame->animController->set || sequence < 0 ||
        sequence >= frame->animController->set->count())
    {
        return;
    }
    const CAnimSequence* found = frame->animController->set->sequences[size_t(sequence)].get();
    if (found != nullptr)
    {
        start = found->start;
        end = found->end;
    }
}
} // namespace

CVector3 CPedestrian::rootVelocityOf(const CSrtSequence* sequence)
{
    if (sequence == nullptr || sequence->translationKeys.size() < 2)
    {
        return CVector3();
    }
    // The span ends at the second-to-last key (the last one closes the loop), but two keys span
    // from one to the other.
    const std::vector<VectorKey>& keys = sequence->translationKeys;
    const VectorKey& first = keys.front();
    // With four keys the index is max(1, 2) = 2, the second-to-last key; with two keys it is
    // max(1, 0) = 1, the last one. The early return above guarantees that index 1 exists.
    const VectorKey& last = keys[std::max<size_t>(1, keys.size() - 2)];
    const float span = last.time - first.time;
    // Keys that share one time would divide by zero, so they count as standing still.
    if (span == 0.0f)
    {
        return CVector3();
    }
    return CVector3((last.x - first.x) / span, (last.y - first.y) / span,
                    (last.z - first.z) / span);
}

// The speed of the "Handle" frame in each slot's sequence; zero without the frame.
void CPedestrian::findRootVelocities()
{
    const MeshFrame* handle = geometry ? geometry->findFrame("Handle", 0, false) : nullptr;
    const CSrtAnimController* controller =
        handle != nullptr && handle->mesh ? handle->mesh->animController.get() : nullptr;
    for (int slot = 0; slot < ANIMATION_SLOTS; ++slot)
    {
        // The slot is cleared before the tests, so a slot with no usable sequence ends up with no
        // root motion. update() adds these velocities, turned into world space, to the
        // pedestrian's own.
        rootVelocities[slot] = CVector3();
        const int32_t sequence = animationTable[slot];
        if (controller != nullptr && controller->set && sequence < controller->set->count())
        {
            // The cast gives null for a sequence of another type, and rootVelocityOf() turns null
            // into zero.
            rootVelocities[slot] = rootVelocityOf(dynamic_cast<const CSrtSequence*>(
                controller->set->sequences[size_t(sequence)].get()));
        }
    }
}

void CPedestrian::buildHeadLamp()
{
    // Without a muzzle frame there is no lamp and no flare, and both pointers stay as they were;
    // switchHeadLamp() tests each before use.
    if (muzzleFrame == nullptr)
    {
        return;
    }
    CSpotLight* lamp =
        new CSpotLight(nullptr, 3, muzzleFrame, HEAD_LAMP_RANGE, HEAD_LAMP_ANGLE, HEAD_LAMP_ANGLE);
    // The lamp starts dark, as does the flare below, to agree with the headLampOn = 0 that
    // buildBody() sets after this call.
    lamp->enabled = false;
    CLightNode* holder = new CLightNode(lamp);
    lamp->release(); // the holder keeps it
    headLamp = lamp;
    if (gTerrain != nullptr)
    {
        gTerrain->addLight(lamp);
    }
    muzzleFrame->addChild(holder); // the hierarchy takes the holder's reference
    glowMaterial = textureMaterial("lfhhead.tga");
    ghostMaterial = textureMaterial("lffwhite.tga");
    headLampFlare = new CLightFlare(glowMaterial, ghostMaterial, 1);
    headLampFlare->on = 0;
    headLampFlare->glowScale = FLARE_SIZE;
    headLampFlare->setScale(FLARE_SIZE);
    headLampFlare->addRef(); // the pedestrian's; the hierarchy takes the first
    muzzleFrame->addChild(headLampFlare);
}

// Keeps the flag, the light and the flare in step. The flag changes even when there is no lamp, so
// a toggle based on headLampOn still alternates.
void CPedestrian::switchHeadLamp(bool on)
{
    headLampOn = on ? 1 : 0;
    if (headLamp != nullptr)
    {
        headLamp->enabled = on;
    }
    if (headLampFlare != nullptr)
    {
        headLampFlare->on = headLampOn;
    }
}

// The model seen through the pedestrian's eyes, from the one shared first-person mesh file; a
// pedestrian whose file does not load has none and shows nothing in first-person view.
void CPedestrian::buildFirstPersonModel()
{
    firstPersonMesh = gNameRegistry != nullptr
                          ? CMeshFile::loadShared(*gNameRegistry, FIRST_PERSON_MESH)
                          : CMeshFile::load(FIRST_PERSON_MESH);
    if (!firstPersonMesh)
    {
        return;
    }
    firstPersonModel = CRef<CHierarchyNode>::adopt(new CHierarchyNode(nullptr, nullptr));
    firstPersonModel->buildFromFrame(firstPersonMesh->root(), true);
    const CVector3 centre = firstPersonModel->localCentre;
    // The centre computed from the mesh is kept and just the radius is replaced by a fixed one.
    firstPersonModel->setBoundingSphere(centre.x, centre.y, centre.z, FIRST_PERSON_RADIUS);
    firstPersonModel->setAnimSequence(0, PLAY_STOPPED, true); // held on its first frame
    firstPersonMuzzle = firstPersonModel->findNode("POF", true);
}

void CPedestrian::buildBody()
{
    gunshotSound = makeSound(GUNSHOT, this);
    enterVehicleSound = makeSound(ENTER_VEHICLE, this);
    pushSound = makeSound(PUSH, this);
    regenerateSound = makeSound(REGENERATE, this);
    muzzleFrame = findNode("POF", true);
    buildFirstPersonModel();
    action = 1;
    velocity.z = 0.0f;
    useRequest = rollLeftRequest = rollRightRequest = fireRequest = 0;
    animationEvents = 0;
    mountTransforms[0] = CMatrix43();
    mountTransforms[0].m[3][0] = 1.5f;
    mountTransforms[0].m[3][1] = 1.0f;
    mountTransforms[0].m[3][2] = -2.0f;
    // The first angle is the yaw, as in turn(), and makes half a turn; the second is about 21.6
    // degrees.
    mountTransforms[1].setEuler(3.1415927f, 0.3769911f, 0.0f, CVector3(0.0f, 2.5f, 2.5f));
    mountTransforms[2] = CMatrix43();
    mountTransforms[2].m[3][1] = 0.34f;
    mountTransforms[2].m[3][2] = -1.4f;
    if (firstChild != nullptr && firstChild->animController)
    {
        // The controller is given the address of this member, so the pedestrian must stay at the
        // same place in memory for as long as the controller uses it.
        firstChild->animController->statusWord = &animationEvents;
    }
    playSlot(2, PLAY_LOOP);
    eyeFrame = findNode("POV", true);
    spineFrame = findNode("jnt26", true);
    // Leaning and firing share one frame, so both time ranges below come from the same animation,
    // from table entries 7 and 10.
    leanFrame = fireFrame = findNode("chn18", true);
    sequenceTimes(leanFrame, animationTable[7], leanStart, leanEnd);
    sequenceTimes(leanFrame, animationTable[10], fireStart, fireEnd);
    // The firing time starts at the end of its range, not at the beginning.
    fireTime = fireEnd;
    leanState = 0;
    leanTimer = 0.0f;
    findRootVelocities();
    // Uses the muzzleFrame found near the top of this method.
    buildHeadLamp();
    headLampOn = 0;
}

void CPedestrian::activate()
{
    CVector3 low;
    CVector3 high;
    if (!computeBoundingBox(low, high))
    {
        low = high = CVector3();
    }
    // The sides are drawn in by 0.1 each, and the heights are fixed whatever the mesh measures. A
    // mesh one unit wide gives a box 0.8 wide from 0.65 to 1.4, so the half sizes passed to the
    // rigid body are 0.4 across and 0.375 in height.
    low.x += 0.1f;
    low.z += 0.1f;
    high.x -= 0.1f;
    high.z -= 0.1f;
    low.y = 0.65f;
    high.y = 1.4f;
    collisionTree = std::make_unique<CCollisionVolume>(this);
    auto box = std::make_unique<CMovingBoxVolume>(this, high, low);
    collisionTree->addChild(std::move(box));
    collisionTree->setStatic(false);
    collisionTree->setPedestrian(true);
    collisionFlag = 0;
    // A second activation keeps the existing rigid body, while the collision volume and the wall
    // contact are made anew.
    if (rigidBody == nullptr)
    {
        rigidBodyOrigin = CVector3();
        const CVector3 half((high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f,
                            (high.z - low.z) * 0.5f);
        setRigidBody(new CRigidBody(MASS, transform, half));
    }
    inVehicle = 0;
    // moveOnGround() derives the vertical speed from the change in this height, so it has to start
    // at the real ground and not at a leftover value.
    referenceHeight = groundHeightAt(transform.m[3][0], transform.m[3][1], transform.m[3][2],
                                     nullptr, nullptr, true);
    CEntity::activate();
    if (gGameConfig != nullptr && gGameConfig->networkGame && gGameServices != nullptr &&
        gGameServices->getSession() != nullptr)
    {
        networkUpdatePeriod = gGameServices->getSession()->networkUpdatePeriod;
    }
    wallContact = std::make_unique<CMapWallContact>();
    wallContact->setup(MASS, transform.row(3));
}

// The body, except through the pedestrian's own eyes; the name label only shows in a networked
// game, which the editor never runs.
void CPedestrian::draw(const CMatrix43& placement, CView* view)
{
    if (stateFlags & KILLED)
    {
        // The timer advances in draw(), by the fixed step when one is set and otherwise by the
        // frame time. A living pedestrian resets it to zero.
        deathTimer += gGameClock.fixedStep != 0.0 ? float(gGameClock.fixedStep) : gGameClock.delta;
    }
    else
    {
        deathTimer = 0.0f;
    }
    if (gViewedObject == this && gCameraManager != nullptr && gCameraManager->currentHidesTarget())
    {
        if (firstPersonModel)
        {
            firstPersonModel->transform = transform;
            // The view sinks with the square of the time since death: after half a second it is
            // 0.06 + 1.5 * 0.25 = 0.435 below the body's position.
            firstPersonModel->transform.m[3][1] -= EYE_DROP + 1.5f * deathTimer * deathTimer;
            firstPersonModel->draw(firstPersonModel->transform, view);
        }
        // Returns even when there is no first-person model, so the body is not drawn around the
        // camera.
        return;
    }
    CActor::draw(placement, view);
}
