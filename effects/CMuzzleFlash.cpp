/*
 * Keeps a mesh and a spot light ready from construction on and switches them together: show links
 * the flash under the mount and enables the light, or undoes both. update calls show(false) once
 * the clock has left the frame of the switch-on. The flash holds one reference to the light and
 * only borrows the mount.
 */
#include "effects/CMuzzleFlash.h"

#include "core/CGameClock.h"
#include "core/CNameRegistry.h"
#include "core/CRandom.h"
#include "meshes/CLight.h"
#include "meshes/CMeshFile.h"
#include "terrain/CTerrain.h"

CMuzzleFlash::CMuzzleFlash(const char* meshFileName, CHierarchyNode* mount)
    : CHierarchyNode(nullptr, nullptr), mountNode(mount)
{
    const CRef<CMeshFile> file = gNameRegistry != nullptr
                                     ? CMeshFile::loadShared(*gNameRegistry, meshFileName)
                                     : CMeshFile::load(meshFileName);
    if (file && file->root() != nullptr)
    {
        buildFromFrame(file->root(), true);
    }
    flashLight = new CSpotLight(nullptr, 3, mountNode, LIGHT_RANGE, 90.0f, 90.0f, -1);
    if (gTerrain != nullptr)
    {
        gTerrain->addLight(flashLight);
    }
    flashLight->enabled = false;
    flashLight->baseRed = 255.0f;
    flashLight->baseGreen = 192.0f;
    flashLight->baseBlue = 128.0f;
    flashLight->fadeTime = -1.0;
    flashLight->updateFade();
}

CMuzzleFlash::~CMuzzleFlash()
{
    if (gTerrain != nullptr)
    {
        gTerrain->removeLight(flashLight);
    }
    flashLight->release();
}

void CMuzzleFlash::show(bool on)
{
    const auto now = static_cast<int32_t>(gGameClock.frameCount);
    // Example: firing in frames 10, 11 and 12 lights 10, turns 11 dark and lights 12, because
    // shownFrame stays 10 through the dark frame.
    if (now - shownFrame == 1)
    {
        on = false; // lit in the previous frame: this one stays dark
    }
    if (on == shown)
    {
        return;
    }
    shown = on;
    flashLight->enabled = on;
    flashLight->fadeTime = -1.0;
    if (on)
    {
        shownFrame = now;
        transform.setRotationZ(static_cast<float>(crtRand() - 16383) * 0.05f);
        mountNode->addChild(this);
        addRef(); // the link's reference
    }
    else
    {
        detach();
        // Comes last, since it gives back the reference taken at switch-on, which may be the one
        // that keeps the flash alive.
        release();
    }
}

void CMuzzleFlash::update(float)
{
    if (shown && static_cast<int32_t>(gGameClock.frameCount) != shownFrame)
    {
        show(false);
    }
}
