#pragma once

#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "editor/CMissionWorld.h"
#include "editor/CSurfaceQualityEditor.h"

#include <cstdint>
#include <memory>
#include <string>

class CBrushSet;
class CTerrainBrush;
class CCameraView;
class CObjectHeader;
class CTerrain;

// Fog: minimum and maximum distance, intensity, colour bytes and altitude.
struct FogRecord
{
    float minimum = 0.0f;
    float maximum = 300.0f;
    float intensity = 1.0f;
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    uint8_t alpha = 128;
    float altitude = 1.0f;

    bool operator==(const FogRecord&) const = default;
};

// The sun: ambient and diffuse levels, direction and colour bytes; set as the light manager
// sets its sun (levels kept within 0 to 1, the direction scaled to length 0.9999999).
struct SunLight
{
    SunLight() { set(0.5f, 1.0f, CVector3{0.2f, 1.0f, 0.8f}, 255, 255, 255); }
    void set(float ambientLevel,
             float diffuseLevel,
             const CVector3& towards,
             uint8_t red,
             uint8_t green,
             uint8_t blue);

    float ambient = 0.0f;
    float diffuse = 0.0f;
    CVector3 direction{0.0f, 1.0f, 0.0f};
    uint8_t colour[3] = {};
};

constexpr size_t TEXTURE_NAME_SIZE = 32;

// A way of looking at the editor's data: each view owns a mission world; the current view
// publishes it into the program's globals.
class CEditorView : public CRefCounted
{
  public:
    ~CEditorView() override;

    virtual void activate() = 0;
    // Makes the view's world with its camera; false when it cannot be made.
    virtual bool init();
    // One 3D frame: updates the world's update list.
    virtual bool frame(float seconds);
    // Starts the world's camera manager on the orbit camera in its orbit sub-view.
    virtual bool appInit();
    virtual bool shutdown();

    // Publishing makes this view's world the current one; otherwise the view only takes the
    // spawn-point list just made by its world.
    void publishGlobals(bool publish);

    CMissionWorld* world() const { return m_world; }
    CSurfaceQualityEditor* surfaceQualities() const { return m_surfaceQualities; }

  protected:
    // Points the camera at the object and hands its view to the main camera view.
    void updateCamera(CObjectHeader* object);
    // Uploads the textures changed since the last frame and presents every display once.
    void present();

    CMissionWorld* m_world = nullptr;                    // owned reference
    CSurfaceQualityEditor* m_surfaceQualities = nullptr; // owned reference
};

// The view of the terrain and the mission laid on it, with the world settings the mission text
// and the world dialogs read and write.
class CTerrainEditorView : public CEditorView
{
  public:
    CTerrainEditorView();
    ~CTerrainEditorView() override;
    void activate() override;
    // Makes the world and a new flat terrain in it.
    bool init() override;
    // The update pass, the camera on the cursor, the sky and the draw list, one present and the
    // status line.
    bool frame(float seconds) override;
    // The frame up to its present: update pass, input, cursor, camera, sky and draw list.
    void drawPass(float seconds);
    bool shutdown() override;

    CTerrain* terrain() const { return m_terrain; }
    // The current brush's model: the object the terrain view's camera follows, which holds the
    // brush's position (on the ground at (10, 10) after start-up); null without a brush.
    CObjectHeader* cursor() const;
    CTerrainBrush* currentBrush() const;
    // F12 in 3D mode: the cluster under the brush is updated and the whole terrain refreshed.
    void refreshAtCursor();
    // Puts the object into this view's world, standing on the ground under the cursor.
    void placeObjectAtCursor(CObjectHeader* object);
    // The 3D brushes; the current one edits the terrain under the cursor.
    CBrushSet* brushSet() const { return m_brushSet.get(); }

    void getFog(FogRecord* record) const;
    void getUndergroundFog(FogRecord* record) const;
    void setFog(const FogRecord* record);
    void setUndergroundFog(const FogRecord* record);
    // Shows the underground fog while the world is underground and takes it away while it is
    // not: at once when Mission > Underground changes, not at the next load.
    void applyUndergroundFog();

    SunLight sun; // kept here until the camera view's light manager holds it
    char horizonTexture[TEXTURE_NAME_SIZE] = "none";
    char skyTexture[TEXTURE_NAME_SIZE] = "none";
    float horizonHeight = 0.5f;
    double undergroundAmbient = 0.0;
    double undergroundDiffuse = 0.0;
    uint8_t undergroundColour[3] = {0, 0, 0};
    char reflectionMap[TEXTURE_NAME_SIZE] = "envtest1.tga";
    char undergroundReflectionMap[TEXTURE_NAME_SIZE] = "envtest1.tga";
    int32_t clippingPlane = 300;
    int32_t undergroundClippingPlane = 200;
    int32_t reflections = 1;
    int32_t editFlags = 3;
    char scriptPath[256] = ""; // the mission's state-machine script source, empty when none

  private:
    // Hands a fog record to the main camera view's fog controller as a new key at the level.
    void addFogKey(const FogRecord& fog, int32_t level);
    void drawWorld(CCameraView& view);
    void drawSkyBehind(CCameraView& view) const;

    CTerrain* m_terrain = nullptr; // owned reference; the world's lists hold their own
    std::unique_ptr<CBrushSet> m_brushSet;
    FogRecord m_fog;
    FogRecord m_undergroundFog{0.0f, 300.0f, 1.0f, 0, 0, 0, 128, 0.0f};
};

// The view of one loaded object file, shown on its own in object mode.
class CObjectEditorView : public CEditorView
{
  public:
    ~CObjectEditorView() override;
    void activate() override;
    bool shutdown() override;

    // One frame of object mode: the update pass, then the status line naming the object.
    bool frame(float seconds) override;
    // Loads an object file and shows it in place of the current object; false when it fails. The
    // caller readies the 2D place-object tool with it or, in 3D, hands it to a brush.
    bool loadObject(const char* path);
    // Takes every object out of the view's world.
    void clearObjects();
    CObjectHeader* currentObject() const { return m_currentObject; }
    // The folder the current object's file was chosen in, looked in first for its copies; empty
    // for one found through the data folders.
    const std::string& currentFolder() const { return m_currentFolder; }

  private:
    CObjectHeader* m_currentObject = nullptr; // counted
    std::string m_currentFolder;
};
