#pragma once

#include "core/CRefCounted.h"
#include "editor/tools/CTool2D.h"

#include <string>

class CObjectHeader;
class CSurfaceLock2D;
template <typename T> class CPtrList;

// Drags placed objects to a clicked point of the map (the left button: press on an object, drag,
// let go) and turns one by 0.523 radians about its up axis per right click. An object of string
// nodes lands on the nearest 32-unit grid point, on the ground; others keep their height.
class CMoveObjectTool : public CTool2D
{
  public:
    CMoveObjectTool(CTerrain* terrain,
                    int zoom,
                    CSurfaceLock2D* lock,
                    CPtrList<CObjectHeader>* objects);
    void apply() override;
    CObjectHeader* heldObject() const { return m_held; }

  private:
    void drawFootprint(int angle) const;

    CPtrList<CObjectHeader>* m_objects;
    CSurfaceLock2D* m_lock;
    CObjectHeader* m_held = nullptr; // borrowed from the list
    int m_markerX = -1;
    int m_markerY = -1;
    int m_angle = 0; // degrees
    double m_size = 0.0;
    int m_previousLeft = 0;
};

// Puts down copies of the chosen object file where the left button is let go, standing on the
// ground; an object of string nodes is cut to the 32-unit grid toward zero.
class CPlaceObjectTool : public CTool2D
{
  public:
    // folder: where the file was chosen, looked in first (empty: the data folders only).
    CPlaceObjectTool(CTerrainEditorView* view,
                     int zoom,
                     CSurfaceLock2D* lock,
                     const char* file,
                     const std::string& folder);
    ~CPlaceObjectTool() override;
    void apply() override;

  private:
    void drawFootprint() const;

    CSurfaceLock2D* m_lock;
    int m_markerX = -1;
    int m_markerY = -1;
    int m_previousLeft = 0;
    CTerrainEditorView* m_view;
    std::string m_file;
    std::string m_folder;
    CObjectHeader* m_pending = nullptr; // counted; the copy the next placement puts down
    bool m_loadFailed = false;          // the file did not load: it is not tried again
    double m_size = 0.0;
};

// Drag on the map and let go: the terrain view's 3D brush (and the camera that follows it) moves
// to the point, on the ground.
class CCameraMoveTool : public CTool2D
{
  public:
    CCameraMoveTool(CTerrain* terrain, CTerrainEditorView* view, int zoom, CSurfaceLock2D* lock);
    void apply() override;

  private:
    void drawSquare(int x, int y) const;

    CSurfaceLock2D* m_lock;
    CTerrainEditorView* m_view;
    int m_dragging = 0;
    int m_markerX = 0;
    int m_markerY = 0;
    int m_previousLeft = 0;
};

// The first object of the list whose map point lies less than 10 map pixels from the map pixel
// (x, y) (scroll included), or null.
CObjectHeader* pickObject2D(CPtrList<CObjectHeader>& objects, int x, int y, int zoom);

// Shows the mission properties of the object a left click picks ("Edit Object Properties": label,
// user object, driver, team; position and turn shown only) and stores them on OK.
class CEditObjectPropertiesTool : public CTool2D
{
  public:
    CEditObjectPropertiesTool(CTerrain* terrain, int zoom, CPtrList<CObjectHeader>* objects);
    void apply() override;

  private:
    CPtrList<CObjectHeader>* m_objects;
};
