/*
 * Shows a blob of magma as a flat splash that moves, widens and fades until its life is over. The
 * constructor finds the mesh, enters the blob in the terrain and world lists and takes the first
 * step itself; update then moves and fades the blob, and draw applies the result to the mesh. The
 * mesh can be shared between blobs, so draw sets its alpha just for the call and puts it back.
 */
#include "effects/CMagma.h"

#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/WorldGlobals.h"
#include "display/CMaterial.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "meshes/CMesh.h"
#include "meshes/CMeshFile.h"
#include "meshes/CQuickMesh.h"
#include "terrain/CTerrain.h"

namespace
{

constexpr uint32_t MAGMA_MATERIAL_FLAG = 0x200;
constexpr float FLATNESS = 0.08f; // the splash's height against its width

// The mesh of the first child of the file's "frm-H_TOTAL" frame, or null.
CMesh* blobMesh(CMeshFile& file)
{
    MeshFrame* total = file.findFrame("frm-H_TOTAL");
    if (total == nullptr)
    {
        return nullptr;
    }
    for (MeshFrame* child = total->firstChild; child != nullptr; child = child->nextSibling)
    {
        if (child->mesh)
        {
            return child->mesh.get();
        }
    }
    return nullptr;
}

} // namespace

CMagma::CMagma(const CVector3& position, const CVector3& velocity, float age)
    : CHierarchyNode(nullptr, nullptr), birthTime(gGameClock.currentTime() - age),
      blobPosition(position), blobVelocity(vectorScale(0.8f, velocity))
{
    transform.setRow(3, position);
    worldRadius = localRadius = growth;
    meshFile = gNameRegistry != nullptr ? CMeshFile::loadShared(*gNameRegistry, MESH_FILE)
                                        : CMeshFile::load(MESH_FILE);
    CMesh* mesh = meshFile ? blobMesh(*meshFile) : nullptr;
    if (mesh == nullptr)
    {
        return; // nothing to show: the blob stays out of every list
    }
    if (CMaterial* material = mesh->firstMaterial())
    {
        material->flags |= MAGMA_MATERIAL_FLAG;
    }
    setLodMesh(mesh, 0);
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(this, true);
    }
    joinWorldLists(this, false);
    // The registered mesh is shared by every blob; one already converted stays as it is.
    for (auto& quick : mesh->quickMeshes)
    {
        // The test keeps a later blob from converting the shared mesh a second time.
        if (!quick->isKindOf(MAGMA_QUICK_MESH_TAG))
        {
            quick =
                std::make_unique<CMagmaQuickMesh>(std::move(*CQuickMesh::copyConstruct(*quick)));
        }
    }
    update(age);
}

void CMagma::update(float dt)
{
    ++updateCount;
    // The constructor's own call makes the count 1, so the first call from outside is the one
    // skipped; otherwise the blob would move and grow twice in its first frame.
    if (updateCount == 2)
    {
        return; // the constructor already stepped this frame
    }
    // Age is read from the game clock, not summed from dt, so the skipped update costs no
    // lifetime.
    const auto t = static_cast<float>((gGameClock.currentTime() - birthTime) / LIFE_SECONDS);
    if (t > 1.0f)
    {
        setAlive(false);
        return;
    }
    blobPosition.addAssign(vectorScale(dt, blobVelocity));
    // Fades in a straight line from 0.8 at birth through 0.4 at half life to 0.
    fadeAlpha = (1.0f - t) * 0.8f;
    growth += dt * GROWTH_PER_SECOND;
    const CMesh* mesh = getCurrentMesh();
    // The factor 1.1 leaves a margin around the grown mesh; without a mesh its radius counts as 1.
    worldRadius = localRadius = growth * (mesh != nullptr ? mesh->sphereRadius : 1.0f) * 1.1f;
}

void CMagma::setAlpha(float alpha)
{
    if (CMesh* mesh = getCurrentMesh())
    {
        for (auto& quick : mesh->quickMeshes)
        {
            if (quick->material != nullptr)
            {
                quick->material->alpha = alpha;
            }
        }
    }
}

void CMagma::draw(const CMatrix43&, CView* view)
{
    CMesh* mesh = getCurrentMesh();
    if (!isAlive() || mesh == nullptr)
    {
        return;
    }
    const CMaterial* first = mesh->firstMaterial();
    // The first material's alpha stands for the whole mesh when it is put back after drawing.
    const float kept = first != nullptr ? first->alpha : 1.0f;
    setAlpha(fadeAlpha);
    transform.setRow(3, blobPosition);
    // The scale goes into a copy, since scaling transform itself would add up from frame to frame.
    // A growth of 2 doubles the width and gives a height factor of 2 * 0.08 = 0.16.
    CMatrix43 flattened = transform;
    flattened.setRow(0, vectorScale(growth, transform.row(0)));
    flattened.setRow(1, vectorScale(growth * FLATNESS, transform.row(1)));
    flattened.setRow(2, vectorScale(growth, transform.row(2)));
    CObjectHeader::draw(flattened, view);
    setAlpha(kept);
}

bool CMagma::load(FILE*) { return true; }

bool CMagma::save(FILE* stream) { return saveNothing(stream); }
