/*
 * Four mouse tools for the 2D map work through repeated calls to apply(), which reads the button
 * state and the cursor. The three drag tools store m_left in m_previousLeft at the end of each
 * call, so a button just let go can be told from one that was not down; a gesture therefore
 * spreads over several calls as pick, drag and drop. A map pixel is cursor plus scroll, and world
 * x and z are map pixels times zoom. Drops change the shared objects or the mission world directly
 * and then redraw the map. The property tool instead opens a modal dialog on the picked object.
 */
#include "editor/tools/CObjectTools2D.h"

#include "core/CEntity.h"
#include "core/CList.h"
#include "core/CObjectBuilder.h"
#include "core/CObjectHeader.h"
#include "core/ResourceFiles.h"
#include "display/CCameraManager.h"
#include "editor/CDialogObject.h"
#include "editor/CEditorView.h"
#include "editor/CMissionWorld.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionText.h"
#include "editor/TerrainUtilities.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include "editor/map2d/CSurfaceLock2D.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/Raster2D.h"
#include "editor/tools/CObjectBrush.h"
#include "objects/CActor.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// About 29.97 degrees, so it has to change together with TURN_STEP_DEGREES, which turns the drawn
// footprint. The small difference does not build up over picks, because the footprint angle is
// read from the object again at each pick.
constexpr float TURN_STEP = 0.523f; // radians per right click
constexpr int TURN_STEP_DEGREES = 30;
// Goes in the y place of groundAt, so the object's own height plays no part in finding the ground.
constexpr float GROUND_PROBE = 1.0e16f;

// The tag is tested before the cast because static_cast checks nothing itself. Null and objects
// that are not entities both give null, so callers need a single test.
CEntity* asEntity(CObjectHeader* object)
{
    return object != nullptr && object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object)
                                                               : nullptr;
}

// Runs draw only while the surface is locked, and unlocks only after a lock that succeeded. The
// pixel pointer is valid just for the call, so draw must not keep it. A missing surface or a
// failed lock skips the drawing without a report.
void drawLocked(CSurfaceLock2D* lock, auto draw)
{
    if (lock == nullptr)
    {
        return;
    }
    if (PixelBuffer2D* buffer = lock->lock())
    {
        draw(buffer->pixels);
        lock->unlock();
    }
}

} // namespace

// Takes the first match in list order, not the nearest one. At zoom 4 an object at world (400,
// 200) lies on map pixel (100, 50): a click at (106, 57) is about 9.2 pixels away and picks it,
// one at (106, 58) is exactly 10 away and does not.
CObjectHeader* pickObject2D(CPtrList<CObjectHeader>& objects, int x, int y, int zoom)
{
    // next() takes no position, so the list itself remembers where the walk stands; nothing inside
    // the loop may start another walk of the same list.
    for (CObjectHeader* object = objects.first(); object != nullptr; object = objects.next())
    {
        const CVector3 at = object->transform.row(3);
        const int px = int(at.x / float(zoom));
        const int pz = int(at.z / float(zoom));
        const int dx = x - px;
        const int dz = y - pz;
        if (int(std::sqrt(double(dx * dx + dz * dz))) < 10)
        {
            return object;
        }
    }
    return nullptr;
}

CMoveObjectTool::CMoveObjectTool(CTerrain* terrain,
                                 int zoom,
                                 CSurfaceLock2D* lock,
                                 CPtrList<CObjectHeader>* objects)
    : CTool2D(terrain, zoom), m_objects(objects), m_lock(lock)
{
    m_type = 17;
}

// Draws at the current marker with the given angle, so callers must draw the old state before they
// change the marker or m_angle.
void CMoveObjectTool::drawFootprint(int angle) const
{
    drawLocked(m_lock,
               [&](uint16_t* pixels) {
                   drawRotatedFootprint2D(pixels, m_markerX, m_markerY, 0xFFFFFF, angle, m_size,
                                          m_size, m_zoom);
               });
}

// The branches form a small state machine on m_held: pick when nothing is held, then follow the
// left button, turn on the right one, or drop once the left is let go. Picking uses up a whole
// call, so dragging or turning starts with the next one.
void CMoveObjectTool::apply()
{
    if (m_held == nullptr && (m_left != 0 || m_right != 0))
    {
        m_held = m_objects != nullptr ? pickObject2D(*m_objects, m_cursorX + m_scrollX,
                                                     m_cursorY + m_scrollY, m_zoom)
                                      : nullptr;
        if (m_held != nullptr)
        {
            float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
            if (const CEntity* entity = asEntity(m_held))
            {
                entity->getOrientationAngles(yaw, pitch, roll);
            }
            // The angles are in radians while the footprint takes whole degrees: a yaw of 1.0
            // gives 57. Objects that are not entities keep the zero set above.
            m_angle = int(yaw * 180.0f / float(M_PI));
            const CVector3 at = m_held->transform.row(3);
            // World to view: divide by zoom, then take off the scroll. With zoom 4 and scroll 50,
            // world x 1000 becomes 200; the drop below reverses this, so a cursor at 210 gives
            // (210 + 50) * 4 = 1040.
            m_markerX = int(at.x / float(m_zoom)) - m_scrollX;
            m_markerY = int(at.z / float(m_zoom)) - m_scrollY;
            m_size = m_held->worldRadius;
        }
    }
    else if (m_held != nullptr && m_left != 0)
    {
        drawFootprint(m_angle);
        m_markerX = m_cursorX;
        m_markerY = m_cursorY;
        drawFootprint(m_angle);
    }
    else if (m_held != nullptr && m_right != 0)
    {
        if (CEntity* entity = asEntity(m_held))
        {
            float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
            entity->getOrientationAngles(yaw, pitch, roll);
            entity->setOrientationAngles(yaw + TURN_STEP, pitch, roll);
        }
        turnObject(*m_held, TURN_STEP, 0.0f, 0.0f);
        drawFootprint(m_angle);
        m_angle += TURN_STEP_DEGREES;
        drawFootprint(m_angle);
        // Letting go ends the turn, so a further turn has to pick the object again.
        m_held = nullptr;
    }
    else if (m_held != nullptr && m_previousLeft != 0)
    {
        // Starting from the present position keeps the height, as only x and z are replaced below.
        CVector3 at = m_held->transform.row(3);
        at.x = float((m_cursorX + m_scrollX) * m_zoom);
        at.z = float((m_cursorY + m_scrollY) * m_zoom);
        if (hasStringNodes(asEntity(m_held)))
        {
            at.x = snapToStringGrid(at.x);
            at.z = snapToStringGrid(at.z);
            // The object must stand on its snapped x and z before it is put on the ground, since
            // the height depends on the place. The result is read back so that the setPosition
            // below does not undo it.
            m_held->setPosition(at);
            placeOnGround(m_held, m_terrain);
            at = m_held->transform.row(3);
        }
        m_held->setPosition(at);
        m_held = nullptr;
        redraw2DView();
    }
    m_previousLeft = m_left;
}

// A null view leaves the terrain null too, and the drop in apply() is then not reached. A null
// file becomes an empty name, for which no load is tried.
CPlaceObjectTool::CPlaceObjectTool(CTerrainEditorView* view,
                                   int zoom,
                                   CSurfaceLock2D* lock,
                                   const char* file,
                                   const std::string& folder)
    : CTool2D(view != nullptr ? view->terrain() : nullptr, zoom), m_lock(lock), m_view(view),
      m_file(file != nullptr ? file : ""), m_folder(folder)
{
    m_type = 16;
}

CPlaceObjectTool::~CPlaceObjectTool()
{
    // Only a copy still waiting to be placed is released here; a placed one has already been given
    // up and m_pending cleared.
    if (m_pending != nullptr)
    {
        m_pending->release();
    }
}

void CPlaceObjectTool::drawFootprint() const
{
    drawLocked(m_lock,
               [&](uint16_t* pixels) {
                   drawRotatedFootprint2D(pixels, m_markerX, m_markerY, 0xFFFFFF, 0.0, m_size,
                                          m_size, m_zoom);
               });
}

// Each copy comes straight from the object loader, so the tool and the object view stay as they
// are; it joins the terrain view's world only.
void CPlaceObjectTool::apply()
{
    // With no copy ready, the call is spent on loading one and the mouse does not act. After each
    // drop the next call comes here again to fetch the following copy.
    if (m_pending == nullptr)
    {
        // A file that does not load is tried once: the loader has said why, and the tool then
        // does nothing rather than ask again every frame.
        if (!m_loadFailed && !m_file.empty())
        {
            // A named local, so that it lives until the load on the next line has finished.
            const CChosenFolder chosen(m_folder);
            m_pending = loadObject(m_file.c_str());
            m_loadFailed = m_pending == nullptr;
        }
        m_size = m_pending != nullptr ? m_pending->worldRadius : 0.0;
    }
    else if (m_left != 0)
    {
        // A marker of (-1, -1) means that no footprint has been drawn for this copy, so there is
        // no old one to draw again.
        if (m_markerX != -1 || m_markerY != -1)
        {
            drawFootprint();
        }
        m_markerX = m_cursorX;
        m_markerY = m_cursorY;
        drawFootprint();
    }
    else if (m_previousLeft != 0 && m_view != nullptr && m_view->world() != nullptr)
    {
        CMissionWorld& world = *m_view->world();
        // Both lists take the object before the tool releases its own count below; releasing first
        // could destroy it.
        CMissionWorld::appendCounted(world.drawList, m_pending);
        CMissionWorld::appendCounted(world.objectList, m_pending);
        if (CEntity* entity = asEntity(m_pending))
        {
            entity->activate();
        }
        CVector3 at{float((m_cursorX + m_scrollX) * m_zoom), 0.0f,
                    float((m_cursorY + m_scrollY) * m_zoom)};
        if (hasStringNodes(asEntity(m_pending)))
        {
            // Integer division drops the remainder toward zero: 100 becomes 96 and -40 becomes
            // -32. This comes before the ground lookup, so the height belongs to the final point.
            at.x = float(int(at.x) / 32 * 32);
            at.z = float(int(at.z) / 32 * 32);
        }
        at.y = m_terrain->groundAt(at.x, GROUND_PROBE, at.z, nullptr, nullptr, true);
        m_pending->setPosition(at);
        redraw2DView();
        m_pending->release(); // the world's lists hold it now
        m_pending = nullptr;
        m_markerX = -1;
        m_markerY = -1;
    }
    m_previousLeft = m_left;
}

CCameraMoveTool::CCameraMoveTool(CTerrain* terrain,
                                 CTerrainEditorView* view,
                                 int zoom,
                                 CSurfaceLock2D* lock)
    : CTool2D(terrain, zoom), m_lock(lock), m_view(view)
{
    m_type = 21;
}

// Outlines a square reaching 3 pixels to each side of (x, y).
void CCameraMoveTool::drawSquare(int x, int y) const
{
    drawLocked(m_lock,
               [&](uint16_t* pixels)
               {
                   drawLine2D(pixels, x - 3, y - 3, x + 3, y - 3, 0xFFFF);
                   drawLine2D(pixels, x + 3, y - 3, x + 3, y + 3, 0xFFFF);
                   drawLine2D(pixels, x + 3, y + 3, x - 3, y + 3, 0xFFFF);
                   drawLine2D(pixels, x - 3, y + 3, x - 3, y - 3, 0xFFFF);
               });
}

void CCameraMoveTool::apply()
{
    CObjectHeader* target = m_view != nullptr ? m_view->cursor() : nullptr;
    // The drag may start anywhere on the map: the press does not have to hit the target, and the
    // marker begins at the target's own place.
    if (m_dragging == 0 && m_left != 0 && target != nullptr)
    {
        m_dragging = 1;
        const CVector3 at = target->transform.row(3);
        m_markerX = int(at.x) / m_zoom - m_scrollX;
        m_markerY = int(at.z) / m_zoom - m_scrollY;
    }
    else if (m_dragging != 0 && m_left != 0)
    {
        drawSquare(m_markerX, m_markerY);
        drawSquare(m_cursorX, m_cursorY);
        m_markerX = m_cursorX;
        m_markerY = m_cursorY;
    }
    else if (m_dragging != 0 && m_previousLeft != 0 && target != nullptr)
    {
        m_dragging = 0;
        const float x = float((m_cursorX + m_scrollX) * m_zoom);
        const float z = float((m_cursorY + m_scrollY) * m_zoom);
        target->setPosition(
            {x, m_terrain->groundAt(x, GROUND_PROBE, z, nullptr, nullptr, true), z});
        // m_view needs no test here, because target is null whenever the view is.
        CMissionWorld* world = m_view->world();
        if (world != nullptr && world->mainCameraView != nullptr)
        {
            // Runs after the target has moved, so that the update works from its new position; the
            // map is redrawn last.
            world->cameraManager->update(*world->mainCameraView, m_terrain);
        }
        redraw2DView();
    }
    m_previousLeft = m_left;
}

namespace
{

// The numeric ids tie the fields made in describe() to the reads in accept(), so both must change
// together. The dialog holds a plain reference, and the caller has to keep the object alive while
// it runs.
class CEditObjectPropertiesDialog : public CDialogObject
{
  public:
    explicit CEditObjectPropertiesDialog(CObjectHeader& object) : m_object(object) {}
    int templateId() const override { return 157; }
    void describe(DialogDescription& dialog) override
    {
        CEntity* entity = asEntity(&m_object);
        const auto* vehicle = m_object.isKindOf(CCombatVehicle::TAG)
                                  ? static_cast<const CCombatVehicle*>(&m_object)
                                  : nullptr;
        dialog.title = "Edit Object Properties";
        dialog.addEdit(1007, "Label", entity != nullptr ? entity->getMissionName() : "").validator =
            missionTextValidator(MissionText::LABEL, "Label");
        dialog.addCheckBox(1234, "User Object",
                           m_object.isKindOf(CActor::TAG) &&
                               static_cast<CActor&>(m_object).isUserObject() != 0);
        dialog.addCheckBox(1261, "Driver", vehicle != nullptr && vehicle->driverFile[0] != '\0');
        dialog.addEdit(1260, "Geometry File", vehicle != nullptr ? vehicle->driverFile : "")
            .validator = missionTextValidator(MissionText::DRIVER_FILE, "Geometry File");
        dialog.addEdit(1262, "Driver ID", vehicle != nullptr ? vehicle->driverId : "").validator =
            missionTextValidator(MissionText::DRIVER_LABEL, "Driver ID");
        dialog.addEdit(1269, "Team Number", std::to_string(entity != nullptr ? entity->team : 0));
        const float* at = m_object.transform.m[3];
        const char* axes[] = {"Pos X", "Pos Y", "Pos Z"};
        for (int i = 0; i < 3; ++i)
        {
            // Position and rotation are filled in for display; accept() does not read them back.
            dialog.addEdit(1236 + i, axes[i], std::to_string(unsigned(int(at[i]))));
        }
        float angles[3] = {};
        if (entity != nullptr)
        {
            entity->getOrientationAngles(angles[0], angles[1], angles[2]);
        }
        const char* turns[] = {"Rot X", "Rot Y", "Rot Z"};
        for (int i = 0; i < 3; ++i)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%.8g", double(angles[i]));
            dialog.addEdit(1239 + i, turns[i], text);
        }
    }
    void accept(DialogDescription& dialog) override
    {
        const DialogField* user = dialog.field(1234);
        const DialogField* driver = dialog.field(1261);
        if (m_object.isKindOf(CActor::TAG))
        {
            // User flag, driver and team are stored for actors only, while the label below goes to
            // any entity.
            auto& actor = static_cast<CActor&>(m_object);
            actor.setUserObject(user != nullptr && user->checked ? 1 : 0);
            applyDriverFields(m_object, driver != nullptr && driver->checked, dialog.text(1260, 15),
                              dialog.text(1262, 259));
            // strtol stops at the first character that is not part of a number, so "12a" gives 12
            // and empty text gives 0.
            actor.team = int32_t(std::strtol(dialog.text(1269, 31).c_str(), nullptr, 10));
        }
        if (CEntity* entity = asEntity(&m_object))
        {
            entity->setMissionName(dialog.text(1007, 255).c_str());
        }
    }

  private:
    CObjectHeader& m_object;
};

} // namespace

CEditObjectPropertiesTool::CEditObjectPropertiesTool(CTerrain* terrain,
                                                     int zoom,
                                                     CPtrList<CObjectHeader>* objects)
    : CTool2D(terrain, zoom), m_objects(objects)
{
    m_type = 19;
}

void CEditObjectPropertiesTool::apply()
{
    if (m_left == 0 || m_objects == nullptr)
    {
        return;
    }
    if (CObjectHeader* picked =
            pickObject2D(*m_objects, m_cursorX + m_scrollX, m_cursorY + m_scrollY, m_zoom))
    {
        CRef<CObjectHeader> held(picked); // kept while the dialog is open
        CEditObjectPropertiesDialog(*picked).runModal();
    }
    // Uses up the press, whether or not an object was hit. Otherwise a later call with the button
    // still set would open the dialog again.
    m_left = 0;
}
