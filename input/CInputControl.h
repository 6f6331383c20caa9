#pragma once

#include "core/CNamedObject.h"

#include <cstddef>
#include <cstdint>

class CInputDevice;

// Control types: what the datum at the control's offset is and how it becomes a value.
constexpr int32_t CONTROL_KEY = 1;             // bit 0x80 of a byte: 1.0 or 0.0
constexpr int32_t CONTROL_MOUSE_BUTTON = 2;    // as a key
constexpr int32_t CONTROL_MOUSE_AXIS = 3;      // -count / gMouseAxisScale, limited to [-1, 1]
constexpr int32_t CONTROL_JOYSTICK_BUTTON = 4; // as a key
constexpr int32_t CONTROL_JOYSTICK_AXIS = 5;   // -position / 1000, not limited
constexpr int32_t CONTROL_HAT_UP = 6;          // cos of the hat angle, 0 when negative
constexpr int32_t CONTROL_HAT_DOWN = 7;        // -cos
constexpr int32_t CONTROL_HAT_LEFT = 8;        // -sin
constexpr int32_t CONTROL_HAT_RIGHT = 9;       // sin

constexpr size_t CONTROL_NAME_CHARS = 31; // characters kept of a device object's name

bool isButtonControl(int32_t type);
bool isAxisControl(int32_t type);

extern float gMouseAxisScale; // mouse counts per full deflection; 50.0 after set-up

// One key, button, axis or hat direction of a device, in the input system's list of controls.
// Axis values are negated so that moving right or down gives a negative value.
class CInputControl : public CLinkedObject
{
  public:
    CInputControl(const char* name, int32_t type, int32_t offset, CInputDevice* device);

    // Reads the device's state into the value.
    void update();

    const char* controlName() const { return m_name; }
    int32_t type() const { return m_type; }
    float value() const { return m_value; }
    CInputDevice* device() const { return m_device; }

  private:
    float readValue(const uint8_t* state, size_t bytes);

    char m_name[CONTROL_NAME_CHARS + 1] = {};
    int32_t m_type;
    int32_t m_offset; // byte offset of the datum in the device's state
    float m_value = 0.0f;
    CInputDevice* m_device;
};
