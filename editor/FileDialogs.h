#pragma once

// The editor's file dialogs. Each keeps the name it last gave back and starts from it; each
// gives back the chosen file's name and extension only (the filter-bitmap dialog the whole
// path), or null when cancelled. All but the texture dialog leave the current directory at the
// chosen file's folder, where the bare name is then found.
const char* chooseSixFiles();
const char* chooseTextureFiles();
const char* chooseObjectFile();
const char* chooseMissionToLoad();
const char* chooseMissionToSave();
const char* chooseAiMeshToLoad();
const char* chooseAiMeshToSave();
const char* chooseFilterBitmapToSave();
