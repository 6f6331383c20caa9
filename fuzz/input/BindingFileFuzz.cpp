// Binding files and the key-translation file: the same bytes read as both, against a keyboard, a
// mouse and one joystick, then one frame of the bound controls.
#include "input/CInputSystem.h"
#include "platform/CPlatform.h"
#include "platform/headless/CHeadlessInput.h"
#include "tests/support/CTempFolder.h"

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
    CSilentPlatform() { m_input.attachJoystick("Fuzz Stick"); }
    CClock& clock() override { return m_clock; }
    CUserInterface& userInterface() override { return m_userInterface; }
    CInput* input() override { return &m_input; }

  private:
    CSystemClock m_clock;
    CSilentUserInterface m_userInterface;
    CHeadlessInput m_input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSilentPlatform platform;
    gPlatform = &platform;
    static CTempFolder folder; // where set-up writes its binding file, removed when the run ends
    static CInputSystem* system = []
    {
        folder.cd();
        auto* made = new CInputSystem;
        made->setup(); // no binding file: every binding starts unbound
        return made;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    system->readBindings(text);
    gKeyboardDevice->readKeyTranslation(text);
    gKeyboardDevice->translateKey('a', true);
    system->update();
    return 0;
}
