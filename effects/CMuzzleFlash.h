#pragma once

#include "core/CHierarchyNode.h"

class CSpotLight;

// The flash at a gun's mouth: a small mesh with an orange light that hangs under the gun's
// mount node, with a random roll, in a frame in which the gun fires. It goes off by itself
// when a frame passes without a renewal, so continuous fire flickers on and off.
class CMuzzleFlash : public CHierarchyNode
{
  public:
    static constexpr float LIGHT_RANGE = 8.0f;

    // The mesh file is shared through the name registry; a file that cannot be loaded leaves
    // the flash without a mesh, its light still working.
    CMuzzleFlash(const char* meshFileName, CHierarchyNode* mount);
    ~CMuzzleFlash() override;

    // Called with true in each firing frame; false takes the flash down.
    void show(bool on);
    void update(float dt) override;

    bool shown = false;
    int32_t shownFrame = -1;          // clock frame of the last switch-on
    CHierarchyNode* mountNode;        // not counted
    CSpotLight* flashLight = nullptr; // counted
};
