#pragma once

#include "exporter/host/HostScene.h"

#include <string>

// Reads a scene description (JSON) into a scene held in memory. Relative picture names are taken
// from the folder given as baseDir. On failure the scene is left as it was and error names the
// file, the place and the fault.
bool readScene(const std::string& name,
               const std::string& text,
               const std::string& baseDir,
               HostScene& scene,
               std::string& error);
bool readSceneFile(const std::string& path, HostScene& scene, std::string& error);
