/*
 * Brushes that edit points in the 3D view: paths, lights and a plain list of points. Each
 * handleInput() call reads the mouse and keys once, acts on at most one of them, and then lets a
 * selected point follow the brush. The path brush is either building a path it owns, which moves
 * into the shared path list when finished, or working on a point of a path borrowed from that
 * list. Lights belong to gLightObjects and are created, changed or deleted through a modal dialog.
 * Paths and plain points are picked on screen by the same nearest-point search.
 */
#include "editor/tools/CPointBrushes.h"

#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "editor/CDialogObject.h"
#include "editor/CLightObject.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionText.h"
#include "editor/TerrainUtilities.h"
#include "editor/tools/BrushKeys.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CurveLists.h"
#include "editor/tools/Curves3D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// As the square of the distance this means a radius of 10 pixels. A point 6 pixels across and 8
// down gives 36 + 64 = 100 and is just missed, since the test is strict.
constexpr float PICK_DISTANCE = 100.0f; // squared pixels

// The buffer must already hold a terminated string, and size is its full size. Text that does not
// fit is cut; the test keeps size - used from wrapping around when there is no room.
void appendText(char* buffer, size_t size, const char* text)
{
    const size_t used = std::strlen(buffer);
    if (used < size)
    {
        std::snprintf(buffer + used, size - used, "%s", text);
    }
}

// "Edit Label": the path's name, at most 260 characters read back.
class CPathLabelDialog : public CDialogObject
{
  public:
    explicit CPathLabelDialog(CEditCurve& path) : m_path(path) {}
    int templateId() const override { return 156; }
    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Edit Label";
        dialog.addEdit(1007, "Label", m_path.getName()).validator =
            missionTextValidator(MissionText::LABEL, "Label");
    }
    void accept(DialogDescription& dialog) override
    {
        m_path.setName(dialog.text(1007, 260).c_str());
    }

  private:
    CEditCurve& m_path;
};

// "Edit Light Properties": a light's radius, prelight flag and colour. New lights start from the
// values last accepted for one.
class CLightDialog : public CDialogObject
{
  public:
    // A null light means a new one, to be put at the given point. The fields work on the copy in
    // m_values, so the light itself stays unchanged until accept().
    CLightDialog(CLightObject* light, const CVector3& at) : m_light(light), m_at(at)
    {
        m_values = light != nullptr ? *light : defaults();
    }
    int templateId() const override { return 205; }
    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Edit Light Properties";
        DialogField& radius = dialog.addEdit(1279, "Distance:", "");
        exchangeDlgDouble(radius, nullptr, &m_values.radius, nullptr, nullptr);
        radius.validator = [this](DialogField& field)
        {
            // The radius is checked against a least value of 0.4; there is no upper bound.
            static const double MINIMUM = 0.4;
            return exchangeDlgDouble(field, "Radius", &m_values.radius, &MINIMUM, nullptr) != 0;
        };
        dialog.addCheckBox(1300, "Prelight", m_values.prelight > 0);
        const struct
        {
            int id;
            const char* label;
            const char* name;
            int32_t* value;
        } colours[] = {{1280, "Red:", "Red", &m_values.red},
                       {1281, "Green:", "Green", &m_values.green},
                       {1282, "Blue:", "Blue", &m_values.blue}};
        for (const auto& c : colours)
        {
            DialogField& field = dialog.addEdit(c.id, c.label, "");
            exchangeDlgByte(field, nullptr, c.value);
            // Name and value pointer are captured by copy because the colours table is gone once
            // describe() returns. The pointers lead into m_values, which lives as long as the
            // dialog.
            field.validator = [name = c.name, value = c.value](DialogField& f)
            { return exchangeDlgByte(f, name, value) != 0; };
        }
        if (m_light != nullptr) // only a light that exists can be deleted
        {
            dialog.addCheckBox(1283, "Delete", false);
        }
    }
    void accept(DialogDescription& dialog) override
    {
        const DialogField* remove = dialog.field(1283);
        if (m_light != nullptr && remove != nullptr && remove->checked)
        {
            // Erasing the entry destroys the light, so m_light dangles from here on and the
            // function has to return before the values are stored.
            std::erase_if(gLightObjects, [&](const std::unique_ptr<CLightObject>& light)
                          { return light.get() == m_light; });
            return;
        }
        const DialogField* prelight = dialog.field(1300);
        m_values.prelight = prelight != nullptr && prelight->checked ? 1 : 0;
        CLightObject* light = m_light;
        if (light == nullptr)
        {
            // Only a new light updates the starting values; editing an existing one leaves them as
            // they were.
            defaults() = m_values;
            gLightObjects.push_back(std::make_unique<CLightObject>());
            // The list holds owning pointers, so this address stays good when the list grows
            // later.
            light = gLightObjects.back().get();
            light->transform.setRow(3, m_at);
        }
        // The values are copied one by one, not as a whole object, so that the light keeps its own
        // transform.
        light->red = m_values.red;
        light->green = m_values.green;
        light->blue = m_values.blue;
        light->radius = m_values.radius;
        light->prelight = m_values.prelight;
    }

  private:
    // One record shared by all light dialogs and kept until the program ends.
    static CLightObject& defaults()
    {
        static CLightObject record; // white, radius 4, no prelight
        return record;
    }

    CLightObject* m_light;
    CVector3 m_at;
    CLightObject m_values;
};

} // namespace

// bestDistance is both input and output: the caller starts it high and may pass it on through
// several lists. The result is -1 when this list has nothing closer than what was found before.
// With 50 left by one list, a second whose nearest point is at 64 returns -1, and a third with one
// at 20 returns its index. On a tie the earlier point stays.
int pickNearestPoint(const std::vector<CVector3>& points,
                     const CCameraView& view,
                     float* bestDistance)
{
    int best = -1;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const CVector3& p = points[i];
        float distance = 0.0f;
        if (pickPointNearCursor(p.x, p.y, p.z, 1.0f, view, &distance) && distance < PICK_DISTANCE &&
            distance < *bestDistance)
        {
            *bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

CPathPointBrush::CPathPointBrush(CTerrain* terrain)
    : CTerrainBrush(terrain, 1, 1, BRUSH_PATH_POINT, 1.0f)
{
}

CPathPointBrush::~CPathPointBrush()
{
    // gBrushCurve borrows the path under construction, which is destroyed along with the brush.
    if (gBrushCurve == m_building.get())
    {
        gBrushCurve = nullptr;
    }
}

// A path under construction goes before a selected one; null when there is neither.
CEditCurve* CPathPointBrush::editedPath() const
{
    return m_building != nullptr ? m_building.get() : m_selected;
}

// The selected path belongs to the shared list and may have been removed from it elsewhere. Only
// addresses are compared, so a pointer to a destroyed path is not followed; this has to run before
// m_selected is used.
void CPathPointBrush::dropStaleSelection()
{
    const CurveList& paths = getPathList();
    if (m_selected != nullptr &&
        std::none_of(paths.begin(), paths.end(),
                     [&](const std::unique_ptr<CEditCurve>& c) { return c.get() == m_selected; }))
    {
        m_selected = nullptr;
        m_current = -1;
    }
}

void CPathPointBrush::showParameters()
{
    dropStaleSelection();
    if (CEditCurve* path = editedPath())
    {
        CPathLabelDialog(*path).runModal();
    }
}

void CPathPointBrush::getStatusText(char* buffer, size_t size) const
{
    appendText(buffer, size,
               m_selected != nullptr ? "Move/Insert After"
               : m_building          ? "Append"
                                     : "");
    if (const CEditCurve* path = editedPath())
    {
        char label[300];
        std::snprintf(label, sizeof label, ", Label: %s", path->getName());
        appendText(buffer, size, label);
    }
}

// Ownership passes to the list here and m_building becomes null, so gBrushCurve must be set again
// afterwards, as handleInput() does. The cursor point is stored in whole units, cut toward zero.
void CPathPointBrush::finishPath()
{
    if (m_building == nullptr)
    {
        return;
    }
    const CVector3 at = position();
    m_building->cursorPoint[0] = int32_t(at.x);
    m_building->cursorPoint[1] = int32_t(at.y);
    m_building->cursorPoint[2] = int32_t(at.z);
    getPathList().push_back(std::move(m_building));
    m_current = -1;
}

// Delete: the worked point goes (with Ctrl, or once none is left, the whole path).
bool CPathPointBrush::pressDelete()
{
    CEditCurve* path = editedPath();
    if (!keyDown(KEY_DELETE) || m_deleteLatch || path == nullptr || path->points == nullptr)
    {
        return false;
    }
    std::vector<CVector3>& points = *path->points;
    if (!controlDown() && m_current >= 0 && size_t(m_current) < points.size())
    {
        points.erase(points.begin() + m_current);
    }
    // Tested after the erase, so removing the last point also removes the path.
    const bool whole = controlDown() || points.empty();
    if (path == m_building.get())
    {
        if (whole)
        {
            m_building.reset();
            m_current = -1;
        }
        else
        {
            // Work goes on at the new last point: with four points and the last one deleted,
            // m_current goes from 3 to 2.
            m_current = int(points.size()) - 1;
        }
        return true;
    }
    if (whole)
    {
        std::erase_if(getPathList(),
                      [&](const std::unique_ptr<CEditCurve>& c) { return c.get() == path; });
    }
    // Deleting a single point also ends the selection; otherwise the next point would move into
    // its index and be pulled to the brush.
    m_selected = nullptr;
    m_current = -1;
    return true;
}

// Works as a toggle: a worked point is released where it stands, otherwise the nearest one on
// screen is taken.
void CPathPointBrush::pickOrRelease()
{
    if (m_current >= 0)
    {
        m_selected = nullptr;
        m_current = -1;
        return;
    }
    if (gCameraView == nullptr)
    {
        return;
    }
    // Kept outside the loop so that the paths compete: a later path replaces the selection only
    // with a closer point.
    float best = 1.0e16f;
    for (const std::unique_ptr<CEditCurve>& path : getPathList())
    {
        if (path->points == nullptr)
        {
            continue;
        }
        const int found = pickNearestPoint(*path->points, *gCameraView, &best);
        if (found >= 0)
        {
            m_selected = path.get();
            m_current = found;
        }
    }
}

void CPathPointBrush::handleInput()
{
    dropStaleSelection();
    const CVector3& at = position();
    const bool leftPressed = (gMouseButtons & MOUSE_BUTTON_LEFT) != 0 &&
                             (gMouseButtonsLastFrame & MOUSE_BUTTON_LEFT) == 0;
    const bool rightPressed = (gMouseButtons & MOUSE_BUTTON_RIGHT) != 0 &&
                              (gMouseButtonsLastFrame & MOUSE_BUTTON_RIGHT) == 0;
    if (leftPressed)
    {
        if (m_selected != nullptr && m_selected->points != nullptr && m_current >= 0)
        {
            std::vector<CVector3>& points = *m_selected->points;
            // The new point goes in after the worked one, whose index stays the same. With points
            // A, B, C and B selected, the list becomes A, B, new, C; B goes on following the brush
            // and the new point stays where it was put.
            points.insert(points.begin() + std::min<size_t>(size_t(m_current) + 1, points.size()),
                          at);
        }
        else
        {
            if (m_building == nullptr)
            {
                m_building = std::make_unique<CEditPath>(0xFFFFFF);
                m_building->init();
                m_building->setScrollFromPoint(at);
            }
            m_building->addPointIfMoved(at);
            m_current = int(m_building->points->size()) - 1;
        }
    }
    else if (!pressDelete())
    {
        // Finishing reacts to the button being down, while picking needs a fresh press. So the
        // click that ends a path does not pick a point in the next frame while it is still held.
        if (m_building != nullptr && (gMouseButtons & MOUSE_BUTTON_RIGHT) != 0)
        {
            finishPath();
        }
        else if (m_building == nullptr && rightPressed)
        {
            pickOrRelease();
        }
    }
    m_deleteLatch = keyDown(KEY_DELETE);
    // Set after every step above that can create, hand over or destroy the path, so that it does
    // not point to an old one.
    gBrushCurve = m_building.get();
    // The index is checked again because the list of points may have changed since it was picked.
    if (m_selected != nullptr && m_selected->points != nullptr && m_current >= 0 &&
        size_t(m_current) < m_selected->points->size())
    {
        (*m_selected->points)[size_t(m_current)] = at;
    }
}

CLightPointBrush::CLightPointBrush(CTerrain* terrain)
    : CTerrainBrush(terrain, 4, 4, BRUSH_LIGHT_POINT, 1.0f)
{
}

// The dialog opens on a press: held, it would open again every frame.
CVector3 gLightBrushPosition;

// The brush then moves a second time in the frame, so it travels twice as far as the others.
void CLightPointBrush::handleInput()
{
    if ((gMouseButtonsLatched & MOUSE_BUTTON_LEFT) != 0)
    {
        apply(1);
    }
    else if ((gMouseButtonsLatched & MOUSE_BUTTON_RIGHT) != 0)
    {
        apply(0);
    }
    moveCursor(m_eye, m_chaseDistance);
    // Taken after the second move, so it holds the place where the brush ends up in this call.
    gLightBrushPosition = position();
}

CPointSelectBrush::CPointSelectBrush(CTerrain* terrain)
    : CTerrainBrush(terrain, 1, 1, BRUSH_POINT_SELECT, 1.0f)
{
}

void CPointSelectBrush::getStatusText(char* buffer, size_t size) const
{
    const size_t used = std::strlen(buffer);
    if (selected >= 0 && used < size)
    {
        std::snprintf(buffer + used, size - used, "Point Selected");
    }
}

void CPointSelectBrush::handleInput()
{
    const bool deleteDown = keyDown(KEY_DELETE);
    if ((gMouseButtonsLatched & MOUSE_BUTTON_LEFT) != 0)
    {
        // Adding at the end leaves the index of a selected point valid.
        points.push_back(position());
    }
    else if (deleteDown && !m_deleteLatch && selected >= 0)
    {
        points.erase(points.begin() + selected);
        selected = -1;
    }
    else if ((gMouseButtonsLatched & MOUSE_BUTTON_RIGHT) != 0)
    {
        float best = 1.0e16f;
        // A right press with a point selected releases it; without a camera view nothing can be
        // picked.
        selected = selected < 0 && gCameraView != nullptr
                       ? pickNearestPoint(points, *gCameraView, &best)
                       : -1;
    }
    m_deleteLatch = deleteDown;
    if (selected >= 0)
    {
        points[size_t(selected)] = position();
    }
}

// A nonzero place adds a new light at the brush; zero edits the light found there and does nothing
// if there is none.
void CLightPointBrush::apply(int place)
{
    m_current = place != 0 ? nullptr : findLightAt(position());
    if (place == 0 && m_current == nullptr)
    {
        return;
    }
    CLightDialog(m_current, position()).runModal();
    // Cleared because the dialog may have deleted the light.
    m_current = nullptr;
}
