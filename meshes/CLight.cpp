/*
 * Adds the light of point, spot and directional lights to effect objects, meshes, terrain clusters
 * and single points. A point or spot light first claims the current pass, then takes its place
 * from its owner's world transform, moves into the mesh's space where a matrix is given, and adds
 * a falloff based on squared distance. The directional light has no position and overwrites most
 * colours instead of adding, so it has to run before the others. Colour factors are derived from
 * the current red, green and blue at the end of updateFade. The mesh routines share work tables
 * that later calls overwrite.
 */
#include "meshes/CLight.h"

#include "core/CGameClock.h"
#include "core/CHierarchyNode.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "meshes/CIndexedMesh.h"
#include "meshes/CMesh.h"
#include "meshes/CQuickMesh.h"
#include "meshes/MeshFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Number of the current lighting pass. A point or spot light that has already answered to this
// number stays silent until it changes.
int32_t gLightPass = 0;

namespace
{

constexpr float UNIT_LENGTH = 0.9999999f;
// A full cone angle of 60 degrees times this gives 0.5236, which is 30 degrees in radians.
constexpr float HALF_DEGREE = 0.008726646f; // pi / 360: half an angle in degrees, in radians
constexpr double FADE_SLICE = 0.05;         // seconds
constexpr float FADE_OFF_LEVEL = 2.0f;      // a fade below this on every channel turns off

// Work tables sized by the largest mesh lit so far; rewritten by every call.
std::vector<float> gLightDistances;  // squared distance from the light to each position
std::vector<CVector3> gLightVectors; // from each position to the light
std::vector<float> gSunTerms;        // the sun's squared cosine on each normal

// Grows the table when needed and never shrinks it, so entries past size may be left over from a
// larger mesh. The pointer holds only until a later call on the same table has to grow it.
template <typename T> T* workTable(std::vector<T>& table, size_t size)
{
    if (table.size() < size)
    {
        table.resize(size);
    }
    return table.data();
}

// Adds int(255 x amount), never below 0, to a channel byte, capped at 255.
uint32_t addToByte(uint32_t colour, int shift, float amount)
{
    const int current = static_cast<int>((colour >> shift) & 0xFF);
    // The amount is capped before the conversion to int, so a very bright light cannot exceed the
    // int range. An amount of 0.5 adds int(127.5) = 127.
    const int added = amount > 0.0f ? static_cast<int>(std::min(amount * 255.0f, 255.0f)) : 0;
    const int value = std::min(255, current + added);
    return (colour & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift);
}

uint32_t addToColour(uint32_t colour, float r, float g, float b)
{
    colour = addToByte(colour, 16, r);
    colour = addToByte(colour, 8, g);
    colour = addToByte(colour, 0, b);
    return colour | 0xFF000000u;
}

float squaredDistance(const CVector3& a, const CVector3& b)
{
    const CVector3 d = vectorSubtract(a, b);
    return d.dot(d);
}

// A zero vector is returned unchanged, which avoids a division by 0 when a vertex sits exactly at
// the light.
CVector3 unit(const CVector3& v)
{
    const float length = v.length();
    return length > 0.0f ? vectorScale(UNIT_LENGTH / length, v) : v;
}

// A mesh placed by matrix: false when the light cannot reach its sphere; else the light's
// position and axis in the mesh's space.
bool bringIntoMesh(const CMatrix43& matrix,
                   const CVector3& centre,
                   float radius,
                   float range,
                   CVector3& position,
                   CVector3& axis)
{
    // The reach test runs in world space, before position and axis are touched, so both keep their
    // values when the result is false.
    const CVector3 c = centre.transformPoint(matrix);
    const float reach = range + radius;
    if (squaredDistance(c, position) > reach * reach)
    {
        return false;
    }
    CVector3 local;
    // Moving into the mesh's space once spares transforming every vertex. Callers then compare
    // distances there with the world range, which agrees only when the matrix has no scale.
    matrix.inverseRotateVector(local, vectorSubtract(position, matrix.row(3)));
    position = local;
    // A separate result keeps axis intact while it is being read.
    CVector3 localAxis;
    matrix.inverseRotateVector(localAxis, axis);
    axis = localAxis;
    return true;
}

} // namespace

CLight::CLight(const char* lightName, int32_t lightTag, CHierarchyNode* ownerNode)
    : CNamedObject(lightName), owner(ownerNode), tag(lightTag)
{
}

// A light whose owner has died dies with it, so that the terrain drops it, and lets go of the
// owner, which may be destroyed before the light.
bool CLight::isAlive() const
{
    if (owner != nullptr && !owner->isAlive())
    {
        // The query is const but records the death in the light itself. Later calls then find no
        // owner and do not touch a node that may be gone.
        CLight* self = const_cast<CLight*>(this);
        self->setAlive(false);
        self->owner = nullptr;
    }
    return CNamedObject::isAlive();
}

// The base versions leave the colours alone, so a kind of light overrides only the cases it
// handles.
void CLight::lightQuickMesh(const CQuickMesh&, CVector3*, const CMatrix43*) {}

void CLight::addLightAt(const CVector3&, const CVector3&, uint32_t&) {}

void CLight::lightClusterVertices(const ClusterVertexSet&) {}

void CLight::lightMeshCorners(const CMesh&, const CMatrix43&, CVector3*) {}

void CLight::lightIndexedMesh(const CIndexedMesh&, const CMatrix43&, CVector3*) {}

// A light without a test of its own has no limit to its reach: while enabled it affects every
// sphere.
bool CLight::affectsSphere(float, float, float, float) const { return enabled; }

// Succeeds at most once in a row for the same gLightPass. The pass is used up even if the light
// then turns out to be too far away, so a caller has to change gLightPass before lighting the next
// target.
bool CLight::takePass()
{
    if (!enabled || lastPass == gLightPass)
    {
        return false;
    }
    lastPass = gLightPass;
    return true;
}

// Row 3 of the world transform is the translation.
CVector3 CLight::position() const
{
    return owner != nullptr ? owner->getWorldTransform(nullptr).row(3) : CVector3();
}

// The rates are the share of the current level lost per second, one for each channel. Only the
// parameters are stored here; the channels change in updateFade.
void CLight::startFade(float delay, float rateRed, float rateGreen, float rateBlue)
{
    fadeTime = gGameClock.elapsedTime() + delay;
    fadeRateRed = rateRed;
    fadeRateGreen = rateGreen;
    fadeRateBlue = rateBlue;
}

// A negative fadeTime means that no fade is set, and the channels simply follow their base values.
// Once a fade runs, fadeTime marks how far it has been worked out.
void CLight::updateFade()
{
    const double now = gGameClock.elapsedTime();
    if (fadeTime < 0.0 || now < fadeTime)
    {
        if (fadeTime >= 0.0)
        {
            fadeTime = now;
        }
        red = baseRed;
        blue = baseBlue;
        green = baseGreen;
    }
    else
    {
        // The decay is stepped in slices of at most 0.05 s, so a long frame gives nearly the same
        // result as several short ones. With red 200 and rate 2, one full slice gives 200 - 0.05 *
        // 200 * 2 = 180 and the next 162.
        while (now > fadeTime)
        {
            const auto dt = static_cast<float>(std::min(FADE_SLICE, now - fadeTime));
            // The floor of 0 matters for rates above 20, where one full slice would take off more
            // than the whole level.
            red = std::max(0.0f, red - dt * red * fadeRateRed);
            green = std::max(0.0f, green - dt * green * fadeRateGreen);
            blue = std::max(0.0f, blue - dt * blue * fadeRateBlue);
            fadeTime += dt;
            // A proportional decay only creeps towards 0, so a threshold has to end it. All three
            // channels must be below it.
            if (std::max({red, green, blue}) < FADE_OFF_LEVEL)
            {
                enabled = false;
            }
        }
    }
    // Has to come last, since the factors are computed from the channels set above.
    updateFactors();
}

CPointLight::CPointLight(
    const char* lightName, int32_t lightTag, CHierarchyNode* ownerNode, float reach, int32_t beam)
    : CLight(lightName, lightTag, ownerNode)
{
    // A beam of -1 asks for the default texture; it stays -1 when there is no display manager to
    // look it up.
    beamTexture = beam != -1 || gDisplayManager == nullptr
                      ? beam
                      : gDisplayManager->findTexture("litebeam.tga", TEXTURE_LOAD, 0);
    // The range must be set before updateFade, which ends by deriving the factors from it.
    range = reach;
    updateFade();
}

// Reads colour and range from a model frame, which must not be null. A frame without a mesh or
// material leaves the base colour at its default.
CPointLight* CPointLight::constructFromFrame(const char* lightName,
                                             int32_t lightTag,
                                             CHierarchyNode* ownerNode,
                                             const MeshFrame* frame,
                                             int32_t beam)
{
    CPointLight* light = new CPointLight(lightName, lightTag, ownerNode, 0.0f, beam);
    const CMaterial* material = frame->mesh ? frame->mesh->firstMaterial() : nullptr;
    if (material != nullptr)
    {
        light->baseRed = 255.0f * material->red;
        light->baseGreen = 255.0f * material->green;
        light->baseBlue = 255.0f * material->blue;
    }
    // Marks the light as not fading, so that the updateFade below copies the new base colour into
    // the current one.
    light->fadeTime = -1.0;
    // The distance to this marker frame sets the range. Without the marker the range stays 0 and
    // the light adds nothing.
    const MeshFrame* reach = findFrameByName("ldistance", const_cast<MeshFrame*>(frame), 0, false);
    if (reach != nullptr)
    {
        light->range = vectorSubtract(reach->transform.row(3), frame->transform.row(3)).length();
    }
    light->updateFade();
    return light;
}

// A light of range 0 lights nothing: its factors stay 0 instead of dividing by 0.
void CPointLight::updateFactors()
{
    // The factor is later multiplied by range squared minus distance squared, so the sum comes to
    // red / 255 * 0.5 * (1 - d2 / r2). A red of 255 adds 0.5 at the light itself, 0.375 at half
    // the range and 0 at the full range.
    const float k = range > 0.0f ? 0.5f / (range * range * 255.0f) : 0.0f;
    factorRed = red * k;
    factorGreen = green * k;
    factorBlue = blue * k;
}

void CPointLight::lightObject(const EffectLightRecord& record, CVector3& colour)
{
    if (!takePass())
    {
        return;
    }
    const CVector3 at(record.position[0], record.position[1], record.position[2]);
    // Working with squares avoids a square root; a value of 0 or less means the object is out of
    // range.
    const float f = range * range - squaredDistance(position(), at);
    if (f > 0.0f)
    {
        colour = vectorAdd(colour, {factorRed * f, factorGreen * f, factorBlue * f});
    }
}

void CPointLight::lightQuickMesh(const CQuickMesh& quick,
                                 CVector3* colours,
                                 const CMatrix43* matrix)
{
    if (!takePass())
    {
        return;
    }
    CVector3 p = position();
    CVector3 axis;
    // Without a matrix the positions are compared with the light's world position as they are, and
    // the sphere test is skipped.
    if (matrix != nullptr &&
        !bringIntoMesh(*matrix, quick.sphereCentre, quick.sphereRadius, range, p, axis))
    {
        return;
    }
    // Distances are worked out once per position, since several vertices may share one.
    float* distances = workTable(gLightDistances, quick.positions.size());
    for (size_t i = 0; i < quick.positions.size(); ++i)
    {
        distances[i] = squaredDistance(p, quick.positions[i]);
    }
    const float r2 = range * range;
    const float w = quick.dynamicLightWeight;
    for (size_t k = 0; k < quick.vertices.size(); ++k)
    {
        const float f = r2 - distances[quick.vertices[k].positionIndex];
        if (f > 0.0f)
        {
            colours[k] =
                vectorAdd(colours[k], {factorRed * f * w, factorGreen * f * w, factorBlue * f * w});
        }
    }
}

// The normal is ignored: a point light brightens a surface whichever way it faces.
void CPointLight::addLightAt(const CVector3& at, const CVector3&, uint32_t& colour)
{
    if (!takePass())
    {
        return;
    }
    const float f = range * range - squaredDistance(position(), at);
    if (f > 0.0f)
    {
        colour = addToColour(colour, f * factorRed, f * factorGreen, f * factorBlue);
    }
}

void CPointLight::lightClusterVertices(const ClusterVertexSet& set)
{
    if (!takePass())
    {
        return;
    }
    const CVector3 p = position();
    const CVector3 centre(set.sphere[0], set.sphere[1], set.sphere[2]);
    // Generous on purpose of rejection only: with range 10 and a sphere of radius 5 the limit is
    // 25, though nothing beyond 15 can be lit. The test on each vertex below decides the rest.
    const float reach = 2.0f * range + set.sphere[3];
    if (squaredDistance(centre, p) > reach * reach)
    {
        return;
    }
    for (int32_t i = 0; i < set.count; ++i)
    {
        LitVertex& v = set.vertices[i];
        const float f = range * range - squaredDistance(p, {v.x, v.y, v.z});
        if (f > 0.0f)
        {
            v.payload[0] =
                addToColour(v.payload[0], f * factorRed, f * factorGreen, f * factorBlue);
        }
    }
}

// The colours array holds one entry per face corner, in face order, so it needs room for the sum
// of all corner counts.
void CPointLight::lightMeshCorners(const CMesh& mesh, const CMatrix43& matrix, CVector3* colours)
{
    if (!takePass())
    {
        return;
    }
    CVector3 p = position();
    CVector3 axis;
    if (!bringIntoMesh(matrix, mesh.sphereCentre, mesh.sphereRadius, range, p, axis))
    {
        return;
    }
    float* distances = workTable(gLightDistances, mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i)
    {
        distances[i] = squaredDistance(p, mesh.positions[i]);
    }
    // Runs on across faces and is not reset for each one.
    size_t k = 0;
    for (const MeshFace& face : mesh.faces)
    {
        for (int32_t c = 0; c < face.cornerCount; ++c, ++k)
        {
            const float f = range * range - distances[face.corners[c].positionIndex];
            if (f > 0.0f)
            {
                colours[k] =
                    vectorAdd(colours[k], {factorRed * f, factorGreen * f, factorBlue * f});
            }
        }
    }
}

// Here colours has one entry per welded vertex, not one per face corner.
void CPointLight::lightIndexedMesh(const CIndexedMesh& mesh,
                                   const CMatrix43& matrix,
                                   CVector3* colours)
{
    if (!takePass())
    {
        return;
    }
    CVector3 p = position();
    CVector3 axis;
    if (!bringIntoMesh(matrix, mesh.sphereCentre, mesh.sphereRadius, range, p, axis))
    {
        return;
    }
    for (size_t k = 0; k < mesh.vertices.size(); ++k)
    {
        const float f =
            range * range - squaredDistance(p, mesh.positions[mesh.vertices[k].position]);
        if (f > 0.0f)
        {
            colours[k] = vectorAdd(colours[k], {factorRed * f, factorGreen * f, factorBlue * f});
        }
    }
}

// A light without an owner affects no sphere. Touching at exactly the reach still counts.
bool CPointLight::affectsSphere(float x, float y, float z, float radius) const
{
    if (!enabled || owner == nullptr)
    {
        return false;
    }
    const float reach = radius + range;
    return squaredDistance(owner->transform.row(3), {x, y, z}) <= reach * reach;
}

CSpotLight::CSpotLight(const char* lightName,
                       int32_t lightTag,
                       CHierarchyNode* ownerNode,
                       float reach,
                       float coneAngle1,
                       float coneAngle2,
                       int32_t beam)
    : CLight(lightName, lightTag, ownerNode), angle1(coneAngle1), angle2(coneAngle2)
{
    beamTexture = beam != -1 || gDisplayManager == nullptr
                      ? beam
                      : gDisplayManager->findTexture("litebeam.tga", TEXTURE_LOAD, 0);
    range = reach;
    // A full angle of 60 degrees gives sin(30 degrees) = 0.5.
    sinHalfAngle1 = std::sin(angle1 * HALF_DEGREE);
    sinHalfAngle2 = std::sin(angle2 * HALF_DEGREE);
    updateFade();
}

void CSpotLight::updateFactors()
{
    const float k = range > 0.0f ? 0.5f / (range * range * 255.0f) : 0.0f;
    factorRed = red * k;
    factorGreen = green * k;
    factorBlue = blue * k;
    // The wider of the two angles sets the cone. Angles of 40 and 60 give a half angle of 30
    // degrees, so cosInner is 0.866, and cosOuter, at 45 degrees, is 0.707.
    const float h = std::max(angle1, angle2) * HALF_DEGREE;
    cosInner = std::cos(h);
    cosOuter = std::cos(1.5f * h);
}

// Scales f by the place in the cone: full inside the inner edge, falling linearly in the cosine to
// 0 at the outer edge. With the edges at 0.866 and 0.707, a cosine of 0.75 keeps about 0.27 of f.
// Both vectors must be of unit length. A negative f keeps its sign or becomes 0, so callers test
// the result only once.
float CSpotLight::coneStrength(float f, const CVector3& axis, const CVector3& unitFromLight) const
{
    const float w = axis.dot(unitFromLight);
    if (w < cosOuter)
    {
        return 0.0f;
    }
    // When both edges are equal this branch cannot be reached, because the test above has already
    // returned; the division below therefore has a non-zero divisor.
    if (w < cosInner)
    {
        return f * (w - cosOuter) / (cosInner - cosOuter);
    }
    return f;
}

void CSpotLight::lightObject(const EffectLightRecord& record, CVector3& colour)
{
    if (!takePass())
    {
        return;
    }
    // Row 3 of this matrix serves as the light's position and row 2 as the axis of its beam.
    const CMatrix43 world = owner != nullptr ? owner->getWorldTransform(nullptr) : CMatrix43();
    const CVector3 p = world.row(3);
    const CVector3 toLight =
        vectorSubtract(p, {record.position[0], record.position[1], record.position[2]});
    // The cone test needs the direction from the light to the object, hence the sign change.
    const float f = coneStrength(range * range - toLight.dot(toLight), world.row(2),
                                 vectorScale(-1.0f, unit(toLight)));
    if (f > 0.0f)
    {
        colour = vectorAdd(colour, {factorRed * f, factorGreen * f, factorBlue * f});
    }
}

void CSpotLight::lightQuickMesh(const CQuickMesh& quick, CVector3* colours, const CMatrix43* matrix)
{
    if (!takePass())
    {
        return;
    }
    const CMatrix43 world = owner != nullptr ? owner->getWorldTransform(nullptr) : CMatrix43();
    CVector3 p = world.row(3);
    CVector3 axis = world.row(2);
    // Position and axis move into the mesh's space together, so that the distance and cone tests
    // both work on untransformed positions.
    if (matrix != nullptr &&
        !bringIntoMesh(*matrix, quick.sphereCentre, quick.sphereRadius, range, p, axis))
    {
        return;
    }
    float* distances = workTable(gLightDistances, quick.positions.size());
    CVector3* vectors = workTable(gLightVectors, quick.positions.size());
    for (size_t i = 0; i < quick.positions.size(); ++i)
    {
        const CVector3 toLight = vectorSubtract(p, quick.positions[i]);
        distances[i] = toLight.dot(toLight);
        // Normalised here because coneStrength takes a cosine; the zero vector of a vertex at the
        // light stays zero.
        vectors[i] = unit(toLight);
    }
    const float r2 = range * range;
    const float w = quick.dynamicLightWeight;
    for (size_t k = 0; k < quick.vertices.size(); ++k)
    {
        const uint32_t i = quick.vertices[k].positionIndex;
        const float f = coneStrength(r2 - distances[i], axis, vectorScale(-1.0f, vectors[i]));
        if (f > 0.0f)
        {
            colours[k] =
                vectorAdd(colours[k], {factorRed * f * w, factorGreen * f * w, factorBlue * f * w});
        }
    }
}

// Uses the surface normal in place of coneStrength: the light falls off with the angle between
// beam and surface and with the angle from the surface to the light.
void CSpotLight::addLightAt(const CVector3& at, const CVector3& normal, uint32_t& colour)
{
    if (!takePass())
    {
        return;
    }
    const CMatrix43 world = owner != nullptr ? owner->getWorldTransform(nullptr) : CMatrix43();
    const CVector3 toLight = vectorSubtract(world.row(3), at);
    const float d2 = toLight.dot(toLight);
    const float f = range * range - d2;
    const float facing = world.row(2).dot(normal);
    const float b = toLight.dot(normal);
    // Rejects points out of range, surfaces turned the same way as the beam, and surfaces with the
    // light behind them. Since b is above 0 afterwards, toLight is not zero and d2 can be divided
    // by.
    if (f <= 0.0f || facing > 0.0f || b <= 0.0f)
    {
        return;
    }
    const float a = -facing;
    // Dividing b squared by d2 gives the squared cosine between normal and light without a square
    // root. For a beam straight onto the surface (a = 1) and a light 45 degrees off the normal, s
    // is half of f.
    const float s = f * (a * b) * (a * b) / d2;
    colour = addToColour(colour, factorRed * s, factorGreen * s, factorBlue * s);
}

void CSpotLight::lightClusterVertices(const ClusterVertexSet& set)
{
    if (!takePass())
    {
        return;
    }
    const CMatrix43 world = owner != nullptr ? owner->getWorldTransform(nullptr) : CMatrix43();
    const CVector3 p = world.row(3);
    const CVector3 axis = world.row(2);
    const CVector3 centre(set.sphere[0], set.sphere[1], set.sphere[2]);
    const float reach = 2.0f * range + set.sphere[3];
    if (squaredDistance(centre, p) > reach * reach)
    {
        return;
    }
    for (int32_t i = 0; i < set.count; ++i)
    {
        LitVertex& v = set.vertices[i];
        const CVector3 toLight = vectorSubtract(p, {v.x, v.y, v.z});
        const float d2 = toLight.dot(toLight);
        const float f = range * range - d2;
        if (f <= 0.0f)
        {
            continue;
        }
        // Normals come either one per vertex or through an index table, whose entries are masked
        // before use.
        const CVector3& n = set.normalIndices == nullptr
                                ? set.normals[i]
                                : set.normals[set.normalIndices[i] & set.indexMask];
        const float a = -axis.dot(n);
        const float b = toLight.dot(n);
        // Both tests are needed before squaring, which would turn a negative cosine into light on
        // the wrong side.
        if (a > 0.0f && b > 0.0f)
        {
            const float s = f * a * b * a * b / d2;
            v.payload[0] =
                addToColour(v.payload[0], factorRed * s, factorGreen * s, factorBlue * s);
        }
    }
}

void CSpotLight::lightMeshCorners(const CMesh& mesh, const CMatrix43& matrix, CVector3* colours)
{
    if (!takePass())
    {
        return;
    }
    const CMatrix43 world = owner != nullptr ? owner->getWorldTransform(nullptr) : CMatrix43();
    CVector3 p = world.row(3);
    CVector3 axis = world.row(2);
    if (!bringIntoMesh(matrix, mesh.sphereCentre, mesh.sphereRadius, range, p, axis))
    {
        return;
    }
    float* distances = workTable(gLightDistances, mesh.positions.size());
    CVector3* vectors = workTable(gLightVectors, mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i)
    {
        // Left unnormalised, as the division by d2 below accounts for the length.
        vectors[i] = vectorSubtract(p, mesh.positions[i]);
        distances[i] = vectors[i].dot(vectors[i]);
    }
    size_t k = 0;
    for (const MeshFace& face : mesh.faces)
    {
        // Since k advances in the loop header, a skipped corner still uses up its colour entry and
        // the later ones stay aligned.
        for (int32_t c = 0; c < face.cornerCount; ++c, ++k)
        {
            const MeshCorner& corner = face.corners[c];
            const float d2 = distances[corner.positionIndex];
            const float f = range * range - d2;
            // A corner without a valid normal gets nothing from a spot light.
            if (f <= 0.0f || corner.normalIndex >= mesh.normals.size())
            {
                continue;
            }
            const CVector3& n = mesh.normals[corner.normalIndex];
            const float a = -axis.dot(n);
            const float b = vectors[corner.positionIndex].dot(n);
            if (a > 0.0f && b > 0.0f)
            {
                const float s = f * (a * b) * (a * b) / d2;
                colours[k] =
                    vectorAdd(colours[k], {factorRed * s, factorGreen * s, factorBlue * s});
            }
        }
    }
}

void CSpotLight::lightIndexedMesh(const CIndexedMesh& mesh,
                                  const CMatrix43& matrix,
                                  CVector3* colours)
{
    if (!takePass())
    {
        return;
    }
    const CMatrix43 world = owner != nullptr ? owner->getWorldTransform(nullptr) : CMatrix43();
    CVector3 p = world.row(3);
    CVector3 axis = world.row(2);
    if (!bringIntoMesh(matrix, mesh.sphereCentre, mesh.sphereRadius, range, p, axis))
    {
        return;
    }
    // Position and normal are looked up through separate indices, as the two were welded
    // separately.
    for (size_t k = 0; k < mesh.vertices.size(); ++k)
    {
        const IndexedVertex& vertex = mesh.vertices[k];
        const CVector3 toLight = vectorSubtract(p, mesh.positions[vertex.position]);
        const float d2 = toLight.dot(toLight);
        const float f = range * range - d2;
        if (f <= 0.0f)
        {
            continue;
        }
        const CVector3& n = mesh.normals[vertex.normal];
        const float a = -axis.dot(n);
        const float b = toLight.dot(n);
        if (a > 0.0f && b > 0.0f)
        {
            const float s = f * (a * b) * (a * b) / d2;
            colours[k] = vectorAdd(colours[k], {factorRed * s, factorGreen * s, factorBlue * s});
        }
    }
}

// Tests only the range and not the cone, so a sphere beside or behind the beam can also be
// reported as affected.
bool CSpotLight::affectsSphere(float x, float y, float z, float radius) const
{
    if (!enabled || owner == nullptr)
    {
        return false;
    }
    const float reach = radius + range;
    return squaredDistance(owner->transform.row(3), {x, y, z}) <= reach * reach;
}

CDirectionalLight::CDirectionalLight() : CLight("Sun", 1, nullptr) { updateFade(); }

// Stores the level and its product with the current colour on a 0 to 1 scale: level 0.4 with red
// 255 gives 0.4. The products hold the colour as it was at this call.
void CDirectionalLight::setAmbient(float level)
{
    ambient = level;
    ambientRed = level * red / 255.0f;
    ambientGreen = level * green / 255.0f;
    ambientBlue = level * blue / 255.0f;
}

void CDirectionalLight::setDiffuse(float level)
{
    diffuse = level;
    diffuseRed = level * red / 255.0f;
    diffuseGreen = level * green / 255.0f;
    diffuseBlue = level * blue / 255.0f;
}

// The cosine is squared, so light drops faster away from the sun: 0.5 leaves a quarter of the
// diffuse part. Negative cosines are cut to 0 first, leaving the ambient part alone.
CVector3 CDirectionalLight::sunColour(float cosine) const
{
    return sunColourOfTerm(cosine > 0.0f ? cosine * cosine : 0.0f);
}

CVector3 CDirectionalLight::sunColourOfTerm(float s) const
{
    return {diffuseRed * s + ambientRed, diffuseGreen * s + ambientGreen,
            diffuseBlue * s + ambientBlue};
}

// The sun term of every normal, once per normal rather than once per vertex that uses it.
const float* CDirectionalLight::sunTerms(const CVector3* normals, size_t count, const CVector3& l)
{
    // The returned pointer refers to the shared table, so its values last only until the next
    // call. The direction l must be in the same space as the normals.
    float* terms = workTable(gSunTerms, count);
    for (size_t j = 0; j < count; ++j)
    {
        const float cosine = normals[j].dot(l);
        terms[j] = cosine > 0.0f ? cosine * cosine : 0.0f;
    }
    return terms;
}

// Replaces the colour with full diffuse plus ambient light, as a single object has no normal to
// weigh.
void CDirectionalLight::lightObject(const EffectLightRecord&, CVector3& colour)
{
    colour = {ambientRed + diffuseRed, ambientGreen + diffuseGreen, ambientBlue + diffuseBlue};
}

void CDirectionalLight::lightQuickMesh(const CQuickMesh& quick,
                                       CVector3* colours,
                                       const CMatrix43* matrix)
{
    CVector3 l = direction;
    if (matrix != nullptr)
    {
        // Turning the sun's direction into the mesh's space once spares turning every normal into
        // world space.
        matrix->inverseRotateVector(l, direction);
    }
    const float* terms = sunTerms(quick.normals.data(), quick.normals.size(), l);
    for (size_t k = 0; k < quick.vertices.size(); ++k)
    {
        colours[k] = sunColourOfTerm(terms[quick.vertices[k].normalIndex]);
    }
}

void CDirectionalLight::addLightAt(const CVector3&, const CVector3& normal, uint32_t& colour)
{
    const float d = normal.dot(direction);
    // A surface turned away from the sun becomes opaque black, dropping what the colour held;
    // otherwise the sun is added to it.
    if (d <= 0.0f)
    {
        colour = 0xFF000000u;
        return;
    }
    const CVector3 c = sunColour(d);
    colour = addToColour(colour, c.x, c.y, c.z);
}

void CDirectionalLight::lightClusterVertices(const ClusterVertexSet& set)
{
    // Scales by 256 and caps at 255, so 0.5 gives 128 and 1.0 gives 255.
    const auto channel = [](float value)
    { return static_cast<uint32_t>(std::min(255.0f, std::floor(256.0f * value))); };
    for (int32_t i = 0; i < set.count; ++i)
    {
        const float d = direction.dot(set.normals[i]);
        // Vertices turned away from the sun get no ambient part here, unlike in the mesh routines.
        if (d <= 0.0f)
        {
            set.vertices[i].payload[0] = 0xFF000000u;
            continue;
        }
        const CVector3 c = sunColour(d);
        set.vertices[i].payload[0] =
            0xFF000000u | channel(c.x) << 16 | channel(c.y) << 8 | channel(c.z);
    }
}

void CDirectionalLight::lightMeshCorners(const CMesh& mesh,
                                         const CMatrix43& matrix,
                                         CVector3* colours)
{
    CVector3 l;
    matrix.inverseRotateVector(l, direction);
    size_t k = 0;
    for (const MeshFace& face : mesh.faces)
    {
        for (int32_t c = 0; c < face.cornerCount; ++c, ++k)
        {
            const uint16_t n = face.corners[c].normalIndex;
            // A corner without a valid normal counts as cosine 0 and gets the ambient colour only.
            colours[k] = sunColour(n < mesh.normals.size() ? mesh.normals[n].dot(l) : 0.0f);
        }
    }
}

void CDirectionalLight::lightIndexedMesh(const CIndexedMesh& mesh,
                                         const CMatrix43& matrix,
                                         CVector3* colours)
{
    CVector3 l;
    matrix.inverseRotateVector(l, direction);
    // Terms are indexed by welded normal, so vertices that share a normal share one dot product.
    const float* terms = sunTerms(mesh.normals.data(), mesh.normals.size(), l);
    for (size_t k = 0; k < mesh.vertices.size(); ++k)
    {
        colours[k] = sunColourOfTerm(terms[mesh.vertices[k].normal]);
    }
}
