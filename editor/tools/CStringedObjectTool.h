#pragma once

#include "core/CObjectHeader.h"
#include "core/CRefCounted.h"
#include "editor/tools/CTool2D.h"
#include "editor/tools/CurveLists.h"

#include <string>

class CMissionWorld;
class CSurfaceLock2D;

// Lines up copies of an object file along a guide road: a click on a road of the guide list puts
// one at its start and another wherever the walk along it, over the ground, has gone more than
// the spacing from the last one; each stands on the ground facing along the road, turned by the
// orientation angle about its own up axis. Guides of straight segments string nothing.
class CStringedObjectTool : public CTool2D
{
  public:
    static constexpr size_t GEOMETRY_NAME_SIZE = 20; // 19 characters and the terminator
    static constexpr int MAX_POSITIONS = 1000;       // a stringing stops placing at this many

    CStringedObjectTool(
        CTerrain* terrain, CMissionWorld* world, int zoom, CSurfaceLock2D* lock, CurveList& guides);

    // "Stringed Object Properties": the geometry file (chosen first, as its "Browse..." does),
    // the spacing and the angle. Cancel keeps what the tool had.
    void showPropertiesDialog();
    void apply() override;

    // Puts objects along the road; the number put down.
    int stringRoad(const CEditCurve& road);
    // A longer name is refused: the tool keeps the one it had.
    bool setGeometryFile(const char* name);
    const char* geometryFile() const { return m_geometryFile; }

    int32_t spacing = 10; // world units
    double angle = 0.0;   // whole degrees

  private:
    void putDown(float x, float z, const CVector3& direction);

    char m_geometryFile[GEOMETRY_NAME_SIZE] = "";
    std::string m_geometryFolder; // where the file was chosen, looked in first; empty for none
    bool m_clickLatch = false;
    CurveList& m_guides;
    CSurfaceLock2D* m_lock;
    CMissionWorld* m_world;
    CRef<CObjectHeader> m_template; // the last object put down
};
