/*
 * Keeps one table of the plug-in's custom values and drives the defaults, the parsing and the help
 * text from it. A name is looked up in the table, the kind found there decides how the text is
 * parsed, and the result goes to the CMemoryHost setter for that kind. Defaults take the same path
 * as typed values, so they overwrite whatever was set before and have to be applied first.
 */
#include "exporter/host/HostOptions.h"

#include <charconv>
#include <cmath>
#include <cstring>

// The row order is also the order of the help text. Each default has to be text that its own kind
// accepts, because setDefaultOptions does not look at the answer of setOption.
const HostOption HOST_OPTIONS[] = {
    {"VX9_EXPORT_OBJECT_SORT", OPTION_STATE, "0", "number the objects breadth-first by name"},
    {"VX9_EXPORT_DB_CHECK", OPTION_STATE, "0", "export every scene of VX9_EXPORT_DB_PATH"},
    {"VX9_EXPORT_TEXTURES", OPTION_STATE, "1", "write the texture images"},
    {"VX9_EXPORT_LOOPING", OPTION_STATE, "0", "repeat the first SRT key one frame after the last"},
    {"VX9_EXPORT_SRTANIMS", OPTION_STATE, "0", "export rotation, scale and translation keys"},
    {"VX9_EXPORT_UVANIMS", OPTION_STATE, "0", "export texture UV animations"},
    {"VX9_EXPORT_VERTEXANIMS", OPTION_STATE, "0", "export vertex animations (one merged mesh)"},
    {"VX9_EXPORT_NORMAL_AVERAGE", OPTION_STATE, "0", "average the normals of merged vertices"},
    {"VX9_EXPORT_SCALE_FACTOR", OPTION_FLOAT, "1.0", "scale of positions and translations"},
    {"VX9_EXPORT_BSP", OPTION_STATE, "0", "build a BSP tree for every mesh"},
    {"VX9_EXPORT_BINARY", OPTION_STATE, "0", "write the binary .sbx form instead of .six"},
    {"VX9FILENAME", OPTION_STRING, "", "base name of the output files (default: the scene's)"},
    {"VX9PATH", OPTION_STRING, ".", "output folder of mesh files, logs and textures"},
    {"VX9_EXPORT_DB_PATH", OPTION_STRING, "", "database folder (holding scenes/*.dsc)"},
};
// The size can be taken only where the array's bound is known; the header declares the array
// without one, so other files need this count.
const int HOST_OPTION_COUNT = sizeof(HOST_OPTIONS) / sizeof(HOST_OPTIONS[0]);

namespace
{

const HostOption* findOption(const std::string& name)
{
    for (const HostOption& option : HOST_OPTIONS)
    {
        if (name == option.name)
        {
            return &option;
        }
    }
    return nullptr;
}

} // namespace

void setDefaultOptions(CMemoryHost& host, const std::string& baseName)
{
    std::string error;
    for (const HostOption& option : HOST_OPTIONS)
    {
        // The base name is known only at run time, so it replaces the table's empty default for
        // this one row.
        const bool isName = std::strcmp(option.name, "VX9FILENAME") == 0;
        setOption(host, option.name, isName ? baseName : option.defaultValue, error);
    }
}

bool setOption(CMemoryHost& host,
               const std::string& name,
               const std::string& value,
               std::string& error)
{
    const HostOption* option = findOption(name);
    if (option == nullptr)
    {
        error = "unknown option " + name;
        return false;
    }
    switch (option->kind)
    {
    case OPTION_STATE:
        // The spellings are matched exactly, so "ON" or "yes" is refused and the old value stays.
        if (value == "1" || value == "on" || value == "true")
        {
            host.setStateValue(name, true);
        }
        else if (value == "0" || value == "off" || value == "false")
        {
            host.setStateValue(name, false);
        }
        else
        {
            error = name + ": expected 0 or 1, found \"" + value + "\"";
            return false;
        }
        return true;
    case OPTION_FLOAT:
    {
        // from_chars ignores the locale, so the decimal point is a dot everywhere. "1.5x" stops at
        // the x and fails the end test, "1e99" is out of range for a float, and "inf" parses but
        // fails the finite test.
        float number = 0.0f;
        const char* end = value.data() + value.size();
        const auto parsed = std::from_chars(value.data(), end, number);
        if (value.empty() || parsed.ec != std::errc() || parsed.ptr != end ||
            !std::isfinite(number))
        {
            error = name + ": expected a number, found \"" + value + "\"";
            return false;
        }
        host.setFloatValue(name, number);
        return true;
    }
    case OPTION_STRING:
        host.setStringValue(name, value);
        return true;
    }
    return false;
}

std::string optionHelp()
{
    std::string text;
    for (const HostOption& option : HOST_OPTIONS)
    {
        const char* kind = option.kind == OPTION_STATE   ? "0|1"
                           : option.kind == OPTION_FLOAT ? "number"
                                                         : "text";
        text += "  " + std::string(option.name) + "=" + kind + "\n      " + option.help +
                " (default: \"" + option.defaultValue + "\")\n";
    }
    return text;
}
