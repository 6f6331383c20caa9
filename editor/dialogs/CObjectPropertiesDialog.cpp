/*
 * Runs a modeless dialog whose entries stay as text in the platform's window; presses read them
 * back by control id through field(), so no second copy can go stale. A window event enters at
 * placeObjectDialogEvent(), which hands the control to command(), and a true result closes the
 * dialog. apply() checks in a fixed order: texts, cash values, position, turn. m_valid carries a
 * refusal from one step to the next and finally decides whether OK may close. The single open
 * dialog lives in gPlaceObjectDialog and holds gModelessDialogOpen for as long as it exists.
 */
#include "editor/dialogs/CObjectPropertiesDialog.h"

#include "core/CEntity.h"
#include "editor/CDialogObject.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionText.h"
#include "editor/TerrainUtilities.h"
#include "objects/CActor.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>
#include <utility>

namespace
{

enum : int
{
    EDIT_X = 1236,
    EDIT_Y = 1237,
    EDIT_Z = 1238,
    EDIT_YAW = 1239,
    EDIT_PITCH = 1240,
    EDIT_ROLL = 1241,
    EDIT_TEAM = 1269,
    CHECK_USER = 1222,
    EDIT_LABEL = 1259,
    EDIT_CASH = 1007,
    EDIT_DRIVER_CASH = 1301,
    CHECK_DRIVER = 1261,
    EDIT_GEOMETRY = 1260,
    EDIT_DRIVER_ID = 1262,
    BUTTON_OK = 1,
    BUTTON_CANCEL = 2,
    BUTTON_APPLY = 1295,
    BUTTON_RESET_POSITION = 1200,
    BUTTON_SET_TO_FLOOR = 1201,
    BUTTON_RESET_ROTATION = 1199,
    BUTTON_APPLY_ROTATION = 42001,
    BUTTON_ROTATE_90 = 1202,
    BUTTON_SET_TO_NEIGHBOUR = 1296,
    COMMAND_CLEAR_ROTATION = 42000,
    COMMAND_SHOW_POSITION = 42002,
};

// Fields and m_yaw, m_pitch and m_roll are in degrees, turnObject() and the entity's stored angles
// in radians: 90 becomes about 1.5708.
constexpr float DEGREES = float(M_PI / 180.0);
constexpr float POSITION_MINIMUM = -100.0f;
constexpr float ANGLE_LIMIT = 180.0f;
constexpr float CASH_MAXIMUM = 99999.0f;

// Set together with gModelessDialogOpen when the dialog opens and cleared together with it on
// closing; a change to one without the other would block later dialogs or let two open at once.
std::unique_ptr<CObjectPropertiesDialog> gPlaceObjectDialog; // the open one

CUserInterface& ui() { return gPlatform->userInterface(); }

// The kind is tested before the cast because a placed object need not be an entity; callers must
// handle the null. The object itself must not be null.
CEntity* asEntity(CObjectHeader* object)
{
    return object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object) : nullptr;
}

CCombatVehicle* asVehicle(CObjectHeader* object)
{
    return object->isKindOf(CCombatVehicle::TAG) ? static_cast<CCombatVehicle*>(object) : nullptr;
}

// Apply reads the shown text back, so an object's position is rounded to what is displayed: x =
// 12.34567 shows as 12.346 and is stored as 12.346. The longest finite float takes 44 characters
// here (sign, 39 digits, point, 3 decimals), so the buffer holds it.
void showNumber(int controlId, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", double(value));
    ui().setDialogText(CObjectPropertiesDialog::TEMPLATE, controlId, text);
}

// An unset cash value (-1) shows as an empty field.
void showCash(int controlId, float value)
{
    value == -1.0f ? ui().setDialogText(CObjectPropertiesDialog::TEMPLATE, controlId, "")
                   : showNumber(controlId, value);
}

// Builds a field that belongs to no dialog yet: open() uses it to describe the controls,
// readFloat() and readText() as a scratch copy to check.
DialogField edit(int controlId, const char* label, const std::string& text = "")
{
    DialogField field;
    field.controlId = controlId;
    field.label = label;
    field.text = text;
    return field;
}

DialogField checkBox(int controlId, const char* label, bool checked)
{
    DialogField field = edit(controlId, label);
    field.isCheckBox = true;
    field.checked = checked;
    return field;
}

} // namespace

// The object must not be null, as its position is read here, before any button can move it. Reset
// Position returns to this point even after several Apply presses.
CObjectPropertiesDialog::CObjectPropertiesDialog(CObjectHeader* object,
                                                 CTerrain* terrain,
                                                 BrushPosition brush,
                                                 std::function<void()> onCancel)
    : m_object(object), m_terrain(terrain), m_brush(std::move(brush)),
      m_onCancel(std::move(onCancel)), m_savedPosition(object->transform.row(3))
{
}

void CObjectPropertiesDialog::open()
{
    CObjectHeader* object = m_object.get();
    const CEntity* entity = asEntity(object);
    const CCombatVehicle* vehicle = asVehicle(object);
    const bool user =
        object->isKindOf(CActor::TAG) && static_cast<CActor*>(object)->isUserObject() != 0;
    ModelessDialog dialog;
    dialog.templateId = TEMPLATE;
    dialog.title = "Place Object";
    dialog.hasDone = false;
    // Position, turn and cash start without text here; they are filled below by the same functions
    // that refresh them later, so their format is written once.
    dialog.fields = {
        edit(EDIT_X, "X"),
        edit(EDIT_Y, "Y"),
        edit(EDIT_Z, "Z"),
        edit(EDIT_YAW, "Yaw"),
        edit(EDIT_PITCH, "Pitch"),
        edit(EDIT_ROLL, "Roll"),
        edit(EDIT_TEAM, "Team Number", std::to_string(entity != nullptr ? entity->team : 0)),
        checkBox(CHECK_USER, "User Controlled", user),
        edit(EDIT_LABEL, "Label", entity != nullptr ? entity->getMissionName() : ""),
        edit(EDIT_CASH, "Cash Value"),
        edit(EDIT_DRIVER_CASH, "Driver Cash Value"),
        checkBox(CHECK_DRIVER, "Driver", vehicle != nullptr && vehicle->driverFile[0] != '\0'),
        edit(EDIT_GEOMETRY, "Geometry File", vehicle != nullptr ? vehicle->driverFile : ""),
        edit(EDIT_DRIVER_ID, "Driver ID", vehicle != nullptr ? vehicle->driverId : ""),
    };
    dialog.textButtons = {
        {BUTTON_RESET_POSITION, "Reset Position", true},
        {BUTTON_SET_TO_FLOOR, "Set to Floor", false},
        {BUTTON_SET_TO_NEIGHBOUR, "Set to Neighbor", false},
        {BUTTON_RESET_ROTATION, "Reset Rotation", true},
        {BUTTON_APPLY_ROTATION, "Apply Rotation", false},
        {BUTTON_ROTATE_90, "Rotate X 90 Deg", false},
        {BUTTON_OK, "OK", true},
        {BUTTON_CANCEL, "Cancel", false},
        {BUTTON_APPLY, "Apply", false},
    };
    // The dialog must be open before the calls below, since they set texts in it by template id.
    ui().openModelessDialog(dialog);
    command(COMMAND_SHOW_POSITION);
    command(COMMAND_CLEAR_ROTATION);
    showCash(EDIT_CASH, entity != nullptr ? entity->cash : -1.0f);
    showCash(EDIT_DRIVER_CASH, entity != nullptr ? entity->driverCash : -1.0f);
}

const DialogField* CObjectPropertiesDialog::field(int controlId) const
{
    return ui().dialogField(TEMPLATE, controlId);
}

// Cuts the entry to limit characters; npos gives all of it. A control that is not found reads as
// empty, so callers need no null check.
std::string CObjectPropertiesDialog::text(int controlId, size_t limit) const
{
    const DialogField* shown = field(controlId);
    return shown != nullptr ? shown->text.substr(0, limit) : std::string();
}

bool CObjectPropertiesDialog::checked(int controlId) const
{
    const DialogField* shown = field(controlId);
    return shown != nullptr && shown->checked;
}

// A refused entry keeps the value, explains itself and shows the nearest accepted number.
bool CObjectPropertiesDialog::readFloat(
    int controlId, const char* name, float* value, float minimum, float maximum)
{
    // The check works on a copy because field() gives read-only access; a corrected text therefore
    // has to be written back to the window by hand.
    DialogField entry = edit(controlId, name, text(controlId, std::string::npos));
    const bool read = exchangeDlgFloat(entry, name, value, &minimum, &maximum) != 0;
    if (!read)
    {
        ui().setDialogText(TEMPLATE, controlId, entry.text);
    }
    return read;
}

// An empty entry is the unset value -1.
bool CObjectPropertiesDialog::readCash(int controlId, const char* name, float* value)
{
    // Spaces and tabs alone count as empty. This is the one way to enter -1, because a typed -1
    // lies below the minimum of 0 and is refused.
    if (text(controlId, std::string::npos).find_first_not_of(" \t") == std::string::npos)
    {
        *value = -1.0f;
        return true;
    }
    return readFloat(controlId, name, value, 0.0f, CASH_MAXIMUM);
}

void CObjectPropertiesDialog::showPosition()
{
    const CVector3 at = m_object->transform.row(3);
    showNumber(EDIT_X, at.x);
    showNumber(EDIT_Y, at.y);
    showNumber(EDIT_Z, at.z);
}

void CObjectPropertiesDialog::clearRotation()
{
    m_pitch = m_yaw = m_roll = 0.0f;
    showNumber(EDIT_YAW, m_yaw);
    showNumber(EDIT_PITCH, m_pitch);
    showNumber(EDIT_ROLL, m_roll);
}

// The entered turn is applied to the transform and added to the stored edit angles, so the angles
// keep describing the object's turn (the 2D map draws its footprint by them, and the fields start
// at 0 again after each turn).
void CObjectPropertiesDialog::applyRotation()
{
    // Within apply() an entry refused earlier stops the turn here, and the typed angles stay in
    // their fields.
    if (!m_valid)
    {
        return;
    }
    // The chain ends at the first refused angle, so one press explains one field. The object is
    // turned only after all three have passed.
    m_valid = readFloat(EDIT_YAW, "Yaw", &m_yaw, -ANGLE_LIMIT, ANGLE_LIMIT) &&
              readFloat(EDIT_PITCH, "Pitch", &m_pitch, -ANGLE_LIMIT, ANGLE_LIMIT) &&
              readFloat(EDIT_ROLL, "Roll", &m_roll, -ANGLE_LIMIT, ANGLE_LIMIT);
    if (!m_valid)
    {
        return;
    }
    CObjectHeader& object = *m_object;
    turnObject(object, m_yaw * DEGREES, m_pitch * DEGREES, m_roll * DEGREES);
    if (CEntity* entity = asEntity(&object))
    {
        // Example: with a stored yaw of 0 and 90 entered, the stored yaw becomes 1.5708; entering
        // 90 again makes it 3.1416. The sum is not wrapped to a full turn here.
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
        entity->getOrientationAngles(yaw, pitch, roll);
        entity->setOrientationAngles(yaw + m_yaw * DEGREES, pitch + m_pitch * DEGREES,
                                     roll + m_roll * DEGREES);
    }
    // Without this the same turn would be applied again by the next Apply or OK.
    clearRotation();
}

// A text the mission file could not keep as typed is refused with its field's message.
bool CObjectPropertiesDialog::readText(int controlId, MissionText kind, const char* name) const
{
    // Only the copy goes to the validator, so unlike a refused number, a refused text stays in its
    // field as typed.
    DialogField entry = edit(controlId, name, text(controlId, std::string::npos));
    return missionTextValidator(kind, name)(entry);
}

// Texts that cannot be kept are refused first, and then nothing is taken.
void CObjectPropertiesDialog::apply()
{
    // Assigned afresh rather than combined with the old value, so a refusal from an earlier press
    // does not block this one.
    m_valid = readText(EDIT_LABEL, MissionText::LABEL, "Label") &&
              readText(EDIT_GEOMETRY, MissionText::DRIVER_FILE, "Geometry File") &&
              readText(EDIT_DRIVER_ID, MissionText::DRIVER_LABEL, "Driver ID");
    if (!m_valid)
    {
        return;
    }
    CObjectHeader& object = *m_object;
    CEntity* entity = asEntity(&object);
    // Starting from the present values means that an entry which is refused, or not reached after
    // a refusal, writes back what the entity already had.
    float cash = entity != nullptr ? entity->cash : -1.0f;
    float driverCash = entity != nullptr ? entity->driverCash : -1.0f;
    if (entity != nullptr)
    {
        entity->setMissionName(text(EDIT_LABEL, 256).c_str());
    }
    m_valid = readCash(EDIT_CASH, "Cash Value", &cash) &&
              readCash(EDIT_DRIVER_CASH, "Driver Cash Value", &driverCash);
    if (entity != nullptr)
    {
        entity->cash = cash;
        entity->driverCash = driverCash;
    }
    if (object.isKindOf(CActor::TAG))
    {
        static_cast<CActor&>(object).setUserObject(checked(CHECK_USER) ? 1 : 0);
    }
    applyDriverFields(object, checked(CHECK_DRIVER), text(EDIT_GEOMETRY, 16),
                      text(EDIT_DRIVER_ID, 256));
    // Coordinates that are not read keep the object's present position; after a refused cash value
    // none is read, and the object is set where it already stands.
    CVector3 at = object.transform.row(3);
    m_valid = m_valid && readFloat(EDIT_X, "X Position", &at.x, POSITION_MINIMUM, 4196.0f) &&
              readFloat(EDIT_Y, "Y Position", &at.y, POSITION_MINIMUM, 600.0f) &&
              readFloat(EDIT_Z, "Z Position", &at.z, POSITION_MINIMUM, 4196.0f);
    object.setPosition(at);
    applyRotation();
    if (entity != nullptr)
    {
        // A text that does not start with a number gives team 0.
        entity->team = int32_t(std::strtol(text(EDIT_TEAM, 31).c_str(), nullptr, 10));
    }
    // Snapping follows setPosition() because it has to start from the entered position; done
    // earlier, the entered position would overwrite its result.
    if (hasStringNodes(entity))
    {
        snapBrushToGrid(&object, m_brush, 32);
    }
}

// True tells placeObjectDialogEvent() to close the dialog; unknown controls do nothing and keep it
// open.
bool CObjectPropertiesDialog::command(int controlId)
{
    CObjectHeader& object = *m_object;
    switch (controlId)
    {
    case COMMAND_SHOW_POSITION:
        showPosition();
        break;
    case COMMAND_CLEAR_ROTATION:
        clearRotation();
        break;
    case BUTTON_APPLY_ROTATION:
        applyRotation();
        break;
    case BUTTON_ROTATE_90:
        // The quarter turn goes through the fields so that it takes the same path as a typed one;
        // the zeros keep leftover entries out of it.
        ui().setDialogText(TEMPLATE, EDIT_YAW, "90");
        ui().setDialogText(TEMPLATE, EDIT_PITCH, "0");
        ui().setDialogText(TEMPLATE, EDIT_ROLL, "0");
        applyRotation();
        break;
    case BUTTON_RESET_ROTATION:
    {
        // The stored angles are reset along with the matrix. If 1.5708 stayed behind, a following
        // 90 degree turn would store 3.1416 for an object turned by only 90.
        if (CEntity* entity = asEntity(&object))
        {
            entity->setOrientationAngles(0.0f, 0.0f, 0.0f);
        }
        clearRotation();
        // A new matrix also replaces the position row, so the position is kept aside and set
        // again.
        const CVector3 at = object.transform.row(3);
        object.transform = CMatrix43();
        object.setPosition(at);
        break;
    }
    case BUTTON_RESET_POSITION:
        object.setPosition(m_savedPosition);
        // The fields must follow each direct move: Apply reads them, and old numbers would move
        // the object back.
        showPosition();
        break;
    case BUTTON_SET_TO_FLOOR:
        // Only the height changes. Without a terrain the object stays put and the fields are just
        // refreshed.
        if (m_terrain != nullptr)
        {
            CVector3 at = object.transform.row(3);
            at.y = m_terrain->groundAt(at.x, 1.0e16f, at.z, nullptr, nullptr, true);
            object.setPosition(at);
        }
        showPosition();
        break;
    case BUTTON_SET_TO_NEIGHBOUR:
        alignHeightToNeighbour(&object, m_terrain);
        showPosition();
        break;
    case BUTTON_APPLY:
        apply();
        break;
    case BUTTON_OK:
        apply();
        // After a refusal the dialog stays open so that the entry can be mended.
        return m_valid;
    case BUTTON_CANCEL:
        if (m_onCancel)
        {
            m_onCancel();
        }
        return true;
    default:
        break;
    }
    return false;
}

void applyDriverFields(CObjectHeader& object,
                       bool driver,
                       const std::string& file,
                       const std::string& driverId)
{
    CCombatVehicle* vehicle = asVehicle(&object);
    if (vehicle == nullptr)
    {
        return;
    }
    // The comparison ignores case, so "None" also means driverless. The file name and ID are still
    // stored as given while the box is checked; only the flag marks the vehicle as having no
    // driver.
    const bool none = !driver || file.empty() || strcasecmp(file.c_str(), "none") == 0;
    vehicle->setDriverFile(driver ? file.c_str() : "");
    vehicle->driverId = driver ? driverId : std::string();
    // Only the DRIVERLESS bit changes; the other state bits are kept.
    vehicle->stateFlags = none ? vehicle->stateFlags | CCombatVehicle::DRIVERLESS
                               : vehicle->stateFlags & ~CCombatVehicle::DRIVERLESS;
}

void openPlaceObjectDialog(CObjectHeader* object,
                           CTerrain* terrain,
                           BrushPosition brush,
                           std::function<void()> onCancel)
{
    if (gModelessDialogOpen != 0 || object == nullptr)
    {
        return;
    }
    gModelessDialogOpen = 1;
    gPlaceObjectDialog = std::make_unique<CObjectPropertiesDialog>(
        object, terrain, std::move(brush), std::move(onCancel));
    gPlaceObjectDialog->open();
}

CObjectPropertiesDialog* placeObjectDialog() { return gPlaceObjectDialog.get(); }

bool placeObjectDialogEvent(const WindowEvent& event)
{
    // For these events x holds the dialog's template id, which tells this dialog's events from
    // those of others.
    if (event.x != CObjectPropertiesDialog::TEMPLATE || gPlaceObjectDialog == nullptr)
    {
        return false;
    }
    // Closing destroys the dialog object, so it waits until command() has returned.
    if (event.kind == WindowEventKind::DIALOG_BUTTON && gPlaceObjectDialog->command(event.code))
    {
        closePlaceObjectDialog();
    }
    return true;
}

void closePlaceObjectDialog()
{
    // Leaving early matters for the flag too: with no dialog of this kind open,
    // gModelessDialogOpen may belong to another one.
    if (gPlaceObjectDialog == nullptr)
    {
        return;
    }
    gPlaceObjectDialog.reset();
    gModelessDialogOpen = 0;
    ui().closeModelessDialog(CObjectPropertiesDialog::TEMPLATE);
}
