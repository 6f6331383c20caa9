#pragma once

#include "editor/tools/CEditCurve.h"

// A curve of straight segments: named paths for the scripts, straight roads and map walls.
class CEditPath : public CEditCurve
{
  public:
    using CEditCurve::CEditCurve;

    // One "Straight" block per pair of consecutive points; true when there is no point, false
    // otherwise (a single point writes nothing).
    bool writeText(FILE* file) const override;
    // Blocks A->B, C->D ... read back as A, C, D: each block gives its first point, the last
    // block its second point too.
    bool readText(CMissionCursor& in) override;
};

// The words "Straight" "{" "Position" "{", two point lines, "}" "}".
bool readStraightBlock(CMissionCursor& in, CVector3& from, CVector3& to);
void writeStraightBlock(FILE* file, const CVector3& from, const CVector3& to);
void writePointLine(FILE* file, const CVector3& point);
