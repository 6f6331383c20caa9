#pragma once

#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "core/CVector3.h"
#include "core/NumericHelpers.h"
#include "terrain/ClusterRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CByteReader;
class CCameraView;
class CCluster;
class CHeightCluster;
class CLight;
class CLightManager;
class CMapWallSet;
class CMaterial;
class CNormalCounts;
class CPendingFile;
class CPaletteSearch;
class CTerrainSaveState;
struct LandedCheck;
struct SegmentHit;
struct SurfaceQuality;

constexpr int GRID_CLUSTERS = 128;                               // clusters per side
constexpr int32_t OUTSIDE_INDEX = GRID_CLUSTERS * GRID_CLUSTERS; // the cluster off the grid
constexpr int TERRAIN_SIZE = GRID_CLUSTERS * 32;                 // world units per side
constexpr int PALETTE_ENTRIES = 255;
constexpr int ZONE_TEXTURE_SLOT = 0; // a zone's texture is its material's first texture id

// Water parameters shared by every terrain ("Activation Level" ...).
extern float gWaterActivationLevel;
extern float gTidalFlowRate;
extern float gWaterAnimationSpeed;
extern uint8_t gWaterAlpha;
extern float gWaterPhase;

// The materials that texture the ground, one reference each, with the texture name each zone was
// made from (kept so that a save writes it even when the texture could not be loaded).
class CZoneList : public CRefCounted
{
  public:
    ~CZoneList() override;

    void addZone(CMaterial* zone, const std::string& textureName);
    // Takes the zone out of the list and gives back the list's reference; false when the list
    // does not hold it.
    bool removeZone(CMaterial* zone);
    // The zone at the position, or null.
    CMaterial* zoneAt(int32_t index) const
    {
        if (index < 0 || index >= int32_t(m_names.size()))
        {
            return nullptr;
        }
        return const_cast<CMaterial*>(m_names[size_t(index)].first);
    }
    // The texture name of a zone: the display manager's name for its texture, else the name the
    // list recorded for it, else empty.
    std::string textureNameOf(const CMaterial* zone) const;

    int32_t listCount = 0;
    CList<CMaterial> materials;

  private:
    std::vector<std::pair<const CMaterial*, std::string>> m_names;
};

// A registered light and the clusters it was added to; the record holds one reference.
struct TerrainLightRecord
{
    ClusterRect rect;
    CLight* light;
};

struct ClusterClipboardEntry
{
    CHeightCluster* clusterCopy; // owned by the clipboard
    int32_t relativeIndex;       // row x 128 + column from the block's first row and column
};

// A copied block of clusters: the editor's clipboard.
struct ClusterClipboard
{
    ClusterClipboard() = default;
    ClusterClipboard(const ClusterClipboard&) = delete;
    ClusterClipboard& operator=(const ClusterClipboard&) = delete;
    ~ClusterClipboard();

    std::vector<ClusterClipboardEntry> clipEntries;
};

// The threads a terrain load shares its work among: the processor's, up to 8.
int terrainLoadThreads();

// How a load checked the file's cluster chunks: on the calling thread alone, shared among the
// threads over the bytes read, or slice by slice as a folder load read the file.
enum class ChunkCheck
{
    ONE_THREAD,
    SHARED,
    AS_READ,
};

// The ground of the world: 4096 x 4096 units cut into 128 x 128 clusters of 32 x 32, plus one
// outside cluster that answers for every point beyond them. It owns the clusters, the zones,
// the normal palette and the map walls, files objects and lights on the clusters they reach, and
// answers the ground queries of the whole system.
class CTerrain : public CObjectHeader
{
  public:
    explicit CTerrain(int x0 = 0, int z0 = 0);
    ~CTerrain() override;

    // The terrain file named by the object's name.
    bool saveFile() override;
    bool loadFile() override;
    // The same in a given folder ("" or ending in '/'), where a mission keeps its terrain; a
    // load not finding the file there looks for it as a data record.
    bool saveFileIn(const std::string& folder);
    // The same, with the reason (the system's own, naming the file) when it cannot be saved.
    bool saveFileIn(const std::string& folder, std::string& error);
    // The terrain file's new contents written whole beside it, to be put in place with the other
    // files of a mission (CPendingFile::commit); false, with the reason, when they cannot be.
    bool writeFileIn(const std::string& folder, CPendingFile& pending, std::string& error);
    bool loadFileFrom(const std::string& folder, int threads = terrainLoadThreads());
    uint32_t memoryUsed() const override;
    void update(float dt) override;
    // Draws the clusters the camera view can see; other views draw nothing of the terrain.
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    bool save(FILE* stream) override;

    // The terrain file's bytes, read into the terrain; a damaged file is reported (naming the
    // file and the offset) and leaves the terrain as it was. The clusters' own work is shared
    // among the threads (a file with few height chunks is read on the calling thread); the
    // terrain comes out the same whatever their count.
    bool readTerrainFile(const std::string& fileName,
                         const uint8_t* data,
                         size_t size,
                         int threads = terrainLoadThreads());

    // How the last load checked the file's cluster chunks (ONE_THREAD too when it stopped before
    // them).
    ChunkCheck lastChunkCheck() const { return m_chunkCheck; }

    // A new flat terrain at height 10 with its normal palette.
    void reset();
    void createFlat();
    void completeGrid();

    int32_t clusterIndexAt(float x, float z) const;
    static int32_t cellIndex(int column, int row);
    static int32_t cellOf(float v);
    static bool isOutside(float x, float z);
    CCluster* getCluster(int32_t index) const { return clusters[index]; }
    void getWallEntryRange(int32_t index, int32_t* first, int32_t* end) const;
    void setWallEntryStart(int32_t index, int32_t first);

    float groundAt(float x,
                   float y,
                   float z,
                   CVector3* normal,
                   const SurfaceQuality** surface,
                   bool probeObjects) const;
    float heightAt(float x, float z) const;
    void setHeightAt(float x, float z, float h);
    void coarsenClusterAt(float x, float z);
    uint8_t getQuadrantFlags(float x, float z) const;
    bool getQuadrantBit(float x, float z) const;
    void setQuadrantBit(float x, float z, bool on);
    // Walks the clusters the segment crosses in x-z, nearest first; true at the first that
    // reports a hit, whose results are then in the record.
    bool intersectSegment(const CVector3& from, const CVector3& to, SegmentHit* hit, int mode);

    void setClusterSelected(int32_t index, int32_t value);
    int32_t isClusterSelected(int32_t index) const;
    void clearSelection();
    // Null when nothing is selected.
    std::unique_ptr<ClusterClipboard> copySelection();
    std::unique_ptr<ClusterClipboard> cutSelection();
    // Entries whose target falls off the grid are left out.
    void pasteClusters(const ClusterClipboard* clip, int32_t baseIndex);
    void setEditBrush(const ClusterClipboard* clip, int32_t index);

    // Makes every shared edge point agree over the rectangle (world units) grown by a cluster.
    void refreshRect(int x0, int z0, int x1, int z1);
    void buildNormalPalette();

    // litPalette from the palette normals under the view's sun: ambient plus diffuse by the
    // cosine.
    void lightPalette(CCameraView& view);
    // The light manager's list of clusters to light becomes the rectangle's clusters.
    void listClustersForLighting(const ClusterRect& rect, CLightManager& lightManager) const;
    IntRect visibleRect(const CCameraView& view) const;
    void drawClusters(CCameraView& view, const IntRect& area);
    // The pooled effect records filed on the cluster.
    void drawClusterEffects(CCluster& cluster, CCameraView& view);
    // Follows the global objects and the dynamic lights, dropping those that died.
    void refreshMovingEntries();

    static bool clusterRectOfSphere(const float sphere[4], ClusterRect* out);
    void insertObject(CObjectHeader* object, bool global);
    void removeObject(CObjectHeader* object, bool global);
    void addLight(CLight* light);
    void removeLight(CLight* light);

    static float getWaterActivationLevel() { return gWaterActivationLevel; }
    static void setWaterActivationLevel(float value);
    static float getTidalFlowRate() { return gTidalFlowRate; }
    static void setTidalFlowRate(float value);
    static float getWaterAnimationSpeed() { return gWaterAnimationSpeed; }
    static void setWaterAnimationSpeed(float value);
    static uint8_t getWaterAlpha() { return gWaterAlpha; }
    static void setWaterAlpha(uint8_t value) { gWaterAlpha = value; }

    int32_t minZ;
    int32_t endZ;
    int32_t minX;
    int32_t endX;
    int32_t outsideIndex = OUTSIDE_INDEX;
    const ClusterClipboard* previewClipboard = nullptr;
    int32_t previewIndex = 0;
    uint8_t drawFlag = 0;
    std::unique_ptr<CMapWallSet> mapWalls;
    int32_t paletteCount = 0;
    CVector3 palette[PALETTE_ENTRIES];
    uint32_t litPalette[PALETTE_ENTRIES] = {};
    std::vector<CCluster*> clusters; // 16385, one reference each
    CRef<CZoneList> zones;
    char missionName[20] = {};
    CList<CObjectHeader> clusterObjects; // one reference each
    CList<CObjectHeader> globalObjects;  // one reference each
    std::vector<TerrainLightRecord> tag1Lights;
    std::vector<TerrainLightRecord> staticLights;
    std::vector<TerrainLightRecord> dynamicLights;

  private:
    // readTerrainFile with the check of the cluster chunks begun on the file's slices as a folder
    // load read them, when there is one.
    bool readTerrainFile(const std::string& fileName,
                         const uint8_t* data,
                         size_t size,
                         int threads,
                         LandedCheck* landed);
    std::vector<TerrainLightRecord>* lightRecordsOf(int tag);
    void setCluster(int32_t index, CCluster* cluster);
    // Makes the seams agree and builds the normal palette, as a save does, unless the terrain is
    // still as the last of these left it; after an edit, over what the edit reaches.
    void prepareForSave();
    bool prepareAround(const std::vector<int32_t>& changed);
    // Assigns the palette entries of the listed clusters' normals (null: of every cluster) with
    // the search; with `unchanged` (per grid cell), the normals of the clusters it marks are
    // asked for as unchanged since the search's previous palette.
    // The palette and normal indices buildNormalPalette gives, from counts that are not kept.
    void buildUnkeptNormalPalette();
    // The palette from the counts of the whole grid, and every normal's entry in it.
    void paletteFrom(CNormalCounts& counts);
    void assignNormals(const std::vector<int32_t>* only,
                       CPaletteSearch& search,
                       const std::vector<uint8_t>* unchanged);
    // The palette again after the listed clusters changed (in index order), from the histogram
    // of the last build; false when the histogram cannot be brought up to date.
    bool rebuildNormalPalette(const std::vector<int32_t>& changed, bool& paletteKept);

    // What the seam refresh and the palette build read and wrote when a save last ran them;
    // null when none has.
    std::unique_ptr<CTerrainSaveState> m_saveState;
    // The histogram the palette was last built from; null before the first build.
    std::unique_ptr<CNormalCounts> m_normalCounts;
    // The memory the last save collected the file in, kept so that the next one writes into
    // pages already mapped (several megabytes, freshly mapped and faulted in on every save).
    std::vector<uint8_t> m_saveBytes;
    ChunkCheck m_chunkCheck = ChunkCheck::ONE_THREAD;

  public:
    template <typename F> void forEachCluster(const ClusterRect& rect, F visit) const
    {
        for (int row = rect.firstRow; row <= rect.lastRow; ++row)
        {
            for (int column = rect.firstColumn; column <= rect.lastColumn; ++column)
            {
                if (CCluster* cluster = clusters[size_t(cellIndex(column, row))])
                {
                    visit(*cluster);
                }
            }
        }
    }
};

extern CTerrain* gTerrain; // null before the terrain view has made it

// The ground under the point from gTerrain; flat ground at 0 without a terrain.
float groundHeightAt(
    float x, float y, float z, CVector3* normal, const SurfaceQuality** surface, bool probeObjects);
