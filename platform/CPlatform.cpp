#include "platform/CPlatform.h"

#include <cstdio>

CPlatform* gPlatform = nullptr;

namespace
{

// The screen of a backend that has none: no drivers, so no display opens.
class CNoGraphics : public CGraphics
{
  public:
    const std::vector<GraphicsDriver>& drivers() const override { return m_drivers; }
    ScreenSize screenSize() const override { return {}; }
    bool setCooperativeLevel(bool) override { return false; }
    bool setDisplayMode(int, int, int) override { return false; }
    void moveWindow(int, int, int, int) override {}
    SurfacePixelFormat screenFormat() const override { return {}; }
    void showPrimary(const CSurface&) override {}

  private:
    std::vector<GraphicsDriver> m_drivers;
};

} // namespace

CGraphics& CPlatform::graphics()
{
    // The reference stays valid after the CPlatform object is gone, because the static belongs to
    // the function.
    static CNoGraphics none;
    return none;
}

uint32_t currentMilliseconds()
{
    if (gPlatform != nullptr)
    {
        return gPlatform->clock().milliseconds();
    }
    static CSystemClock systemClock;
    return systemClock.milliseconds();
}

MessageAnswer firstButton(MessageButtons buttons)
{
    switch (buttons)
    {
    case MessageButtons::YES_NO:
    case MessageButtons::YES_NO_CANCEL:
        return MessageAnswer::YES;
    case MessageButtons::RETRY_CANCEL:
        return MessageAnswer::RETRY;
    case MessageButtons::OK:
    case MessageButtons::OK_CANCEL:
        break;
    }
    // OK and OK_CANCEL leave the switch to arrive here; without a default label, compilers can
    // warn about an enumerator that has no case.
    return MessageAnswer::OK;
}

std::string messageBoxLine(const std::string& text, const std::string& caption)
{
    // Text "Disk full" with caption "Save" gives "Save: Disk full"; an empty caption adds no
    // colon.
    return caption.empty() ? text : caption + ": " + text;
}

MessageAnswer showMessageBox(const std::string& text,
                             const std::string& caption,
                             MessageButtons buttons,
                             MessageIcon icon)
{
    if (gPlatform != nullptr)
    {
        return gPlatform->userInterface().messageBox(text, caption, buttons, icon);
    }
    std::fprintf(stderr, "%s\n", messageBoxLine(text, caption).c_str());
    return firstButton(buttons);
}

CProcesses& CPlatform::processes()
{
    static CSystemProcesses system;
    return system;
}
