#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Surface sound kinds by name; a kind is its 1-based position, 0 for none.
class CSurfaceSoundTable
{
  public:
    int32_t findType(const char* name) const;

    std::vector<std::string> types;
};

extern CSurfaceSoundTable gSurfaceSoundTable;
