/*
 * Moves a free rigid body under its weight and two support forces, then stops it where a corner of
 * its box meets the ground. update records the start of the step, has the contact solver find the
 * support forces and integrates. applyPendingMotion then looks for corners that ended below the
 * ground and, on a crossing, replays the step only up to it. The two halves share startCorners,
 * lastStep and the body's previous state, so the ground stop relies on an update having run
 * before.
 */
#include "physics/CRigidBodyObject.h"

#include "core/CGameConfig.h"
#include "objects/ObjectBuilders.h"
#include "physics/CContactPoint.h"
#include "physics/CRigidBody.h"
#include "terrain/CTerrain.h"

#include <cmath>

CKindBuilder<CRigidBodyObject> gRigidBodyObjectBuilder("Rigid_Body_Object");

namespace
{

const CVector3 SUPPORT_POINTS[2] = {{-0.5f, -2.0f, 0.5f}, {-0.5f, -2.0f, -0.5f}};
const CVector3 UP{0.0f, 1.0f, 0.0f};
constexpr float INTO_GROUND = -0.001f;
constexpr float NO_BOUND = 1e16f;
constexpr float NO_CROSSING = 100000.0f;

CVector3 rotated(const CVector3& v, const CMatrix43& m)
{
    CVector3 out;
    m.rotateVector(out, v);
    return out;
}

CVector3 bodyPosition(const CRigidBody& body)
{
    CVector3 p;
    return body.getPosition(p);
}

CVector3 bodyAngularVelocity(const CRigidBody& body)
{
    CVector3 w;
    return body.getAngularVelocity(w);
}

// Solves the k x k system m x = r in place by Gaussian elimination with partial pivoting.
void solveLinear(float* m, float* r, int k)
{
    for (int col = 0; col < k; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < k; ++row)
        {
            if (std::fabs(m[row * k + col]) > std::fabs(m[pivot * k + col]))
            {
                pivot = row;
            }
        }
        for (int j = 0; j < k; ++j)
        {
            std::swap(m[col * k + j], m[pivot * k + j]);
        }
        std::swap(r[col], r[pivot]);
        const float diagonal = m[col * k + col];
        // No usable pivot is left in this column; it is skipped, and its unknown comes out as 0 in
        // the last loop.
        if (diagonal == 0.0f)
        {
            continue;
        }
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed. Rows (2 1 | 5) and (1 3 | 10) become (2 0 | 2) and (0 2.5 | 7.5), giving 1 and
        // 3.
        for (int row = 0; row < k; ++row)
        {
            if (row == col)
            {
                continue;
            }
            const float factor = m[row * k + col] / diagonal;
            for (int j = col; j < k; ++j)
            {
                m[row * k + j] -= factor * m[col * k + j];
            }
            r[row] -= factor * r[col];
        }
    }
    for (int i = 0; i < k; ++i)
    {
        const float diagonal = m[i * k + i];
        r[i] = diagonal != 0.0f ? r[i] / diagonal : 0.0f;
    }
}

// Unordered contact indices. add checks neither duplicates nor room; the solver keeps an index in
// at most one of its two sets, so n entries at most are needed.
struct IndexSet
{
    void add(int index) { items[count++] = index; }
    // The last entry moves into the removed one's place.
    void remove(int index)
    {
        for (int i = 0; i < count; ++i)
        {
            if (items[i] == index)
            {
                items[i] = items[--count];
                return;
            }
        }
    }
    bool contains(int index) const
    {
        for (int i = 0; i < count; ++i)
        {
            if (items[i] == index)
            {
                return true;
            }
        }
        return false;
    }
    int items[MAX_SOLVER_CONTACTS] = {};
    int count = 0;
};

} // namespace

// Adds up, at each contact point, the acceleration from gravity, from the change of spin without
// torque and from the circular motion, then projects it on the normal. A negative result points
// against the normal and calls for a force. Each entityA must already have its rigid body.
void computeContactAccelerations(const CContactPoint* contacts, int n, float* b)
{
    for (int i = 0; i < n; ++i)
    {
        const CRigidBody& body = *contacts[i].entityA->rigidBody;
        const CVector3 r = vectorSubtract(contacts[i].point, bodyPosition(body));
        const CVector3 w = bodyAngularVelocity(body);
        // The same weight the step applies, so the supports exactly carry it.
        const CVector3 external{gGravityVector[0] * body.mass, gGravityVector[1] * body.mass,
                                gGravityVector[2] * body.mass};
        const CVector3 gyroscopic = vectorCross(
            rotated(vectorCross(body.worldAngularMomentum, w), body.worldInverseInertia), r);
        const CVector3 centripetal = vectorCross(w, vectorCross(w, r));
        b[i] = contacts[i].normal.dot(
            vectorAdd(vectorAdd(vectorScale(body.inverseMass, external), gyroscopic), centripetal));
    }
}

// Entry (i, j) is the acceleration along normal i at point i for a unit force along normal j at
// point j: a shift of the whole body plus a turning part. A contact straight below the centre with
// an upward normal has no lever, so its diagonal entry is just the inverse mass.
void buildContactMatrix(const CContactPoint* contacts, int n, float* a)
{
    for (int i = 0; i < n; ++i)
    {
        const CRigidBody& body = *contacts[i].entityA->rigidBody;
        const CVector3 ri = vectorSubtract(contacts[i].point, bodyPosition(body));
        for (int j = 0; j < n; ++j)
        {
            const CVector3 rj = vectorSubtract(contacts[j].point, bodyPosition(body));
            const CVector3& nj = contacts[j].normal;
            const CVector3 turn =
                vectorCross(rotated(vectorCross(rj, nj), body.worldInverseInertia), ri);
            a[i * n + j] =
                contacts[i].normal.dot(vectorAdd(vectorScale(body.inverseMass, nj), turn));
        }
    }
}

// Starts from zero forces and brings one contact d after another to rest. Clamped contacts carry
// force at zero acceleration, and their forces are adjusted while d is driven so that they stay
// there; unclamped ones have given up their force. With a single contact, b = -10 and a = 0.5, the
// step is 10 / 0.5 = 20, so f = 20 and the acceleration becomes -10 + 20 x 0.5 = 0.
void solveContactForces(const float* a, const float* b, float* f, int n)
{
    float acc[MAX_SOLVER_CONTACTS];
    for (int i = 0; i < n; ++i)
    {
        acc[i] = b[i];
        f[i] = 0.0f;
    }
    IndexSet clamped;
    IndexSet unclamped;
    for (int d = 0; d < n; ++d)
    {
        // A contact already separating needs no force; driving it would pull it back.
        if (!(acc[d] < 0.0f))
        {
            continue;
        }
        // Each pass moves one contact between the sets; bounded so a degenerate system ends.
        for (int pass = 0; pass < 4 * n + 4; ++pass)
        {
            float df[MAX_SOLVER_CONTACTS] = {};
            df[d] = 1.0f;
            const int k = clamped.count;
            if (k > 0)
            {
                float m[MAX_SOLVER_CONTACTS * MAX_SOLVER_CONTACTS];
                float r[MAX_SOLVER_CONTACTS];
                for (int i = 0; i < k; ++i)
                {
                    for (int j = 0; j < k; ++j)
                    {
                        m[i * k + j] = a[clamped.items[i] * n + clamped.items[j]];
                    }
                    // The right side is the negated effect of a unit force on d, so the solved
                    // changes cancel it at the clamped contacts.
                    r[i] = -a[clamped.items[i] * n + d];
                }
                solveLinear(m, r, k);
                for (int i = 0; i < k; ++i)
                {
                    df[clamped.items[i]] = r[i];
                }
            }
            float da[MAX_SOLVER_CONTACTS];
            for (int i = 0; i < n; ++i)
            {
                da[i] = 0.0f;
                for (int j = 0; j < n; ++j)
                {
                    da[i] += a[i * n + j] * df[j];
                }
            }
            // Finds the longest step before something changes: d comes to rest, a clamped force
            // falls to 0 or an unclamped acceleration falls to 0. A clamped force of 6 that
            // changes by -2 per unit allows a step of 3. On a tie the candidate tested first
            // stays, d before the others.
            float s = NO_BOUND;
            int limit = -1;
            if (da[d] > 0.0f)
            {
                limit = d;
                s = -acc[d] / da[d];
            }
            for (int c = 0; c < clamped.count; ++c)
            {
                const int i = clamped.items[c];
                if (df[i] < 0.0f && -f[i] / df[i] < s)
                {
                    s = -f[i] / df[i];
                    limit = i;
                }
            }
            for (int c = 0; c < unclamped.count; ++c)
            {
                const int i = unclamped.items[c];
                if (da[i] < 0.0f && -acc[i] / da[i] < s)
                {
                    s = -acc[i] / da[i];
                    limit = i;
                }
            }
            if (limit < 0)
            {
                // Nothing bounds the drive: the contact cannot be brought to rest; leave it.
                break;
            }
            // Accelerations of contacts not yet driven move too, so their turn starts from the
            // forces already found.
            for (int i = 0; i < n; ++i)
            {
                f[i] += s * df[i];
                acc[i] += s * da[i];
            }
            // A limiting contact from either set changes sides and d is driven on with the new
            // sets; when d itself is the limit it is at rest, joins the clamped ones and ends the
            // drive.
            if (clamped.contains(limit))
            {
                clamped.remove(limit);
                unclamped.add(limit);
            }
            else if (unclamped.contains(limit))
            {
                unclamped.remove(limit);
                clamped.add(limit);
            }
            else
            {
                clamped.add(limit);
                break;
            }
        }
    }
}

CRigidBodyObject::CRigidBodyObject(const char* objectName, const CRecordCursor* cursor)
    : CActor(objectName, cursor, 0)
{
    options |= OPTION_MOBILE;
    setLightingHook(1);
}

// Recomputes the box and its corners on each call, but builds a body only when there is none, so
// an existing one keeps its mass and inertia.
void CRigidBodyObject::activate()
{
    if (!computeBoundingBox(boxMin, boxMax))
    {
        // Without geometry the box is a point, not the empty box's huge extents.
        boxMin = {};
        boxMax = {};
    }
    if (rigidBody == nullptr)
    {
        // The box minimum stands for the half extents; the inertia uses only their squares.
        setRigidBody(new CRigidBody(MASS, transform, boxMin));
    }
    const CVector3& lo = boxMin;
    const CVector3& hi = boxMax;
    const CVector3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z},
                                 {lo.x, lo.y, hi.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, hi.z},
                                 {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
    std::copy(std::begin(corners), std::end(corners), std::begin(bodyCorners));
    CEntity::activate();
}

void CRigidBodyObject::update(float dt)
{
    if (rigidBody == nullptr)
    {
        return;
    }
    // A long frame is cut, not split: 0.25 s moves the body by 0.1 s. lastStep keeps the cut value
    // because the ground stop scales the time really stepped.
    dt = std::min(dt, MAX_STEP);
    lastStep = dt;
    // The corners and the body's state must both be recorded before integrate overwrites the
    // transform and the state.
    transform.transformPoints(startCorners, bodyCorners, 8);
    rigidBody->savePreviousState();
    CContactPoint supports[2] = {
        CContactPoint(this, nullptr, SUPPORT_POINTS[0].transformPoint(transform), UP),
        CContactPoint(this, nullptr, SUPPORT_POINTS[1].transformPoint(transform), UP)};
    float b[2];
    float a[4];
    float f[2];
    computeContactAccelerations(supports, 2, b);
    buildContactMatrix(supports, 2, a);
    solveContactForces(a, b, f, 2);
    CVector3 force{gGravityVector[0] * MASS, gGravityVector[1] * MASS, gGravityVector[2] * MASS};
    CVector3 torque;
    for (int i = 0; i < 2; ++i)
    {
        const CVector3 push = vectorScale(f[i], supports[i].normal);
        force = vectorAdd(force, push);
        CVector3 local;
        // The lever and push are in world axes; their torque is turned into the body's own axes
        // before it is accumulated.
        transform.inverseRotateVector(
            local, vectorCross(vectorSubtract(supports[i].point, bodyPosition(*rigidBody)), push));
        torque = vectorAdd(torque, local);
    }
    rigidBody->addForceAndTorque(force, torque);
    rigidBody->integrate(transform, dt);
    // integrate leaves the accumulators filled; without this the weight would count twice in the
    // second step.
    rigidBody->clearForces();
    if (firstChild != nullptr)
    {
        firstChild->update(dt);
    }
    syncBodyToTransform();
}

void CRigidBodyObject::applyPendingMotion(int) { stopAtGround(lastStep); }

void CRigidBodyObject::stopAtGround(float dt)
{
    dt = std::min(dt, MAX_STEP);
    const std::optional<GroundCrossing> crossing = findGroundCrossing();
    if (crossing)
    {
        // The fraction becomes seconds: a crossing at 0.5 of a 0.1 s step replays 0.05 s.
        advanceFromPrevious(dt * crossing->fraction);
    }
}

std::optional<CRigidBodyObject::GroundCrossing> CRigidBodyObject::findGroundCrossing()
{
    if (rigidBody == nullptr)
    {
        return std::nullopt;
    }
    transform.transformPoints(currentCorners, bodyCorners, 8);
    float best = NO_CROSSING;
    int corner = -1;
    bool found = false;
    CVector3 velocity;
    rigidBody->getVelocity(velocity);
    const CVector3 w = bodyAngularVelocity(*rigidBody);
    for (int i = 0; i < 8; ++i)
    {
        const CVector3& now = currentCorners[i];
        const CVector3& then = startCorners[i];
        CVector3 normal{0.0f, 1.0f, 0.0f};
        const float h = groundHeightAt(now.x, now.y, now.z, &normal, nullptr, false);
        if (!(now.y < h))
        {
            continue;
        }
        found = true;
        const float h0 = groundHeightAt(then.x, then.y, then.z, nullptr, nullptr, false);
        // Corner and ground heights are both taken as straight lines over the step; c is the
        // height where they meet and t the fraction at that moment. For a corner falling from 2 to
        // -1 over ground rising from 0 to 1, c = 2 / 4 = 0.5 and t = 1.5 / 3 = 0.5.
        const float c = (then.y * h - now.y * h0) / ((then.y + h) - now.y - h0);
        const float t = (then.y - c) / (then.y - now.y);
        // A negative fraction means the corner began below the ground and sank further: from -1 to
        // -2 over ground at 0 gives t = -1.
        if (t < 0.0f)
        {
            found = corner >= 0;
            continue;
        }
        if (t < best)
        {
            const CVector3 v =
                vectorAdd(velocity, vectorCross(w, vectorSubtract(now, bodyPosition(*rigidBody))));
            if (normal.dot(v) < INTO_GROUND)
            {
                best = t;
                corner = i;
            }
            else
            {
                found = corner >= 0;
            }
        }
    }
    // A fraction above 1 belongs to a corner that began below the ground and rose without getting
    // out, so it did not cross within this step.
    if (found && corner >= 0 && best >= 0.0f && best <= 1.0f)
    {
        return GroundCrossing{best, corner};
    }
    return std::nullopt;
}

// t is in seconds, not a fraction. The body must exist, which holds here because
// findGroundCrossing reports nothing without one.
void CRigidBodyObject::advanceFromPrevious(float t)
{
    rigidBody->restorePreviousState();
    CMatrix43 moved;
    rigidBody->integrate(moved, t);
    rigidBody->integrateSecondary(moved, t);
    transform = moved;
    syncBodyToTransform();
}

// Keeps both velocities and takes the pose from the transform; setState also rebuilds the world
// inertia terms that the contact solver reads in the next update.
void CRigidBodyObject::syncBodyToTransform()
{
    CVector3 velocity;
    rigidBody->getVelocity(velocity);
    rigidBody->setState(transform, velocity, bodyAngularVelocity(*rigidBody));
}
