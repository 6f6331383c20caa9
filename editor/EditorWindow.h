#pragma once

#include "editor/map2d/MapView2D.h"
#include "platform/WindowEvent.h"

#include <cstdint>
#include <memory>

struct ClusterClipboard;

// The terrain clusters last cut or copied; replacing it frees the old one.
extern std::unique_ptr<ClusterClipboard> gClusterClipboard;

// The main window's procedure: every event of the window reaches it.
void editorWindowProc(const WindowEvent& event);
// A command or key sent to the window: handled at once, before the sender goes on.
void sendCommand(int commandId);
void sendKey(int virtualKey);
