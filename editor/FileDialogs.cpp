#include "editor/FileDialogs.h"

#include "editor/EditorGlobals.h"
#include "platform/CPlatform.h"

#include <string>
#include <unistd.h>

namespace
{

using Filters = std::vector<std::pair<std::string, std::string>>;

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Runs the dialog; on a choice moves to the chosen file's folder unless told to keep it.
std::optional<std::string> runDialog(bool save,
                                     const char* title,
                                     const Filters& filters,
                                     const std::string& start,
                                     const char* defaultExtension,
                                     bool keepDirectory)
{
    FileDialogRequest request{save, title, filters, start, defaultExtension};
    const std::optional<std::string> path = gPlatform->userInterface().runFileDialog(request);
    if (path && !keepDirectory)
    {
        const size_t slash = path->find_last_of('/');
        if (slash != std::string::npos)
        {
            const std::string folder = slash == 0 ? "/" : path->substr(0, slash);
            if (chdir(folder.c_str()) != 0)
            {
                return std::nullopt;
            }
        }
    }
    return path;
}

// The dialogs that start from their last name under the table's extension.
const char* chooseWithExtension(std::string& buffer,
                                const char* title,
                                const Filters& filters,
                                const char* startExtension,
                                const char* defaultExtension,
                                bool keepDirectory = false,
                                bool fullPath = false,
                                bool save = false)
{
    buffer = withoutExtension(fileNameOf(buffer)) + "." + startExtension;
    const std::optional<std::string> path =
        runDialog(save, title, filters, buffer, defaultExtension, keepDirectory);
    if (!path)
    {
        return nullptr;
    }
    buffer = fullPath ? *path : fileNameOf(*path);
    return buffer.c_str();
}

std::string gFileDialogName;

// The mission and AI-mesh dialogs: they start from the kept name as it is.
const char* runFileDialog(bool save,
                          const char* title,
                          const Filters& filters,
                          const char* defaultExtension,
                          std::string& keep)
{
    gFileDialogName = keep;
    const std::optional<std::string> path =
        runDialog(save, title, filters, gFileDialogName, defaultExtension, false);
    if (!path)
    {
        return nullptr;
    }
    gFileDialogName = fileNameOf(*path);
    keep = gFileDialogName;
    return gFileDialogName.c_str();
}

std::string gSixName = "TEST.MSN";
std::string gTextureName = "TEST.MSN";
std::string gObjectName = "TEST.STF";
std::string gFilterName = "filter.bmp";

const Filters MISSION_FILTERS = {{"Mission File (*.msa)", "*.msa"}};
const Filters AI_MESH_FILTERS = {{"vx9 AI Mesh (*.aim)", "*.aim"}};

} // namespace

const char* chooseSixFiles()
{
    return chooseWithExtension(
        gSixName, "Choose Six files to load",
        {{"six file (*.six)", "*.six"}, {"x file (*.x)", "*.x"}, {"All Files (*.*)", "*.*"}}, "six",
        "MSN");
}

const char* chooseTextureFiles()
{
    return chooseWithExtension(gTextureName, "Choose textures to load",
                               {{"bmp file(*.bmp)", "*.bmp"}, {" ppm file (*.ppm)", "*.ppm"}},
                               "pmm", "MSN", true);
}

const char* chooseObjectFile()
{
    return chooseWithExtension(
        gObjectName, "Choose Object to load",
        {{"vx9 object file (*.stf)", "*.stf"}, {"vx9 car file (*.vdf)", "*.vdf"}}, "stf", "STF");
}

const char* chooseMissionToLoad()
{
    return runFileDialog(false, "Choose TER&MSA files to import", MISSION_FILTERS, "msa",
                         gMissionFileName);
}

const char* chooseMissionToSave()
{
    return runFileDialog(true, "Export Mission File", MISSION_FILTERS, "msa", gMissionFileName);
}

const char* chooseAiMeshToLoad()
{
    return runFileDialog(false, "Choose AI Mesh to load", AI_MESH_FILTERS, "aim", gAIMeshFileName);
}

const char* chooseAiMeshToSave()
{
    return runFileDialog(true, "Choose AI Mesh to save", AI_MESH_FILTERS, "aim", gAIMeshFileName);
}

const char* chooseFilterBitmapToSave()
{
    return chooseWithExtension(gFilterName, "Save a filter file",
                               {{"Bitmap file (*.bmp)", "*.bmp"}}, "wld", "BMP", false, true, true);
}
