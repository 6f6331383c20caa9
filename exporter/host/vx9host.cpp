// vx9host: loads the vx9export plug-in and hands it a scene description (or a database of them)
// as the modeller would, with the plug-in's custom values taken from the command line.
#include "exporter/host/CMemoryHost.h"
#include "exporter/host/CSceneReader.h"
#include "exporter/host/HostOptions.h"
#include "exporter/vx9export.h"

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Answered for the host's own failures, a plug-in that does not load included. The plug-in answers
// 0, 46, 70 or a host error from 2 to 6, so 1 stays distinct.
constexpr int EXIT_USAGE = 1;

void printUsage()
{
    std::printf("usage: vx9host [--plugin=PATH] [NAME=VALUE ...] [--] [SCENE.json | DATABASE]\n"
                "Exports a scene description (or, for a folder, every scenes/*.dsc of that\n"
                "database) through the vx9export plug-in; the exit status is the export's.\n"
                "An argument after \"--\", or one holding \"=\" that names an existing file and\n"
                "no custom value, is the scene.\n"
                "The plug-in defaults to vx9export.so beside this program.\n"
                "Custom values:\n%s",
                optionHelp().c_str());
}

std::string defaultPlugin()
{
    // The link names the running program whatever the current folder is. If it cannot be read, the
    // bare file name is left to dlopen's own library search, as it holds no slash.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("vx9export.so") : self.parent_path() / "vx9export.so")
        .string();
}

struct Arguments
{
    std::string plugin;
    std::string input;
    // Kept in command-line order and applied in that order, so the last of several values for one
    // name wins.
    std::vector<std::pair<std::string, std::string>> values;
};

bool isOptionName(const std::string& name)
{
    for (int i = 0; i < HOST_OPTION_COUNT; ++i)
    {
        if (name == HOST_OPTIONS[i].name)
        {
            return true;
        }
    }
    return false;
}

// NAME=VALUE sets a custom value, unless NAME is none and the whole argument names an existing
// file or folder: a scene may hold "=" in its name. After "--" every argument is the scene.
bool parseArguments(int argc, char** argv, Arguments& args)
{
    args.plugin = defaultPlugin();
    bool onlyScene = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        // After "--" nothing counts as dashed, so a scene called "--x.json" can still be given.
        const bool dashed = !onlyScene && arg.rfind("--", 0) == 0;
        std::error_code error;
        if (dashed && arg == "--")
        {
            onlyScene = true;
        }
        else if (dashed && arg.rfind("--plugin=", 0) == 0)
        {
            args.plugin = arg.substr(9);
        }
        else if (!onlyScene && !dashed && equals != std::string::npos &&
                 (isOptionName(arg.substr(0, equals)) || !std::filesystem::exists(arg, error)))
        {
            // The split is at the first "=", so VX9PATH=a=b sets VX9PATH to "a=b". An unknown name
            // that matches no existing path also lands here and is refused later by setOption,
            // which names it.
            args.values.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
        }
        else if (args.input.empty() && !dashed)
        {
            args.input = arg;
        }
        else
        {
            std::fprintf(stderr, "vx9host: unexpected argument %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Help is looked for before anything is parsed, so a bad argument elsewhere on the line does
    // not hide it.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
    {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h")
        {
            printUsage();
            return 0;
        }
    }
    Arguments args;
    if (!parseArguments(argc, argv, args))
    {
        return EXIT_USAGE;
    }
    std::error_code error;
    const bool database = !args.input.empty() && std::filesystem::is_directory(args.input, error);
    HostScene scene;
    std::string problem;
    // With no input the scene stays at its defaults, without models, and is exported under the
    // base name "scene".
    if (!args.input.empty() && !database && !readSceneFile(args.input, scene, problem))
    {
        std::fprintf(stderr, "vx9host: %s\n", problem.c_str());
        return EXIT_USAGE;
    }
    CMemoryHost host(std::move(scene));
    host.setEchoStatus(true);
    // Each step overwrites the one before: defaults, then the database settings, then the command
    // line. For scenes/tree.json the default base name is "tree", which a VX9FILENAME argument
    // still replaces.
    setDefaultOptions(host, args.input.empty() ? "scene"
                                               : std::filesystem::path(args.input).stem().string());
    if (database)
    {
        host.setStateValue("VX9_EXPORT_DB_CHECK", true);
        host.setStringValue("VX9_EXPORT_DB_PATH", args.input);
    }
    for (const auto& [name, value] : args.values)
    {
        if (!setOption(host, name, value, problem))
        {
            std::fprintf(stderr, "vx9host: %s\n", problem.c_str());
            return EXIT_USAGE;
        }
    }
    // RTLD_NOW binds every function at load, so an unresolved one is reported here and not in the
    // middle of an export.
    void* plugin = dlopen(args.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr)
    {
        std::fprintf(stderr, "vx9host: cannot load %s: %s\n", args.plugin.c_str(), dlerror());
        return EXIT_USAGE;
    }
    auto entry = reinterpret_cast<Vx9ExportEntry>(dlsym(plugin, VX9_EXPORT_ENTRY));
    if (entry == nullptr)
    {
        std::fprintf(stderr, "vx9host: %s has no %s\n", args.plugin.c_str(), VX9_EXPORT_ENTRY);
        dlclose(plugin);
        return EXIT_USAGE;
    }
    // The plug-in casts its void pointer straight back to CSceneHost*. The conversion to that base
    // has to happen here, since a void pointer made from &host would carry no base-class
    // adjustment.
    CSceneHost* context = &host;
    const int status = entry(context);
    dlclose(plugin);
    if (status != 0)
    {
        std::fprintf(stderr, "vx9host: the export answered %d\n", status);
        return status;
    }
    // The plug-in answers 0 for a database without scenes; a run that exported nothing failed.
    const std::vector<HostStatusMessage>& messages = host.statusMessages();
    // Text and level must match the showStatus call in vx9export.cpp exactly; if either changes
    // there, an empty database passes as a success.
    if (database &&
        std::find(messages.begin(), messages.end(),
                  HostStatusMessage{"No scenes found in the database", 1}) != messages.end())
    {
        std::fprintf(stderr, "vx9host: %s holds no scenes/*.dsc\n", args.input.c_str());
        return EXIT_USAGE;
    }
    return status;
}
