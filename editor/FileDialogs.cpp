/*
 * Runs the editor's file dialogs through the platform's user interface and remembers the last
 * choice of each kind in a static string. Two helpers do the work: one reduces the remembered path
 * to a bare name with a fixed extension before asking, the other starts from the remembered path
 * unchanged. The pointers handed back point into those strings, so a caller must use or copy the
 * text before the same kind of dialog runs again. Two more functions split a chosen path for
 * loading and test whether it can be opened.
 */
#include "editor/FileDialogs.h"

#include "editor/EditorGlobals.h"
#include "platform/CPlatform.h"

#include <cstdio>
#include <string>

namespace
{

using Filters = std::vector<std::pair<std::string, std::string>>;

std::string fileNameOf(const std::string& path)
{
    // Both separators count, whichever comes last. Without one the whole text is the name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& name)
{
    // Just the last extension goes: "a.b.bmp" gives "a.b". The folder has to be cut off first, or
    // a dot in it would be taken for the extension when the file has none.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::optional<std::string> runDialog(bool save,
                                     const char* title,
                                     const Filters& filters,
                                     const std::string& start,
                                     const char* defaultExtension)
{
    FileDialogRequest request{save, title, filters, start, defaultExtension};
    return gPlatform->userInterface().runFileDialog(request);
}

// The dialogs that start from their last name under the table's extension.
const char* chooseWithExtension(std::string& buffer,
                                const char* title,
                                const Filters& filters,
                                const char* startExtension,
                                const char* defaultExtension,
                                bool save = false)
{
    // The remembered path becomes a bare name: for the object dialog "objects/tank.vdf" turns into
    // "tank.stf". This happens before the dialog runs, so after a cancel the buffer holds the
    // rewritten name and no longer the folder.
    buffer = withoutExtension(fileNameOf(buffer)) + "." + startExtension;
    const std::optional<std::string> path =
        runDialog(save, title, filters, buffer, defaultExtension);
    if (!path)
    {
        return nullptr;
    }
    buffer = *path;
    return buffer.c_str();
}

// Shared by the mission and AI mesh dialogs, so a choice in one overwrites the text that an
// earlier pointer from the other refers to.
std::string gFileDialogName;

// The mission and AI-mesh dialogs: they start from the kept path as it is.
const char* runFileDialog(bool save,
                          const char* title,
                          const Filters& filters,
                          const char* defaultExtension,
                          std::string& keep)
{
    const std::optional<std::string> path = runDialog(save, title, filters, keep, defaultExtension);
    // A cancel leaves both the kept path and the shared result untouched.
    if (!path)
    {
        return nullptr;
    }
    gFileDialogName = *path;
    keep = gFileDialogName;
    return gFileDialogName.c_str();
}

// The extension of these first names does not show, because it is replaced before the dialog
// opens: the six dialog starts from "TEST.six".
std::string gSixName = "TEST.MSN";
std::string gTextureName = "TEST.MSN";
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
                               "pmm", "MSN");
}

// Outside the unnamed namespace because other code may read or set the name the dialog starts
// from.
std::string gObjectName = "TEST.STF";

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
                               {{"Bitmap file (*.bmp)", "*.bmp"}}, "wld", "BMP", true);
}

ChosenFile splitChosenFile(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
    {
        return {"", path};
    }
    // A file directly under the root keeps "/" as its folder, since an empty folder would mean a
    // bare name: "/a.stf" gives "/" and "a.stf", "dir/a.stf" gives "dir" and "a.stf".
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool canOpenChosenFile(const std::string& path, const char* kind)
{
    if (path.find_first_of("/\\") == std::string::npos)
    {
        return true;
    }
    // Opening for reading is the test itself; the file is closed at once and the loader opens it
    // again.
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        std::fclose(file);
        return true;
    }
    showMessageBox(std::string("Can't open the ") + kind + " file " + path, "");
    return false;
}
