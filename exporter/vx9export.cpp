/*
 * Runs a whole export behind one C entry point. vx9exportData stores the host, exportAll reads the
 * custom values and builds a list of jobs, and exportScene turns one scene into a mesh file. The
 * options, the frame range and the object table are globals shared by these steps, so two exports
 * must not run at once and the options have to be read before any job is built. A refused scene or
 * a failing host call inside a job ends only that job, while a host failure before the first job
 * ends the run.
 */
#include "exporter/vx9export.h"

#include "exporter/AnimationExport.h"
#include "exporter/ExportGlobals.h"
#include "exporter/MaterialExport.h"
#include "exporter/MeshFileWriter.h"
#include "exporter/SceneWalk.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

namespace
{

// In single-scene mode sceneFile is empty and is not read, because exportScene then takes the
// scene that is already current.
struct SceneJob
{
    std::string sceneFile; // database mode: the scene's file name in the database
    std::string meshPath;
    std::string logPath;
};

bool readState(const SAA_Elem& list, const char* name)
{
    SAA_Boolean value = 0;
    SAA_CALL(gHost->cusvalGetStateValue(list, name, &value));
    return value != 0;
}

std::string readString(const SAA_Elem& list, const char* name)
{
    int length = 0;
    SAA_CALL(gHost->cusvalGetStringLength(list, name, &length));
    // The extra byte holds the terminator: a length of 5 gives a buffer of 6. A negative length
    // counts as 0, so the buffer always has at least one byte.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    SAA_CALL(gHost->cusvalGetStringValue(list, name, static_cast<int>(text.size()), text.data()));
    // Cuts the text at its first zero byte, which drops the spare byte; otherwise it would end up
    // inside the file paths built from this string.
    text.resize(std::strlen(text.c_str()));
    return text;
}

void readOptions(const SAA_Elem& list)
{
    gObjectSort = readState(list, "VX9_EXPORT_OBJECT_SORT");
    gExportDB = readState(list, "VX9_EXPORT_DB_CHECK");
    gExportTextures = readState(list, "VX9_EXPORT_TEXTURES");
    gExportLooping = readState(list, "VX9_EXPORT_LOOPING");
    gExportSRTAnims = readState(list, "VX9_EXPORT_SRTANIMS");
    gExportUVAnims = readState(list, "VX9_EXPORT_UVANIMS");
    gExportVertexAnims = readState(list, "VX9_EXPORT_VERTEXANIMS");
    gExportNormalAverage = readState(list, "VX9_EXPORT_NORMAL_AVERAGE");
    SAA_CALL(gHost->cusvalGetFloatValue(list, "VX9_EXPORT_SCALE_FACTOR", &gScaleFactor));
    gExportBSP = readState(list, "VX9_EXPORT_BSP");
    gExportBinary = readState(list, "VX9_EXPORT_BINARY");
    const float one = 1.0f;
    // Compares the bits, so only exactly 1.0 turns scaling off. It has to follow the call that
    // fills gScaleFactor.
    gScaling = std::memcmp(&gScaleFactor, &one, sizeof(one)) != 0;
    // Globals keep their values between calls into a loaded plug-in, so this is reset here and
    // again for each scene.
    gHandleObject = -1;
}

// The ending depends on gExportBinary, so this is right only after readOptions.
std::string meshName(const std::string& base) { return base + (gExportBinary ? ".sbx" : ".six"); }

// The database's scene files, in the order of a directory search.
std::vector<std::string> findSceneFiles(const std::string& database)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    // If the scenes folder cannot be opened, the error goes to the code and the loop has no
    // entries; exportAll then reports that no scenes were found.
    for (const auto& entry : fs::directory_iterator(fs::path(database) / "scenes", error))
    {
        const std::string name = entry.path().filename().string();
        // A name must be longer than its ending, so a file called just ".dsc" is passed over and
        // cutting four characters later leaves a base name that is not empty.
        if (entry.is_regular_file(error) && name.size() > 4 &&
            equalsNoCase(name.substr(name.size() - 4), ".dsc"))
        {
            files.push_back(name);
        }
    }
    // A directory lists its entries in no fixed order. Sorting ignores case, and names equal but
    // for case fall back to a byte comparison, so "A.dsc" comes before "a.dsc" on every run.
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b)
              {
                  const std::string la = lowerCase(a);
                  const std::string lb = lowerCase(b);
                  return la < lb || (la == lb && a < b);
              });
    return files;
}

void exportScene(const SceneJob& job,
                 const SAA_Elem& database,
                 const SAA_Elem& dummyScene,
                 int scenesLeft)
{
    SAA_Elem scene;
    SAA_CALL(gHost->sceneGetCurrent(&scene));
    if (gExportDB)
    {
        showStatus(format("%d scenes left to process", scenesLeft), 1);
        // The dummy scene takes over as the current one while the real scene is cleared; the real
        // one is then made current again to receive the file.
        SAA_CALL(gHost->sceneSetCurrent(dummyScene));
        SAA_CALL(gHost->sceneClear(scene));
        SAA_CALL(gHost->sceneSetCurrent(scene));
        SAA_CALL(gHost->sceneLoad(database, job.sceneFile.c_str(), &scene));
    }
    // Vertex animation merges the objects into the root, which leaves no separate objects to carry
    // their own SRT keys.
    if (gExportSRTAnims && gExportVertexAnims)
    {
        throw CSceneRefused("ERROR: SRT and vertex animations cannot be exported together");
    }
    SAA_CALL(gHost->sceneGetPlayCtrlStartFrame(scene, &gStartFrame));
    SAA_CALL(gHost->sceneGetPlayCtrlEndFrame(scene, &gEndFrame));
    checkPlayRange();
    int modelCount = 0;
    SAA_CALL(gHost->sceneGetNbModels(scene, &modelCount));
    // Every model becomes an object beside the root (unless vertex animation collapses them all
    // into it): refuse a scene that cannot fit before any model is converted.
    if (!gExportVertexAnims && modelCount >= MAX_WORD_COUNT)
    {
        // The root takes one place, hence the test with >= and the + 1 in the message:
        // MAX_WORD_COUNT - 1 models still fit, MAX_WORD_COUNT models do not.
        throw CSceneRefused(format("ERROR: The scene has %d objects; a mesh file holds at most %d",
                                   modelCount + 1, MAX_WORD_COUNT));
    }
    std::vector<SAA_Elem> roots;
    if (modelCount > 0)
    {
        std::vector<SAA_Elem> models(static_cast<size_t>(modelCount));
        SAA_CALL(gHost->sceneGetModels(scene, modelCount, models.data()));
        roots = findRoots(scene, models);
    }
    gExportedObjectData.clear();
    gExportedObjectData.reserve(static_cast<size_t>(std::max(modelCount, 0)) + 20);
    // The root goes in before the walk, so it holds index 0 whatever the models add.
    gExportedObjectData.emplace_back();
    gExportedObjectData[0].name = "ROOT";
    gHandleObject = -1;
    // One vector serves the calls for all roots, so it has to live outside the loop.
    std::vector<int> lastChild;
    for (const SAA_Elem& root : roots)
    {
        exportModel(scene, root, 0, lastChild);
    }
    if (gExportSRTAnims)
    {
        // The split comes before the key reduction, so the loop runs over the records as the split
        // leaves them.
        splitLodHolders();
        for (ExportedObject& record : gExportedObjectData)
        {
            if (auto* anim = std::get_if<ExportedSrtAnim>(&record.animation))
            {
                reduceKeys(*anim);
            }
        }
    }
    if (gExportVertexAnims)
    {
        collapseHierarchy();
    }
    if (gObjectSort)
    {
        showStatus("Sorting Objects", 1);
        sortObjects();
    }
    // Sorting works on the collapsed hierarchy, and the limits are checked last, on the tables as
    // they will be written and before the mesh file is begun.
    compactMaterials();
    checkMeshLimits();
    if (std::string reason; writeMeshFile(job.meshPath, reason) != EXPORT_OK)
    {
        reportError(format("ERROR: Unable to write mesh file %s (%s)", job.meshPath.c_str(),
                           reason.c_str()),
                    EXPORT_FILE_ERROR);
    }
}

int exportAll()
{
    const SI_Error init = gHost->sceneInitInternal(SAA_SDK_VERSION);
    if (init != SI_SUCCESS)
    {
        return init;
    }
    // Without this reset, a failure from an earlier call would be answered again.
    gExportStatus = EXPORT_OK;
    SAA_Elem list;
    SAA_CALL(gHost->customContextGetCustomValueList(&list));
    readOptions(list);
    const std::string fileName = readString(list, "VX9FILENAME");
    gExportPath = readString(list, "VX9PATH");
    const std::string dbasePath = readString(list, "VX9_EXPORT_DB_PATH");
    std::vector<SceneJob> jobs;
    SAA_Elem database;
    if (gExportDB)
    {
        SAA_CALL(gHost->databaseLoad(dbasePath.c_str(), &database));
        const std::vector<std::string> files = findSceneFiles(dbasePath);
        if (files.empty())
        {
            showStatus("No scenes found in the database", 1);
            return EXPORT_OK;
        }
        for (const std::string& file : files)
        {
            // Takes off ".dsc" and turns the remaining dots into underscores: "a.b.dsc" gives
            // "a_b.six" and "a_b.log".
            std::string base = file.substr(0, file.size() - 4);
            std::replace(base.begin(), base.end(), '.', '_');
            jobs.push_back({file, joinPath(gExportPath, meshName(base)),
                            joinPath(gExportPath, base + ".log")});
        }
    }
    else
    {
        jobs.push_back({"", joinPath(gExportPath, meshName(fileName)),
                        joinPath(gExportPath, fileName + ".log")});
    }
    SAA_Elem dummyScene;
    SAA_CALL(gHost->sceneCreate(&dummyScene));
    // The scenes go from the last one found to the first.
    for (size_t left = jobs.size(); left > 0; --left)
    {
        // The counter runs from the job count down to 1, so the index stays in range and the
        // unsigned value does not wrap. It includes the current scene: the first of three jobs
        // reports 3 left.
        const SceneJob& job = jobs[left - 1];
        std::string reason;
        // A log that cannot be created is reported, but the scene is exported all the same.
        if (!openLog(job.logPath, reason))
        {
            reportError(
                format("ERROR: Unable to create log %s (%s)", job.logPath.c_str(), reason.c_str()),
                EXPORT_FILE_ERROR);
        }
        try
        {
            exportScene(job, database, dummyScene, static_cast<int>(left));
        }
        catch (const CSceneRefused& refused)
        {
            reportError(refused.what(), EXPORT_FILE_ERROR);
        }
        catch (const CHostCallError& failed)
        {
            reportError(
                format("ERROR: Internal error: %s answered %d", failed.what(), failed.status),
                failed.status);
        }
        // Also reached after a refusal or a host failure, so half-built records do not linger. The
        // log is closed only after the handlers above have made their reports.
        gExportedObjectData.clear();
        if (!closeLog(reason))
        {
            reportError(
                format("ERROR: Unable to write log %s (%s)", job.logPath.c_str(), reason.c_str()),
                EXPORT_FILE_ERROR);
        }
    }
    return gExportStatus;
}

} // namespace

extern "C" int vx9exportData(void* context)
{
    if (context == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    // A void pointer carries no type, so the caller must have made it from a CSceneHost*, not from
    // a pointer to a derived class.
    gHost = static_cast<CSceneHost*>(context);
    // The caller is reached through a C function pointer and handles no exceptions, so failures
    // are turned into status numbers here.
    try
    {
        return exportAll();
    }
    catch (const CHostCallError& failed)
    {
        // A failure before any scene started: there is no log yet.
        showStatus(format("ERROR: Internal error: %s answered %d", failed.what(), failed.status),
                   2);
        return failed.status;
    }
    catch (const std::exception&)
    {
        // Memory for a table or buffer could not be had; files already written stay.
        gExportedObjectData.clear();
        std::string reason; // the memory failure is the one reported
        closeLog(reason);
        return EXPORT_NO_MEMORY;
    }
}
