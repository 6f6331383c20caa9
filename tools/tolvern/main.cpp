/*
 * Passes the command line to runTolvern and returns its status, reporting a standard exception
 * that escapes as status 1.
 */
#include "tools/tolvern/TolvernDriver.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    try
    {
        return runTolvern(std::vector<std::string>(argv, argv + argc), std::cout);
    }
    catch (const std::exception& error)
    {
        std::cout << "\nTolvern: " << error.what() << "\n";
        return 1;
    }
}
