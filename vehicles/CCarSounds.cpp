/*
 * Turns the state of a car's wheels, brakes and ground into skids, wheel detail and the sounds of
 * driving. updateWheelEffects measures how the wheels slip and sums the result up in skidding,
 * which updateDrivingSounds reads, so it has to run first in a frame. The surface sounds are kept
 * per car beside the set they were made from, and followSurface rebuilds one only when that set
 * changes.
 */
#include "display/CCameraView.h"
#include "input/CForceFeedback.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundManager.h"
#include "sound/CSurfaceSoundTable.h"
#include "terrain/CSurfaceQualityTable.h"
#include "vehicles/CCar.h"
#include "vehicles/CWheel.h"

namespace
{
constexpr float SKID_MIN_SPEED = 1.0f;
constexpr float ROAD_NOISE_MIN_SPEED = 3.0f;

// The sound of the set's event, made anew when the set changed since the last frame.
void followSurface(CSoundInstance*& sound,
                   const CSurfaceSound*& lastSet,
                   const CSurfaceSound* set,
                   const char* event,
                   const void* owner)
{
    // An unchanged set, null included, keeps the present sound, so a car on one surface does not
    // rebuild it every frame.
    if (set == lastSet)
    {
        return;
    }
    lastSet = set;
    CSoundManager::releaseSound(sound);
    const CSoundDescriptor* descriptor = set != nullptr ? set->findEvent(event) : nullptr;
    sound = CSoundManager::createSound(descriptor != nullptr ? descriptor->soundName : "", owner,
                                       11, 6, 8, 0);
    CSoundManager::setSoundDistances(sound, 5, 50);
}
} // namespace

int32_t CCar::brakeDamageVolume(int32_t brakesLevel)
{
    // Level 0 gives 100 and level 3 gives 40. The range check keeps -1 or 4 from indexing past the
    // table; both give 40.
    static constexpr int32_t VOLUMES[4] = {100, 80, 60, 40}; // percent by brakes state 0..3
    // Intact or missing brakes squeal as softly as the least damaged ones.
    return brakesLevel >= 0 && brakesLevel <= 3 ? VOLUMES[brakesLevel] : VOLUMES[3];
}

void CCar::updateWheelEffects()
{
    if (rigidBody == nullptr)
    {
        skidding = 0;
        return;
    }
    CVector3 v;
    CVector3 w;
    rigidBody->getVelocity(v);
    rigidBody->getAngularVelocity(w);
    const float driven = engine.driveSpeedFromRpm();
    int skids = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (wheels[i] != nullptr)
        {
            // Only wheels 2 and 3 receive the speed the engine drives them at; wheels 0 and 1 get
            // 0.
            wheels[i]->updateSkid(v, w, i >= 2 ? driven : 0.0f);
            skids += wheels[i]->skidding != 0 ? 1 : 0;
        }
    }
    // One slipping wheel is not a skid: it takes two, and a body speed of at least 1.
    skidding = rigidBody->speed >= SKID_MIN_SPEED && skids >= 2 ? 1 : 0;
}

void CCar::updateWheelDetail(CView* view)
{
    if (wheelDetail == 0 || (stateFlags & KILLED) != 0 || view == nullptr ||
        !view->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    const CCameraView& camera = *static_cast<const CCameraView*>(view);
    const CVector3 d = vectorSubtract(camera.cameraTransform.row(3), position());
    // The 400 is a squared distance, so low detail starts beyond 20 units. A field of view other
    // than exactly 90 keeps full detail.
    const uint8_t low =
        d.dot(d) > 400.0f && camera.fieldOfView == 90.0f && playerAttachmentInactive() ? 1 : 0;
    for (CWheel* wheel : wheels)
    {
        if (wheel != nullptr)
        {
            wheel->lowDetail = low;
        }
    }
}

void CCar::updateDrivingSounds()
{
    if (!isViewed())
    {
        return;
    }
    if (gForceFeedback != nullptr)
    {
        // The height component of the body's first axis, so the level follows the sideways tilt:
        // 0.25 gives 25.
        gForceFeedback->setEffectLevel("_DRIVING", int32_t(transform.m[0][1] * 100.0f));
    }
    const SurfaceQuality* surface = wheels[1] != nullptr ? wheels[1]->surface : nullptr;
    const CSurfaceSound* set = surface != nullptr ? surface->surfaceSound : nullptr;
    if (skidding != 0)
    {
        followSurface(skidSound, skidSoundSet, set, "Skid", this);
        if (surface != nullptr)
        {
            CSoundManager::playSound(skidSound, -1);
        }
    }
    const float speed = rigidBody != nullptr ? rigidBody->speed : 0.0f;
    // Road noise is for a car rolling on the ground with its engine stopped.
    if (!engine.isRunning() && speed > ROAD_NOISE_MIN_SPEED && (stateFlags & AIRBORNE) == 0)
    {
        followSurface(roadNoiseSound, roadNoiseSet, set, "RoadNoise", this);
        if (surface != nullptr)
        {
            CSoundManager::playSound(roadNoiseSound, -1);
        }
    }
    if (suspensionKnock != 0)
    {
        CSoundManager::playSound(suspensionDamageSound, 0);
    }
    if (brakeSqueal != 0)
    {
        const int32_t volume = brakeDamageVolume(damage.componentLevel("BRAKES__"));
        CSoundManager::applyVolume(brakeDamageSound, uint16_t(volume));
        CSoundManager::playSound(brakeDamageSound, 0);
    }
}
