#pragma once

#include <string>
#include <vector>

// The script path with the extension of its last component replaced (or appended).
std::string outputName(const std::string& scriptPath, const char* extension);

// Runs one compilation for the command-line arguments after the program name; what the program
// prints is appended to console. Answers the exit status: 0 for an empty log, 1 when the log
// holds any line, -1 for a wrong command line or a file that cannot be opened.
int runCompiler(const std::vector<std::string>& arguments, std::string& console);
