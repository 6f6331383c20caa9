#pragma once

#include "editor/tools/CEditCurve.h"

#include <memory>

class CTerrain;
#include <vector>

// A knot of a road: its position and the two handles of the Bezier segments on either side.
struct RoadKnot
{
    CVector3 pos;
    CVector3 handleIn;  // toward the previous knot
    CVector3 handleOut; // toward the next knot
    int32_t arcPos = 0; // whole world units of arc length from the road's start
};

// A road of cubic Bezier segments: segment A->B has the control points A.pos, A.handleOut,
// B.handleIn, B.pos; it is straight when both handles sit on their knots.
class CEditRoad : public CEditCurve
{
  public:
    CEditRoad(uint32_t colour, uint32_t handleColour);

    // An empty knot list; the edit points are left as they are.
    void init() override;
    // A knot whose handles sit on its position.
    void addPoint(double x, double y, double z) override;
    void appendPoint(const CVector3& point) override;
    bool isEmpty() const override;
    // The centre line sampled about every 5 world units, each segment from its start to its end.
    std::vector<CVector3> linkPoints() const override;
    // "Straight" blocks for straight segments, "Curved" blocks with the four control points.
    // True when nothing was written (no file or no knot), as the path's writer answers.
    bool writeText(FILE* file) const override;
    // A curved block that breaks off reads nothing: the cursor goes back and the result is false.
    bool readText(CMissionCursor& in) override;
    void getEndpoints(const CVector3** first, const CVector3** last) const override;

    // The length in the ground plane, walked in 19 unit steps per segment from truncated
    // positions; gives every knot its arcPos.
    double measureArcLength();
    // Grades every segment between its two ends' heights along the Bezier point at 99 steps.
    void applyGrade(CTerrain& terrain, int scale) override;
    // Samples near the Bezier segments; a grid point reached twice keeps the larger weight.
    void collectSmoothingSamples(const CTerrain& terrain,
                                 RoadSmoothTable& table,
                                 double width,
                                 bool banking) const override;
    // A new heightProfile, one ground height per unit of the walk, listed in "ccurve.txt".
    void sampleHeightProfile(const CTerrain& terrain);
    // Moving-average passes over the first count entries of heightProfile, then listed.
    void smoothHeightProfile(int count, int passes);

    const std::vector<RoadKnot>* getKnots() const { return knots.get(); }

    std::unique_ptr<std::vector<RoadKnot>> knots; // null until init
    uint32_t handleColour;
    std::vector<double> heightProfile;

  private:
    // Visits the walk's pieces in order: per segment, the bridge from the previous segment's
    // last sample (after the first segment) and 19 steps, each from a truncated start to the
    // next sample; the knot is the segment's end.
    template <typename Visit> void walk(Visit visit);
};

// The other handle of a knot: the handle mirrored through the knot's position.
CVector3 mirroredHandle(const CVector3& pos, const CVector3& handle);
// The point of the cubic Bezier at t, evaluated in doubles.
CVector3 bezierPoint(const RoadKnot& from, const RoadKnot& to, double t);
