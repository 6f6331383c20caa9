#pragma once

#include "exporter/host/CMemoryHost.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A fresh scratch folder for one test, removed afterwards.
class CScratchFolder
{
  public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    std::string path(const std::string& name = "") const;

  private:
    std::filesystem::path m_path;
};

using ExportOptions = std::vector<std::pair<std::string, std::string>>;

// Runs the plug-in over the host with the default custom values, the output folder and the given
// options ("name" is the output base name); the material table starts empty.
int runExport(CMemoryHost& host, const std::string& folder, const ExportOptions& options = {});

std::string readText(const std::string& path);
std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Text lines of a file between the first line holding `from` and the next holding `to`.
std::vector<std::string>
linesBetween(const std::string& text, const std::string& from, const std::string& to);

// Scene pieces: a model with a mesh of the given polygons over the given positions.
HostModel meshModel(const std::string& name,
                    int parent,
                    std::vector<HostVec3> positions,
                    std::vector<std::vector<int>> polygons);
HostMaterial plainMaterial(const std::string& name, int shadingModel = 1);

struct SbxFile;

// Exports in binary form into a scratch folder and reads the mesh file back; the log's text
// goes to log when given.
int exportSbx(CMemoryHost& host,
              const ExportOptions& options,
              SbxFile& file,
              std::string* log = nullptr);
bool hasStatus(const CMemoryHost& host, const std::string& text, int level);
