#pragma once

#include "core/CHierarchyNode.h"
#include "core/CRefCounted.h"

#include <cstdio>

class CMeshFile;

// The short splash of molten rock a magma shell leaves: a flat, fast-growing, fading copy of the
// "a_magma.six" mesh that drifts with 80 percent of the velocity given and ends 0.55 s of game
// time after its birth.
class CMagma : public CHierarchyNode
{
  public:
    static constexpr const char* MESH_FILE = "a_magma.six";
    static constexpr float LIFE_SECONDS = 0.55f;
    static constexpr float GROWTH_PER_SECOND = 120.0f;

    // age: seconds the blob has already lived. Without its mesh file the blob joins no list and
    // never draws.
    CMagma(const CVector3& position, const CVector3& velocity, float age);

    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    double birthTime;       // game seconds
    float fadeAlpha = 0.8f; // material alpha while drawn
    float growth = 0.03f;   // scale factor
    int32_t updateCount = 0;
    CVector3 blobPosition;
    CVector3 blobVelocity;
    CRef<CMeshFile> meshFile;

  private:
    // Every quick mesh's material gets the alpha.
    void setAlpha(float alpha);
};
