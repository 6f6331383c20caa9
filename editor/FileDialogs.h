#pragma once

// The editor's file dialogs. Each keeps the name it last gave back and starts from it; each
// gives back the chosen file's whole path, or null when cancelled. The texture and object dialogs
// give back a data name (name and extension only), which the data folders resolve. None changes
// the working folder.
const char* chooseSixFiles();
const char* chooseTextureFiles();
const char* chooseObjectFile();
const char* chooseMissionToLoad();
const char* chooseMissionToSave();
const char* chooseAiMeshToLoad();
const char* chooseAiMeshToSave();
const char* chooseFilterBitmapToSave();
