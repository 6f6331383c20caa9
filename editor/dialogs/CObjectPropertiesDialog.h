#pragma once

#include "core/CObjectHeader.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "editor/CDialogObject.h"

#include <string>

class CTerrain;
class CTerrainBrush;

// "Place Object": the position, turn and mission attributes of one placed object. OK applies the
// entries in the order the dialog's Apply does (label, cash values, user flag, driver, position,
// the turn, team), then the one-shot actions whose boxes are checked ("Reset Position", "Set to
// Floor", "Set to Neighbor", "Reset Rotation", "Rotate X 90 Deg"). A refused entry keeps the
// dialog open with the message of its field.
class CObjectPropertiesDialog : public CDialogObject
{
  public:
    // The brush, when there is one, is where an object of string nodes snaps to.
    CObjectPropertiesDialog(CObjectHeader* object, CTerrain* terrain, const CTerrainBrush* brush);

    int templateId() const override { return 131; }
    void describe(DialogDescription& dialog) override;
    void accept(DialogDescription& dialog) override;

  private:
    void applyTurn();
    void applyActions(const DialogDescription& dialog);

    CRef<CObjectHeader> m_object;
    CTerrain* m_terrain;
    const CTerrainBrush* m_brush;
    CVector3 m_savedPosition;
    CVector3 m_position;
    float m_yaw = 0.0f; // degrees, as entered
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_cash = -1.0f; // -1: unset
    float m_driverCash = -1.0f;
};

// A vehicle's driver as the object dialogs set it: with "Driver" checked the driver file (its
// first 15 characters) and the driver ID, and no driver when the file is empty or "none"; with it
// unchecked neither, and no driver. Other objects are left alone.
void applyDriverFields(CObjectHeader& object,
                       bool driver,
                       const std::string& file,
                       const std::string& driverId);

// Opens "Place Object" for the object view's object once F8 has put it into the terrain world;
// the terrain view gives its terrain and current brush.
void openPlaceObjectDialog(CObjectHeader* object, CTerrain* terrain, const CTerrainBrush* brush);
