#pragma once

#include "platform/CGraphics.h"

// The one driver both backends offer, drawn by our rasterizer: it presents itself as a 1999 card,
// a 3dfx Voodoo3, with that card's screen modes, 16-bit z-buffer and 16-bit texture formats, and
// the capabilities to draw every state the display uses.
GraphicsDriver softwareDriver();
