/*
 * Shared helpers for the exporter tests: scratch folders, file access, small models and materials,
 * and running the plug-in. runExport brings global state and host options to a known start before
 * it calls the plug-in, so tests do not depend on their order. exportSbx builds on it for tests
 * that want the parsed binary file, and runs in a folder of its own that is gone when it returns.
 */
#include "tests/exporter/ExportFixture.h"

#include "exporter/ExportGlobals.h"
#include "exporter/host/HostOptions.h"
#include "exporter/vx9export.h"
#include "tests/exporter/SbxReader.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <unistd.h>

CScratchFolder::CScratchFolder()
{
    // The counter separates folders within a process and the process number separates processes.
    static std::atomic<int> serial{0};
    m_path = std::filesystem::temp_directory_path() /
             ("vx9test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    // Process numbers are reused, so a folder left by an earlier run could have the same name.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

CScratchFolder::~CScratchFolder()
{
    std::error_code error;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::filesystem::remove_all(m_path, error);
}

std::string CScratchFolder::path(const std::string& name) const
{
    // Joining an empty name would add a slash to the end of the folder path, so that case is
    // handled apart.
    return name.empty() ? m_path.string() : (m_path / name).string();
}

int runExport(CMemoryHost& host, const std::string& folder, const ExportOptions& options)
{
    // The material table is global and outlives a run. Entries kept from an earlier test would
    // make the exporter take textures as already written, though they lie in another folder.
    gMaterials.clear();
    // The order matters: defaults first, then the folder, then the caller's options, so that later
    // settings replace earlier ones.
    setDefaultOptions(host, "scene");
    host.setStringValue("VX9PATH", folder);
    std::string error;
    for (const auto& [name, value] : options)
    {
        if (!setOption(host, name == "name" ? "VX9FILENAME" : name, value, error))
        {
            // A refused option fails the test but does not stop the run.
            ADD_FAILURE() << error;
        }
    }
    return vx9exportData(static_cast<CSceneHost*>(&host));
}

// Reads without changing line ends. A file that is missing gives an empty string, so a comparison
// fails instead of throwing.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Returns the lines from the first one containing "from" up to, but without, the next one
// containing "to". With lines a, b, c, the marks "a" and "c" give a and b. If "to" never comes,
// the rest of the text is returned; if "from" never comes, nothing is.
std::vector<std::string>
linesBetween(const std::string& text, const std::string& from, const std::string& to)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line))
    {
        if (!inside && line.find(from) != std::string::npos)
        {
            inside = true;
        }
        else if (inside && line.find(to) != std::string::npos)
        {
            break;
        }
        if (inside)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// Each inner list holds the corners of one polygon as indices into positions. The parent is an
// index into the scene's models, or -1.
HostModel meshModel(const std::string& name,
                    int parent,
                    std::vector<HostVec3> positions,
                    std::vector<std::vector<int>> polygons)
{
    HostModel model;
    model.name = name;
    model.parent = parent;
    model.type = SAA_MODEL_MESH;
    model.mesh.positions = std::move(positions);
    for (auto& corners : polygons)
    {
        HostPolygon polygon;
        polygon.vertices = std::move(corners);
        model.mesh.polygons.push_back(std::move(polygon));
    }
    return model;
}

HostMaterial plainMaterial(const std::string& name, int shadingModel)
{
    HostMaterial material;
    material.name = name;
    material.shadingModel = shadingModel;
    return material;
}

int exportSbx(CMemoryHost& host, const ExportOptions& options, SbxFile& file, std::string* log)
{
    CScratchFolder folder;
    ExportOptions all = options;
    all.emplace_back("VX9_EXPORT_BINARY", "1");
    const int status = runExport(host, folder.path(), all);
    // readSbx has to be told whether the file was written with BSP data, so the flag is taken from
    // the same options as the run.
    bool bsp = false;
    for (const auto& [name, value] : options)
    {
        bsp = bsp || (name == "VX9_EXPORT_BSP" && value == "1");
    }
    // The name is the default one, so callers must not pass a "name" option.
    const std::vector<uint8_t> bytes = readBytes(folder.path("scene.sbx"));
    // A failed export may leave no file. Then "file" stays as the caller passed it and the
    // returned status tells why.
    if (!bytes.empty())
    {
        EXPECT_TRUE(readSbx(bytes, bsp, file));
    }
    if (log != nullptr)
    {
        *log = readText(folder.path("scene.log"));
    }
    return status;
}

bool hasStatus(const CMemoryHost& host, const std::string& text, int level)
{
    for (const HostStatusMessage& message : host.statusMessages())
    {
        if (message.text == text && message.level == level)
        {
            return true;
        }
    }
    return false;
}
