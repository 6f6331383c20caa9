/*
 * Picks one driving manoeuvre for an AI vehicle against a target and carries it out as a heading
 * and a speed on its CVehicleAI. selectManoeuvre turns the positions and headings of the two into
 * a distance band and two 45 degree sectors, reads a code from gManoeuvreTable and lets runCode
 * act on it; MIN_MAX_STYLE skips the table and goes to minMaxManoeuvre. The measurements travel in
 * a Situation built afresh for each choice. The min-max style alternates between ramming and
 * evading and keeps its phase in the AI's evading and evadeStart, so it needs repeated calls to
 * play out. Angles are radians measured as atan2(x, z): 0 along +z, growing toward +x.
 */
#include "ai/tactics/CombatManoeuvres.h"

#include "ai/AIObjectTests.h"
#include "ai/CVehicleAI.h"
#include "core/NumericHelpers.h"
#include "objects/CActor.h"
#include "vehicles/CCombatVehicle.h"

#include <algorithm>
#include <cmath>

// clang-format off
const int8_t gManoeuvreTable[MANOEUVRE_STYLES][DISTANCE_BANDS][SECTORS][SECTORS] = {
    {   // style 0
        {   // band 0
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  4,  5,  5,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 3,  2,  2,  2,  2,  0,  0,  0},
            { 7,  3,  2,  2,  4,  0,  0,  1},
            { 1,  2,  2,  2,  0,  0,  0,  0},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  5,  5,  4,  5},
        },
        {   // band 1
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  4,  5,  5,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 2,  2,  2,  2,  2,  0,  0,  0},
            { 7,  2,  2,  2,  4,  0,  0,  0},
            { 0,  2,  2,  2,  0,  0,  0,  0},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  5,  5,  4,  5},
        },
        {   // band 2
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  4,  4,  5,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 2,  2,  4,  4,  4,  0,  0,  0},
            { 7,  2,  2,  2,  4,  0,  0,  0},
            { 0,  2,  2,  2,  4,  4,  4,  0},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  5,  4,  4,  5},
        },
        {   // band 3
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  4,  4,  5,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 3,  3,  2,  2,  4,  2,  0,  1},
            { 7,  2,  2,  2,  4,  0,  0,  0},
            { 1,  3,  0,  0,  0,  0,  0,  1},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  5,  4,  4,  5},
        },
        {   // band 4
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  4,  4,  5,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 2,  2,  2,  2,  2,  2,  2,  2},
            { 3,  2,  2,  2,  4,  0,  0,  0},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  5,  4,  4,  5},
        },
    },
    {   // style 1
        {   // band 0
            { 7,  1,  8,  6,  6,  6,  8,  3},
            {10, 10,  4,  8,  8,  6,  6,  3},
            { 3,  3,  8,  8,  8,  8,  8,  8},
            { 2,  2,  8,  8,  8,  0,  0,  0},
            { 7,  3,  2,  2,  8,  0,  0,  1},
            { 0,  2,  2,  2,  8,  8,  8,  0},
            { 1,  8,  8,  8,  8,  8,  8,  1},
            {10,  1,  6,  6,  6,  6,  8, 10},
        },
        {   // band 1
            { 7,  1,  8,  6,  6,  6,  8,  0},
            {10, 10,  8,  6,  6,  6,  6,  3},
            { 3,  3,  8,  8,  8,  8,  8,  8},
            { 2,  2,  8,  8,  8,  8,  0,  0},
            { 7,  3,  2,  2,  8,  0,  0,  1},
            { 0,  2,  2,  8,  8,  8,  8,  0},
            { 1,  8,  8,  8,  6,  6,  8,  1},
            {10,  1,  6,  6,  6,  6,  8, 10},
        },
        {   // band 2
            { 7,  1,  6,  6,  6,  6,  6,  3},
            {10, 10,  8,  6,  6,  6,  6,  3},
            { 3,  3,  8,  8,  8,  8,  8,  8},
            { 2,  2,  4,  4,  4,  4,  0,  0},
            { 7,  3,  2,  4,  4,  4,  0,  1},
            { 0,  2,  2,  4,  4,  4,  4,  0},
            { 1,  4,  4,  4,  6,  6,  4,  1},
            {10,  1,  6,  6,  6,  6,  4, 10},
        },
        {   // band 3
            { 7,  1,  5,  6,  6,  6,  5,  3},
            {10, 10,  5,  5,  5,  6,  6,  3},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 2,  2,  4,  4,  4,  4,  0,  0},
            { 7,  3,  2,  4,  4,  4,  0,  1},
            { 0,  2,  2,  4,  4,  4,  4,  0},
            { 1,  4,  4,  4,  6,  6,  4,  1},
            {10,  1,  6,  6,  6,  6,  5, 10},
        },
        {   // band 4
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 2,  2,  4,  4,  4,  4,  0,  0},
            { 7,  3,  2,  4,  4,  4,  0,  1},
            { 0,  2,  2,  4,  4,  4,  4,  0},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  5,  5,  5,  5},
        },
    },
    {   // style 2
        {   // band 0
            { 7,  2,  2,  2,  0,  0,  0,  0},
            {10, 10, 10, 10, 10, 10, 10, 10},
            { 3,  3,  2,  2,  2,  2,  3,  3},
            { 3,  2,  2,  2,  2,  2,  2,  3},
            {11,  0,  0,  0,  4,  2,  2,  2},
            { 1,  1,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  0,  0,  0,  1},
            {10, 10, 10, 10, 10, 10, 10, 10},
        },
        {   // band 1
            { 7,  3,  3,  3,  0,  1,  1,  1},
            {10, 10, 10, 10, 10, 10, 10, 10},
            { 3,  2,  2,  2,  2,  2,  3,  3},
            { 3,  3,  2,  2,  2,  2,  2,  3},
            {11,  0,  0,  0,  4,  2,  2,  2},
            { 1,  1,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  0,  0,  0,  1},
            {10, 10, 10, 10, 10, 10, 10, 10},
        },
        {   // band 2
            {10,  3,  3,  5,  5,  5,  1,  1},
            { 3,  3,  3,  3,  3, 10,  3,  3},
            { 3,  3,  2,  2,  2,  2,  3,  3},
            { 3,  2,  2,  2,  2,  2,  2,  3},
            {11,  0,  0,  0,  4,  2,  2,  2},
            { 1,  1,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  0,  0,  0,  1},
            { 1,  1,  1, 10,  1,  1,  1,  1},
        },
        {   // band 3
            {10,  3,  5,  5,  5,  5,  5,  1},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  2,  2,  2,  2,  3,  3},
            { 3,  2,  2,  2,  2,  2,  2,  3},
            {11,  0,  0,  0,  4,  2,  2,  2},
            { 1,  1,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  0,  0,  0,  1},
            { 1,  1,  1,  1,  1,  1,  1,  1},
        },
        {   // band 4
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  4,  4,  6,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 2,  2,  2,  2,  2,  2,  2,  2},
            { 3,  2,  2,  2,  4,  0,  0,  0},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  6,  4,  4,  5},
        },
    },
    {   // style 3
        {   // band 0
            { 8,  8,  6,  6,  6,  6,  8,  8},
            { 8, 10,  4,  8,  8,  6,  6,  8},
            { 3,  3,  8,  8,  8,  8,  8,  8},
            { 2,  2,  8,  8,  8,  0,  0,  0},
            { 7,  3,  2,  2,  8,  0,  0,  1},
            { 0,  2,  2,  2,  8,  8,  8,  0},
            { 1,  8,  8,  8,  8,  8,  8,  1},
            {10,  1,  6,  6,  8,  8,  8, 10},
        },
        {   // band 1
            { 8,  8,  8,  6,  6,  6,  8,  8},
            { 8,  8,  8,  6,  6,  6,  6,  8},
            { 3,  3,  8,  8,  8,  8,  8,  8},
            { 2,  2,  8,  8,  8,  8,  0,  0},
            { 7,  2,  2,  2,  8,  0,  0,  0},
            { 0,  2,  2,  8,  8,  8,  8,  0},
            { 1,  8,  8,  8,  6,  6,  8,  1},
            { 8,  8,  6,  6,  6,  6,  8,  8},
        },
        {   // band 2
            { 6,  6,  6,  6,  6,  6,  6,  6},
            { 6,  6,  8,  6,  6,  6,  6,  6},
            { 2,  2,  4,  4,  4,  4,  4,  4},
            { 2,  2,  4,  4,  4,  4,  0,  0},
            { 7,  2,  2,  4,  4,  4,  0,  0},
            { 0,  2,  2,  4,  4,  4,  4,  0},
            { 0,  4,  4,  4,  6,  6,  4,  0},
            { 6,  6,  6,  6,  6,  6,  4,  6},
        },
        {   // band 3
            { 6,  6,  5,  6,  6,  6,  5,  6},
            { 6,  6,  5,  6,  5,  6,  6,  6},
            { 2,  2,  4,  4,  4,  4,  4,  4},
            { 2,  2,  4,  4,  4,  4,  0,  0},
            { 7,  2,  2,  4,  4,  4,  0,  1},
            { 0,  2,  2,  4,  4,  4,  4,  0},
            { 0,  4,  4,  4,  6,  6,  4,  0},
            { 6,  6,  6,  6,  5,  6,  5,  6},
        },
        {   // band 4
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 2,  2,  4,  4,  4,  4,  4,  4},
            { 2,  2,  4,  4,  4,  4,  0,  0},
            { 7,  2,  2,  4,  4,  4,  0,  0},
            { 0,  2,  2,  4,  4,  4,  4,  0},
            { 0,  4,  4,  4,  4,  4,  4,  0},
            { 5,  5,  5,  5,  5,  5,  5,  5},
        },
    },
    {   // style 4
        {   // band 0
            { 7,  0,  0,  0,  7,  2,  2,  2},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 7,  3,  3,  3,  7,  1,  1,  1},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
        },
        {   // band 1
            { 7,  0,  0,  0,  7,  2,  2,  2},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 7,  3,  3,  3,  7,  1,  1,  1},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
        },
        {   // band 2
            { 7,  0,  0,  0,  7,  2,  2,  2},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 7,  3,  3,  3,  7,  1,  1,  1},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
        },
        {   // band 3
            { 5,  5,  6,  6,  6,  6,  6,  5},
            { 5,  5,  4,  4,  6,  6,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 3,  3,  2,  2,  4,  2,  0,  1},
            { 7,  2,  2,  2,  4,  0,  0,  0},
            { 1,  3,  0,  0,  0,  0,  0,  1},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  6,  6,  4,  4,  5},
        },
        {   // band 4
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  4,  4,  6,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 2,  2,  2,  2,  2,  2,  2,  2},
            { 3,  2,  2,  2,  4,  0,  0,  0},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  6,  4,  4,  5},
        },
    },
    {   // style 5
        {   // band 0
            { 7,  0,  0,  0,  7,  2,  2,  2},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 7,  3,  3,  3,  7,  1,  1,  1},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
        },
        {   // band 1
            { 7,  0,  0,  0,  7,  2,  2,  2},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 7,  3,  3,  3,  7,  1,  1,  1},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
        },
        {   // band 2
            { 7,  0,  0,  0,  7,  2,  2,  2},
            { 0,  0,  0,  0,  0,  0,  0,  0},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 1,  1,  1,  1,  1,  1,  1,  1},
            { 7,  3,  3,  3,  7,  1,  1,  1},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
            { 3,  3,  3,  3,  3,  3,  3,  3},
        },
        {   // band 3
            {14, 14, 14, 14, 14, 14, 14, 14},
            {14, 14, 14, 14, 14, 14, 14, 14},
            { 3,  3, 14, 14, 14, 14, 14, 14},
            { 2,  2, 14, 14, 14, 14,  0,  0},
            { 7,  3,  2,  2, 14,  0,  0,  1},
            { 0,  2,  2, 14, 14, 14, 14,  0},
            { 1, 14, 14, 14,  6,  6, 14,  1},
            {14, 14,  6,  6,  6,  6, 14, 14},
        },
        {   // band 4
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 5,  5,  5,  5,  5,  5,  5,  5},
            { 3,  3,  4,  4,  4,  4,  4,  4},
            { 2,  2,  4,  4,  4,  4,  0,  0},
            { 7,  3,  2,  4,  4,  4,  0,  1},
            { 0,  2,  2,  4,  4,  4,  4,  0},
            { 1,  4,  4,  4,  4,  4,  4,  1},
            { 5,  5,  5,  5,  5,  5,  5,  5},
        },
    },
};
// clang-format on

namespace
{
// Serves both as the width of one table sector, an eighth of a turn, and as the angle by which
// veer turns the actor, so changing it changes both.
constexpr float QUARTER_PI = 0.7853982f;
constexpr float FULL_SPEED = 1000.0f; // saturates the throttle
constexpr float TARGET_MOVING = 1.0f; // a target slower than this counts as standing
// Stands in for the target's sector when none is measured. Sector 4 is centred on half a turn,
// which is what relativeSector gives when the actor is straight behind the target.
constexpr int32_t TARGET_FACING_AWAY = 4;

// What every manoeuvre may need, worked out once per choice.
struct Situation
{
    // The references tie a Situation to the call that built it, so it must not be kept. It is
    // filled by position in selectManoeuvre and minMaxManoeuvre, so a field that is added or moved
    // has to be matched in both initialisers.
    CActor& actor;
    CVehicleAI& ai;
    CEntity& target;
    float heading;       // the actor's
    float bearing;       // of the target from the actor
    float targetHeading; // 0 for a target that is not a vehicle
    float targetBearing; // of the actor from the target; 0 for a target that is not a vehicle
    float distance;      // horizontal
};

// Answers 0 when both points share the same x and z, where there is no direction to give. From the
// origin to (10, 0, 0) it is atan2(10, 0), about 1.57. Height plays no part.
float bearingOf(const CVector3& from, const CVector3& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    return dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz);
}

// Leaves out height, unlike the vector lengths used in pursueSpeed and interceptVelocity, so a
// target high above can fall in a near band and still count as far away there.
float horizontalDistance(const CVector3& a, const CVector3& b)
{
    return std::hypot(b.x - a.x, b.z - a.z);
}

CVector3 velocityOf(CEntity& entity)
{
    CVector3 v;
    entity.getVelocity(v);
    return v;
}

void fullSpeed(Situation& s) { s.ai.setSpeed(s.actor, FULL_SPEED); }
void rangeSpeed(Situation& s) { s.ai.setSpeed(s.actor, s.actor.getRangeFactor()); }

// The turn is added to the heading measured for this choice. Repeated calls therefore move the
// goal on with the actor and keep it turning, rather than letting it settle 45 degrees from where
// it began. A turn of 0 holds the present heading.
void veer(Situation& s, float turn, bool full)
{
    full ? fullSpeed(s) : rangeSpeed(s);
    s.ai.steerToHeading(s.actor, s.heading + turn);
}

// The point to drive at: an actor target where the two come closest (within 0.01 to 5
// seconds), anything else where it stands. Answers the vector from the actor to it.
CVector3 aimVector(Situation& s)
{
    CVector3 aim = s.target.transform.row(3);
    if (s.target.isKindOf(CActor::TAG))
    {
        // A negative time means the two are drawing apart and is raised to 0.01. Nearly equal
        // velocities give 1000000 and are cut to 5, so a target keeping pace is aimed at where it
        // will be in about five seconds.
        const float k =
            std::clamp(closestApproachTime(s.actor.transform.row(3), velocityOf(s.actor), aim,
                                           velocityOf(s.target)),
                       0.01f, 5.0f);
        // The time comes from straight-line velocities, but the position follows the target's
        // turning circle, so a turning target is led into its curve.
        aim = predictPosition(s.target, k);
    }
    return vectorSubtract(aim, s.actor.transform.row(3));
}

float headingOfVector(const CVector3& d) { return std::atan2(d.x, d.z); }

// The speed of pursue toward the aim vector d; q is how hard the actor is reversing its
// steering. A moving target that is not an actor is paced as a moving actor would be.
float pursueSpeed(Situation& s, const CVector3& d)
{
    const float st = s.target.getSpeed();
    // The gap left beyond a standoff of 20 units, measured to the aim point rather than to the
    // target itself. At 50 units g is 30; inside 20 units it stays 0.
    const float g = std::max(d.length() - 20.0f, 0.0f);
    const float q = std::fabs(s.ai.reverseSteer);
    const float range = s.actor.getRangeFactor();
    if (st < TARGET_MOVING)
    {
        if (q >= 0.1f)
        {
            return range;
        }
        // Slows down on the way to a standing target: a gap of 30 gives 14.5, and from a gap of 7
        // downward the speed stays at 3, so the actor keeps creeping instead of stopping.
        return g < 4.0f ? 3.0f : std::max((g - 1.0f) * 0.5f, 3.0f);
    }
    if (q < 0.1f)
    {
        if (g > 150.0f)
        {
            return FULL_SPEED;
        }
        if (g < 1.0f)
        {
            // Inside the standoff the actor drives slower than the target so that the gap can open
            // again: a target at 10 is followed at 7. Below a target speed of 4 the result is
            // above the target's own speed.
            return st * 0.5f + 2.0f;
        }
        // Matches the target's speed and adds a share of the gap to close it. With the target at
        // 10, a gap of 30 gives 10 + 0.4 * 29 = 21.6 and a gap of 100 gives 10 + 0.7 * 98 = 78.6.
        // The share steps up at 50, from 19.6 to about 33.6.
        return g <= 50.0f ? st + 0.4f * std::max(g - 1.0f, 2.0f)
                          : st + std::max((g - 2.0f) * 0.7f, 2.0f);
    }
    if (g >= 100.0f)
    {
        return range;
    }
    // From here the steering is being reversed with a gap under 100. c compares the two forward
    // axes, and above 0.7 they point within about 45 degrees of each other; e is negative when the
    // aim point lies behind the actor.
    const float c = s.actor.transform.row(2).dot(s.target.transform.row(2));
    const float e = d.dot(s.actor.transform.row(2));
    // Facing the same way with the aim point behind, the actor has overshot and drops to three
    // quarters of the target's speed plus 2, letting it catch up. Otherwise it drives 5 slower
    // than the target, but not below 2. A target at 20 gives 17 in the first case and 15 in the
    // second.
    return c > 0.7f && e < 0.0f ? 0.75f * st + 2.0f : std::max(st - 5.0f, 2.0f);
}

// One aim vector serves both heading and speed, so the two agree on the same predicted point.
// Steering comes first, so pursueSpeed reads reverseSteer as it stands after this call's steering.
void pursue(Situation& s)
{
    const CVector3 d = aimVector(s);
    s.ai.steerToHeading(s.actor, headingOfVector(d));
    s.ai.setSpeed(s.actor, pursueSpeed(s, d));
}

// Aims at the same predicted point as pursue but never eases off with distance, so it keeps no
// standoff.
void ram(Situation& s)
{
    const CVector3 d = aimVector(s);
    fullSpeed(s);
    s.ai.steerToHeading(s.actor, headingOfVector(d));
}

void intercept(Situation& s)
{
    const CVector3 u = interceptVelocity(s.actor, s.target);
    // A velocity with almost no horizontal part gives no usable direction, so the present heading
    // is kept instead of swinging to whatever atan2 makes of the remainder.
    const float heading =
        std::fabs(u.x) < 0.0001f && std::fabs(u.z) < 0.0001f ? s.heading : headingOfVector(u);
    s.ai.steerToHeading(s.actor, heading);
    if (s.target.getSpeed() >= TARGET_MOVING)
    {
        // The interception speed is used only while interceptValue is within 0.4 either way;
        // beyond that the actor falls back to its range factor. It is read after steerToHeading,
        // so keep that order.
        std::fabs(s.ai.interceptValue) <= 0.4f ? s.ai.setSpeed(s.actor, u.length() + 2.0f)
                                               : rangeSpeed(s);
        return;
    }
    // For a standing target, the actor first lines up to within 0.14 radians, about 8 degrees,
    // before the distance decides its speed.
    if (std::fabs(angleDelta(s.heading, heading)) >= 0.14f)
    {
        rangeSpeed(s);
        return;
    }
    // Slows toward 60 units: at 100 units the speed is 8, and from 75 units inward it stays at 3.
    s.ai.setSpeed(s.actor,
                  s.distance >= 60.0f ? std::max((s.distance - 60.0f) * 0.2f, 3.0f) : 3.0f);
}

// Pursue, but creep at speed 3 once near and aimed at the target.
void pursueSlow(Situation& s, float near, float aimed)
{
    pursue(s);
    if (s.distance < near && std::fabs(angleDelta(s.heading, s.bearing)) < aimed)
    {
        s.ai.setSpeed(s.actor, 3.0f);
    }
}

// Declared ahead because evadeTurn and runCode call each other. The recursion ends after one step,
// since evadeTurn passes on only 1 or 3.
void runCode(Situation& s, int32_t code);

// Turns away at full speed, to the side chosen from both bearings.
void evadeTurn(Situation& s)
{
    const float d1 = angleDelta(s.heading, s.bearing);
    const float d2 = angleDelta(s.targetHeading, s.targetBearing);
    // With the target in the front half, the actor turns left when d2 is negative; with it in the
    // rear half, the test is mirrored. When d2 is exactly 0 neither comparison holds and the turn
    // goes right.
    const bool left = std::fabs(d1) >= 1.5707964f ? d2 > 0.0f : d2 < 0.0f;
    runCode(s, left ? 1 : 3);
}

// The case numbers are the entries of gManoeuvreTable, so renumbering one means changing the table
// too. Codes 0 and 1 veer left, 2 and 3 right; in each pair the even code drives at the range
// factor and the odd one at full speed.
void runCode(Situation& s, int32_t code)
{
    switch (code)
    {
    case 0:
        veer(s, -QUARTER_PI, false);
        break;
    case 1:
        veer(s, -QUARTER_PI, true);
        break;
    case 2:
        veer(s, QUARTER_PI, false);
        break;
    case 3:
        veer(s, QUARTER_PI, true);
        break;
    case 4:
        pursue(s);
        break;
    case 5:
        ram(s);
        break;
    case 6:
        intercept(s);
        break;
    case 7:
        evadeTurn(s);
        break;
    case 8:
        pursueSlow(s, 24.0f, 0.15f);
        break;
    // Codes 10 and 11 keep straight on, the first at full speed and the second at the range
    // factor.
    case 10:
        veer(s, 0.0f, true);
        break;
    case 11:
        veer(s, 0.0f, false);
        break;
    // The same manoeuvre as code 8, but it starts creeping much farther out, at 140 units instead
    // of 24, and asks for a tighter aim, 0.1 radian instead of 0.15.
    case 14:
        pursueSlow(s, 140.0f, 0.1f);
        break;
    default:
        break; // 9, 12, 13 and anything else: nothing
    }
}
} // namespace

// Answers in which eighth of a turn direction b lies as seen from heading a. Sector 0 is centred
// on a, and the numbers rise with the angle. For a = 0 and b = 1.57, d becomes 1.96 and the answer
// is 2.
int32_t relativeSector(float a, float b)
{
    float d = b - a;
    if (b < a)
    {
        d += 6.2831855f;
    }
    // Shifts by half a sector so that sector 0 reaches 22.5 degrees to either side of a. The last
    // half sector before a full turn wraps to the start: a difference of 6.0 becomes 0.11 and
    // lands in sector 0 instead of 8.
    d = d <= 5.8904862f ? d + 0.3926991f : d - 5.8904862f;
    // Headings outside one turn of each other, or rounding at the top, stay within the table.
    return std::clamp(static_cast<int32_t>(std::floor(d / QUARTER_PI)), 0, SECTORS - 1);
}

// Each limit belongs to the band above it: 8.9 is band 0, 24 is band 2, and 200 or more is band 4.
// The negated comparison also sends a distance that is not a number to band 4, so the result can
// always index the five bands.
int32_t distanceBand(float distance)
{
    constexpr float LIMITS[] = {9.0f, 24.0f, 60.0f, 200.0f};
    int32_t band = 0;
    while (band < 4 && !(distance < LIMITS[band]))
    {
        ++band;
    }
    return band;
}

// The turning entity goes on along its circle: the yaw rate w turns its heading (atan2(x, z))
// by w per second, as the extrapolation of remote entities does, and it travels forward or
// backward by the sign of its turn factor (its driving direction; none counts as forward).
CVector3 predictPosition(CEntity& entity, float t)
{
    // Looks 0.09 seconds further ahead than asked, so even t = 0 answers a point in front of a
    // moving entity.
    const float tau = t + 0.09f;
    const CVector3 p = entity.transform.row(3);
    CVector3 spin;
    entity.getAngularVelocity(spin);
    const float w = spin.y;
    // Below this yaw rate the path is treated as a straight line. It also keeps the division by w
    // further down away from zero.
    if (std::fabs(w) < 0.05f)
    {
        return vectorAdd(p, vectorScale(tau, velocityOf(entity)));
    }
    const CVector3 right = entity.transform.row(0);
    const CVector3 forward = entity.transform.row(2);
    const float direction = entity.getTurnFactor() < 0.0f ? -1.0f : 1.0f;
    const float radius = direction * entity.getSpeed() / w; // signed: negative turning left
    const float turned = w * tau;
    // Moves along the arc: the sine part goes forward and the cosine part sideways. At speed 10
    // and w = 0.5 the radius is 20; after 2 seconds the entity has turned 1 radian and gone about
    // 16.8 forward and 9.2 to the right. For a left turn radius and sine are both negative, so
    // forward motion stays positive while the sideways part flips.
    return vectorAdd(p, vectorAdd(vectorScale(radius * std::sin(turned), forward),
                                  vectorScale(radius * (1.0f - std::cos(turned)),
                                              CVector3{right.x, 0.0f, right.z})));
}

// Here p and v are the first body's position and velocity, t and w the second's. The result is the
// time at which their distance is smallest if both hold their velocity; it is negative when that
// moment has passed, so callers have to clamp it. Closing at 10 on a standing target 50 ahead
// gives 500 / 100 = 5.
float closestApproachTime(const CVector3& p,
                          const CVector3& v,
                          const CVector3& t,
                          const CVector3& w)
{
    const CVector3 dv = vectorSubtract(w, v);
    const float squared = dv.dot(dv);
    // At a relative speed under 0.1 the distance hardly changes and the division would blow up, so
    // a very large time stands for no meeting.
    return squared < 0.01f ? 1000000.0f : dv.dot(vectorSubtract(p, t)) / squared;
}

CVector3 interceptVelocity(CActor& actor, CEntity& target)
{
    const CVector3 p = actor.transform.row(3);
    const CVector3 v = velocityOf(actor);
    const float s = actor.getSpeed();
    // A rough travel time that assumes the actor closes at its own speed plus 25: 50 units at
    // speed 25 give 1 second. The lower bound keeps the division by t from exploding at close
    // range, and the upper one limits how far ahead the target is predicted.
    const float t =
        std::clamp(vectorSubtract(target.transform.row(3), p).length() / (s + 25.0f), 0.4f, 1.75f);
    // The velocity that would bring the actor to the predicted point in exactly t seconds.
    const CVector3 w = vectorScale(1.0f / t, vectorSubtract(predictPosition(target, t), p));
    const float m = w.length();
    CVector3 u;
    if (m > 25.0f)
    {
        // Keeps the direction but takes 25 off the length, the same 25 that was added to the
        // actor's speed in the time estimate. A needed velocity of 50 becomes 25.
        u = vectorScale(1.0f - 25.0f / m, w);
    }
    else if (m >= 0.00001f)
    {
        // When 25 or less is needed, the length becomes nine tenths of the actor's present speed,
        // so it eases off as it arrives.
        u = vectorScale(0.9f * s / m, w);
    }
    else
    {
        u = vectorScale(1000.0f, w);
    }
    // Falls back to the full velocity w when the actor is moving away from u or standing still.
    // Without this, a standing actor needing 25 or less would get a zero velocity and no direction
    // to drive in.
    return u.dot(v) <= 0.0f ? w : u;
}

void minMaxManoeuvre(CActor& actor, CEntity& target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    const CVector3 p = actor.transform.row(3);
    const CVector3 t = target.transform.row(3);
    const float e2 = (t.x - p.x) * (t.x - p.x) + (t.z - p.z) * (t.z - p.z);
    if (ai->evading == 0)
    {
        // The bearings and the target's heading stay 0 because ram works from the positions and
        // velocities alone; use of another manoeuvre here would need them filled in.
        Situation s{actor, *ai, target, headingOf(actor), 0.0f, 0.0f, 0.0f, std::sqrt(e2)};
        ram(s);
        // The comparisons use squared distances, 625 for 25 units and 3600 for 60. The reduced
        // speed must come after ram, which sets full speed itself.
        if (e2 < 625.0f || e2 > 3600.0f)
        {
            rangeSpeed(s); // between 25 and 60 units the ram keeps its full speed
        }
        // Within 15 units the phase changes and the place is remembered, but this call has already
        // steered at the target; turning away begins with the next call.
        if (e2 < 225.0f)
        {
            ai->evadeStart = p;
            ai->evading = 1;
        }
        return;
    }
    ai->setSpeed(actor, FULL_SPEED);
    // The vector runs from the target to the actor, so the heading points straight away from the
    // target's present position.
    ai->steerToHeading(actor, std::atan2(p.x - t.x, p.z - t.z));
    const float fromStart = (p.x - ai->evadeStart.x) * (p.x - ai->evadeStart.x) +
                            (p.z - ai->evadeStart.z) * (p.z - ai->evadeStart.z);
    // Both values are squared: the evasion ends beyond 70 units from the target, or once the actor
    // is more than about 12.2 units from where it began. The next call then rams again.
    if (e2 > 4900.0f || fromStart > 150.0f)
    {
        ai->evading = 0;
    }
}

void selectManoeuvre(CActor& actor, CEntity* target, int32_t style)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    // Nothing is set on these returns, so the actor keeps its earlier heading and speed. The range
    // check, with MIN_MAX_STYLE branching off below, also guards the table index.
    if (ai == nullptr || target == nullptr || style < 0 || style > MIN_MAX_STYLE)
    {
        return;
    }
    if (style == MIN_MAX_STYLE)
    {
        minMaxManoeuvre(actor, *target);
        return;
    }
    const CVector3 p = actor.transform.row(3);
    const CVector3 t = target->transform.row(3);
    // The target's heading and bearing start at 0 and are filled in below only for a combat
    // vehicle, so evadeTurn works with zeros against other targets.
    Situation s{actor,           *ai,  *target, headingOf(actor),
                bearingOf(p, t), 0.0f, 0.0f,    horizontalDistance(p, t)};
    const int32_t own = relativeSector(s.heading, s.bearing);
    int32_t seen = TARGET_FACING_AWAY;
    auto* vehicle = dynamic_cast<CActor*>(target);
    if (vehicle != nullptr && vehicle->isKindOf(CCombatVehicle::TAG))
    {
        s.targetHeading = headingOf(*target);
        s.targetBearing = bearingOf(t, p);
        // With the flag set, the sector stays at facing away, though the real heading and bearing
        // are already stored and evadeTurn still uses them.
        if (vehicle->isFlag2Set() == 0)
        {
            seen = relativeSector(s.targetHeading, s.targetBearing);
        }
    }
    // The row is where the target lies from the actor, the column where the actor lies from the
    // target. With both heading along +z and the target 30 units ahead, the band is 2, own is 0
    // and seen is 4; style 1 holds a 6 there, so the actor intercepts.
    runCode(s, gManoeuvreTable[style][distanceBand(s.distance)][own][seen]);
}
