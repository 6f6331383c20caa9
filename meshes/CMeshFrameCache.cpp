#include "meshes/CMeshFrameCache.h"

#include "core/AsciiCase.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace
{

using MaterialMap = std::unordered_map<const CMaterial*, CMaterial*>;

CMaterial* mapped(const MaterialMap& map, const CMaterial* material)
{
    // A material missing from the map gives null, so the copy never points back at a material of
    // the source.
    const auto found = map.find(material);
    return found == map.end() ? nullptr : found->second;
}

// The loader's sets hold SRT sequences, or vertex sequences whose keys point into their own data.
std::unique_ptr<CAnimSequence> copySequence(const CAnimSequence* source)
{
    if (const auto* srt = dynamic_cast<const CSrtSequence*>(source))
    {
        return std::make_unique<CSrtSequence>(*srt);
    }
    const auto* vertex = dynamic_cast<const CVertexSequence*>(source);
    // A null source ends here as well, since the cast of null gives null.
    if (vertex == nullptr)
    {
        return nullptr;
    }
    auto copy = std::make_unique<CVertexSequence>(*vertex);
    const float* begin = vertex->vertexData.data();
    const float* end = begin + vertex->vertexData.size();
    for (VertexKey& key : copy->keys)
    {
        if (key.vertices >= begin && key.vertices < end)
        {
            // The copied keys still point into the source's vertexData and would dangle once it is
            // freed. A key at begin + 30 becomes the copy's data + 30; a pointer outside the
            // source's data is left as it is.
            key.vertices = copy->vertexData.data() + (key.vertices - begin);
        }
    }
    return copy;
}

CRef<CAnimSequenceSet> copySet(const CAnimSequenceSet* source)
{
    if (source == nullptr)
    {
        return {};
    }
    std::vector<std::unique_ptr<CAnimSequence>> sequences;
    for (const std::unique_ptr<CAnimSequence>& sequence : source->sequences)
    {
        // A null result is pushed too, so each sequence keeps its index in the set.
        sequences.push_back(copySequence(sequence.get()));
    }
    return CRef<CAnimSequenceSet>::adopt(new CAnimSequenceSet(std::move(sequences)));
}

// Of the same kind, drawn with the mapped material; no light cache, as a new quick mesh has.
std::unique_ptr<CQuickMesh> copyQuickMesh(const CQuickMesh& source, const MaterialMap& map)
{
    std::unique_ptr<CQuickMesh> copy = CQuickMesh::copyConstruct(source);
    // Set before the conversions below, which move this object's contents into the final kind.
    copy->material = mapped(map, source.material);
    if (source.isKindOf(UNLIT_QUICK_MESH_TAG))
    {
        return std::make_unique<CUnlitQuickMesh>(std::move(*copy));
    }
    if (source.isKindOf(LIGHTMAP_QUICK_MESH_TAG))
    {
        return std::make_unique<CLightmapQuickMesh>(std::move(*copy));
    }
    if (source.isKindOf(ENV_QUICK_MESH_TAG))
    {
        return std::make_unique<CEnvQuickMesh>(std::move(*copy));
    }
    if (source.isKindOf(MAGMA_QUICK_MESH_TAG))
    {
        return std::make_unique<CMagmaQuickMesh>(std::move(*copy));
    }
    return copy;
}

CRef<CMesh> copyMesh(const CMesh& source, const MaterialMap& map)
{
    CRef<CMesh> copy = CRef<CMesh>::adopt(new CMesh);
    copy->sphereCentre = source.sphereCentre;
    copy->sphereRadius = source.sphereRadius;
    copy->colours = source.colours;
    copy->uvs = source.uvs;
    copy->positions = source.positions;
    copy->normals = source.normals;
    copy->faces = source.faces;
    // Faces come in runs of one material: look each run's up once.
    const CMaterial* runFrom = nullptr;
    CMaterial* runTo = nullptr;
    // Tells "no run yet" from a run whose material is null, as runFrom starts out null. Runs A A B
    // A cost three look-ups.
    bool looked = false;
    for (MeshFace& face : copy->faces)
    {
        if (!looked || face.material.get() != runFrom)
        {
            runFrom = face.material.get();
            runTo = mapped(map, runFrom);
            looked = true;
        }
        face.material = CRef<CMaterial>(runTo);
    }
    if (source.animController)
    {
        // The local reference keeps the new set alive while the controller is built from the raw
        // pointer.
        const CRef<CAnimSequenceSet> set = copySet(source.animController->set.get());
        copy->animController =
            CRef<CSrtAnimController>::adopt(new CSrtAnimController(set.get(), nullptr));
    }
    if (source.vertexAnimController)
    {
        const CRef<CAnimSequenceSet> set = copySet(source.vertexAnimController->set.get());
        copy->vertexAnimController =
            CRef<CVertexAnimController>::adopt(new CVertexAnimController(set.get(), nullptr));
    }
    copy->bspNodes = source.bspNodes;
    for (const std::unique_ptr<CQuickMesh>& quick : source.quickMeshes)
    {
        copy->quickMeshes.push_back(copyQuickMesh(*quick, map));
    }
    std::memcpy(copy->name, source.name, sizeof(copy->name));
    return copy;
}

template <typename T, typename A> size_t bytesOf(const std::vector<T, A>& values)
{
    // Counts elements in use, not capacity, which is one reason the charge is an estimate.
    return values.size() * sizeof(T);
}

size_t sequenceBytes(const CAnimController* controller)
{
    size_t bytes = 0;
    if (controller == nullptr || !controller->set)
    {
        return bytes;
    }
    for (const std::unique_ptr<CAnimSequence>& sequence : controller->set->sequences)
    {
        if (const auto* srt = dynamic_cast<const CSrtSequence*>(sequence.get()))
        {
            bytes += bytesOf(srt->rotationKeys) + bytesOf(srt->scaleKeys) +
                     bytesOf(srt->translationKeys);
        }
        else if (const auto* vertex = dynamic_cast<const CVertexSequence*>(sequence.get()))
        {
            bytes += bytesOf(vertex->keys) + bytesOf(vertex->vertexData);
        }
    }
    return bytes;
}

// Roughly what a copy of the frames holds on the heap.
size_t framesBytes(const std::vector<MeshFrame>& frames)
{
    size_t bytes = bytesOf(frames);
    for (const MeshFrame& frame : frames)
    {
        // A mesh shared by two frames is counted twice, which matches copyFrames: it makes a
        // separate copy for each frame.
        if (!frame.mesh)
        {
            continue;
        }
        const CMesh& mesh = *frame.mesh;
        bytes += sizeof(CMesh) + bytesOf(mesh.colours) + bytesOf(mesh.uvs) +
                 bytesOf(mesh.positions) + bytesOf(mesh.normals) + bytesOf(mesh.faces) +
                 bytesOf(mesh.bspNodes) + sequenceBytes(mesh.animController.get()) +
                 sequenceBytes(mesh.vertexAnimController.get());
        for (const CBspNode& node : mesh.bspNodes)
        {
            bytes += bytesOf(node.faceList);
        }
        for (const std::unique_ptr<CQuickMesh>& quick : mesh.quickMeshes)
        {
            bytes += sizeof(CQuickMesh) + bytesOf(quick->positions) + bytesOf(quick->normals) +
                     bytesOf(quick->uvs) + bytesOf(quick->colours) + bytesOf(quick->vertices) +
                     bytesOf(quick->triangles);
        }
    }
    return bytes;
}

} // namespace

const KeptMeshFile*
CMeshFrameCache::find(const std::string& recordName, const uint8_t* bytes, size_t size) const
{
    const auto found = m_entries.find(asciiLowerCase(recordName));
    // Sizes are compared first, so memcmp stays within both buffers; an empty record skips it and
    // its pointer is not read.
    if (found == m_entries.end() || found->second.bytes.size() != size ||
        (size != 0 && std::memcmp(found->second.bytes.data(), bytes, size) != 0))
    {
        return nullptr;
    }
    return &found->second;
}

void CMeshFrameCache::keep(const std::string& recordName,
                           const uint8_t* bytes,
                           size_t size,
                           std::string values,
                           const std::vector<MeshFrame>& frames,
                           const std::vector<CRef<CMaterial>>& materials,
                           std::vector<uint32_t> readFlags)
{
    const std::string key = asciiLowerCase(recordName);
    // The earlier entry's charge must go before the budget is tested. With 30 MB held, 20 of them
    // for this record, a new charge of 15 MB is tested as 25 and fits; otherwise 45 would empty
    // the cache.
    if (const auto earlier = m_entries.find(key); earlier != m_entries.end())
    {
        m_bytes -= earlier->second.charge;
        m_entries.erase(earlier);
    }
    // Must be worked out before values is moved from below, or its size would be lost.
    const size_t charge = size + values.size() + framesBytes(frames);
    // Tested before the clearing step, so a file too big for the whole budget does not throw out
    // the others.
    if (charge > MESH_FRAME_CACHE_BYTES)
    {
        return;
    }
    if (m_bytes + charge > MESH_FRAME_CACHE_BYTES)
    {
        m_entries.clear();
        m_bytes = 0;
    }
    KeptMeshFile kept;
    kept.bytes.assign(reinterpret_cast<const char*>(bytes), size);
    kept.values = std::move(values);
    kept.readFlags = std::move(readFlags);
    // Stand-ins carrying the flags: a copy takes everything else from the materials read again.
    for (const CRef<CMaterial>& material : materials)
    {
        // Pushed in the order of materials, so index i means the same material in both lists;
        // copyFrames pairs them by that index.
        kept.materials.push_back(CRef<CMaterial>::adopt(new CMaterial));
        kept.materials.back()->flags = material->flags;
    }
    kept.frames = copyFrames(frames, materials, kept.materials);
    kept.charge = charge;
    // Moving the entry hands over the frame vector's storage without moving the frames, so their
    // sibling and child pointers stay valid. Copying it would leave them pointing into the old
    // array.
    m_entries[key] = std::move(kept);
    m_bytes += charge;
}

std::vector<MeshFrame> CMeshFrameCache::copyFrames(const std::vector<MeshFrame>& frames,
                                                   const std::vector<CRef<CMaterial>>& from,
                                                   const std::vector<CRef<CMaterial>>& to)
{
    MaterialMap map;
    // Where the lists differ in length, the extra materials of from have no partner and map to
    // null.
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
    {
        map[from[i].get()] = to[i].get();
    }
    // Sized in full before any link is made: growing the vector later would move the frames and
    // break the pointers already taken.
    std::vector<MeshFrame> copy(frames.size());
    // Turns a link into an index and back: a pointer to frames[3] becomes &copy[3]. Links must
    // therefore point into the same frames array.
    const auto linked = [&frames, &copy](const MeshFrame* frame) -> MeshFrame*
    { return frame == nullptr ? nullptr : &copy[static_cast<size_t>(frame - frames.data())]; };
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const MeshFrame& source = frames[i];
        std::memcpy(copy[i].name, source.name, sizeof(copy[i].name));
        copy[i].transform = source.transform;
        copy[i].kind = source.kind;
        if (source.mesh)
        {
            copy[i].mesh = copyMesh(*source.mesh, map);
        }
        // The slot is created in the source, though it is const here, so that this copy and later
        // ones share a single slot with it.
        if (!source.builtSpheres)
        {
            source.builtSpheres = std::make_shared<BuiltSpheresSlot>();
        }
        copy[i].builtSpheres = source.builtSpheres;
        copy[i].nextSibling = linked(source.nextSibling);
        copy[i].firstChild = linked(source.firstChild);
    }
    return copy;
}
