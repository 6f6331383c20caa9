// Mission text input: the reader over any bytes, loading every named object as a plain header.
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/MissionFile.h"
#include "platform/CPlatform.h"

#include <cstdint>
#include <string>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSilentPlatform platform;
    gPlatform = &platform;
    CTerrainEditorView* view = new CTerrainEditorView();
    if (view->init())
    {
        MissionLoad load;
        load.view = view;
        load.loadObject = [](const char* file) -> CObjectHeader*
        { return file[0] == '\0' ? nullptr : new CObjectHeader(file); };
        gEnvSoundCount = 0;
        readMissionText("fuzz.msa", std::string(reinterpret_cast<const char*>(data), size), load);
    }
    view->release();
    gPlatform = nullptr;
    return 0;
}
