// The headless backend's scripts from any bytes: the user-interface script (message-box answers,
// file and dialog choices) and the input script run frame by frame to its end.
#include "platform/headless/CHeadlessInput.h"
#include "platform/headless/CHeadlessUserInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CHeadlessUserInterface ui;
    std::string error;
    loadHeadlessScript(text, ui, error);
    CHeadlessInput input;
    input.loadScript(text);
    // Every frame takes at least one line, so the script ends within its line count.
    while (input.runScriptFrame(error))
    {
    }
    return 0;
}
