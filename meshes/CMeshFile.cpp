/*
 * Reads a mesh file's frames in the constructor; load turns a result without a root into null, and
 * loadShared looks in the name registry before loading.
 */
#include "meshes/CMeshFile.h"

#include "meshes/MeshFileLoader.h"

CNamedHeap gMeshClassHeap("Mesh_Class", 0, 0);

CMeshFile::CMeshFile(const std::string& fileName)
    : CNamedObject(fileName.c_str()), m_frames(loadMeshFrames(fileName.c_str()))
{
}

CRef<CMeshFile> CMeshFile::load(const std::string& fileName)
{
    CRef<CMeshFile> file = CRef<CMeshFile>::adopt(new CMeshFile(fileName));
    if (file && file->root() == nullptr)
    {
        file.reset();
    }
    return file;
}

CRef<CMeshFile> CMeshFile::loadShared(CNameRegistry& registry, const std::string& fileName)
{
    // An object of another class under this name fails the cast and counts as not found.
    if (auto* shared = dynamic_cast<CMeshFile*>(registry.findByName(fileName)))
    {
        return CRef<CMeshFile>(shared);
    }
    CRef<CMeshFile> file = load(fileName);
    // A failed load is not registered, so the next request tries again.
    if (file)
    {
        registry.registerObject(file.get(), fileName);
    }
    return file;
}

MeshFrame* CMeshFile::findFrame(const char* name, int skip, bool matchSuffix)
{
    return findFrameByName(name, root(), skip, matchSuffix);
}
