#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs the converter on its command line (args[0] is the program name), printing its messages to
// out. Returns the exit status: 0 after a conversion, 1 after the usage text for a wrong argument
// count and when the input cannot be found or read or the output cannot be created or written.
int runTolvern(const std::vector<std::string>& args, std::ostream& out);

// The path with the A-Z of its file name lower-cased; the folders stay as given.
std::string lowerFileName(const std::string& path);

// The path with ".sbx" in place of the extension of its last component (the text after that
// component's last "."), or with ".sbx" appended when the component has no ".".
std::string binaryPathFor(const std::string& path);
