/*
 * Turns the terrain view's map into an AI mesh file and loads the result back. The command gets a
 * file name, and the build step then tests the target and the user entity's position before the
 * mesh is built. The finished file comes back as bytes in memory, so the target's contents stay
 * untouched until the result is known to be good. A leak also adds a path to the editor's path
 * list.
 */
#include "editor/AIMeshCommand.h"

#include "ai/AIObjectTests.h"
#include "ai/CAIMesh.h"
#include "ai/build/AIMeshBuilder.h"
#include "core/CHierarchyNode.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/CMissionWorld.h"
#include "editor/EditorGlobals.h"
#include "editor/FileDialogs.h"
#include "editor/MapWalls.h"
#include "editor/WindowChrome.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CurveLists.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Whether the file can be written, without changing it or leaving a new one behind.
bool canWrite(const char* path)
{
    // Append mode creates a missing file, so existence is noted first; only a file that this probe
    // made is removed below.
    FILE* existing = std::fopen(path, "rb");
    const bool existed = existing != nullptr;
    if (existing != nullptr)
    {
        std::fclose(existing);
    }
    // Append keeps the existing bytes. Write mode would empty the previous mesh here, before the
    // build has succeeded.
    FILE* file = std::fopen(path, "ab");
    if (file == nullptr)
    {
        return false;
    }
    std::fclose(file);
    if (!existed)
    {
        std::remove(path);
    }
    return true;
}

// Needs at least one point, because front() is read before the loop.
void addLeakPath(const std::vector<CVector3>& points)
{
    auto path = std::make_unique<CEditPath>(0xFFFFFFu);
    path->init();
    path->setScrollFromPoint(points.front());
    for (const CVector3& point : points)
    {
        path->addPointIfMoved(point);
    }
    getPathList().push_back(std::move(path));
}
} // namespace

// The result borrows its pointers, so the objects must outlive its use. The cast gives null for an
// object that is not a hierarchy node, which is then skipped.
std::vector<const CHierarchyNode*> meshObstacles(CPtrList<CObjectHeader>& objects)
{
    std::vector<const CHierarchyNode*> obstacles;
    for (CObjectHeader* object = objects.first(); object != nullptr; object = objects.next())
    {
        const auto* node = dynamic_cast<const CHierarchyNode*>(object);
        if (node != nullptr && isAIMeshObstacle(*object))
        {
            obstacles.push_back(node);
        }
    }
    return obstacles;
}

bool buildAIMesh(const char* path, CTerrainEditorView* view)
{
    if (!canWrite(path))
    {
        showMessageBox(std::string("Can't open file ") + path +
                           " to save the AI Mesh.  Please check that this file is writable.",
                       "");
        return false;
    }
    const CVector3 start = findUserEntityPosition(view->world()->drawList);
    // A negative x stands for no user entity; a start at x = 0 passes.
    if (start.x < 0.0f)
    {
        showMessageBox("There was an error saving the AI Mesh because the User Entity has not been "
                       "placed on the map - the AI Mesh is built around the user's start position.",
                       "");
        return false;
    }
    // Lives across the whole build: after one CANCEL, later messages return false without showing
    // a box, while OK returns true.
    bool silenced = false;
    const AIMeshBuildResult result =
        buildAIMeshFile(view->terrain(), start, meshObstacles(view->world()->objectList),
                        [&silenced](const std::string& text)
                        {
                            if (silenced)
                            {
                                return false;
                            }
                            if (showMessageBox(text, "press OK to exit, CANCEL to debug",
                                               MessageButtons::OK_CANCEL) == MessageAnswer::OK)
                            {
                                return true;
                            }
                            silenced = true;
                            return false;
                        });
    // Comes before the result is examined, so the failing return below leaves no progress box
    // open.
    closeProgressBox();
    // A leak does not return by itself: the notices still appear, and result.ok alone decides
    // whether saving goes ahead.
    if (result.leaked)
    {
        showMessageBox(
            "Error: the AI Mesh extends to the edge of the map because the starting area "
            "is not completely closed off.  A path will be added back into this map to "
            "show you where the error is occurring.",
            "");
        addLeakPath(result.leakPath);
    }
    for (const std::string& notice : result.notices)
    {
        showMessageBox(notice, "AI Mesh failure");
    }
    if (!result.ok)
    {
        return false;
    }
    showProgressBox("One Moment - Saving AI Mesh...");
    std::string error;
    const bool saved = replaceFile(path, result.file.data(), result.file.size(), error);
    closeProgressBox();
    if (!saved)
    {
        showMessageBox(std::string("Can't open file ") + path +
                           " to save the AI Mesh.  Please check that this file is writable.",
                       "");
    }
    return saved;
}

void buildAndSaveAIMesh()
{
    const char* name = chooseAiMeshToSave();
    if (name == nullptr)
    {
        return;
    }
    const std::string path = name;
    // Set before the build, so the chosen name stays even if the build fails.
    gAIMeshFileName = path;
    if (buildAIMesh(path.c_str(), gTerrainView))
    {
        // Read back from where it was written, which need not be one of the data folders.
        loadAIMesh(path.c_str());
    }
}
