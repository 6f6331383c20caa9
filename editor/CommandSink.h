#pragma once

#include <functional>

// Where a part of the editor sends the main-window commands it wants done (the window's
// sendCommand): each is handled at once, before the sender goes on.
using CommandSink = std::function<void(int commandId)>;
