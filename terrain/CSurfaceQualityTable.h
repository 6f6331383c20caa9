#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CSurfaceSound;

// What a vehicle drives on: grip, resistance, roughness, damage, the particles its wheels throw
// and its surface sound.
struct SurfaceQuality
{
    SurfaceQuality* next = nullptr;
    char name[32] = "Default";
    uint16_t id = 0; // two letters, the first in the low byte
    float friction = 1.0f;
    float rollingResistance = 0.0f;
    float roughness = 0.0f;
    int32_t visualQuality = 0;
    float damage = 0.0f;
    int32_t particle = -1;                       // particle kind, -1 none
    const CSurfaceSound* surfaceSound = nullptr; // surface sound kind, null for none
};

// Surface entries read from a surface-quality file, newest first, ending in the table's own
// "Default" entry; a name maps to an entry by the two letters at codeOffset.
class CSurfaceQualityTable
{
  public:
    explicit CSurfaceQualityTable(int32_t offset);
    CSurfaceQualityTable(const CSurfaceQualityTable&) = delete;
    CSurfaceQualityTable& operator=(const CSurfaceQualityTable&) = delete;

    // Pushes the file's entries in front; a missing file is reported and leaves the table as
    // it was.
    void load(const char* fileName);
    // Never null.
    const SurfaceQuality* findByName(const char* name) const;
    const SurfaceQuality* findForRoadTexture(const char* textureName) const;

    SurfaceQuality* head;
    SurfaceQuality* defaultEntry;
    SurfaceQuality* slickEntry;
    int32_t codeOffset;

  private:
    const SurfaceQuality* findById(uint16_t code) const;

    std::vector<std::unique_ptr<SurfaceQuality>> m_entries; // owns every entry of the list
};

extern std::unique_ptr<CSurfaceQualityTable> gSurfaceQualityMeshes;  // "ldm_sq.def", offset 3
extern std::unique_ptr<CSurfaceQualityTable> gSurfaceQualityTerrain; // "terr_sq.def", offset 1
extern const SurfaceQuality* gSlickSurface; // the oil surface ("OL") of the table read last

// Makes both tables afresh and reads them from "ldm_sq.def" and "terr_sq.def", in that order, so
// that the terrain file, the meshes and the roads read afterwards find their entries. Start-up
// calls it once, before the views make their terrain.
void createSurfaceQualityTables();
