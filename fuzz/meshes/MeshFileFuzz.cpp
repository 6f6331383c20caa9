// Mesh-file input: the loader's parse of the bytes as a binary record and as a text record, and
// of the values the text read kept, which must read alike.
#include "meshes/MeshFileLoader.h"
#include "platform/CPlatform.h"
#include "platform/headless/CHeadlessGraphics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    CRecordCursor binary(record.data(), size);
    parseMeshFrames(binary, false, "fuzz.sbx", "fuzz.sbx");
    // The values a text read keeps read alike in the binary form, as a text read again does.
    std::string fields;
    CRecordCursor text(record.data(), size);
    const std::vector<MeshFrame> frames =
        parseMeshFrames(text, true, "fuzz.six", "fuzz.six", &fields);
    if (!frames.empty())
    {
        CRecordCursor values(reinterpret_cast<const uint8_t*>(fields.data()), fields.size());
        const std::vector<MeshFrame> again = parseMeshFrames(values, false, "fuzz.six", "fuzz.six");
        if (again.size() != frames.size())
        {
            std::abort();
        }
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const CMesh& a = *frames[i].mesh;
            const CMesh& b = *again[i].mesh;
            if (std::strcmp(frames[i].name, again[i].name) != 0 ||
                a.faces.size() != b.faces.size() || a.quickMeshes.size() != b.quickMeshes.size() ||
                a.positions != b.positions)
            {
                std::abort();
            }
        }
    }
    return 0;
}
