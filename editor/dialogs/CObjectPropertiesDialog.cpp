#include "editor/dialogs/CObjectPropertiesDialog.h"

#include "core/CEntity.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionText.h"
#include "editor/TerrainUtilities.h"
#include "editor/tools/CTerrainBrush.h"
#include "objects/CActor.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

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
    ACTION_RESET_POSITION = 1200,
    ACTION_SET_TO_FLOOR = 1201,
    ACTION_RESET_ROTATION = 1199,
    ACTION_ROTATE_90 = 1202,
    ACTION_SET_TO_NEIGHBOUR = 1296,
};

constexpr float DEGREES = float(M_PI / 180.0);
constexpr float CASH_MAXIMUM = 99999.0f;

CEntity* asEntity(CObjectHeader* object)
{
    return object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object) : nullptr;
}

CCombatVehicle* asVehicle(CObjectHeader* object)
{
    return object->isKindOf(CCombatVehicle::TAG) ? static_cast<CCombatVehicle*>(object) : nullptr;
}

void addRangedEdit(
    DialogDescription& dialog, int id, const char* name, float* value, float minimum, float maximum)
{
    DialogField& field = dialog.addEdit(id, name, "");
    exchangeDlgFloat(field, nullptr, value, nullptr, nullptr);
    field.validator = [=](DialogField& f)
    { return exchangeDlgFloat(f, name, value, &minimum, &maximum) != 0; };
}

// An empty entry is the unset value -1.
void addCashEdit(DialogDescription& dialog, int id, const char* name, float* value)
{
    DialogField& field = dialog.addEdit(id, name, "");
    if (*value != -1.0f)
    {
        exchangeDlgFloat(field, nullptr, value, nullptr, nullptr);
    }
    field.validator = [=](DialogField& f)
    {
        if (f.text.find_first_not_of(" \t") == std::string::npos)
        {
            *value = -1.0f;
            return true;
        }
        static const float MINIMUM = 0.0f;
        return exchangeDlgFloat(f, name, value, &MINIMUM, &CASH_MAXIMUM) != 0;
    };
}

bool checked(const DialogDescription& dialog, int id)
{
    const DialogField* field = const_cast<DialogDescription&>(dialog).field(id);
    return field != nullptr && field->checked;
}

} // namespace

CObjectPropertiesDialog::CObjectPropertiesDialog(CObjectHeader* object,
                                                 CTerrain* terrain,
                                                 const CTerrainBrush* brush)
    : m_object(object), m_terrain(terrain), m_brush(brush),
      m_savedPosition(object->transform.row(3)), m_position(m_savedPosition)
{
    if (const CEntity* entity = asEntity(object))
    {
        m_cash = entity->cash;
        m_driverCash = entity->driverCash;
    }
}

void CObjectPropertiesDialog::describe(DialogDescription& dialog)
{
    CObjectHeader* object = m_object.get();
    CEntity* entity = asEntity(object);
    CCombatVehicle* vehicle = asVehicle(object);
    dialog.title = "Place Object";
    addRangedEdit(dialog, EDIT_X, "X Position", &m_position.x, -100.0f, 4196.0f);
    addRangedEdit(dialog, EDIT_Y, "Y Position", &m_position.y, -100.0f, 600.0f);
    addRangedEdit(dialog, EDIT_Z, "Z Position", &m_position.z, -100.0f, 4196.0f);
    addRangedEdit(dialog, EDIT_YAW, "Yaw", &m_yaw, -180.0f, 180.0f);
    addRangedEdit(dialog, EDIT_PITCH, "Pitch", &m_pitch, -180.0f, 180.0f);
    addRangedEdit(dialog, EDIT_ROLL, "Roll", &m_roll, -180.0f, 180.0f);
    dialog.addEdit(EDIT_TEAM, "Team Number", std::to_string(entity != nullptr ? entity->team : 0));
    const bool user =
        object->isKindOf(CActor::TAG) && static_cast<CActor*>(object)->isUserObject() != 0;
    dialog.addCheckBox(CHECK_USER, "User Controlled", user);
    dialog.addEdit(EDIT_LABEL, "Label", entity != nullptr ? entity->getMissionName() : "")
        .validator = missionTextValidator(MissionText::LABEL, "Label");
    addCashEdit(dialog, EDIT_CASH, "Cash Value", &m_cash);
    addCashEdit(dialog, EDIT_DRIVER_CASH, "Driver Cash Value", &m_driverCash);
    dialog.addCheckBox(CHECK_DRIVER, "Driver",
                       vehicle != nullptr && vehicle->driverFile[0] != '\0');
    dialog.addEdit(EDIT_GEOMETRY, "Geometry File", vehicle != nullptr ? vehicle->driverFile : "")
        .validator = missionTextValidator(MissionText::DRIVER_FILE, "Geometry File");
    dialog.addEdit(EDIT_DRIVER_ID, "Driver ID", vehicle != nullptr ? vehicle->driverId : "")
        .validator = missionTextValidator(MissionText::DRIVER_LABEL, "Driver ID");
    dialog.addCheckBox(ACTION_RESET_POSITION, "Reset Position", false);
    dialog.addCheckBox(ACTION_SET_TO_FLOOR, "Set to Floor", false);
    dialog.addCheckBox(ACTION_SET_TO_NEIGHBOUR, "Set to Neighbor", false);
    dialog.addCheckBox(ACTION_RESET_ROTATION, "Reset Rotation", false);
    dialog.addCheckBox(ACTION_ROTATE_90, "Rotate X 90 Deg", false);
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
    const bool none = !driver || file.empty() || strcasecmp(file.c_str(), "none") == 0;
    vehicle->setDriverFile(driver ? file.c_str() : "");
    vehicle->driverId = driver ? driverId : std::string();
    vehicle->stateFlags = none ? vehicle->stateFlags | CCombatVehicle::DRIVERLESS
                               : vehicle->stateFlags & ~CCombatVehicle::DRIVERLESS;
}

// The entered turn is applied to the transform and added to the stored edit angles, so the angles
// keep describing the object's turn (the fields start at 0 on every opening).
void CObjectPropertiesDialog::applyTurn()
{
    CObjectHeader& object = *m_object;
    turnObject(object, m_yaw * DEGREES, m_pitch * DEGREES, m_roll * DEGREES);
    if (CEntity* entity = asEntity(&object))
    {
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
        entity->getOrientationAngles(yaw, pitch, roll);
        entity->setOrientationAngles(yaw + m_yaw * DEGREES, pitch + m_pitch * DEGREES,
                                     roll + m_roll * DEGREES);
    }
    m_yaw = m_pitch = m_roll = 0.0f;
}

void CObjectPropertiesDialog::applyActions(const DialogDescription& dialog)
{
    CObjectHeader& object = *m_object;
    if (checked(dialog, ACTION_RESET_POSITION))
    {
        object.setPosition(m_savedPosition);
    }
    if (checked(dialog, ACTION_SET_TO_FLOOR) && m_terrain != nullptr)
    {
        CVector3 at = object.transform.row(3);
        at.y = m_terrain->groundAt(at.x, 1.0e16f, at.z, nullptr, nullptr, true);
        object.setPosition(at);
    }
    if (checked(dialog, ACTION_SET_TO_NEIGHBOUR))
    {
        alignHeightToNeighbour(&object, m_terrain);
    }
    if (checked(dialog, ACTION_RESET_ROTATION))
    {
        if (CEntity* entity = asEntity(&object))
        {
            entity->setOrientationAngles(0.0f, 0.0f, 0.0f);
        }
        const CVector3 at = object.transform.row(3);
        object.transform = CMatrix43();
        object.setPosition(at);
    }
    if (checked(dialog, ACTION_ROTATE_90))
    {
        m_yaw = 90.0f;
        applyTurn();
    }
}

void CObjectPropertiesDialog::accept(DialogDescription& dialog)
{
    CObjectHeader& object = *m_object;
    CEntity* entity = asEntity(&object);
    if (entity != nullptr)
    {
        entity->setMissionName(dialog.text(EDIT_LABEL, 256).c_str());
        entity->cash = m_cash;
        entity->driverCash = m_driverCash;
    }
    if (object.isKindOf(CActor::TAG))
    {
        static_cast<CActor&>(object).setUserObject(checked(dialog, CHECK_USER) ? 1 : 0);
    }
    applyDriverFields(object, checked(dialog, CHECK_DRIVER), dialog.text(EDIT_GEOMETRY, 16),
                      dialog.text(EDIT_DRIVER_ID, 256));
    object.setPosition(m_position);
    applyTurn();
    if (entity != nullptr)
    {
        entity->team = int32_t(std::strtol(dialog.text(EDIT_TEAM, 31).c_str(), nullptr, 10));
    }
    if (m_brush != nullptr && hasStringNodes(entity))
    {
        const CVector3& at = m_brush->position();
        object.setPosition({snapToStringGrid(at.x), at.y, snapToStringGrid(at.z)});
    }
    applyActions(dialog);
}

void openPlaceObjectDialog(CObjectHeader* object, CTerrain* terrain, const CTerrainBrush* brush)
{
    gModelessDialogOpen = 1;
    CObjectPropertiesDialog(object, terrain, brush).runModal();
    gModelessDialogOpen = 0;
}
