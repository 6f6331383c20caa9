/*
 * Turns the reading of a bound device control into a press edge, a held state or a signed analog
 * amount. bindControl() decides which half of a pair gets the control and has the system take it
 * from other bindings; update() then refreshes the control and converts its reading by kind. The
 * first half of a button pair reads both controls itself, and its ramp goes on from the value of
 * the frame before.
 */
#include "input/CInputBinding.h"

#include "core/CGameClock.h"
#include "input/CInputControl.h"
#include "input/CInputSystem.h"
#include "platform/CPlatform.h"

#include <cstring>

namespace
{

constexpr float PAIR_RISE_PER_SECOND = 2.0f;
constexpr float PAIR_DECAY_PER_SECOND = 4.0f;
constexpr float PAIR_START = 0.3f; // a fresh press of a pair's key starts here

float frameStep()
{
    // A fixed step other than zero takes the place of the clock's delta.
    return gGameClock.fixedStep != 0.0 ? static_cast<float>(gGameClock.fixedStep)
                                       : gGameClock.delta;
}

} // namespace

CInputBinding::CInputBinding(CInputSystem& system, const char* name, int32_t kind)
    : CControlValue(kind), m_system(system)
{
    std::strncpy(m_name, name, BINDING_NAME_CHARS);
}

CInputBinding::~CInputBinding()
{
    if (m_pairSecond != nullptr)
    {
        m_pairSecond->release();
    }
}

void CInputBinding::pairWith(CInputBinding* second)
{
    // No reference is added: the destructor's release() gives up the one the caller had.
    m_pairSecond = second;
    second->m_pairFirst = this;
    // A first half at index 0 makes this 1, the odd index bindControl() looks for.
    second->m_pairIndex = m_pairIndex + 1;
}

void CInputBinding::bindControl(CInputControl* control)
{
    // Cleared before the checks, so a control refused for its type still leaves the binding
    // unbound.
    m_control = nullptr;
    if (control == nullptr)
    {
        return;
    }
    const bool isButton = isButtonControl(control->type());
    switch (getKind())
    {
    case BINDTYPE_PRESS:
    case BINDTYPE_HOLD:
        if (!isButton)
        {
            showMessageBox("Only button controls may assigned to BINDTYPE_PRESS",
                           "CInputBinding::bindControl");
            return;
        }
        m_control = control;
        m_system.unbindOthers(this, control);
        return;
    case BINDTYPE_ANALOG:
        // An axis drives a pair through its first half.
        if (isAxisControl(control->type()) && (m_pairIndex & 1) != 0 && m_pairFirst != nullptr)
        {
            m_pairFirst->bindControl(control);
            return;
        }
        m_control = control;
        m_system.unbindOthers(this, control);
        // A button on the second half ends an axis binding of the first.
        if (m_pairFirst != nullptr && m_pairFirst->m_control != nullptr &&
            !isButtonControl(m_pairFirst->m_control->type()))
        {
            m_pairFirst->bindControl(nullptr);
        }
        return;
    default:
        showMessageBox("Unknown binding type", "CInputBinding::bindControl");
        return;
    }
}

void CInputBinding::update()
{
    if (m_control == nullptr)
    {
        return;
    }
    m_control->update();
    float raw = m_control->value();
    switch (getKind())
    {
    case BINDTYPE_PRESS:
        // Raw readings of 0, 1, 1, 0 give 0, 1, 0, 0.
        m_value = raw > PRESSED_THRESHOLD && m_previousRaw < PRESSED_THRESHOLD ? 1.0f : 0.0f;
        break;
    case BINDTYPE_HOLD:
        m_value = raw > PRESSED_THRESHOLD ? 1.0f : 0.0f;
        break;
    case BINDTYPE_ANALOG:
        if (isAxisControl(m_control->type()))
        {
            m_value = raw;
        }
        else
        {
            updateAnalogButtons(raw);
        }
        break;
    default:
        showMessageBox("Unknown binding type", "CInputBinding::update");
        break;
    }
    // Stored while input is disabled too, so a key held until input is enabled again is not taken
    // for a new press.
    m_previousRaw = raw;
    if (!m_system.isEnabled())
    {
        m_value = 0.0f;
    }
}

// Two buttons make a signed value that ramps while one is held and decays when neither is.
void CInputBinding::updateAnalogButtons(float& raw)
{
    if (m_pairSecond != nullptr && m_pairSecond->m_control != nullptr)
    {
        m_pairSecond->m_control->update();
        // With both buttons held, 1 - 1 = 0 and the value decays.
        raw -= m_pairSecond->m_control->value();
    }
    const float step = frameStep();
    if (raw > PRESSED_THRESHOLD)
    {
        m_value += PAIR_RISE_PER_SECOND * step;
        if (m_value > 1.0f)
        {
            m_value = 1.0f;
        }
        // A press from rest, or from the negative side, jumps to at least 0.3; at 2.0 per second,
        // 1.0 is then about 0.35 seconds away.
        if (m_value < PAIR_START)
        {
            m_value = PAIR_START;
        }
    }
    else if (raw < -PRESSED_THRESHOLD)
    {
        m_value -= PAIR_RISE_PER_SECOND * step;
        if (m_value < -1.0f)
        {
            m_value = -1.0f;
        }
        if (m_value > -PAIR_START)
        {
            m_value = -PAIR_START;
        }
    }
    else
    {
        if (m_value > 0.0f)
        {
            m_value -= PAIR_DECAY_PER_SECOND * step;
            // Stops at zero: with a step of 0.1, 0.3 would otherwise become -0.1.
            if (m_value < 0.0f)
            {
                m_value = 0.0f;
            }
        }
        if (m_value < 0.0f)
        {
            m_value += PAIR_DECAY_PER_SECOND * step;
            if (m_value > 0.0f)
            {
                m_value = 0.0f;
            }
        }
    }
}
