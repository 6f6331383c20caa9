// Scene descriptions from any bytes; a scene that reads is exported through the plug-in with
// every pass on, so malformed scenes and the host's answers about them are exercised too.
#include "exporter/ExportGlobals.h"
#include "exporter/host/CMemoryHost.h"
#include "exporter/host/CSceneReader.h"
#include "exporter/host/HostOptions.h"
#include "exporter/vx9export.h"
#include "tests/support/CTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HostScene scene;
    std::string error;
    if (!readScene("fuzz.json", std::string(reinterpret_cast<const char*>(data), size), "", scene,
                   error))
    {
        return 0;
    }
    static const CTempFolder output; // removed when the run ends
    const std::string& folder = output.path();
    for (const char* vertexAnims : {"0", "1"})
    {
        CMemoryHost host(scene);
        setDefaultOptions(host, "fuzz");
        std::string problem;
        setOption(host, "VX9PATH", folder, problem);
        setOption(host, "VX9_EXPORT_TEXTURES", "0", problem);
        setOption(host, "VX9_EXPORT_BSP", "1", problem);
        setOption(host, "VX9_EXPORT_UVANIMS", "1", problem);
        setOption(host, "VX9_EXPORT_OBJECT_SORT", "1", problem);
        setOption(host, vertexAnims[0] == '1' ? "VX9_EXPORT_VERTEXANIMS" : "VX9_EXPORT_SRTANIMS",
                  "1", problem);
        gMaterials.clear();
        vx9exportData(static_cast<CSceneHost*>(&host));
    }
    return 0;
}
