#pragma once

#include "core/CGameConfig.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "display/CDisplayManager.h"
#include "editor/CEditorView.h"
#include "editor/MissionFile.h"
#include "platform/headless/CHeadlessPlatform.h"

#include <filesystem>

// The editor's start-up as far as a mission load needs it, in the sample data folder: the
// headless platform, the file system, the configuration, the name registry and the display
// manager. A benchmark keeps one for its whole run.
struct SampleEditor
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};

    SampleEditor()
    {
        std::filesystem::current_path(GS_DATA_DIR);
        initFileSystem("cache.ini");
        createGameConfig();
        gNameRegistry = new CNameRegistry();
        new CDisplayManager(platform.graphics());
    }

    static CTerrainEditorView* freshView()
    {
        auto* view = new CTerrainEditorView();
        view->init();
        return view;
    }

    // The sample mission read into the view, its objects made by `makeObject` (the object
    // loader unless given); the terrain file too when withTerrain.
    static CTerrainEditorView* readSample(CTerrainEditorView* view,
                                          bool withTerrain,
                                          CObjectHeader* (*makeObject)(const char*) = loadObject)
    {
        MissionLoad load;
        load.view = view;
        load.loadTerrain = withTerrain;
        load.loadObject = makeObject;
        readMissionFile("sample.msa", load);
        return view;
    }
};
