/*
 * Moves a brush over the terrain and applies height strokes under it, with undo. Both frame
 * overloads end in step, which opens or closes the stroke, lets handleInput act, moves the brush
 * if the camera steers it, and recomputes the footprint. A height edit must run beginEdit,
 * setHeight and finishEdit in that order, because undo compares the terrain with the area saved
 * first. Stroke state, cursor height and the steering switch are globals and so shared by all
 * brushes.
 */
#include "editor/tools/CTerrainBrush.h"

#include "core/CHierarchyNode.h"
#include "core/CNameRegistry.h"
#include "core/CRecord.h"
#include "editor/EditorGlobals.h"
#include "editor/TerrainUtilities.h"
#include "editor/tools/BrushKeys.h"
#include "editor/tools/CTerrainUndo.h"
#include "editor/tools/SelectedObject.h"
#include "meshes/CMeshFile.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

uint32_t gMouseButtonsLastFrame = 0;
// Nonzero stops the pointer from moving the brush; the keypad still does.
int32_t gMouseSteeringOff = 0;

namespace
{

constexpr const char* BRUSH_MODEL = "brush.six";
constexpr float HEIGHT_OFFSET_LIMIT = 1000.0f;
constexpr float MOUSE_STEERING = 0.00065f; // per pixel and unit of chase distance

// The brush's model; a missing file leaves a node without a mesh, and says nothing.
CRef<CHierarchyNode> makeBrushModel()
{
    auto model = CRef<CHierarchyNode>::adopt(new CHierarchyNode("brush"));
    // Either file is enough to go on, but the name loaded below is the same in both cases.
    if (!CRecord("brush.sbx") && !CRecord(BRUSH_MODEL))
    {
        return model;
    }
    const CRef<CMeshFile> file = gNameRegistry != nullptr
                                     ? CMeshFile::loadShared(*gNameRegistry, BRUSH_MODEL)
                                     : CMeshFile::load(BRUSH_MODEL);
    if (file && file->root() != nullptr)
    {
        model->buildFromFrame(file->root(), true);
    }
    return model;
}

// The orbit camera keeps a distance in units of its subject's radius: the brush counts as one
// unit wide, with or without its model.
CRef<CHierarchyNode> makeSizedBrushModel()
{
    CRef<CHierarchyNode> model = makeBrushModel();
    model->localRadius = std::max(model->localRadius, 1.0f);
    return model;
}

// The level direction of a camera axis, or none when the axis points straight up or down.
CVector3 levelled(const CVector3& axis)
{
    const float length = std::hypot(axis.x, axis.z);
    return length > 1e-6f ? CVector3{axis.x / length, 0.0f, axis.z / length} : CVector3{};
}

bool gCapsLockWasDown = false;
// A stroke's undo group is begun by its first height change, so a stroke that changes no height
// (painting, flipping, placing) leaves no empty group for the next undo to be spent on.
bool gStrokeOpen = false;
bool gStrokeGroupBegun = false;

} // namespace

// An unlisted kind gives an empty string, not null.
const char* brushKindName(int32_t kind)
{
    switch (kind)
    {
    case BRUSH_ELEVATION:
        return "Elevation";
    case BRUSH_GAUSSIAN:
        return "Gaussian";
    case BRUSH_SMOOTH:
        return "Smooth";
    case BRUSH_TEXTURE:
        return "Texture";
    case BRUSH_GRID_FLIP:
        return "Grid Flip";
    case BRUSH_FIXED_HEIGHT:
        return "Fixed Height";
    case BRUSH_SELECT:
        return "Select";
    case BRUSH_SELECT_AREA:
        return "Select Area";
    case BRUSH_PASTE:
        return "Paste";
    case BRUSH_PATH_POINT:
        return "Place Pathpoint";
    case BRUSH_LIGHT_POINT:
        return "Place Lightpoint";
    default:
        return "";
    }
}

CTerrainBrush::CTerrainBrush(
    CTerrain* terrain, int32_t width, int32_t height, int32_t type, float brushStrength)
    : strength(brushStrength), m_terrain(terrain), m_model(makeSizedBrushModel()), m_width(width),
      m_height(height), m_type(type)
{
    // The brush holds its own reference until the destructor releases it; terrain must not be
    // null.
    m_terrain->addRef();
    m_model->setPosition({10.0f, 0.0f, 10.0f});
    // No footprint exists yet: the position was set on the model directly, so all samples stay -1
    // until updateFootprint first runs.
    samples.fill(-1);
    recomputeSteps();
}

CTerrainBrush::~CTerrainBrush() { m_terrain->release(); }

CObjectHeader* CTerrainBrush::model() const { return m_model.get(); }

CVector3 CTerrainBrush::position() const { return m_model->transform.row(3); }

void CTerrainBrush::setPosition(const CVector3& at)
{
    // Only x and z are held to the map; the height is taken as given. The footprint has to follow
    // because it depends on the position.
    m_model->setPosition(
        {std::clamp(at.x, 0.0f, MAP_LIMIT), at.y, std::clamp(at.z, 0.0f, MAP_LIMIT)});
    updateFootprint();
}

void CTerrainBrush::recomputeSteps()
{
    // Only the cursor mesh would read these; a size of 1 gives an infinite step.
    m_columnStep = m_width == 0 ? -1.0f : 1.0f / float(m_width - 1);
    m_rowStep = m_height == 0 ? -1.0f : 1.0f / float(m_height - 1);
}

void CTerrainBrush::updateFootprint()
{
    const CVector3 at = position();
    const int x = static_cast<int>(at.x);
    const int z = static_cast<int>(at.z);
    // A width of 8 at x = 100 spans 96 to 104.
    x0 = x - (m_width >> 1);
    x1 = x + (m_width >> 1);
    z0 = z - (m_height >> 1);
    z1 = z + (m_height >> 1);
    samples.fill(-1);
    int count = 0;
    forEachCell(
        [&](int cx, int cz, int n)
        {
            const int32_t index = m_terrain->clusterIndexAt(float(cx), float(cz));
            CCluster* cluster =
                CTerrain::isOutside(float(cx), float(cz)) ? nullptr : m_terrain->getCluster(index);
            // Each cell gets the index of its terrain vertex, or -1 when it lies outside the
            // terrain or has no cluster.
            samples[size_t(n)] =
                cluster == nullptr ? -1 : cluster->vertexIndexAt(float(cx), float(cz));
            count = n + 1;
        });
    // Indices are compared as plain numbers, also across clusters.
    for (int i = 0; i < count; ++i)
    {
        // Several cells can fall on the same vertex. Only the first keeps its index, so apply does
        // not change a height twice in one pass: 7, 7, 9, 7 becomes 7, -1, 9, -1. A cell already
        // cleared ends its inner loop at once.
        for (int j = i + 1; j < count && samples[size_t(i)] != -1; ++j)
        {
            if (samples[size_t(j)] == samples[size_t(i)])
            {
                samples[size_t(j)] = -1;
            }
        }
    }
}

// vertexCount is set afresh, but indexCount is added to, so it must come in holding the number of
// indices already in use, 0 for a new mesh.
void CTerrainBrush::buildCursorMesh(int& indexCount, int& vertexCount)
{
    // Made at the first build: most brushes never build one.
    m_cursorIndices.resize(MAX_CURSOR_INDICES);
    m_cursorVertices.resize(MAX_CELLS);
    m_cursorTexCoords.resize(MAX_CELLS);
    // Cells lie on even coordinates, 2 apart: a span from 97 to 105 is rounded to 96 to 104 and
    // has 5 columns.
    const int columns = ((x1 & ~1) - (x0 & ~1)) / 2 + 1;
    vertexCount = 0;
    forEachCell(
        [&](int x, int z, int n)
        {
            const size_t k = size_t(n);
            m_cursorVertices[k] = {float(x), m_terrain->heightAt(float(x), float(z)), float(z)};
            m_cursorTexCoords[k] = {float(n % columns) * m_columnStep,
                                    float(n / columns) * m_rowStep};
            vertexCount = n + 1;
        });
    // Relies on forEachCell going row by row, with n counting the cells. A grid of 5 by 5 has 25
    // vertices and 16 quads, so 96 indices.
    const int rows = vertexCount / columns;
    const auto vertex = [&](int column, int row) { return uint16_t(row * columns + column); };
    for (int r = 0; r + 1 < rows; ++r)
    {
        for (int c = 0; c + 1 < columns && indexCount + 6 <= MAX_CURSOR_INDICES; ++c)
        {
            // Two triangles that share the diagonal from (c + 1, r) to (c, r + 1).
            const uint16_t quad[6] = {vertex(c + 1, r), vertex(c + 1, r + 1), vertex(c, r + 1),
                                      vertex(c + 1, r), vertex(c, r + 1),     vertex(c, r)};
            std::copy(std::begin(quad), std::end(quad), m_cursorIndices.begin() + indexCount);
            indexCount += 6;
        }
    }
}

void CTerrainBrush::getStatusText(char*, size_t) const {}

void CTerrainBrush::beginEdit(int xlo, int zlo, int xhi, int zhi)
{
    // Has to run before the first setHeight of an edit, since finishEdit finds the changes by
    // comparing against this copy.
    m_before.take(*m_terrain, xlo, zlo, xhi, zhi);
}

void CTerrainBrush::setHeight(int x, int z, float h) const
{
    m_terrain->setHeightAt(float(x), float(z), h);
}

void CTerrainBrush::finishEdit()
{
    m_terrain->refreshRect(m_before.x0, m_before.z0, m_before.x1, m_before.z1);
    // The group is begun before the changes are recorded, so that they fall into it. Later edits
    // of the same stroke find it begun and join it; an edit outside a stroke begins none.
    if (gStrokeOpen && !gStrokeGroupBegun && CTerrainUndo::hasChanges(*m_terrain, m_before))
    {
        gTerrainUndo.beginGroup();
        gStrokeGroupBegun = true;
    }
    gTerrainUndo.recordChanges(*m_terrain, m_before);
}

// Raises or lowers each vertex of the footprint once by strength. Lowering stops at 0, so a height
// of 3 with a strength of 5 ends at 0; raising has no limit here.
void CTerrainBrush::apply(int raise)
{
    beginFootprintEdit();
    forEachCell(
        [&](int x, int z, int n)
        {
            if (samples[size_t(n)] == -1)
            {
                return;
            }
            const float h = m_terrain->heightAt(float(x), float(z));
            setHeight(x, z, raise != 0 ? h + strength : std::max(h - strength, 0.0f));
        });
    finishEdit();
}

void CTerrainBrush::applyWhileHeld()
{
    // The left button wins when both are held, so a single call never raises and lowers.
    if ((gMouseButtons & MOUSE_BUTTON_LEFT) != 0)
    {
        apply(1);
    }
    else if ((gMouseButtons & MOUSE_BUTTON_RIGHT) != 0)
    {
        apply(0);
    }
}

void CTerrainBrush::resizeWidth(int grow)
{
    // Grows by 4 up to 24, then jumps to 32 and stays there: 20, 24, 32, 32. Shrinking takes 4 off
    // each time, so 32 becomes 28, and ends at 0.
    m_width = grow != 0 ? (m_width + 4 > 24 ? 32 : m_width + 4) : std::max(m_width - 4, 0);
    recomputeSteps();
    updateFootprint();
}

void CTerrainBrush::resizeHeight(int grow)
{
    m_height = grow != 0 ? (m_height + 4 > 24 ? 32 : m_height + 4) : std::max(m_height - 4, 0);
    recomputeSteps();
    updateFootprint();
}

void CTerrainBrush::resize(int grow)
{
    resizeWidth(grow);
    resizeHeight(grow);
}

// Adds keypad steps and pointer steering along the camera's level axes, then finds the height.
// Control makes the keypad steps ten times larger, for the height too.
void CTerrainBrush::moveCursor(const CMatrix43& eye, float chaseDistance)
{
    const bool fast = controlDown();
    const float step = fast ? 10.0f : 1.0f;
    const float heightStep = fast ? 2.5f : 0.25f;
    float sideways = 0.0f;
    float ahead = 0.0f;
    sideways += keyDown(KEY_PAD_6) ? step : 0.0f;
    sideways -= keyDown(KEY_PAD_4) ? step : 0.0f;
    ahead += keyDown(KEY_PAD_8) ? step : 0.0f;
    ahead -= keyDown(KEY_PAD_2) ? step : 0.0f;
    if (keyDown(KEY_PAD_9))
    {
        gCursorHeight = std::min(gCursorHeight + heightStep, HEIGHT_OFFSET_LIMIT);
    }
    if (keyDown(KEY_PAD_3))
    {
        gCursorHeight = std::max(gCursorHeight - heightStep, -HEIGHT_OFFSET_LIMIT);
    }
    const bool capsLock = keyDown(KEY_CAPS_LOCK);
    // Only the press flips the switch; without the remembered state a held key would flip it each
    // frame.
    if (capsLock && !gCapsLockWasDown)
    {
        gMouseSteeringOff = gMouseSteeringOff != 0 ? 0 : 1;
    }
    gCapsLockWasDown = capsLock;
    // Steering grows with the camera's distance. At 100 units it is 0.065 units per pixel, so a
    // pointer 200 pixels off centre moves the brush 13 units per call.
    const float k = (gMouseSteeringOff != 0 ? 0.0f : 1.0f) * chaseDistance * MOUSE_STEERING;
    const CVector3 forward = levelled(eye.row(2));
    const CVector3 right = levelled(eye.row(0));
    // The camera frame's first row points to the screen's right: a pointer right of the centre
    // and keypad 6 move the brush that way.
    CVector3 at = position();
    at = vectorAdd(at, vectorScale(float(gMouseOffsetY) * k + ahead, forward));
    at = vectorAdd(at, vectorScale(float(gMouseOffsetX) * k + sideways, right));
    at.x = std::clamp(at.x, 0.0f, MAP_LIMIT);
    at.z = std::clamp(at.z, 0.0f, MAP_LIMIT);
    // Probed from far above, so ground the brush itself raised above it still counts.
    at.y = gSnapToGround != 0 ? m_terrain->groundAt(at.x, 1.0e16f, at.z, nullptr, nullptr, true)
                              : gCursorHeight;
    // Goes to the model directly, leaving the footprint out of date until step recomputes it right
    // after.
    m_model->setPosition(at);
    if (gSelectedObject != nullptr)
    {
        gSelectedObject->setPosition(at);
    }
}

void CTerrainBrush::frame(const CMatrix43& eye, float chaseDistance)
{
    m_eye = eye;
    m_chaseDistance = chaseDistance;
    step(true);
}

void CTerrainBrush::frame(const CVector3& at)
{
    // Set before step, so the input already acts at the new place.
    setPosition(at);
    if (gSelectedObject != nullptr) // the carried object goes with the brush
    {
        // Read back rather than taken from at, because setPosition may have clamped it.
        gSelectedObject->setPosition(position());
    }
    step(false);
}

void CTerrainBrush::step(bool moves)
{
    // Lowering strokes (right button) get their own group too, so one undo never takes back a
    // raise and a lower together.
    constexpr uint32_t STROKE = MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT;
    const bool held = (gMouseButtons & STROKE) != 0;
    const bool heldBefore = (gMouseButtonsLastFrame & STROKE) != 0;
    // A new press only marks the stroke open; the undo group waits for finishEdit to see a change.
    if (held && !heldBefore)
    {
        gStrokeOpen = true;
        gStrokeGroupBegun = false;
    }
    if (!held && heldBefore)
    {
        // Ends a group only if one was begun, which keeps beginGroup and endGroup paired.
        if (gStrokeGroupBegun)
        {
            gTerrainUndo.endGroup();
        }
        gStrokeOpen = false;
        gStrokeGroupBegun = false;
    }
    // Runs before the brush moves, so under camera steering a stroke works on the footprint left
    // by the previous frame.
    handleInput();
    if (moves)
    {
        moveCursor(m_eye, m_chaseDistance);
    }
    updateFootprint();
    // Cleared only after handleInput has had its chance to read the latched presses. The button
    // state is saved last because the press and release tests of the next step compare against it.
    gMouseButtonsLatched = 0;
    gMouseButtonsLastFrame = gMouseButtons;
}
