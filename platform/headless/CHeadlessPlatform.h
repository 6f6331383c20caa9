#pragma once

#include "platform/CPlatform.h"
#include "platform/headless/CHeadlessAudio.h"
#include "platform/headless/CHeadlessGraphics.h"
#include "platform/headless/CHeadlessInput.h"
#include "platform/headless/CHeadlessProcesses.h"
#include "platform/headless/CHeadlessUserInterface.h"
#include "platform/headless/SurfacePng.h"

// The deterministic backend for tests, CI and batch runs. Its clock is the system's until a test
// hands it one of its own.
class CHeadlessPlatform : public CPlatform
{
  public:
    // The script's screenshots are of the frame last shown.
    CHeadlessPlatform()
    {
        m_userInterface.setScreenshotWriter(
            [this](const std::string& path)
            {
                const CSurface* shown = m_graphics.shownSurface();
                return shown != nullptr && writeSurfacePng(*shown, path);
            });
        m_userInterface.setKeyStateHandler(
            [this](uint8_t code, bool down)
            { down ? m_input.keyboard().pressKey(code) : m_input.keyboard().releaseKey(code); });
    }
    CHeadlessPlatform(const CHeadlessPlatform&) = delete;
    CHeadlessPlatform& operator=(const CHeadlessPlatform&) = delete;

    CClock& clock() override { return *m_clock; }
    CHeadlessUserInterface& userInterface() override { return m_userInterface; }
    CHeadlessInput* input() override { return &m_input; }
    CHeadlessProcesses& processes() override { return m_processes; }
    CHeadlessGraphics& graphics() override { return m_graphics; }
    CHeadlessAudio* audio() override { return &m_audio; }

    void useClock(CClock& clock) { m_clock = &clock; }

  private:
    CSystemClock m_systemClock;
    CClock* m_clock = &m_systemClock;
    CHeadlessUserInterface m_userInterface;
    CHeadlessInput m_input;
    CHeadlessProcesses m_processes;
    CHeadlessGraphics m_graphics;
    CHeadlessAudio m_audio;
};

// Installs a backend as gPlatform for the life of a scope, then puts the previous one back.
class CPlatformScope
{
  public:
    explicit CPlatformScope(CPlatform& platform) : m_previous(gPlatform) { gPlatform = &platform; }
    CPlatformScope(const CPlatformScope&) = delete;
    CPlatformScope& operator=(const CPlatformScope&) = delete;
    ~CPlatformScope() { gPlatform = m_previous; }

  private:
    CPlatform* m_previous;
};
