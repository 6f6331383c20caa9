#include "core/CGameClock.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorMain.h"
#include "platform/Files.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "platform/sdl2/CSdlPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

struct CommandLine
{
    bool headless = false;
    int frames = 0;
    std::string script;
};

const char* USAGE = "usage: groundsmith [--headless] [--frames=N] [--script=FILE]\n";

// "--name=value" options; false on anything else.
bool parseCommandLine(int argc, char** argv, CommandLine& line)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--headless")
        {
            line.headless = true;
        }
        else if (argument.rfind("--frames=", 0) == 0)
        {
            char* end = nullptr;
            const long frames = std::strtol(argument.c_str() + 9, &end, 10);
            if (*end != '\0' || frames < 1 || frames > 100000000)
            {
                return false;
            }
            line.frames = static_cast<int>(frames);
        }
        else if (argument.rfind("--script=", 0) == 0 && argument.size() > 9)
        {
            line.script = argument.substr(9);
        }
        else
        {
            return false;
        }
    }
    return true;
}

bool loadScript(const std::string& path, CHeadlessUserInterface& ui, std::string& text)
{
    std::string error;
    if (!readFileContents(path, text, error))
    {
        std::fprintf(stderr, "groundsmith: cannot open the script: %s\n", error.c_str());
        return false;
    }
    if (!loadHeadlessScript(text, ui, error))
    {
        std::fprintf(stderr, "groundsmith: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Line number `line` (from 1) of the text, without its line break.
std::string lineOf(const std::string& text, int line)
{
    size_t start = 0;
    for (int k = 1; k < line && start != std::string::npos; ++k)
    {
        start = text.find('\n', start);
        start = start == std::string::npos ? start : start + 1;
    }
    if (start == std::string::npos || line < 1)
    {
        return {};
    }
    const size_t end = text.find_first_of("\r\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    if (!parseCommandLine(argc, argv, line))
    {
        std::fputs(USAGE, stderr);
        return 2;
    }
    EditorOptions options{argv[0], line.frames};
    if (!line.headless)
    {
        auto sdl = std::make_unique<CSdlPlatform>();
        if (sdl->graphics().isOpen())
        {
            CPlatformScope scope(*sdl);
            return runEditor(options) == 1 ? 0 : 1;
        }
    }
    CHeadlessPlatform headless;
    CHeadlessUserInterface& ui = headless.userInterface();
    std::string script;
    if (!line.script.empty() && !loadScript(line.script, ui, script))
    {
        return 2;
    }
    // A batch run stops at the first command or script line that fails: the commands after it
    // would work on what it left: a save after a failed load would write the mission the editor
    // held over the one that did not load.
    if (!line.script.empty())
    {
        options.failed = [&ui] { return gFailedCommands != 0 || !ui.scriptProblems().empty(); };
    }
    // A script that neither quits nor is given a number of frames ends the run at its end.
    ui.setClosesAtScriptEnd(!line.script.empty() && line.frames == 0);
    CPlatformScope scope(headless);
    gGameClock.fixedStep = HEADLESS_FRAME_SECONDS;
    if (runEditor(options) != 1)
    {
        return 1;
    }
    // A batch run fails when any of its commands or script lines did; each said why as it failed.
    const size_t failures = size_t(gFailedCommands) + ui.scriptProblems().size();
    if (failures != 0)
    {
        std::fprintf(stderr, "groundsmith: %zu command%s of the run failed\n", failures,
                     failures == 1 ? "" : "s");
        if (gFailedCommands != 0)
        {
            std::fprintf(stderr, "groundsmith: the run stopped after %s:%d \"%s\", which failed\n",
                         line.script.c_str(), ui.currentLine(),
                         lineOf(script, ui.currentLine()).c_str());
        }
        else
        {
            std::fprintf(stderr, "groundsmith: the run stopped at the script's %s\n",
                         ui.scriptProblems().front().c_str());
        }
        return 1;
    }
    return 0;
}
