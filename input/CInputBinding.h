#pragma once

#include "input/CControlValue.h"

#include <cstddef>

class CInputControl;
class CInputSystem;

constexpr size_t BINDING_NAME_CHARS = 31;

// A named control value that follows one device control. An analog pair is two bindings: the
// first half (named first, positive, held by the controls record and the bindings list) owns the
// second half (negative), which is reached only through it.
class CInputBinding : public CControlValue
{
  public:
    CInputBinding(CInputSystem& system, const char* name, int32_t kind);
    ~CInputBinding() override;

    // Binds the control (null unbinds). A control drives one binding at a time: binding it here
    // takes it from any other. An axis given to a pair's second half goes to its first half.
    void bindControl(CInputControl* control);
    // One frame: reads the bound control into the value; an unbound binding keeps its value.
    void update();
    // The first half takes the second half over (it releases it when destroyed).
    void pairWith(CInputBinding* second);

    const char* name() const { return m_name; }
    CInputControl* control() const { return m_control; }
    CInputBinding* pairSecond() const { return m_pairSecond; }

  private:
    void updateAnalogButtons(float& raw);

    CInputSystem& m_system;
    CInputControl* m_control = nullptr;
    float m_previousRaw = 0.0f;
    char m_name[BINDING_NAME_CHARS + 1] = {};
    CInputBinding* m_pairSecond = nullptr; // owned
    CInputBinding* m_pairFirst = nullptr;  // not owned
    int32_t m_pairIndex = 0;               // 1 for a second half
};
