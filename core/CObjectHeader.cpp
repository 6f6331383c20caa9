/*
 * Holds an object's meshes, placement, lighting records and collision state, and answers height
 * and sweep queries against the current mesh. The mesh slots own references, while the current
 * mesh is a plain pointer to one slot's mesh, so a change of slot or set also drops the light
 * lists and dent copies. Collision compares bounding spheres first, then, when detail is asked
 * for, sweeps a segment through the mesh faces with the same point-in-face test that the height
 * query uses.
 */
#include "core/CObjectHeader.h"

#include "core/CObjectLink.h"
#include "core/MissionTokens.h"
#include "meshes/CIndexedMesh.h"
#include "meshes/CMesh.h"
#include "meshes/CQuickMesh.h"

#include <cmath>
#include <cstring>
#include <strings.h>

// Nothing allocates from "nodisplay": it exists as a static heap, hidden from the display by its
// name.
CNamedHeap gNoDisplayHeap("nodisplay", 0, 0);
CNamedHeap gObjectClassHeap("Object_Class", 0x10000, 0);
CNamedHeap gStaticLightDataHeap("Static Light Data", 0, 0);

namespace
{

float component(const CVector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

float squared(const CVector3& v) { return v.dot(v); }

// Point-in-face test over the face's triangle fan, in the plane that drops the normal's
// dominant axis.
bool insideFan(const CMesh& mesh, const MeshFace& face, const CVector3& point)
{
    const float a = std::fabs(face.plane[0]);
    const float b = std::fabs(face.plane[1]);
    const float c = std::fabs(face.plane[2]);
    int u = 1;
    int v = 2; // x dropped: (y, z)
    if (!(a > b && a > c))
    {
        if (b > a && b > c)
        {
            u = 2; // y dropped: (z, x)
            v = 0;
        }
        else
        {
            u = 0; // z dropped: (x, y)
            v = 1;
        }
    }
    auto at = [&](int corner) -> const CVector3&
    { return mesh.positions[face.corners[corner].positionIndex]; };
    const CVector3& a0 = at(0);
    const float p1 = component(point, u) - component(a0, u);
    const float p2 = component(point, v) - component(a0, v);
    for (int k = 1; k + 1 < face.cornerCount; ++k)
    {
        const float e11 = component(at(k), u) - component(a0, u);
        const float e12 = component(at(k), v) - component(a0, v);
        const float e21 = component(at(k + 1), u) - component(a0, u);
        const float e22 = component(at(k + 1), v) - component(a0, v);
        const float det = e22 * e11 - e21 * e12;
        if (det == 0.0f)
        {
            continue;
        }
        // Solves p = su * e1 + sv * e2. With e1 = (2, 0), e2 = (0, 2) and p = (0.5, 1), det is 4,
        // sv is 0.5 and su is 0.25; their sum of 0.75 is within 1, so the point is inside.
        const float sv = (e11 * p2 - e12 * p1) / det;
        if (sv < 0.0f || sv > 1.0f)
        {
            continue;
        }
        // Dividing by the larger component of e1 avoids a zero divisor, since both being zero
        // would have made det zero.
        const float su =
            std::fabs(e12) <= std::fabs(e11) ? (p1 - sv * e21) / e11 : (p2 - sv * e22) / e12;
        if (su >= 0.0f && su + sv <= 1.0f)
        {
            return true;
        }
    }
    return false;
}
} // namespace

CObjectHeader::CObjectHeader(const char* objectName) : CNamedObject(objectName) {}

CObjectHeader::~CObjectHeader()
{
    for (CMesh*& slot : meshSlots)
    {
        if (slot != nullptr)
        {
            slot->release();
            slot = nullptr;
        }
    }
    currentMesh = nullptr;
    freeLightLists();
}

bool CObjectHeader::isKindOf(uint32_t tag) const { return tag == TAG; }

void CObjectHeader::setBoundingSphere(float, float, float, float) {}

void CObjectHeader::computeBoundingSphere() {}

void CObjectHeader::scale(float factor)
{
    for (int i = 0; i < 3; ++i)
    {
        transform.m[3][i] *= factor;
    }
    localCentre.scale(factor);
    localRadius *= factor;
    for (CMesh* mesh : meshSlots)
    {
        if (mesh != nullptr)
        {
            mesh->scale(factor);
        }
    }
    resetStaticLighting();
}

void CObjectHeader::reservedHook(int) {}

CMesh* CObjectHeader::getCurrentMesh() const { return currentMesh; }

CMesh* CObjectHeader::getBaseMesh() const { return meshSlots[0]; }

void CObjectHeader::setLodMesh(CMesh* mesh, int slot) { placeLodMesh(mesh, slot, true); }

// Each filled slot owns one reference to its mesh. Null empties the slot, and an index out of
// range changes nothing.
void CObjectHeader::placeLodMesh(CMesh* mesh, int slot, bool withSphere)
{
    if (slot < 0 || slot >= MESH_SLOTS)
    {
        return;
    }
    freeLightLists();
    dentCopies.clear();
    // The new reference is taken before the old one is given back, so placing the mesh a slot
    // already holds cannot destroy it in between.
    if (mesh != nullptr)
    {
        mesh->addRef();
    }
    if (meshSlots[slot] != nullptr)
    {
        meshSlots[slot]->release();
    }
    meshSlots[slot] = mesh;
    if (slot == 0)
    {
        currentMeshSet = 0;
        currentMesh = mesh;
        if (withSphere)
        {
            computeBoundingSphere();
        }
    }
    else if (currentMeshSet == slot)
    {
        currentMesh = mesh; // never leave the current mesh pointing at a released slot
    }
    resetStaticLighting();
}

void CObjectHeader::buildRenderMesh()
{
    if (currentMesh != nullptr)
    {
        renderMesh = CRef<CIndexedMesh>::adopt(new CIndexedMesh(*currentMesh));
    }
}

void CObjectHeader::update(float) {}

void CObjectHeader::applyPendingMotion(int) {}

// Takes the point in the mesh's own space, as no transform is applied. Without a current mesh the
// result is 0 and normal is left untouched; with a mesh but no matching face the result is -1e16.
float CObjectHeader::surfaceHeightAt(float x, float y, float z, CVector3* normal)
{
    if (currentMesh == nullptr)
    {
        return 0.0f;
    }
    float reference = y;
    bool found = false;
    CVector3 normalValue(0.0f, 0.0f, 0.0f);
    for (const MeshFace& face : currentMesh->faces)
    {
        const float a = face.plane[0];
        const float b = face.plane[1];
        const float c = face.plane[2];
        if (!(b > 0.7f) || face.cornerCount < 3)
        {
            continue;
        }
        // The plane equation solved for y: for the plane (0, 1, 0, -5) h is 5, and a reference of
        // 4 accepts it because the gap of 1 is below 2.
        const float h = -(a * x + c * z + face.plane[3]) / b;
        if (std::fabs(h - reference) < 2.0f)
        {
            normalValue = CVector3(std::fabs(a), std::fabs(b), std::fabs(c));
            if (insideFan(*currentMesh, face, CVector3(x, h, z)))
            {
                found = true;
                // Later faces are measured against the height just found, not the caller's y: from
                // y = 0, heights of 1.5 and then 3 are both accepted.
                reference = h;
            }
        }
    }
    if (normal != nullptr)
    {
        *normal = normalValue;
    }
    return found ? reference : -1e16f;
}

// Finds where the path from p0 to p1 goes through a face from its front side. The search ends at
// the first hit in face order, and t is written only on a hit.
bool CObjectHeader::sweepFaces(const CVector3& p0,
                               const CVector3& p1,
                               float thickness,
                               const CMesh& mesh,
                               float& t,
                               float slopeLimit)
{
    const CVector3 span = vectorSubtract(p1, p0);
    for (const MeshFace& face : mesh.faces)
    {
        if (!(std::fabs(face.plane[1]) < slopeLimit) || face.cornerCount < 3)
        {
            continue;
        }
        const CVector3 n(face.plane[0], face.plane[1], face.plane[2]);
        const float e0 = n.dot(p0) + face.plane[3];
        const float e1 = n.dot(p1) + face.plane[3];
        const float along = n.dot(span);
        // e0 and e1 are the signed distances of the two ends from the plane. The start must lie in
        // front and the end behind, each eased by thickness; a path parallel to the plane has no
        // crossing to compute.
        if (!(e0 + thickness > 0.0f && e1 - thickness <= 0.0f) || along == 0.0f)
        {
            continue;
        }
        // The fraction of the span at the plane itself: e0 = 3 and e1 = -1 give along = -4 and a
        // hit of 0.75. With a thickness of 1, e0 = 3 and e1 = 0.5 also pass, and hit is then 1.2,
        // beyond p1.
        const float hit = -e0 / along;
        if (hit >= 0.0f)
        {
            CVector3 point = span;
            point.scale(hit);
            point.addAssign(p0);
            if (insideFan(mesh, face, point))
            {
                t = hit;
                return true;
            }
        }
    }
    return false;
}

// The matrices passed in place the two objects, not their transform fields, so positions other
// than the stored ones can be tested. Only a probe accepts an other without a mesh.
bool CObjectHeader::sweptHit(CObjectHeader* other,
                             float& t,
                             const CMatrix43& selfMatrix,
                             const CMatrix43& otherMatrix,
                             const CVector3& from,
                             bool detailed,
                             bool probe)
{
    if (currentMesh == nullptr || other == nullptr)
    {
        return false;
    }
    const CMesh* otherMesh = other->getCurrentMesh();
    if (!probe && otherMesh == nullptr)
    {
        return false;
    }
    float reach = currentMesh->sphereRadius;
    const CVector3 c1 = localCentre.transformPoint(selfMatrix);
    CVector3 c2;
    if (otherMesh == nullptr)
    {
        c2 = CVector3(otherMatrix.m[3][0], otherMatrix.m[3][1], otherMatrix.m[3][2]);
        reach += 0.1f;
    }
    else
    {
        c2 = other->localCentre.transformPoint(otherMatrix);
        reach += otherMesh->sphereRadius;
    }
    const float reach2 = reach * reach;
    const CVector3 d = vectorSubtract(c1, from);
    const CVector3 m = vectorSubtract(c1, c2);
    bool hit = squared(d) <= reach2 || squared(m) <= reach2;
    if (!hit)
    {
        const float mm = squared(m);
        const float tc = mm < 0.00001f ? t : d.dot(m) / mm;
        CVector3 p = m;
        p.scale(t);
        p = vectorSubtract(d, p);
        hit = tc < t || squared(p) <= reach2;
    }
    if (!hit)
    {
        return false;
    }
    // The coarse answer stops at the spheres and leaves t as the caller passed it.
    if (!detailed)
    {
        markCollided(other);
        other->markCollided(this);
        return true;
    }
    // Face planes are stored in mesh space, so both ends of the path are brought there; the
    // fraction along the path is the same in either space.
    CMatrix43 inverse;
    selfMatrix.inverse(inverse);
    const CVector3 localFrom = from.transformPoint(inverse);
    const CVector3 localTo = c2.transformPoint(inverse);
    const float thickness = probe ? other->localRadius : 0.0f;
    // The limit of 0.7 leaves out the floor-like faces that surfaceHeightAt works with; for unit
    // normals, 1.0 leaves out only level faces.
    if (sweepFaces(localFrom, localTo, thickness, *currentMesh, t, probe ? 1.0f : 0.7f))
    {
        collided = 1;
        other->collided = 1;
        return true;
    }
    return false;
}

bool CObjectHeader::collideMoving(CObjectHeader* other,
                                  float& t,
                                  const CMatrix43& selfMatrix,
                                  const CMatrix43& otherMatrix,
                                  const CVector3& from,
                                  bool detailed)
{
    return sweptHit(other, t, selfMatrix, otherMatrix, from, detailed, false);
}

bool CObjectHeader::collideProbe(CObjectHeader* other,
                                 float& t,
                                 const CMatrix43& selfMatrix,
                                 const CMatrix43& otherMatrix,
                                 const CVector3& from,
                                 bool detailed)
{
    return sweptHit(other, t, selfMatrix, otherMatrix, from, detailed, true);
}

void CObjectHeader::markCollided(CObjectHeader*) { collided = 1; }

void CObjectHeader::setMarked(bool flag)
{
    flags = flag ? (flags | FLAG_MARKED) : (flags & ~FLAG_MARKED);
}

void CObjectHeader::setHidden(bool flag, bool)
{
    flags = flag ? (flags | FLAG_HIDDEN) : (flags & ~FLAG_HIDDEN);
}

// Builds one record per quick mesh, in the same order, with one colour per vertex. Old records go
// even when static lighting is off, which leaves the list empty.
void CObjectHeader::resetStaticLighting()
{
    staticLights.clear();
    if (currentMesh == nullptr || noStaticLighting != 0)
    {
        return;
    }
    for (const auto& quick : currentMesh->quickMeshes)
    {
        StaticLightRecord record;
        record.colours.resize(quick->vertices.size());
        staticLights.push_back(std::move(record));
    }
}

// The mesh may be shared with other objects, so dents go into private copies, made at the first
// impact and kept until a mesh is placed or a set selected.
void CObjectHeader::deformMesh(const CVector3& impactPoint, const CVector3& impulse, float speed)
{
    if (currentMesh == nullptr)
    {
        return;
    }
    const auto& rest = currentMesh->quickMeshes;
    if (dentCopies.empty())
    {
        for (const auto& quick : rest)
        {
            std::unique_ptr<CQuickMesh> copy = CQuickMesh::copyConstruct(*quick);
            if (quick->isKindOf(ENV_QUICK_MESH_TAG))
            {
                copy = std::make_unique<CEnvQuickMesh>(std::move(*copy));
                copy->receivesProjectedLight = false;
            }
            dentCopies.push_back(std::move(copy));
        }
    }
    for (size_t i = 0; i < dentCopies.size() && i < rest.size(); ++i)
    {
        dentCopies[i]->applyDent(*rest[i], impactPoint, impulse, speed);
    }
}

void CObjectHeader::setLightingHook(int) {}

// The test uses the text from the first dot of the name: "tank.mrm" is refused in any letter case,
// while "tank.obj" is accepted when blockName is null or exactly "Object_Header".
bool CObjectHeader::isHeaderType(const char* blockName) const
{
    const char* dot = std::strchr(name(), '.');
    if (dot == nullptr || strcasecmp(dot, ".MRM") == 0 || strcasecmp(dot, ".AIM") == 0)
    {
        return false;
    }
    return blockName == nullptr || std::strcmp(blockName, "Object_Header") == 0;
}

void CObjectHeader::writeText(FILE* file) const
{
    std::fprintf(file, "\tTransform {\n");
    for (int row = 0; row < 4; ++row)
    {
        std::fprintf(file, "\t\t%f; %f; %f;\n", double(transform.m[row][0]),
                     double(transform.m[row][1]), double(transform.m[row][2]));
    }
    std::fprintf(file, "\t}\n");
    std::fprintf(file, "\tFile: %s\n", name());
    if (soundRecord != nullptr)
    {
        std::fprintf(file, "\tSticky_Sound: %s %f %f %f\n", soundRecord->name, soundRecord->first,
                     soundRecord->second, soundRecord->third);
    }
}

bool CObjectHeader::readText(FILE* file)
{
    // Values go into a local matrix first, so a malformed block leaves the transform and name as
    // they were, though the file position has moved on.
    CMatrix43 read;
    if (!matchToken(file, "Transform") || !matchToken(file, "{"))
    {
        return false;
    }
    for (int row = 0; row < 4; ++row)
    {
        if (std::fscanf(file, "%f; %f; %f;", &read.m[row][0], &read.m[row][1], &read.m[row][2]) !=
            3)
        {
            return false;
        }
    }
    char fileName[TOKEN_CAPACITY];
    if (!matchToken(file, "}") || !matchToken(file, "File:") || !readToken(file, fileName))
    {
        return false;
    }
    setName(fileName);
    transform = read;
    worldCentre = localCentre.transformPoint(transform);
    return true;
}

bool CObjectHeader::load(FILE*) { return true; }

bool CObjectHeader::save(FILE*) { return true; }

void CObjectHeader::setPosition(const CVector3& point)
{
    transform.m[3][0] = point.x;
    transform.m[3][1] = point.y;
    transform.m[3][2] = point.z;
    worldCentre = localCentre.transformPoint(transform);
}

void CObjectHeader::selectMeshSet(int set)
{
    freeLightLists();
    dentCopies.clear();
    // Only the low byte of set counts, so 256 selects the same slot as 0. An empty or out-of-range
    // slot keeps the current mesh, though the light lists and dent copies are already gone.
    const int slot = KILLED_MESH_SET * (set & 0xFF);
    if (slot < MESH_SLOTS && meshSlots[slot] != nullptr)
    {
        currentMesh = meshSlots[slot];
        // Stored as a slot index, not a set number, because placeLodMesh compares it with its
        // slot.
        currentMeshSet = slot;
    }
}

void CObjectHeader::freeLightLists()
{
    for (const auto& head : lightLists)
    {
        if (head == nullptr)
        {
            continue;
        }
        CObjectLink* record = head->nextB;
        while (record != nullptr)
        {
            // The next link is read before the record is moved, since moving it can change its
            // links.
            CObjectLink* following = record->nextB;
            CObjectLink::moveAfterB(record, nullptr);
            record = following;
        }
        // The head belongs to lightLists, so it is detached while it still exists, before clear
        // destroys it.
        CObjectLink::detach(head.get());
    }
    lightLists.clear();
}
