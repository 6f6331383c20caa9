#pragma once

#include <cstdint>

class CMatrix43;
class CMesh;
class CView;
struct TexCoord;

// Draws a translucent shell over a body mesh: the mesh scaled by 1.1 about its origin, placed by
// world, every vertex in colour, with the render state and texture given. corners, when not null,
// are the texture coordinates of each triangle's three vertices; otherwise every vertex gets
// (1, 1). Nothing is drawn outside a camera view, for a mesh without triangles, or for one with
// more points or triangles than the shared scratch arrays hold.
void drawBodyShell(const CMesh& mesh,
                   const CMatrix43& world,
                   CView* view,
                   uint32_t colour,
                   const TexCoord* corners,
                   int32_t renderState,
                   int texture);
