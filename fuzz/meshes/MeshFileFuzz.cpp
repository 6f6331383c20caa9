// Mesh-file input: the loader's parse of the bytes as a binary record and as a text record.
#include "meshes/MeshFileLoader.h"
#include "platform/CPlatform.h"
#include "platform/headless/CHeadlessGraphics.h"

#include <cstdint>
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
    CGraphics& graphics() override { return m_graphics; }

  private:
    CSystemClock m_clock;
    CSilentUserInterface m_userInterface;
    CHeadlessGraphics m_graphics;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSilentPlatform platform;
    gPlatform = &platform;
    // Records are followed by zero bytes, as the record cache hands them out.
    std::vector<uint8_t> record(data, data + size);
    record.resize(size + 16, 0);
    for (const bool text : {false, true})
    {
        CRecordCursor cursor(record.data(), size);
        parseMeshFrames(cursor, text, "fuzz.six", text ? "fuzz.six" : "fuzz.sbx");
    }
    return 0;
}
