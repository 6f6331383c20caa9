/*
 * Builds the car's lamps on named frames of its model and keeps their state in step with engine,
 * pedals and siren. buildLights makes the glow materials first, since the flares use them, then
 * fills the beacon, headlight and flare slots; a missing frame leaves its slot alone, so the
 * update code tests for null. updateLights handles head, tail and reverse lamps and passes the
 * time step to turnBeacons, while updateBrakeLights runs separately because it counts frames.
 */
#include "core/CGameClock.h"
#include "display/CCameraManager.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "display/CameraGlobals.h"
#include "meshes/CLight.h"
#include "objects/CLightFlare.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCar.h"
#include "vehicles/CLightNode.h"

#include <cmath>

namespace
{
// A lamp material of the texture, looked up (and loaded) by the display manager when there is one.
CMaterial* lampMaterial(const char* textureName)
{
    auto* material = new CMaterial();
    material->textures[MATERIAL_BASE_SLOT] =
        gDisplayManager != nullptr ? gDisplayManager->findTexture(textureName, TEXTURE_LOAD, 0)
                                   : -1;
    return material;
}

constexpr float BEACON_TURN_RATE = 7.85f; // radians per second
constexpr float BEACON_FULL_TURN = 6.28f;

// A hidden flare of that glow, ghost and colour on the node, the car keeping its own reference.
CLightFlare* makeFlare(
    CHierarchyNode& node, CMaterial* glow, CMaterial* ghost, float r, float g, float b, float size)
{
    CLightFlare* flare = new CLightFlare(glow, ghost, 1);
    flare->on = 0;
    flare->glowScale = size;
    flare->setScale(size);
    flare->setColour(r, g, b);
    flare->addRef();
    node.addChild(flare);
    return flare;
}
} // namespace

// A siren beacon of the frame: a beam held by a node under the frame, its flare on the holder.
void CCar::buildBeacon(int index, CHierarchyNode& frame, float red, float blue)
{
    hasBeacons = 1;
    auto* beam = new CSpotLight(nullptr, 3, nullptr, 40.0f, 40.0f, 90.0f);
    beam->enabled = false;
    // Beam colours run up to 128 here, while the flare below takes the same colours divided by
    // 128. A blue of 128 gives a green of 64 and a flare of (0, 0.5, 1).
    beam->baseRed = beam->red = red;
    beam->baseBlue = beam->blue = blue;
    beam->baseGreen = beam->green = 0.5f * blue;
    auto* holder = new CLightNode(beam);
    beam->owner = holder;
    if (gTerrain != nullptr)
    {
        gTerrain->addLight(beam);
    }
    beam->release(); // the holder keeps it
    frame.addChild(holder);
    // These are borrowed pointers: the beam lasts only as long as something else, such as the
    // holder, keeps it.
    beaconBeams[index] = beam;
    beaconHolders[index] = holder;
    beaconFlares[index] = makeFlare(*holder, glowMaterials[HEAD_GLOW], nullptr, red / 128.0f,
                                    0.5f * blue / 128.0f, blue / 128.0f, 4.0f);
}

void CCar::buildLights()
{
    const char* const textures[GLOW_MATERIALS] = {"lfhhead.tga", "lffwhite.tga", "lfhbrake.tga",
                                                  "lfhtail.tga"};
    for (int i = 0; i < GLOW_MATERIALS; ++i)
    {
        glowMaterials[i] = lampMaterial(textures[i]);
    }
    if (CHierarchyNode* blue = findNode("CLGTB", true))
    {
        // The index also decides the direction in turnBeacons: slot 0 takes the positive sign and
        // slot 1 the negative.
        buildBeacon(1, *blue, 0.0f, 128.0f);
    }
    if (CHierarchyNode* red = findNode("CLGTR", true))
    {
        buildBeacon(0, *red, 128.0f, 0.0f);
    }
    const char* sides[2] = {"L", "R"};
    for (int side = 0; side < 2; ++side)
    {
        const std::string suffix = sides[side];
        if (CHierarchyNode* head = findNode(("HLGT" + suffix).c_str(), true))
        {
            // Without a terrain there is no beam to register, but the flare below is still made.
            if (gTerrain != nullptr)
            {
                // The lamp's holder registers it with the terrain, whose lights it lights.
                headlights[side] = new CSpotLight(nullptr, 3, head, 60.0f, 50.0f, 30.0f);
                headlights[side]->enabled = false;
                CLightNode* holder = new CLightNode(headlights[side]);
                gTerrain->addLight(headlights[side]);
                headlights[side]->release();
                head->addChild(holder);
            }
            headlightFlares[side] = makeFlare(*head, glowMaterials[HEAD_GLOW],
                                              glowMaterials[WHITE_GHOST], 1.0f, 1.0f, 0.9f, 2.0f);
        }
        if (CHierarchyNode* tail = findNode(("TLGT" + suffix).c_str(), true))
        {
            tailFlares[side] =
                makeFlare(*tail, glowMaterials[TAIL_GLOW], nullptr, 1.0f, 1.0f, 1.0f, 1.0f);
            // The brake flare sits on the same node as the tail flare and is half as large again,
            // so braking shows as a bigger glow at the same spot.
            brakeFlares[side] =
                makeFlare(*tail, glowMaterials[BRAKE_GLOW], nullptr, 1.0f, 1.0f, 1.0f, 1.5f);
        }
        if (CHierarchyNode* reverse = findNode(("RLGT" + suffix).c_str(), true))
        {
            reverseFlares[side] = makeFlare(*reverse, nullptr, nullptr, 1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}

void CCar::updateLights(bool refresh, float dt)
{
    // The lamps need both the switch and a running engine, so lightsOn keeps the driver's choice
    // while lightsShown holds what is lit. Stopping the engine darkens the lamps, and starting it
    // again brings them back without a new toggle.
    const bool shown = lightsOn != 0 && engine.isRunning() && (stateFlags & KILLED) == 0;
    if (refresh || shown != (lightsShown != 0))
    {
        if (!refresh)
        {
            clickSwitch();
        }
        lightsShown = shown ? 1 : 0;
        switchHeadlightBeam(shown);
        for (CLightFlare** pair : {headlightFlares, tailFlares})
        {
            for (int side = 0; side < 2; ++side)
            {
                if (pair[side] != nullptr)
                {
                    pair[side]->on = lightsShown;
                }
            }
        }
    }
    // This runs on every call, not only on a change, because a fade begun by switchHeadlightBeam
    // has to go on over later frames.
    for (CSpotLight* lamp : headlights)
    {
        if (lamp != nullptr)
        {
            lamp->updateFade();
        }
    }
    for (CLightFlare* flare : reverseFlares)
    {
        if (flare != nullptr)
        {
            flare->on = engine.isRunning() && driveDirection < 0.0f ? 1 : 0;
        }
    }
    if (hasBeacons)
    {
        turnBeacons(dt);
    }
}

// The two beacons turn about the up axis, opposite each other, while the siren sounds.
void CCar::turnBeacons(float dt)
{
    // A silent siren leaves beaconAngle where it is, so the beams resume from the same direction.
    const bool sounding = (stateFlags & KILLED) == 0 && engine.sirenOn != 0;
    if (sounding)
    {
        beaconAngle += dt * BEACON_TURN_RATE;
        // One subtraction is enough for time steps up to about 0.8 s: from 6.2 a step of 0.1 gives
        // 6.985, which wraps to 0.705.
        if (beaconAngle > BEACON_FULL_TURN)
        {
            beaconAngle -= BEACON_FULL_TURN;
        }
    }
    const float c = std::cos(beaconAngle);
    const float s = std::sin(beaconAngle);
    for (int i = 0; i < 2; ++i)
    {
        const float sign = i == 0 ? 1.0f : -1.0f;
        if (beaconBeams[i] != nullptr)
        {
            beaconBeams[i]->enabled = sounding;
        }
        if (beaconFlares[i] != nullptr)
        {
            beaconFlares[i]->on = sounding ? 1 : 0;
        }
        if (sounding && beaconHolders[i] != nullptr)
        {
            // Rows 0 and 2 form a turn about the vertical axis, and flipping the sign of both adds
            // half a turn. Row 1 and the position in row 3 are left as they were.
            beaconHolders[i]->transform.setRow(0, CVector3(sign * c, 0.0f, -sign * s));
            beaconHolders[i]->transform.setRow(2, CVector3(sign * s, 0.0f, sign * c));
        }
    }
}

void CCar::toggleLights()
{
    lightsOn = lightsOn != 0 ? 0 : 1;
    updateLights(false, 0.0f);
    // With the engine off the lamps stay dark whatever the switch says, so updateLights normally
    // finds no change to click for; this call makes the switch heard then.
    clickSwitch();
}

// Only the viewed car's head lamps throw their light: they come on at once and fade out; other
// cars' lamps stay dark.
void CCar::switchHeadlightBeam(bool shown)
{
    for (CSpotLight* lamp : headlights)
    {
        if (lamp == nullptr)
        {
            continue;
        }
        // The view is tested only when updateLights sees a change or is asked to refresh, so a car
        // that becomes the viewed one keeps its lamps as they are until then.
        if (!isViewed())
        {
            lamp->enabled = false;
        }
        else if (shown)
        {
            lamp->enabled = true;
            lamp->fadeTime = -1.0;
        }
        else
        {
            lamp->startFade(0.0f, 8.0f, 10.0f, 12.0f);
        }
    }
}

// The switch is heard from the driver's seat while the engine is quiet.
void CCar::clickSwitch()
{
    if (!engine.isRunning() && isViewed() && gCameraManager != nullptr &&
        gCameraManager->currentHidesTarget())
    {
        CSoundManager::playSound(switchSound, -1);
    }
}

void CCar::updateBrakeLights()
{
    bool on = braking != 0 && shells[0] == 0 && (stateFlags & KILLED) == 0;
    if (on)
    {
        // The lamps wait for the second frame after the last one without braking: if that was
        // frame 100, they stay dark in 101 and light from 102. A touch of the brake lasting one
        // frame therefore does not flash them.
        on = gGameClock.frameCount >= brakeStartFrame + 2;
    }
    else
    {
        // Each call without braking moves the start forward, so the wait begins anew with the next
        // press.
        brakeStartFrame = gGameClock.frameCount;
    }
    for (CLightFlare* flare : brakeFlares)
    {
        if (flare != nullptr)
        {
            flare->on = on ? 1 : 0;
        }
    }
}
