#pragma once

#include <cstddef>
#include <string>

// An object block of the mission text whose object could not be made (its file, mesh or texture
// missing or damaged): kept as the file held it and written back unchanged by the next save.
struct CUnloadedObject
{
    std::string header; // "User_Header" or "Object_Header"
    std::string text;   // the block from its keyword to its closing "}"
    std::string file;   // its object file
    std::string label;  // its "Name:", which the link file still carries
    size_t after = 0;   // how many objects of the mission were placed before it
};
