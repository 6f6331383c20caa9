#pragma once

#include "platform/CSurface.h"

#include <string>

// Writes a surface of any RGB format as an 8-bit RGB PNG file, so a person can look at a frame.
// False when the surface is lost or the file cannot be written.
bool writeSurfacePng(const CSurface& surface, const std::string& path);
