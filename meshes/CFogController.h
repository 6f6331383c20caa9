#pragma once

#include "core/CHierarchyNode.h"
#include "core/CNamedObject.h"
#include "core/CRefCounted.h"

#include <cstdint>
#include <vector>

constexpr int FOG_TABLE_SIZE = 400;        // entry i is the fog byte of view depth i - 50
constexpr int FOG_TABLE_DEPTH_OFFSET = 50; // view depth of entry 0 is -50
constexpr int32_t FOG_SECONDARY_LEVEL = 3; // keys of this level or more drive the secondary range

// A fog colour and a depth range: no fog up to start, rising to intensity at end.
class CFogSetting : public CNamedObject
{
  public:
    CFogSetting() : CNamedObject(nullptr) {}

    // Components 0..1.
    void setColour(float r, float g, float b);
    // end > start.
    void setRange(float rangeStart, float rangeEnd, float rangeIntensity);

    int32_t level = 0;
    float colour[3] = {};
    uint32_t packedColour = 0; // 0x00RRGGBB, each byte floor(255 x component)
    float start = 0.0f;
    float end = 1.0f;
    float intensity = 0.0f; // fog at and beyond end; 0 adds none
    float slope = 0.0f;     // intensity / (end - start)
};

// A fog key: folded into the controller's primary and secondary settings every frame.
class CFogKey : public CFogSetting
{
  public:
    // Its colour into primary, its range into secondary from FOG_SECONDARY_LEVEL on, else primary.
    virtual void apply(float dt, CFogSetting& primary, CFogSetting& secondary);
    // A key that is no longer wanted leaves the controller at its next update.
    void retire() { setAlive(false); }
};

// The scene's distance fog: folds its keys, in ascending level, into a primary and a secondary
// range every frame and keeps the table that maps view depth to the vertex fog byte (255 no fog,
// 0 full fog). Without keys there is no fog. It joins the world's update list when made.
class CFogController : public CHierarchyNode
{
  public:
    CFogController();

    // Inserts after the keys of the same or a lower level; the controller holds a reference.
    void addKey(CFogKey* key, int32_t keyLevel);
    // Adds the key in place of every key of its level, which it would mask for good (and of
    // itself, wherever it was).
    void replaceKeys(CFogKey* key, int32_t keyLevel);
    void update(float dt) override;
    bool load(FILE*) override { return true; }
    bool save(FILE* stream) override;

    std::vector<CRef<CFogKey>> keys; // levels ascending
    CFogKey primary;
    CFogKey secondary;
    uint8_t fogTable[FOG_TABLE_SIZE];

  private:
    void rebuildTable();
};
