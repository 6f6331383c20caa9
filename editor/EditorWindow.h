#pragma once

#include "editor/map2d/MapView2D.h"
#include "platform/WindowEvent.h"

#include <cstdint>

// The main window's procedure: every event of the window reaches it.
void editorWindowProc(const WindowEvent& event);
// A command or key sent to the window: handled at once, before the sender goes on.
void sendCommand(int commandId);
void sendKey(int virtualKey);
