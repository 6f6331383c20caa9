#pragma once

#include "platform/WindowEvent.h"

#include <cstdint>
#include <memory>

struct ClusterClipboard;

// 2D layer bits: 0x100 road, 0x200 pathing, 0x400 elevation grid, 0x1000 elevation,
// 0x2000 texture, 0x8000 object.
extern uint32_t gLayers2D;
constexpr uint32_t LAYER_OBJECT = 0x8000;
// Switches a 2D layer and returns the new layer bits.
uint32_t toggleLayer2D(uint32_t bit);

// The terrain clusters last cut or copied; replacing it frees the old one.
extern std::unique_ptr<ClusterClipboard> gClusterClipboard;

// The main window's procedure: every event of the window reaches it.
void editorWindowProc(const WindowEvent& event);
// A command or key sent to the window: handled at once, before the sender goes on.
void sendCommand(int commandId);
void sendKey(int virtualKey);
