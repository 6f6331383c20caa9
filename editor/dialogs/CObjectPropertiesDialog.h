#pragma once

#include "core/CObjectHeader.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "editor/TerrainUtilities.h"
#include "platform/WindowEvent.h"

#include <functional>
#include <string>

class CTerrain;
enum class MissionText;
struct DialogField;

// "Place Object": the position, turn and mission attributes of one placed object, as a modeless
// dialog beside the running 3D view. Each button acts when pressed: "Reset Position", "Set to
// Floor" and "Set to Neighbor" move the object at once, "Apply Rotation" and "Rotate X 90 Deg"
// turn it, "Reset Rotation" stands it straight; "Apply" takes every entry (label, cash values,
// user flag, driver, position, turn, team); "OK" applies and closes once every entry is
// accepted; "Cancel" closes, keeping what was applied, and lets go of the object when the brush
// carries it. A refused number is explained by its field's message and corrected in its field; a
// label, driver file or driver ID the mission file could not keep as typed is refused before
// anything is taken.
class CObjectPropertiesDialog
{
  public:
    static constexpr int TEMPLATE = 131;

    // brush tells "Apply" where the 3D brush stands, the grid a stringed object snaps to around
    // it; onCancel, when given, runs when "Cancel" ends the dialog (the brush lets go of the
    // object it carries).
    CObjectPropertiesDialog(CObjectHeader* object,
                            CTerrain* terrain,
                            BrushPosition brush,
                            std::function<void()> onCancel = {});

    CObjectHeader* object() const { return m_object.get(); }
    // Shows the dialog with the object's values.
    void open();
    // A button of the dialog (or one of the two commands it sends itself: 42000 clears the turn
    // fields, 42002 shows the position); true when the dialog has ended.
    bool command(int controlId);

  private:
    void showPosition();
    void clearRotation();
    void applyRotation();
    void apply();
    bool readFloat(int controlId, const char* name, float* value, float minimum, float maximum);
    bool readCash(int controlId, const char* name, float* value);
    bool readText(int controlId, MissionText kind, const char* name) const;
    const DialogField* field(int controlId) const;
    std::string text(int controlId, size_t limit) const;
    bool checked(int controlId) const;

    CRef<CObjectHeader> m_object;
    CTerrain* m_terrain;
    BrushPosition m_brush;
    std::function<void()> m_onCancel;
    CVector3 m_savedPosition; // where the object stood when the dialog opened
    float m_pitch = 0.0f;     // degrees, as entered
    float m_yaw = 0.0f;
    float m_roll = 0.0f;
    bool m_valid = true; // the last check of the entries passed
};

// A vehicle's driver as the object dialogs set it: with "Driver" checked the driver file (its
// first 15 characters) and the driver ID, and no driver when the file is empty or "none"; with it
// unchecked neither, and no driver. Other objects are left alone.
void applyDriverFields(CObjectHeader& object,
                       bool driver,
                       const std::string& file,
                       const std::string& driverId);

// Opens "Place Object" for the object (the F8 object, or the brush's pick), unless a modeless
// dialog is open already; brush and onCancel as for the dialog.
void openPlaceObjectDialog(CObjectHeader* object,
                           CTerrain* terrain,
                           BrushPosition brush,
                           std::function<void()> onCancel = {});
// The open "Place Object" dialog, or null.
CObjectPropertiesDialog* placeObjectDialog();
// A button of the open "Place Object" dialog; true when the event was this dialog's.
bool placeObjectDialogEvent(const WindowEvent& event);
// Closes the open "Place Object" dialog without applying anything (its object has left the
// mission).
void closePlaceObjectDialog();
