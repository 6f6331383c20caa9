// vx9host's custom values from any bytes: one NAME=VALUE per line, as on its command line, set
// over the defaults; then a small scene is exported through the plug-in with the values that took.
// The output folder, file name and database stay ours, so the run never writes outside its folder.
#include "exporter/ExportGlobals.h"
#include "exporter/host/CMemoryHost.h"
#include "exporter/host/CSceneReader.h"
#include "exporter/host/HostOptions.h"
#include "exporter/vx9export.h"
#include "tests/support/CTempFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

const char* const SCENE = R"({"startFrame": 1, "endFrame": 3,
 "materials": [{"name": "m", "shadingModel": 7}],
 "models": [{"name": "box", "mesh": {"materials": ["m"],
             "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]],
             "polygons": [{"vertices": [0,1,3,2]}]}},
            {"name": "handle", "parent": "box",
             "keys": [{"frame": 1}, {"frame": 3, "translation": [1,1,1]}]}]})";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CTempFolder output; // removed when the run ends
    static const std::string& folder = output.path();
    static HostScene scene;
    static const bool read = []
    {
        std::string error;
        return readScene("box.json", SCENE, "", scene, error);
    }();
    CMemoryHost host(scene);
    setDefaultOptions(host, "box");
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    int taken = 0;
    for (size_t start = 0; start < text.size();)
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
        {
            taken += setOption(host, line.substr(0, equals), line.substr(equals + 1), problem);
        }
        start = end + 1;
    }
    setOption(host, "VX9PATH", folder, problem);
    setOption(host, "VX9FILENAME", "box", problem);
    setOption(host, "VX9_EXPORT_DB_CHECK", "0", problem);
    setOption(host, "VX9_EXPORT_DB_PATH", "", problem);
    if (read && taken > 0)
    {
        gMaterials.clear();
        vx9exportData(static_cast<CSceneHost*>(&host));
    }
    return 0;
}
