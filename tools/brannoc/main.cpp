/*
 * Hands the arguments after the program's own name to runCompiler, then prints its collected text.
 */
#include "tools/brannoc/CompilerDriver.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string console;
    const int status = runCompiler(arguments, console);
    std::fwrite(console.data(), 1, console.size(), stdout);
    return status;
}
