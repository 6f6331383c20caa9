/*
 * Decodes one datum of a device's state into a float. update() fetches the state buffer and its
 * size, and readValue() checks that the datum lies inside before it reads a byte for keys and
 * buttons, or a 32-bit word for axes and hats.
 */
#include "input/CInputControl.h"

#include "input/CInputDevice.h"
#include "platform/CPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float gMouseAxisScale = 50.0f;

namespace
{

constexpr double HAT_RADIANS_PER_UNIT = 6.283185307 / 36000.0; // hundredths of a degree

} // namespace

bool isButtonControl(int32_t type)
{
    return type == CONTROL_KEY || type == CONTROL_MOUSE_BUTTON || type == CONTROL_JOYSTICK_BUTTON ||
           (type >= CONTROL_HAT_UP && type <= CONTROL_HAT_RIGHT);
}

bool isAxisControl(int32_t type)
{
    return type == CONTROL_MOUSE_AXIS || type == CONTROL_JOYSTICK_AXIS;
}

CInputControl::CInputControl(const char* name, int32_t type, int32_t offset, CInputDevice* device)
    : CLinkedObject(nullptr), m_type(type), m_offset(offset), m_device(device)
{
    std::strncpy(m_name, name != nullptr ? name : "", CONTROL_NAME_CHARS);
}

void CInputControl::update()
{
    const uint8_t* state = m_device != nullptr ? m_device->getState() : nullptr;
    const size_t bytes = m_device != nullptr ? m_device->stateSize() : 0;
    m_value = readValue(state, bytes);
}

float CInputControl::readValue(const uint8_t* state, size_t bytes)
{
    if (m_type < CONTROL_KEY || m_type > CONTROL_HAT_RIGHT)
    {
        showMessageBox("Unknown control type", "CInputControl::update");
        // An unknown type keeps the value it had.
        return m_value;
    }
    // A datum outside the state (or a device without one) reads as nothing pressed or moved.
    const size_t width =
        m_type == CONTROL_KEY || m_type == CONTROL_MOUSE_BUTTON || m_type == CONTROL_JOYSTICK_BUTTON
            ? 1
            : 4;
    // The sign is tested first because -1 cast to size_t, plus a width of 4, wraps to 3 and would
    // pass the size check.
    if (state == nullptr || m_offset < 0 || static_cast<size_t>(m_offset) + width > bytes)
    {
        return 0.0f;
    }
    const uint8_t* datum = state + m_offset;
    if (width == 1)
    {
        return (datum[0] & 0x80) != 0 ? 1.0f : 0.0f;
    }
    int32_t word = 0;
    // Copied bytewise, as the offset need not be aligned for an int32_t.
    std::memcpy(&word, datum, sizeof word);
    if (m_type == CONTROL_MOUSE_AXIS)
    {
        // At a scale of 50, a count of 20 gives -0.4 and a count of -80 is cut to 1.0.
        return std::clamp(-static_cast<float>(word) / gMouseAxisScale, -1.0f, 1.0f);
    }
    if (m_type == CONTROL_JOYSTICK_AXIS)
    {
        return -static_cast<float>(word) / 1000.0f;
    }
    const auto angle = static_cast<uint32_t>(word);
    // Only the low 16 bits count, so 0xFFFF and -1 both read as centred.
    if ((angle & 0xFFFF) == 0xFFFF)
    {
        return 0.0f; // centred
    }
    // An angle of 4500 is 45 degrees: up and right both give about 0.71, down and left give 0.
    const double a = angle * HAT_RADIANS_PER_UNIT;
    double value = 0.0;
    switch (m_type)
    {
    case CONTROL_HAT_UP:
        value = std::cos(a);
        break;
    case CONTROL_HAT_DOWN:
        value = -std::cos(a);
        break;
    case CONTROL_HAT_LEFT:
        value = -std::sin(a);
        break;
    default:
        value = std::sin(a);
        break;
    }
    return value < 0.0 ? 0.0f : static_cast<float>(value);
}
