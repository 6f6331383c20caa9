#pragma once

#include "core/CVector3.h"

#include <cstdint>

class CActor;
class CEntity;

constexpr int MANOEUVRE_STYLES = 6; // styles with table rows; style 6 has its own manoeuvre
constexpr int DISTANCE_BANDS = 5;
constexpr int SECTORS = 8;
constexpr int32_t MIN_MAX_STYLE = 6;

// The manoeuvre code by [style][distance band][own sector][target sector]: the own sector is
// where the target lies seen from the actor, the target sector where the actor lies seen from
// the target.
extern const int8_t gManoeuvreTable[MANOEUVRE_STYLES][DISTANCE_BANDS][SECTORS][SECTORS];

// Chooses one manoeuvre for the style (0 to 6) from the distance and both bearings, and drives
// it through the actor's controller. Nothing happens without a target or a controller.
void selectManoeuvre(CActor& actor, CEntity* target, int32_t style);

// The 45-degree sector, 0 straight ahead, 2 on the right, 4 behind, 6 on the left, of the
// bearing b seen along the heading a (radians).
int32_t relativeSector(float a, float b);
// 0 below 9 units, 1 below 24, 2 below 60, 3 below 200, else 4.
int32_t distanceBand(float distance);
// Where the entity will be t + 0.09 seconds on: straight on while its yaw rate is below 0.05,
// else along the circle it is turning on at its present speed, radius speed / yaw rate.
CVector3 predictPosition(CEntity& entity, float t);
// When the two movers come closest; 1000000 when their velocities (nearly) agree.
float closestApproachTime(const CVector3& p,
                          const CVector3& v,
                          const CVector3& t,
                          const CVector3& w);
// The velocity the intercept manoeuvre steers along to meet the target.
CVector3 interceptVelocity(CActor& actor, CEntity& target);
// Style 6: rams until within 15 units, then drives straight away until 70 units off or about 12
// units from where it turned.
void minMaxManoeuvre(CActor& actor, CEntity& target);
