// Mission text input: the reader over any bytes, loading every named object as a plain header,
// with its curves, lights and surfaces.
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/CLightObject.h"
#include "editor/MissionFile.h"
#include "platform/CPlatform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Answers every message box at once and says nothing: damaged input is the normal case here.
class CSilentUserInterface : public CUserInterface
{
  public:
    MessageAnswer
    messageBox(const std::string&, const std::string&, MessageButtons buttons, MessageIcon) override
    {
        return firstButton(buttons);
    }
};

class CSilentPlatform : public CPlatform
{
  public:
    CClock& clock() override { return m_clock; }
    CUserInterface& userInterface() override { return m_userInterface; }

  private:
    CSystemClock m_clock;
    CSilentUserInterface m_userInterface;
};

// The placed objects a load added go again; the view's terrain stays.
void clearPlacedObjects(CMissionWorld& world)
{
    while (CObjectHeader* object = world.objectList.first())
    {
        world.objectList.removeCurrent();
        object->release();
    }
    std::vector<CObjectHeader*> kept;
    for (CObjectHeader* object = world.drawList.first(); object != nullptr;
         object = world.drawList.next())
    {
        kept.push_back(object);
    }
    world.drawList.removeAll();
    for (CObjectHeader* object : kept)
    {
        if (object == kept.front())
        {
            world.drawList.append(object);
        }
        else
        {
            object->release();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSilentPlatform platform;
    gPlatform = &platform;
    // One view for every input: making a terrain per input would cost more than the read. It is
    // given back at exit, so that what the terrain holds is not taken for a leak.
    static const std::unique_ptr<CTerrainEditorView, void (*)(CTerrainEditorView*)> view(
        []
        {
            CTerrainEditorView* made = new CTerrainEditorView();
            made->init();
            return made;
        }(),
        [](CTerrainEditorView* made) { made->release(); });
    MissionLoad load;
    load.view = view.get();
    load.loadTerrain = false;
    load.loadObject = [](const char* file) -> CObjectHeader*
    { return file[0] == '\0' ? nullptr : new CObjectHeader(file); };
    CurveList paths;
    CurveList roads;
    load.paths = &paths;
    load.roads = &roads;
    load.surfaces = view->surfaceQualities();
    readMissionText("fuzz.msa", std::string(reinterpret_cast<const char*>(data), size), load);
    clearPlacedObjects(*view->world());
    gLightObjects.clear();
    gPlatform = nullptr;
    return 0;
}
