#pragma once

#include <string>

// The editor's file dialogs. Each keeps the name it last gave back and starts from it; each
// gives back the chosen file's whole path, or null when cancelled. None changes the working
// folder: a chosen texture or object file is read from its folder through CChosenFolder (see
// splitChosenFile).
const char* chooseSixFiles();
const char* chooseTextureFiles();
const char* chooseObjectFile();
const char* chooseMissionToLoad();
const char* chooseMissionToSave();
const char* chooseAiMeshToLoad();
const char* chooseAiMeshToSave();
const char* chooseFilterBitmapToSave();

extern std::string gObjectName; // the object file the object dialog starts from

// A chosen file as the resource file system reads it: the folder to look in first (empty for a
// bare name, which the data folders resolve) and the record name (name and extension).
struct ChosenFile
{
    std::string folder;
    std::string name;
};
ChosenFile splitChosenFile(const std::string& path);
// True when the chosen file can be read; otherwise a message names the file ("Can't open the
// object file ...", kind "object") and false. A bare name (a data name) is left to the loader.
// The texture commands do not ask: without a display a texture is known by its name alone.
bool canOpenChosenFile(const std::string& path, const char* kind);
