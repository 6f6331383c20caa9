#pragma once

#include "core/CVector3.h"

#include <cstdint>
#include <vector>

class CMapWall;
class CTerrain;

// Keeps a moving body's reference point out of the terrain's map walls with springs: each
// update follows the point's move, finds the wall edges it has passed behind and pushes back
// along each edge's normal with a spring and damper on the depth. Up to four edges push at once.
class CMapWallContact
{
  public:
    static constexpr int MAX_CONTACTS = 4;
    static constexpr int MAX_CELLS = 1024;

    struct Contact
    {
        uint8_t active = 0;
        int32_t edge = 0;
        CMapWall* wall = nullptr;
        float stiffness = 40000.0f; // k
        float damping = 20000.0f;   // c
        float depth = 0.0f;
        float lastDepth = 0.0f;
        float force = 0.0f; // along the edge normal
    };

    // k = 12 x mass, c = 3 sqrt(mass k) for every contact; the contacts stay as they are.
    void setup(float mass, const CVector3& start);
    // True when some edge pushed during this update.
    bool update(const CVector3& newPosition, float dt);
    const CVector3& getForce() const { return totalForce; }
    bool isTouching() const;
    // The terrain clusters along a move: both ends for a short one, else a walk in 32-unit steps
    // along the major axis with the clusters one minor step to either side. Cells may repeat.
    static void collectCells(const CTerrain& terrain,
                             const CVector3& from,
                             const CVector3& to,
                             std::vector<int32_t>& out);

    Contact contacts[MAX_CONTACTS];
    CVector3 position;
    CVector3 freePosition; // the last position with no contact active
    CVector3 totalForce;   // of the last update

  private:
    void springStep(Contact& contact, float dt);
    // false once all four contacts are taken.
    bool sweep(const CVector3& from, const CVector3& to, float dt, bool& touched);
};
