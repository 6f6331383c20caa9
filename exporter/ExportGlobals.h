#pragma once

#include "exporter/ExportTypes.h"
#include "exporter/host/CSceneHost.h"

#include <stdexcept>
#include <string>
#include <vector>

// The plug-in's state: options read at each call, the tables of the scene being exported and the
// material table, which lives as long as the plug-in is loaded.

constexpr int EXPORT_OK = 0;
constexpr int EXPORT_FILE_ERROR = 46;
constexpr int EXPORT_NO_MEMORY = 70;

extern CSceneHost* gHost;

extern bool gObjectSort;
extern bool gExportDB;
extern bool gExportTextures;
extern bool gExportLooping;
extern bool gExportSRTAnims;
extern bool gExportUVAnims;
extern bool gExportVertexAnims;
extern bool gExportNormalAverage;
extern float gScaleFactor;
extern bool gScaling; // the scale factor's bits differ from those of 1.0
extern bool gExportBSP;
extern bool gExportBinary;
extern std::string gExportPath;

extern std::vector<ExportedObject> gExportedObjectData;
extern std::vector<ExportedMaterial> gMaterials;
extern int gStartFrame;
extern int gEndFrame;
extern int gHandleObject;   // record of the model named "HANDLE", -1 for none
extern bool gVertexColours; // the mesh being exported keeps its corners' colours
extern int gExportStatus;   // the first failure of this call, EXPORT_OK while there is none

// A host call that did not answer SI_SUCCESS: the scene being exported is abandoned.
struct CHostCallError : std::runtime_error
{
    CHostCallError(SI_Error status, const char* call);
    SI_Error status;
};

#define SAA_CALL(call) checkHostCall((call), #call)
void checkHostCall(SI_Error result, const char* call);

// Both false on failure, with the system's words in reason.
bool openLog(const std::string& path, std::string& reason);
bool closeLog(std::string& reason);
void logLine(const std::string& text);
void showStatus(const std::string& text, int level);
// An error of this call: written to the log, shown at level 2 and kept as the call's status.
void reportError(const std::string& text, int status);

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string joinPath(const std::string& folder, const std::string& name);
bool equalsNoCase(const std::string& a, const std::string& b);
std::string lowerCase(std::string text);
bool startsWithNoCase(const std::string& text, const std::string& prefix);
