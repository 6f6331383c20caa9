#pragma once

class CCameraView;
class CEntity;
class CObjectHeader;
class CTerrain;
struct CVector3;

#include <cstdint>
#include <functional>

// Where the terrain view's current 3D brush stands, asked when it is needed: false, out unchanged,
// when there is no brush.
using BrushPosition = std::function<bool(CVector3* out)>;

// Chooses the neighbour direction that alignHeightToNeighbour tries first (its two low bits);
// it advances by one for every direction tried, across calls.
extern uint32_t gNeighbourSearchTurn;

// Marks every cluster that reaches down to the water activation level as water, and clears the
// mark of every other.
void markWaterClusters(CTerrain* terrain);
// Puts the object on the ground under it, or at the cursor height while snapping is off.
void placeOnGround(CObjectHeader* object, CTerrain* terrain);
// Gives the object the height of a placed object in a neighbouring cluster, when there is one.
void alignHeightToNeighbour(CObjectHeader* object, CTerrain* terrain);
// True when the entity's mesh file has a "NULL_1" or a "NULL_2" frame.
bool hasStringNodes(CEntity* entity);
// Turns the object about its own axes by the angles (radians; yaw about up, then pitch about
// right, then roll about forward), each applied before its transform, keeping its position.
void turnObject(CObjectHeader& object, float yaw, float pitch, float roll);
// The position on the 32-unit grid nearest to (x, z), as a stringed object stands.
float snapToStringGrid(float v);
// Moves the object to the point of the step's grid nearest the current brush (halves going
// up), at the brush's height; without a brush it stays.
void snapBrushToGrid(CObjectHeader* object, const BrushPosition& brush, int32_t step);
// True when the sphere (x, y, z, radius) is in the view and the point shows within 20 pixels of
// the pointer (gMouseX, gMouseY) in x and in y; its squared pixel distance then goes to distance.
bool pickPointNearCursor(
    float x, float y, float z, float radius, const CCameraView& view, float* distance);
// The same for the node's local position and its bounding sphere's radius.
bool pickNodeNearCursor(const CObjectHeader& node, const CCameraView& view, float* distance);
