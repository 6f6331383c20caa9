/*
 * Offers the keyboard, mouse and joysticks of SDL as input ports with DirectInput-like state
 * blocks and key codes. createDevice() makes a port, which must be acquired before it can be read;
 * check() in the shared base then reports whether it still is. An event watch collects key changes
 * and wheel turns in CSdlInput as SDL queues them. The keyboard and mouse ports drain these, while
 * the rest of the state is asked of SDL at the time of reading.
 */
#include "platform/sdl2/CSdlInput.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <imgui.h>
#include <string>
#include <utility>

namespace
{

// Bounds the queue when nobody reads the keyboard; watchEvent() drops the oldest event to make
// room.
constexpr size_t MAX_QUEUED_KEY_EVENTS = 256;
constexpr int32_t WHEEL_COUNTS_PER_NOTCH = 120;

struct KeyCodeEntry
{
    SDL_Scancode scancode;
    uint8_t code;
};

// Pairs physical key positions, not the letters of the user's layout, with key codes. A code is
// also the key's index in the state block. No entry uses 0, which directInputKeyCode() returns for
// a key that is not listed.
constexpr KeyCodeEntry KEY_CODES[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
};

// True when any window of this program has the keyboard focus.
bool hasFocus() { return SDL_GetKeyboardFocus() != nullptr; }

// While the user types into a dialog's edit field the keys are the field's, as they would be a
// dialog window's in the foreground: the keyboard device reads none of them.
bool typingInDialog()
{
    // The context is tested first because GetIO() must not be called without one, and there is
    // none when no window was opened.
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput;
}

void writeInt(uint8_t* state, size_t offset, int32_t value)
{
    // Copies bytes, so the state block needs no particular alignment.
    std::memcpy(state + offset, &value, sizeof value);
}

// Foreground access: acquiring fails, and an acquired device is lost, while the window is not
// active.
class CSdlPort : public CInputPort
{
  public:
    bool setForeground(bool foreground) override
    {
        // Only recorded here; it takes effect at the next acquire() or check().
        m_foreground = foreground;
        return true;
    }

    InputResult acquire() override
    {
        // A device that was not set to foreground can be acquired without the focus.
        if (m_foreground && !hasFocus())
        {
            return InputResult::FAILED;
        }
        m_acquired = true;
        return InputResult::OK;
    }

    InputResult unacquire() override
    {
        m_acquired = false;
        return InputResult::OK;
    }

    InputResult readEvents(std::vector<InputEvent>& events, size_t) override
    {
        // The default for ports without buffered events: the list comes back empty and only the
        // status counts. The keyboard port overrides it.
        events.clear();
        return check();
    }

    InputResult poll() override { return check(); }

  protected:
    InputResult check()
    {
        // The loss is reported once. The first call after the focus has gone returns INPUT_LOST
        // and drops the device; later calls return NOT_ACQUIRED until acquire() succeeds again.
        if (m_acquired && m_foreground && !hasFocus())
        {
            m_acquired = false;
            return InputResult::INPUT_LOST;
        }
        return m_acquired ? InputResult::OK : InputResult::NOT_ACQUIRED;
    }

  private:
    bool m_foreground = false;
    bool m_acquired = false;
};

} // namespace

uint8_t directInputKeyCode(int scancode)
{
    for (const KeyCodeEntry& entry : KEY_CODES)
    {
        if (entry.scancode == scancode)
        {
            return entry.code;
        }
    }
    return 0;
}

class CSdlKeyboardPort : public CSdlPort
{
  public:
    explicit CSdlKeyboardPort(CSdlInput& input) : m_input(input) {}

    std::string productName() const override { return "Keyboard"; }

    bool listObjects(std::vector<InputObject>& objects) const override
    {
        objects.clear();
        // The object's offset is the key code itself, the index at which readState() stores that
        // key. Codes without a name are left out.
        for (int code = 0; code < 256; ++code)
        {
            if (const char* name = keyName(static_cast<uint8_t>(code)))
            {
                objects.push_back({name, InputObjectKind::BUTTON, code});
            }
        }
        return true;
    }

    InputResult readState(uint8_t* state, size_t bytes) override
    {
        const InputResult result = check();
        // The device's own status comes before the size check, so a lost device is reported as
        // lost even with a short buffer. The buffer is untouched in both cases.
        if (result != InputResult::OK || bytes < KEYBOARD_STATE_BYTES)
        {
            return result != InputResult::OK ? result : InputResult::FAILED;
        }
        // SDL's key array only changes when events are pumped. Pumping also runs watchEvent(), so
        // new key changes join the queue here.
        SDL_PumpEvents();
        std::memset(state, 0, KEYBOARD_STATE_BYTES);
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        for (const auto& entry : KEY_CODES)
        {
            // While the user types into a dialog all keys read as released. The count keeps the
            // index inside SDL's array.
            if (!typingInDialog() && entry.scancode < count && keys[entry.scancode] != 0)
            {
                state[entry.code] = 0x80;
            }
        }
        return InputResult::OK;
    }

    InputResult readEvents(std::vector<InputEvent>& events, size_t maxEvents) override
    {
        events.clear();
        const InputResult result = check();
        if (result != InputResult::OK)
        {
            return result;
        }
        std::deque<InputEvent>& queue = m_input.m_keyEvents;
        // watchEvent() goes on queueing during typing, so the queue is emptied here; otherwise the
        // typed text would arrive as key presses once the field is left.
        if (typingInDialog())
        {
            queue.clear();
        }
        // Events beyond maxEvents stay queued in order: with five waiting and a limit of three,
        // one call returns three and the next two.
        while (!queue.empty() && events.size() < maxEvents)
        {
            events.push_back(queue.front());
            queue.pop_front();
        }
        return InputResult::OK;
    }

  private:
    CSdlInput& m_input;
};

class CSdlMousePort : public CSdlPort
{
  public:
    explicit CSdlMousePort(CSdlInput& input) : m_input(input) {}

    std::string productName() const override { return "Mouse"; }

    bool listObjects(std::vector<InputObject>& objects) const override
    {
        // The offsets must match where readState() writes: axes at bytes 0, 4 and 8, then one byte
        // for each button.
        objects = {{"X Axis", InputObjectKind::AXIS, 0},
                   {"Y Axis", InputObjectKind::AXIS, 4},
                   {"Wheel", InputObjectKind::AXIS, 8},
                   {"Button 0", InputObjectKind::BUTTON, MOUSE_BUTTON_OFFSET},
                   {"Button 1", InputObjectKind::BUTTON, MOUSE_BUTTON_OFFSET + 1},
                   {"Button 2", InputObjectKind::BUTTON, MOUSE_BUTTON_OFFSET + 2}};
        return true;
    }

    InputResult readState(uint8_t* state, size_t bytes) override
    {
        const InputResult result = check();
        if (result != InputResult::OK || bytes < MOUSE_STATE_BYTES)
        {
            return result != InputResult::OK ? result : InputResult::FAILED;
        }
        SDL_PumpEvents();
        std::memset(state, 0, MOUSE_STATE_BYTES);
        int dx = 0;
        int dy = 0;
        // Returns the movement since the last call and resets it, so each read gives only what is
        // new.
        const Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
        writeInt(state, 0, dx);
        writeInt(state, 4, dy);
        // Taking the total and leaving 0 reports each wheel turn once. The total lives in
        // CSdlInput, so two mouse ports would share it.
        writeInt(state, 8, std::exchange(m_input.m_wheel, 0));
        // DirectInput's order: left, right, middle.
        const Uint32 masks[3] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
        for (int button = 0; button < 3; ++button)
        {
            state[MOUSE_BUTTON_OFFSET + button] = (buttons & masks[button]) != 0 ? 0x80 : 0;
        }
        return InputResult::OK;
    }

  private:
    CSdlInput& m_input;
};

class CSdlJoystickPort : public CSdlPort
{
  public:
    // The port takes over the open joystick and closes it when destroyed.
    explicit CSdlJoystickPort(SDL_Joystick* joystick) : m_joystick(joystick) {}
    ~CSdlJoystickPort() override { SDL_JoystickClose(m_joystick); }

    std::string productName() const override
    {
        const char* name = SDL_JoystickName(m_joystick);
        return name != nullptr ? name : "Joystick";
    }

    bool listObjects(std::vector<InputObject>& objects) const override
    {
        static const char* const AXIS_NAMES[JOYSTICK_AXES] = {
            "X Axis",     "Y Axis",     "Z Axis", "X Rotation",
            "Y Rotation", "Z Rotation", "Slider", "Dial"};
        objects.clear();
        for (int axis = 0; axis < axisCount(); ++axis)
        {
            // Each axis is a 4-byte integer, so axis 2 is at byte 8, as readState() writes it.
            // axisCount() never exceeds JOYSTICK_AXES, which keeps the name lookup in range.
            objects.push_back({AXIS_NAMES[axis], InputObjectKind::AXIS, axis * 4});
        }
        for (int button = 0; button < buttonCount(); ++button)
        {
            objects.push_back({"Button " + std::to_string(button), InputObjectKind::BUTTON,
                               JOYSTICK_BUTTON_OFFSET + button});
        }
        for (int hat = 0; hat < hatCount(); ++hat)
        {
            objects.push_back({hat == 0 ? "Hat Switch" : "Hat Switch " + std::to_string(hat + 1),
                               InputObjectKind::HAT, JOYSTICK_HAT_OFFSET + hat * 4});
        }
        return true;
    }

    InputResult poll() override
    {
        const InputResult result = check();
        if (result == InputResult::OK)
        {
            // readState() does not refresh the joystick itself, so callers poll first to get
            // current values.
            SDL_JoystickUpdate();
        }
        return result;
    }

    InputResult readState(uint8_t* state, size_t bytes) override
    {
        const InputResult result = check();
        if (result != InputResult::OK || bytes < JOYSTICK_STATE_BYTES)
        {
            return result != InputResult::OK ? result : InputResult::FAILED;
        }
        std::memset(state, 0, JOYSTICK_STATE_BYTES);
        for (int axis = 0; axis < axisCount(); ++axis)
        {
            // SDL's axes run from -32768 to 32767. Dividing by 32767 maps the top exactly to the
            // limit, and the clamp holds the one extra step at the bottom.
            const int32_t raw = SDL_JoystickGetAxis(m_joystick, axis);
            writeInt(state, axis * 4,
                     std::clamp(raw * JOYSTICK_AXIS_LIMIT / 32767, -JOYSTICK_AXIS_LIMIT,
                                JOYSTICK_AXIS_LIMIT));
        }
        // Runs over every hat slot, not just those present, because the cleared block's 0 would
        // mean "up". A missing hat is passed as position 0, which hatAngle() turns into
        // HAT_CENTRED.
        for (int hat = 0; hat < JOYSTICK_HATS; ++hat)
        {
            const Uint8 position = hat < hatCount() ? SDL_JoystickGetHat(m_joystick, hat) : 0;
            writeInt(state, JOYSTICK_HAT_OFFSET + hat * 4,
                     static_cast<int32_t>(hatAngle(position)));
        }
        for (int button = 0; button < buttonCount(); ++button)
        {
            state[JOYSTICK_BUTTON_OFFSET + button] =
                SDL_JoystickGetButton(m_joystick, button) != 0 ? 0x80 : 0;
        }
        return InputResult::OK;
    }

  private:
    // Hundredths of a degree clockwise from up.
    static uint32_t hatAngle(Uint8 position)
    {
        // SDL's position is a set of direction bits, so a diagonal is a value of its own. The
        // centre and any other combination fall to the default.
        switch (position)
        {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return HAT_CENTRED;
        }
    }

    // The clamp also turns SDL's negative error result into 0. listObjects() and readState() share
    // these counts, so every listed object has a place in the state block.
    int axisCount() const { return std::clamp(SDL_JoystickNumAxes(m_joystick), 0, JOYSTICK_AXES); }
    int buttonCount() const
    {
        return std::clamp(SDL_JoystickNumButtons(m_joystick), 0, JOYSTICK_BUTTONS);
    }
    int hatCount() const { return std::clamp(SDL_JoystickNumHats(m_joystick), 0, JOYSTICK_HATS); }

    SDL_Joystick* m_joystick;
};

CSdlInput::CSdlInput()
{
    // m_started guards everything else: without it no watch is added, no device is made and the
    // destructor does nothing.
    m_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) == 0;
    if (m_started)
    {
        SDL_AddEventWatch(&CSdlInput::watchEvent, this);
    }
}

CSdlInput::~CSdlInput()
{
    if (m_started)
    {
        // The watch goes first, as it holds a pointer to this object.
        SDL_DelEventWatch(&CSdlInput::watchEvent, this);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    }
}

// Sees every event as it is queued, before the window's loop takes it, so that a key pressed and
// released between two frames still reaches the keyboard's event buffer.
int CSdlInput::watchEvent(void* input, SDL_Event* event)
{
    auto* self = static_cast<CSdlInput*>(input);
    // Repeats from a held key are skipped, so the queue holds only real changes between up and
    // down.
    if ((event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) && event->key.repeat == 0)
    {
        const uint8_t code = directInputKeyCode(event->key.keysym.scancode);
        if (code != 0)
        {
            if (self->m_keyEvents.size() == MAX_QUEUED_KEY_EVENTS)
            {
                self->m_keyEvents.pop_front();
            }
            // The same values as in the state block: 0x80 for pressed, 0 for released.
            self->m_keyEvents.push_back({code, event->type == SDL_KEYDOWN ? 0x80u : 0u});
        }
    }
    else if (event->type == SDL_MOUSEWHEEL)
    {
        // Adds up until the mouse port reads it: two notches one way and one back leave 120.
        self->m_wheel += event->wheel.y * WHEEL_COUNTS_PER_NOTCH;
    }
    // SDL ignores the result of an event watch, so this cannot hold an event back from the main
    // loop.
    return 1;
}

std::unique_ptr<CInputPort> CSdlInput::createDevice(InputDeviceKind kind, int index)
{
    if (!m_started)
    {
        return nullptr;
    }
    // Keyboard and mouse ports keep a reference to this object, so it must outlive them. The index
    // only matters for joysticks, which are opened below the switch.
    switch (kind)
    {
    case InputDeviceKind::KEYBOARD:
        return std::make_unique<CSdlKeyboardPort>(*this);
    case InputDeviceKind::MOUSE:
        return std::make_unique<CSdlMousePort>(*this);
    case InputDeviceKind::JOYSTICK:
        break;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    // SDL_JoystickOpen() returns null for an index that is not there or cannot be opened, and the
    // caller then gets a null port.
    return joystick != nullptr ? std::make_unique<CSdlJoystickPort>(joystick) : nullptr;
}

bool CSdlInput::countJoysticks(int& count)
{
    // SDL_NumJoysticks() is negative on error, which counts as none. The result only says whether
    // the joystick subsystem started, so true with a count of 0 is possible.
    count = m_started ? std::max(SDL_NumJoysticks(), 0) : 0;
    return m_started;
}
