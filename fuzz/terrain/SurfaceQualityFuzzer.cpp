// Surface-quality file input: the table reader over the bytes as the file "terr_sq.def".
#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CSurfaceQualityTable.h"
#include "tests/support/CTempFolder.h"

#include <cstdint>
#include <cstdio>

// Runs one whole cycle over each input: the bytes go to disk, the file system starts, the table is
// loaded and searched twice, and the file system shuts down. The platform and folder are static,
// so they are set up on the first call and later calls overwrite the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CHeadlessPlatform platform;
    static CTempFolder folder; // removed when the run ends
    static const bool ready = []
    {
        gPlatform = &platform;
        folder.cd();
        return true;
    }();
    (void)ready;
    if (FILE* file = std::fopen("terr_sq.def", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    initFileSystem("cache.ini");
    CSurfaceQualityTable table(1);
    table.load("terr_sq.def");
    table.findByName("xdr.bmp");
    table.findForRoadTexture("roadseg.bmp");
    shutdownFileSystem();
    platform.userInterface().clearMessageBoxes();
    return 0;
}
