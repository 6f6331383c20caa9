/*
 * Simulates a keyboard, a mouse and joysticks whose input comes from direct calls or from a text
 * script. Each CHeadlessDevice holds a byte image of its state and a queue of events; the setters
 * change these, and a CHeadlessPort made by createDevice reads them back as a program would. Ports
 * on one device share its state, so counts or events read through one are gone for another. A port
 * has to be acquired before reads succeed. For scripts, loadScript comes first, then one
 * runScriptFrame for each frame, which applies lines up to the next frame mark.
 */
#include "platform/headless/CHeadlessInput.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace
{

// Joysticks are handled after the switch, so that every path returns a size.
size_t stateBytes(InputDeviceKind kind)
{
    switch (kind)
    {
    case InputDeviceKind::KEYBOARD:
        return KEYBOARD_STATE_BYTES;
    case InputDeviceKind::MOUSE:
        return MOUSE_STATE_BYTES;
    case InputDeviceKind::JOYSTICK:
        break;
    }
    return JOYSTICK_STATE_BYTES;
}

// Codes for which keyName has no name are left out, so the list has gaps in its offsets.
std::vector<InputObject> keyboardObjects()
{
    std::vector<InputObject> objects;
    for (int code = 0; code < 256; ++code)
    {
        if (const char* name = keyName(static_cast<uint8_t>(code)))
        {
            objects.push_back({name, InputObjectKind::BUTTON, code});
        }
    }
    return objects;
}

// The offsets are the places in the state image that moveMouse and setButton write: three 4-byte
// counts, then one byte for each button.
std::vector<InputObject> mouseObjects()
{
    return {{"X Axis", InputObjectKind::AXIS, 0},
            {"Y Axis", InputObjectKind::AXIS, 4},
            {"Wheel", InputObjectKind::AXIS, 8},
            {"Button 0", InputObjectKind::BUTTON, MOUSE_BUTTON_OFFSET},
            {"Button 1", InputObjectKind::BUTTON, MOUSE_BUTTON_OFFSET + 1},
            {"Button 2", InputObjectKind::BUTTON, MOUSE_BUTTON_OFFSET + 2}};
}

// Axis n sits at byte n * 4, just where setAxis writes it. The list offers 8 buttons and one hat,
// even where the state has room for more.
std::vector<InputObject> joystickObjects()
{
    static const char* const AXIS_NAMES[JOYSTICK_AXES] = {
        "X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation", "Slider", "Dial"};
    std::vector<InputObject> objects;
    for (int axis = 0; axis < JOYSTICK_AXES; ++axis)
    {
        objects.push_back({AXIS_NAMES[axis], InputObjectKind::AXIS, axis * 4});
    }
    for (int button = 0; button < 8; ++button)
    {
        objects.push_back({"Button " + std::to_string(button), InputObjectKind::BUTTON,
                           JOYSTICK_BUTTON_OFFSET + button});
    }
    objects.push_back({"Hat Switch", InputObjectKind::HAT, JOYSTICK_HAT_OFFSET});
    return objects;
}

} // namespace

CHeadlessDevice::CHeadlessDevice(InputDeviceKind kind, std::string productName)
    : m_kind(kind), m_productName(std::move(productName)), m_state(stateBytes(kind), 0)
{
    if (kind == InputDeviceKind::JOYSTICK)
    {
        // The zero fill alone would leave each hat at angle 0 instead of HAT_CENTRED.
        for (int hat = 0; hat < JOYSTICK_HATS; ++hat)
        {
            setHat(hat, HAT_CENTRED);
        }
    }
}

// Changes both the state, which lasts until releaseKey, and the event queue, so readState and
// readEvents agree. The event is queued even while no port has acquired the device.
void CHeadlessDevice::pressKey(uint8_t code)
{
    m_state[code] = 0x80;
    m_events.push_back({code, 0x80});
}

void CHeadlessDevice::releaseKey(uint8_t code)
{
    m_state[code] = 0;
    m_events.push_back({code, 0});
}

// Queues a press and a release but leaves the state alone, so a program that looks only at
// readState never sees the tap.
void CHeadlessDevice::tapKey(uint8_t code)
{
    m_events.push_back({code, 0x80});
    m_events.push_back({code, 0});
}

// Adds to the counts instead of replacing them: moves of 3 and 4 before one readState give 7. The
// read then sets them back to zero.
void CHeadlessDevice::moveMouse(int32_t dx, int32_t dy, int32_t dz)
{
    writeInt(0, readInt(0) + dx);
    writeInt(4, readInt(4) + dy);
    writeInt(8, readInt(8) + dz);
}

void CHeadlessDevice::setButton(int button, bool down)
{
    const int32_t base =
        m_kind == InputDeviceKind::MOUSE ? MOUSE_BUTTON_OFFSET : JOYSTICK_BUTTON_OFFSET;
    const size_t offset = static_cast<size_t>(base + button);
    // A button outside the state image is ignored, as a write there would pass the end of the
    // vector.
    if (button >= 0 && offset < m_state.size())
    {
        m_state[offset] = down ? 0x80 : 0;
    }
}

void CHeadlessDevice::setAxis(int axis, int32_t position)
{
    if (axis >= 0 && axis < JOYSTICK_AXES)
    {
        writeInt(axis * 4, position);
    }
}

void CHeadlessDevice::setHat(int hat, uint32_t angle)
{
    if (hat >= 0 && hat < JOYSTICK_HATS)
    {
        writeInt(JOYSTICK_HAT_OFFSET + hat * 4, static_cast<int32_t>(angle));
    }
}

void CHeadlessDevice::writeInt(int32_t offset, int32_t value)
{
    // Copied bytewise because the state is a vector of bytes, not of integers.
    std::memcpy(&m_state[static_cast<size_t>(offset)], &value, sizeof value);
}

int32_t CHeadlessDevice::readInt(int32_t offset) const
{
    int32_t value = 0;
    std::memcpy(&value, &m_state[static_cast<size_t>(offset)], sizeof value);
    return value;
}

// The port a program opens on a scripted device; it reads what the script set.
class CHeadlessPort : public CInputPort
{
  public:
    // Holds a reference, so the device must outlive the port.
    explicit CHeadlessPort(CHeadlessDevice& device) : m_device(device) {}

    std::string productName() const override { return m_device.productName(); }

    bool setForeground(bool foreground) override
    {
        m_device.m_foreground = foreground;
        return true;
    }

    InputResult acquire() override
    {
        // A failed acquire leaves the acquired flag as it was.
        if (m_device.failAcquire)
        {
            return InputResult::FAILED;
        }
        m_device.m_acquired = true;
        return InputResult::OK;
    }

    InputResult unacquire() override
    {
        m_device.m_acquired = false;
        return InputResult::OK;
    }

    bool listObjects(std::vector<InputObject>& objects) const override
    {
        if (m_device.failListObjects)
        {
            return false;
        }
        objects = m_device.objects();
        return true;
    }

    // Copies at most the smaller of the caller's buffer and the device's state; bytes past the
    // state are left unwritten.
    InputResult readState(uint8_t* state, size_t bytes) override
    {
        const InputResult result = check();
        if (result != InputResult::OK)
        {
            return result;
        }
        std::vector<uint8_t>& source = m_device.m_state;
        std::memcpy(state, source.data(), std::min(bytes, source.size()));
        if (m_device.kind() == InputDeviceKind::MOUSE)
        {
            // Mouse movement is relative, so it must be reported once only. The button bytes, from
            // MOUSE_BUTTON_OFFSET on, keep their values.
            std::fill(source.begin(), source.begin() + MOUSE_BUTTON_OFFSET, 0); // counts read
        }
        return InputResult::OK;
    }

    // Takes the oldest events first, up to maxEvents, and leaves the rest queued for the next
    // call. On failure the caller's list is empty and the queue is untouched.
    InputResult readEvents(std::vector<InputEvent>& events, size_t maxEvents) override
    {
        events.clear();
        const InputResult result = check();
        if (result != InputResult::OK)
        {
            return result;
        }
        std::deque<InputEvent>& queue = m_device.m_events;
        while (!queue.empty() && events.size() < maxEvents)
        {
            events.push_back(queue.front());
            queue.pop_front();
        }
        return InputResult::OK;
    }

    InputResult poll() override
    {
        if (m_device.failPoll)
        {
            return InputResult::FAILED;
        }
        // A device that is not acquired gives NOT_ACQUIRED here, while the reads give INPUT_LOST
        // through check.
        return m_device.m_acquired ? InputResult::OK : InputResult::NOT_ACQUIRED;
    }

    std::vector<std::string> effectNames() const override { return m_device.effects; }

    void applyEffect(const std::string& name, const InputEffect& effect) override
    {
        m_device.appliedEffects.emplace_back(name, effect);
    }

  private:
    // The scripted failure comes before the acquired flag, so failRead gives FAILED in either
    // case.
    InputResult check() const
    {
        if (m_device.failRead)
        {
            return InputResult::FAILED;
        }
        return m_device.m_acquired ? InputResult::OK : InputResult::INPUT_LOST;
    }

    CHeadlessDevice& m_device;
};

CHeadlessInput::CHeadlessInput()
    : m_keyboard(InputDeviceKind::KEYBOARD, "Keyboard"), m_mouse(InputDeviceKind::MOUSE, "Mouse")
{
    m_keyboard.objects() = keyboardObjects();
    m_mouse.objects() = mouseObjects();
}

// The index matters for joysticks only; the keyboard and the mouse ignore it. Null means a
// scripted failure or no joystick at that index.
std::unique_ptr<CInputPort> CHeadlessInput::createDevice(InputDeviceKind kind, int index)
{
    switch (kind)
    {
    case InputDeviceKind::KEYBOARD:
        return failKeyboard ? nullptr : std::make_unique<CHeadlessPort>(m_keyboard);
    case InputDeviceKind::MOUSE:
        return failMouse ? nullptr : std::make_unique<CHeadlessPort>(m_mouse);
    case InputDeviceKind::JOYSTICK:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) >= m_joysticks.size())
    {
        return nullptr;
    }
    return std::make_unique<CHeadlessPort>(m_joysticks[static_cast<size_t>(index)]);
}

bool CHeadlessInput::countJoysticks(int& count)
{
    count = failEnumeration ? 0 : static_cast<int>(m_joysticks.size());
    return !failEnumeration;
}

// An empty object list means the standard joystick of joystickObjects. The reference returned lets
// the caller drive the device.
CHeadlessDevice& CHeadlessInput::attachJoystick(const std::string& productName,
                                                std::vector<InputObject> objects)
{
    CHeadlessDevice& device = m_joysticks.emplace_back(InputDeviceKind::JOYSTICK, productName);
    device.objects() = objects.empty() ? joystickObjects() : std::move(objects);
    return device;
}

void CHeadlessInput::loadScript(const std::string& text)
{
    m_script.clear();
    m_scriptLine = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        m_script.push_back(line);
    }
}

// Returns false both at the end of the script and on a bad line; only the bad line writes to
// error, so the caller should pass it in empty to tell them apart.
bool CHeadlessInput::runScriptFrame(std::string& error)
{
    if (m_scriptLine >= m_script.size())
    {
        return false;
    }
    while (m_scriptLine < m_script.size())
    {
        const std::string& line = m_script[m_scriptLine++];
        // The mark must begin the line, and whatever follows the word is ignored.
        if (line.rfind("frame", 0) == 0)
        {
            return true;
        }
        if (!runScriptLine(line, error))
        {
            // The line index has already moved on, so it is the 1-based number of the bad line.
            // Moving it to the end afterwards makes later calls return false.
            error = "input script:" + std::to_string(m_scriptLine) + ": " + error;
            m_scriptLine = m_script.size();
            return false;
        }
    }
    // Lines after the last frame mark form a final frame of their own.
    return true;
}

// Each branch returns true once its line is applied; a wrong word, number or device falls through
// to the error at the bottom. Blank lines and those whose first word starts with # count as done.
bool CHeadlessInput::runScriptLine(const std::string& line, std::string& error)
{
    std::istringstream in(line);
    std::string command;
    if (!(in >> command) || command[0] == '#')
    {
        return true;
    }
    auto number = [&in](long& value)
    {
        std::string word;
        if (!(in >> word))
        {
            return false;
        }
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so 30, 0x1E and 036
        // are the same. Characters left over, as in 12x, make the word invalid.
        value = std::strtol(word.c_str(), &end, 0);
        return *end == '\0';
    };
    auto joystickAt = [this](long index) -> CHeadlessDevice* {
        return index >= 0 && index < long(m_joysticks.size()) ? &m_joysticks[size_t(index)]
                                                              : nullptr;
    };

    long a = 0;
    long b = 0;
    std::string word;
    if (command == "key" && number(a) && a >= 0 && a < 256 && (in >> word))
    {
        const auto code = static_cast<uint8_t>(a);
        if (word == "down" || word == "up" || word == "tap")
        {
            word == "down" ? m_keyboard.pressKey(code)
                           : (word == "up" ? m_keyboard.releaseKey(code) : m_keyboard.tapKey(code));
            return true;
        }
    }
    else if (command == "mouse" && number(a) && number(b))
    {
        long dz = 0;
        in >> std::ws;
        // The wheel count is optional: "mouse 3 -2" reaches the end of the line and moves by 3,
        // -2, 0, while a third word has to be a number.
        if (in.eof() || number(dz))
        {
            m_mouse.moveMouse(int32_t(a), int32_t(b), int32_t(dz));
            return true;
        }
    }
    else if (command == "button" && (in >> word) && number(b) && (in >> command))
    {
        CHeadlessDevice* device = nullptr;
        char* end = nullptr;
        const long index = std::strtol(word.c_str(), &end, 0);
        // The device is either the word mouse or a joystick index; a word that is not wholly a
        // number gives null and so the error.
        device = word == "mouse" ? &m_mouse : (*end == '\0' ? joystickAt(index) : nullptr);
        if (device != nullptr && (command == "down" || command == "up"))
        {
            device->setButton(int(b), command == "down");
            return true;
        }
    }
    else if (command == "axis" && number(a) && number(b) && joystickAt(a) != nullptr)
    {
        long position = 0;
        // The axis is checked here because setAxis ignores a bad one silently, and the script line
        // would seem to have worked.
        if (number(position) && b >= 0 && b < JOYSTICK_AXES)
        {
            joystickAt(a)->setAxis(int(b), int32_t(position));
            return true;
        }
    }
    else if (command == "hat" && number(a) && number(b) && joystickAt(a) != nullptr && b >= 0 &&
             b < JOYSTICK_HATS && (in >> word))
    {
        char* end = nullptr;
        const unsigned long angle = std::strtoul(word.c_str(), &end, 0);
        // The word centred is not a number, so it is tested by name, and the angle parsed from it
        // goes unused.
        if (word == "centred" || *end == '\0')
        {
            joystickAt(a)->setHat(int(b), word == "centred" ? HAT_CENTRED : uint32_t(angle));
            return true;
        }
    }
    error = "cannot read '" + line + "'";
    return false;
}
