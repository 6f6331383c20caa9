#pragma once

// The plug-in's one export. The context is the host's scene interface (a CSceneHost); the answer
// is 0 when every scene was exported, 46 when a file could not be written or a scene had to be
// skipped, 70 when memory ran out, or the failing status of the host.
extern "C" __attribute__((visibility("default"))) int vx9exportData(void* context);
using Vx9ExportEntry = int (*)(void*);
constexpr const char* VX9_EXPORT_ENTRY = "vx9exportData";
