#pragma once

#include "core/CGameClock.h"
#include "core/ResourceFiles.h"
#include "core/TextTable.h"
#include "input/CControls.h"
#include "input/CInputControl.h"
#include "input/CInputSystem.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Key codes the tests press.
constexpr uint8_t KEY_A = 0x1E;
constexpr uint8_t KEY_S = 0x1F;
constexpr uint8_t KEY_H = 0x23;
constexpr uint8_t KEY_UP = 0xC8;
constexpr uint8_t KEY_DOWN = 0xD0;

// A working directory with the data files a test writes, the headless platform, a frame step of
// 0.1 s, and an input system to set up.
class InputTestWorld : public ::testing::Test
{
  protected:
    InputTestWorld() : m_scope(m_platform)
    {
        m_folder.cd();
        m_savedStep = gGameClock.fixedStep;
        gGameClock.fixedStep = 0.1;
    }
    ~InputTestWorld() override
    {
        gGameClock.fixedStep = m_savedStep;
        shutdownFileSystem();
        freeSimText();
    }

    void write(const std::string& name, const std::string& text) { m_folder.write(name, text); }

    bool setup()
    {
        initFileSystem("cache.ini");
        loadSimText("simtext.txt");
        return m_system.setup();
    }

    CHeadlessInput& input() { return *m_platform.input(); }

    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : m_platform.userInterface().messageBoxes())
        {
            texts.push_back(box.caption + ": " + box.text);
        }
        return texts;
    }
    void clearMessages() { m_platform.userInterface().clearMessageBoxes(); }

    CInputBinding* binding(const char* name) { return m_system.findBinding(name); }
    float value(const char* name) { return binding(name)->getValue(); }
    // The name of the control bound to the binding, or "" when unbound.
    std::string boundTo(const char* name)
    {
        CInputControl* control = binding(name)->control();
        return control != nullptr ? control->controlName() : "";
    }

    CTempFolder m_folder;
    CHeadlessPlatform m_platform;
    CPlatformScope m_scope;
    CInputSystem m_system;
    double m_savedStep = 0.0;
};
