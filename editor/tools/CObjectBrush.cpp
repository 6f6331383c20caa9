/*
 * Lets the user pick up, carry, copy, turn and delete mission objects with the mouse and keyboard.
 * The carried object is the global gSelectedObject, changed here through setSelection so that it
 * holds one counted reference. handleInput chooses one action per call: a left press picks the
 * nearest object when none is carried, and otherwise leaves the carried one in place and goes on
 * with a copy. The mission list and the draw list hold references of their own, which copying adds
 * and deleting gives back.
 */
#include "editor/tools/CObjectBrush.h"

#include "core/CEntity.h"
#include "core/CHierarchyNode.h"
#include "core/CList.h"
#include "core/CObjectBuilder.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "editor/EditorGlobals.h"
#include "editor/TerrainUtilities.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include "editor/tools/BrushKeys.h"
#include "objects/CTree.h"
#include "objects/CTreeManager.h"
#include "platform/CPlatform.h"
#include "vehicles/CCombatVehicle.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{

constexpr const char* DIALOG_CLOSE_MESSAGE =
    "Error:  Please close all dialogs before doing this operation.";
constexpr float DEGREES = float(M_PI / 180.0);

// The new reference is taken before the old one is released: when the same object is selected
// again and this was its last reference, the opposite order would destroy it first.
void setSelection(CObjectHeader* object)
{
    if (object != nullptr)
    {
        object->addRef();
    }
    if (gSelectedObject != nullptr)
    {
        gSelectedObject->release();
    }
    gSelectedObject = object;
}

// The kind check makes the static_cast valid. Null gives null, so callers can pass an unchecked
// pointer and test just the result.
CEntity* asEntity(CObjectHeader* object)
{
    return object != nullptr && object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object)
                                                               : nullptr;
}

// Adds the turn to the entity's stored edit angles, as the dialog shows them.
void addEditAngles(CObjectHeader& object, float yaw, float pitch, float roll)
{
    if (CEntity* entity = asEntity(&object))
    {
        float y = 0.0f, p = 0.0f, r = 0.0f;
        entity->getOrientationAngles(y, p, r);
        entity->setOrientationAngles(y + yaw, p + pitch, r + roll);
    }
}

// Unlinks the object from the list once and gives back the list's reference.
void removeFrom(CPtrList<CObjectHeader>* list, CObjectHeader* object)
{
    if (list == nullptr)
    {
        return;
    }
    // removeCurrent acts on the list's own position, so it must follow directly on the first or
    // next call that reached the item. Returning at once avoids walking on from a removed entry.
    for (CObjectHeader* item = list->first(); item != nullptr; item = list->next())
    {
        if (item == object)
        {
            list->removeCurrent();
            object->release();
            return;
        }
    }
}

} // namespace

// Returns null when nothing is near the cursor. The strict comparison lets the earlier object in
// the list win a tie. The walk moves the list's own position, so a caller must not be in the
// middle of walking the same list.
CObjectHeader* pickNearestObject(CPtrList<CObjectHeader>& objects, const CCameraView& view)
{
    CObjectHeader* best = nullptr;
    float bestDistance = 1.0e16f;
    for (CObjectHeader* object = objects.first(); object != nullptr; object = objects.next())
    {
        float distance = 0.0f;
        if (pickNodeNearCursor(*object, view, &distance) && distance < bestDistance)
        {
            bestDistance = distance;
            best = object;
        }
    }
    return best;
}

CObjectBrush::CObjectBrush(CTerrain* terrain, BrushPosition brush)
    : CTerrainBrush(terrain, 4, 4, BRUSH_SELECT, 1.0f), m_brush(std::move(brush))
{
}

void clearSelectedObject() { setSelection(nullptr); }

// Ends the carrying with the brush; the object itself stays in whatever lists hold it.
CObjectBrush::~CObjectBrush() { setSelection(nullptr); }

void CObjectBrush::getStatusText(char* buffer, size_t size) const
{
    const size_t used = std::strlen(buffer);
    if (gSelectedObject != nullptr && used < size)
    {
        // At most 16 characters of the name are appended after the text already in the buffer.
        std::snprintf(buffer + used, size - used, "%.16s", gSelectedObject->name());
    }
}

void CObjectBrush::selectNearest()
{
    if (gModelessDialogOpen != 0)
    {
        showMessageBox(DIALOG_CLOSE_MESSAGE, "Select Object", MessageButtons::OK);
        return;
    }
    if (gMissionObjects == nullptr || gCameraView == nullptr)
    {
        return;
    }
    // The object jumps to the brush position before it is set on the ground, so the ground is
    // looked up at its new place. A miss leaves the selection as it was.
    if (CObjectHeader* found = pickNearestObject(*gMissionObjects, *gCameraView))
    {
        setSelection(found);
        found->setPosition(position());
        placeOnGround(found, m_terrain);
    }
}

void CObjectBrush::deleteSelected()
{
    if (gModelessDialogOpen != 0 || gSelectedObject == nullptr)
    {
        return;
    }
    CObjectHeader* object = gSelectedObject;
    // Without this reference, dropping the selection or a list entry could destroy the object
    // while the steps below still use it. The last release gives it back and may be the one that
    // frees the object.
    object->addRef(); // ours while it leaves the lists
    if (object->isKindOf(CHierarchyNode::TAG))
    {
        static_cast<CHierarchyNode*>(object)->die(); // other holders drop it too
    }
    setSelection(nullptr);
    if (gDrawList != nullptr)
    {
        bool found = false;
        gDrawList->remove(object, &found);
        // The list's reference is given back only if the object was really in it; otherwise the
        // count would fall one too low.
        if (found)
        {
            object->release();
        }
    }
    removeFrom(gMissionObjects, object);
    object->release();
}

void CObjectBrush::openObjectDialog()
{
    if (gModelessDialogOpen != 0)
    {
        return;
    }
    // A carried object takes precedence over the one under the cursor. The target may remain null,
    // and the dialog is opened all the same.
    CObjectHeader* target = gSelectedObject;
    if (target == nullptr && gMissionObjects != nullptr && gCameraView != nullptr)
    {
        target = pickNearestObject(*gMissionObjects, *gCameraView);
    }
    // Cancel lets go of the carried object; no other can be carried while the dialog is open.
    openPlaceObjectDialog(target, m_terrain, m_brush,
                          target == gSelectedObject ? clearSelectedObject
                                                    : std::function<void()>());
}

// The carried object stays where it is and a fresh copy of its file is carried on.
void CObjectBrush::dropCopy()
{
    // The caller must make sure that an object is carried, as its name is read unchecked. If
    // loading fails, the carried object and the lists stay as they were.
    CObjectHeader* selected = gSelectedObject;
    CObjectHeader* copy = loadObject(selected->name());
    if (copy == nullptr)
    {
        return;
    }
    if (copy->isKindOf(CCombatVehicle::TAG) && selected->isKindOf(CCombatVehicle::TAG))
    {
        auto* from = static_cast<CCombatVehicle*>(selected);
        auto* to = static_cast<CCombatVehicle*>(copy);
        // The driver file has to be set first, because the DRIVERLESS flag is then derived from
        // whether the copy has one.
        to->setDriverFile(from->driverFile);
        to->stateFlags = to->hasDriverFile() ? to->stateFlags & ~CCombatVehicle::DRIVERLESS
                                             : to->stateFlags | CCombatVehicle::DRIVERLESS;
        to->driverId = from->driverId;
    }
    if (gTreeManager != nullptr && copy->isKindOf(CTree::TAG))
    {
        gTreeManager->addTree(static_cast<CTree*>(copy));
    }
    if (CEntity* entity = asEntity(copy))
    {
        entity->activate();
    }
    copy->transform = selected->transform;
    copy->setPosition(selected->transform.row(3));
    if (gMissionObjects != nullptr)
    {
        copy->addRef();
        gMissionObjects->append(copy);
    }
    if (gDrawList != nullptr)
    {
        copy->addRef();
        gDrawList->append(copy);
    }
    // Snapping comes after the copy took its transform, so the object left behind moves to the
    // grid while the copy keeps the unsnapped place.
    if (hasStringNodes(asEntity(selected)))
    {
        snapBrushToGrid(selected, m_brush, 32);
        placeOnGround(selected, m_terrain);
    }
    // With both lists present the copy has three references here, from the loader and the lists.
    // The selection adds a fourth, and the release below leaves three.
    setSelection(copy);
    copy->release(); // the loader's reference: the lists and the selection hold it now
}

void CObjectBrush::handleInput()
{
    // The branches below form a priority order: mouse presses come before Ctrl, then Shift, Delete
    // and R. Holding Ctrl while something is carried therefore blocks the keys after it.
    CObjectHeader* selected = gSelectedObject;
    if ((gMouseButtonsLatched & MOUSE_BUTTON_LEFT) != 0)
    {
        selected == nullptr ? selectNearest() : dropCopy();
    }
    else if ((gMouseButtonsLatched & MOUSE_BUTTON_RIGHT) != 0)
    {
        openObjectDialog();
    }
    else if (controlDown() && selected != nullptr)
    {
        if (!hasStringNodes(asEntity(selected)))
        {
            // Each unit from 320 turns by a hundredth of a degree: gMouseX at 220 gives 1 degree,
            // about 0.0175 radians. The turn goes to both the object and its stored angles to keep
            // the two in step.
            const float yaw = float(320 - gMouseX) * 0.01f * DEGREES;
            turnObject(*selected, yaw, 0.0f, 0.0f);
            addEditAngles(*selected, yaw, 0.0f, 0.0f);
        }
        gMouseOffsetX = 0;
        gMouseOffsetY = 0;
    }
    else if (shiftDown() && selected != nullptr)
    {
        const float pitch = float(240 - gMouseY) * 0.01f * DEGREES;
        const float roll = float(320 - gMouseX) * 0.01f * DEGREES;
        turnObject(*selected, 0.0f, pitch, roll);
        addEditAngles(*selected, 0.0f, pitch, roll);
        gMouseOffsetX = 0;
        gMouseOffsetY = 0;
    }
    else if (keyDown(KEY_DELETE) && selected != nullptr)
    {
        if (gModelessDialogOpen != 0)
        {
            showMessageBox(DIALOG_CLOSE_MESSAGE, "Delete Object", MessageButtons::OK);
        }
        else
        {
            deleteSelected();
        }
        return;
    }
    else if (keyDown(KEY_R) && !m_rLatch && selected != nullptr)
    {
        // The latch allows one quarter turn per key press; without it a held key would turn the
        // object on each call. It is cleared below once the key is up.
        m_rLatch = true;
        turnObject(*selected, float(M_PI / 2.0), 0.0f, 0.0f);
    }
    if (!keyDown(KEY_R))
    {
        m_rLatch = false;
    }
}
