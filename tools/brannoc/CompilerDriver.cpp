#include "tools/brannoc/CompilerDriver.h"

#include "tools/brannoc/CompiledScript.h"
#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/ScriptParser.h"

#include <cstdio>
#include <filesystem>

namespace
{

constexpr int EXIT_FAILED = -1;

// Writes a temporary beside the target and renames it, so a failed write keeps the old file.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void listLog(const std::string& logName, std::string& console)
{
    FILE* log = std::fopen(logName.c_str(), "r");
    if (log == nullptr)
    {
        console += "Could not open error log file\n";
        return;
    }
    for (int c = std::getc(log); c != EOF; c = std::getc(log))
    {
        console += static_cast<char>(c);
    }
    std::fclose(log);
    console += "\n";
}

} // namespace

std::string outputName(const std::string& scriptPath, const char* extension)
{
    const size_t slash = scriptPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = scriptPath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
    {
        return scriptPath + extension;
    }
    return scriptPath.substr(0, dot) + extension;
}

int runCompiler(const std::vector<std::string>& arguments, std::string& console)
{
    if (arguments.empty())
    {
        console += "Usage: brannoc filename [linkfile]\n";
        return EXIT_FAILED;
    }
    if (arguments.size() > 2)
    {
        console += "Error: too many parameters specified!\n";
        return EXIT_FAILED;
    }
    const std::string& scriptPath = arguments[0];
    std::error_code error;
    // A folder opens for reading on Linux but holds no text.
    FILE* script = std::filesystem::is_directory(scriptPath, error)
                       ? nullptr
                       : std::fopen(scriptPath.c_str(), "r");
    if (script == nullptr)
    {
        console += "Error: file could not be opened!\n";
        return EXIT_FAILED;
    }
    const std::string logName = outputName(scriptPath, ".LOG");
    FILE* log = std::fopen(logName.c_str(), "w");
    if (log == nullptr)
    {
        std::fclose(script);
        console += "Error: log file " + logName + " could not be created!\n";
        return EXIT_FAILED;
    }
    clearLog();
    setLogFile(log);
    compileScript(script);
    const std::vector<uint8_t> compiled =
        buildCompiledScript(arguments.size() == 2 ? arguments[1].c_str() : nullptr);
    setLogFile(nullptr);
    std::fclose(log);
    if (!replaceFile(outputName(scriptPath, ".SLC"), compiled))
    {
        console += "Error: file could not be opened!\n";
        return EXIT_FAILED;
    }
    listLog(logName, console);
    return logText().empty() ? 0 : 1;
}
