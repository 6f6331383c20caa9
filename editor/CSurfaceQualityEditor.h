#pragma once

#include "core/CNamedObject.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

class CMissionCursor;

// One named surface with its map colour and driving values.
struct SurfaceEntry
{
    int32_t index = 0;
    char name[32] = {}; // at most 31 characters
    uint8_t colour[3] = {};
    float friction = 0.0f;
    float rollingResistance = 0.0f;
    float roughness = 0.0f;
    int32_t visualQuality = 0;
    int32_t damage = 0;
};

// The numbered surfaces of a view: read from "Surfaces.tsq" at start-up and carried by every
// mission in its "Surfaces" block.
class CSurfaceQualityEditor : public CNamedObject
{
  public:
    static constexpr int32_t MAX_ENTRIES = 255;

    explicit CSurfaceQualityEditor(const char* name) : CNamedObject(name) {}

    // 1 when copied into the next slot, 0 when the table is full.
    int addEntry(const SurfaceEntry& entry);
    // The "Surfaces" block whole, keyword and braces included.
    void writeText(FILE* file) const;
    // The block's entries and its closing "}", after the mission reader took "Surfaces" "{".
    // False when the text ends before the "}".
    bool readTextStream(CMissionCursor& in);
    // Reads the block as readTextStream does and keeps nothing, for a load without a table.
    static bool passTextStream(CMissionCursor& in);
    // The surfaces file's text; false, keeping the table, when a header line is wrong.
    bool readSurfacesText(const std::string& text);
    // The table in the surfaces file's format.
    std::string surfacesText() const;
    // Writes the table to the surfaces file named by the object's name behind the path prefix,
    // replacing the file only once the new one is whole; false when it cannot be written.
    bool saveFile() override;
    // Reads the file named by the object's name into the table's slots. A missing file is
    // reported ("I can't find the surface quality file ...") and leaves one default entry
    // added; a wrong header line keeps the table. True when the table was read.
    bool loadFile() override;

    struct Table
    {
        int32_t count = 0;
        std::array<SurfaceEntry, MAX_ENTRIES + 1> entries{};
    };
    Table table;
};

// Reads "Surfaces.tsq" into the editor through the resource files; without the file the table
// gets one default entry, "SURFACE" and its number.
void loadSurfacesFile(CSurfaceQualityEditor& editor);
