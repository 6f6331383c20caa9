// A font's ".met" metrics file of any bytes: the font is made from it and measures a text.
#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "display/CFont.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
struct CFontFolder
{
    CFontFolder()
    {
        folder.cd();
        gPlatform = &platform;
        initFileSystem(nullptr);
    }
    ~CFontFolder() { shutdownFileSystem(); }
    CTempFolder folder; // the last member to go
    CHeadlessPlatform platform;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFontFolder world;
    std::ofstream("fuzz.met", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    purgeRecord("fuzz.met");
    CFont* font = new CFont("fuzz.tga", 8, 16, 256);
    font->measureText("Wide\ttext\\n\nend", 1.5f);
    font->textHeight("a\nb", 2.0f);
    font->release();
    world.platform.userInterface().clearMessageBoxes();
    return 0;
}
