// The configuration template from any bytes: the input is "config.def" in a folder of our own and
// the configuration is saved over it, which reads the template line by line and rebuilds it.
#include "core/CGameConfig.h"
#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CTempFolder folder; // removed when the run ends
    static const bool started = []
    {
        folder.cd();
        initFileSystem("cache.ini");
        return true;
    }();
    (void)started;
    FILE* file = std::fopen("config.def", "wb");
    if (file == nullptr)
    {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    purgeRecord("config.def");
    CHeadlessPlatform platform; // records the message of a failed save
    CPlatformScope scope(platform);
    CRef<CGameConfig> config = CRef<CGameConfig>::adopt(new CGameConfig);
    config->saveFile();
    return 0;
}
