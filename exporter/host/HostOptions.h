#pragma once

#include "exporter/host/CMemoryHost.h"

#include <string>

// The plug-in's custom values as the host offers them: names, kinds and defaults.

enum HostOptionKind
{
    OPTION_STATE,
    OPTION_FLOAT,
    OPTION_STRING
};

struct HostOption
{
    const char* name;
    HostOptionKind kind;
    const char* defaultValue;
    const char* help;
};

extern const HostOption HOST_OPTIONS[];
extern const int HOST_OPTION_COUNT;

// Gives every custom value its default; the output base name defaults to baseName.
void setDefaultOptions(CMemoryHost& host, const std::string& baseName);
// Sets one custom value from its text ("0", "1", "on", "off", a number, any string).
bool setOption(CMemoryHost& host,
               const std::string& name,
               const std::string& value,
               std::string& error);
std::string optionHelp();
