#pragma once

#include "core/CNamedObject.h"
#include "core/CObjectHeader.h"
#include "core/CVector3.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CCameraView;

// A coloured ribbon between two points, facing the eye along its length, drawn for one frame
// each time its owner sets it visible.
class DebugOverlayItem : public CNamedObject
{
  public:
    DebugOverlayItem();
    ~DebugOverlayItem() override;

    // Draws the ribbon and clears the visible flag. Nothing is drawn while the points coincide or
    // the eye lies on their line, where the ribbon has no width direction.
    void draw(CCameraView& view);
    // First point, second point, half-width, visible, then alpha, red, green and blue; a load
    // answers false at the first value that fails. The name is not saved.
    bool save(FILE* stream, bool text = false);
    bool load(FILE* stream, bool text = false);
    // The owner lets it go: the list drops it at its next draw.
    void kill() { setAlive(false); }

    CVector3 first;
    CVector3 second;
    float halfWidth = 0.2f;
    uint8_t visible = 0;
    uint8_t alpha = 200;
    uint8_t red = 55;
    uint8_t green = 200;
    uint8_t blue = 55;

    // The texture the ribbon is drawn with: a display-manager index whose texture the item holds
    // a reference on, -1 (untextured) by default. Not saved.
    void setTexture(int32_t index);
    int32_t texture() const { return m_texture; }

  private:
    bool serialize(FILE* stream, bool writing, bool text);
    int32_t m_texture = -1;
};

// The holder of every overlay item, newest first, one reference each: its draw drops the items
// whose owners let them die and draws the visible ones.
class DebugOverlayList : public CObjectHeader
{
  public:
    DebugOverlayList();
    ~DebugOverlayList() override;

    void draw(const CMatrix43& objectToWorld, CView* view) override;
    void push(DebugOverlayItem* item);
    // Unlinks the item, when held, and gives back the list's reference.
    void remove(DebugOverlayItem* item);
    void dropDeadItems();
    const std::vector<DebugOverlayItem*>& items() const { return m_items; }

  private:
    std::vector<DebugOverlayItem*> m_items; // head first
};

// Made by the editor's start-up; not in any draw list, so the editor draws no overlay.
extern DebugOverlayList* gDebugOverlays;
