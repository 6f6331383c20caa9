#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Input devices as DirectInput offers them to the game: each device reads its whole state into a
// buffer of a fixed layout, lists its objects (keys, buttons, axes, hats) by name and byte offset
// in that buffer, and the keyboard also keeps a short buffer of key events.

// Keyboard state: one byte per DirectInput key code, bit 0x80 set while the key is down.
constexpr size_t KEYBOARD_STATE_BYTES = 256;
// Mouse state: X, Y and wheel movement counts since the last read (signed 32-bit), then 4 button
// bytes.
constexpr size_t MOUSE_STATE_BYTES = 16;
constexpr int32_t MOUSE_BUTTON_OFFSET = 12;
constexpr int MOUSE_BUTTONS = 4;
// Joystick state: X, Y, Z, RX, RY, RZ and two sliders (signed 32-bit, -1000 to 1000), four hat
// angles (hundredths of a degree clockwise from up, low 16 bits all ones when centred) and 32
// button bytes.
constexpr size_t JOYSTICK_STATE_BYTES = 80;
constexpr int32_t JOYSTICK_HAT_OFFSET = 32;
constexpr int32_t JOYSTICK_BUTTON_OFFSET = 48;
constexpr int JOYSTICK_AXES = 8;
constexpr int JOYSTICK_HATS = 4;
constexpr int JOYSTICK_BUTTONS = 32;
constexpr int32_t JOYSTICK_AXIS_LIMIT = 1000;
constexpr uint32_t HAT_CENTRED = 0xFFFFFFFF;

enum class InputDeviceKind
{
    KEYBOARD,
    MOUSE,
    JOYSTICK,
};

enum class InputObjectKind
{
    BUTTON,
    AXIS,
    HAT,
};

// One key, button, axis or hat of a device.
struct InputObject
{
    std::string name;
    InputObjectKind kind = InputObjectKind::BUTTON;
    int32_t offset = 0; // byte offset of its datum in the device's state
};

// A buffered keyboard event: the key code and its new state byte (0x80 down, 0 up).
struct InputEvent
{
    uint32_t offset = 0;
    uint32_t data = 0;
};

enum class InputResult
{
    OK,
    INPUT_LOST,   // the device was taken away (focus lost); acquire it again
    NOT_ACQUIRED, // the device has not been acquired
    FAILED,
};

// What a force-feedback request sets on a named effect (values 0 to 100).
struct InputEffect
{
    uint32_t magnitude = 0;
    int32_t parameter = 0;
    int32_t level = 0;
    bool start = false;
};

// One opened device.
class CInputPort
{
  public:
    virtual ~CInputPort() = default;

    virtual std::string productName() const = 0;
    // Foreground access gives input only while the program's window is active.
    virtual bool setForeground(bool foreground) = 0;
    virtual InputResult acquire() = 0;
    virtual InputResult unacquire() = 0;
    // The device's objects in the order the device reports them; false when it cannot list them.
    virtual bool listObjects(std::vector<InputObject>& objects) const = 0;
    // The whole state, in the layout of the device's kind (the sizes above).
    virtual InputResult readState(uint8_t* state, size_t bytes) = 0;
    // Keyboard only: takes up to maxEvents events that arrived since the last call.
    virtual InputResult readEvents(std::vector<InputEvent>& events, size_t maxEvents) = 0;
    // Joysticks only: refreshes the state that readState then gives.
    virtual InputResult poll() = 0;

    // The force-feedback effects the device plays, by names of up to 8 characters; most have none.
    virtual std::vector<std::string> effectNames() const { return {}; }
    virtual void applyEffect(const std::string& name, const InputEffect& effect)
    {
        (void)name;
        (void)effect;
    }
};

// The input service of a backend.
class CInput
{
  public:
    virtual ~CInput() = default;

    // The system keyboard or mouse, or the joystick of that index; null when it cannot be opened.
    virtual std::unique_ptr<CInputPort> createDevice(InputDeviceKind kind, int index) = 0;
    // The number of attached joysticks; false when they cannot be enumerated.
    virtual bool countJoysticks(int& count) = 0;
};

// DirectInput's names of the keyboard's key codes ("Esc", "A", "Up", "Num 8" ...); null for a code
// that no key has.
const char* keyName(uint8_t code);
