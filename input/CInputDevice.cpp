/*
 * Sets up the keyboard, mouse and joystick, registers their objects as controls in the input
 * system, and refreshes the state buffers those controls are read from. Keyboard and mouse are
 * enumerated in background mode, then released and switched to foreground; the joystick is
 * enumerated first and then acquired. Each update() clears the buffer before it reads, so the keys
 * of the last frame do not linger when a read fails. The keyboard also merges buffered key events
 * and keeps a table that translates characters.
 */
#include "input/CInputDevice.h"

#include "core/CRecord.h"
#include "core/TextTable.h"
#include "input/CInputControl.h"
#include "input/CInputSystem.h"
#include "input/QuotedStrings.h"
#include "platform/CPlatform.h"

#include <cstring>
#include <vector>

namespace
{

const char* const FATAL_CAPTION = "Fatal DirectInput Error";

// Text-table lines of the hat directions (up, down, left, right), and the words used when the
// table lacks them.
constexpr int HAT_WORD_LINES[4] = {118, 119, 120, 121};
const char* const HAT_WORDS[4] = {"Up", "Down", "Left", "Right"};

// Despite its name this only shows a message box; set-up goes on with its next step.
void fatal(const char* text) { showMessageBox(text, FATAL_CAPTION); }

// Cut to the length a control keeps, so the listing shows the name the control really has.
std::string cutName(const std::string& name) { return name.substr(0, CONTROL_NAME_CHARS); }

// Lists each object the device reports and adds it as a control of the type its kind maps to
// (0: neither listed nor added). Hats become four controls, one per direction.
bool enumerateObjects(CInputSystem& system,
                      CInputDevice& device,
                      const CInputPort& port,
                      const int32_t (&types)[3])
{
    std::vector<InputObject> objects;
    if (!port.listObjects(objects))
    {
        return false;
    }
    for (const InputObject& object : objects)
    {
        // The array is indexed by the object kind's enum value, so reordering that enum would give
        // objects the wrong control types.
        const int32_t type = types[static_cast<int>(object.kind)];
        if (type == 0)
        {
            continue;
        }
        if (object.kind != InputObjectKind::HAT)
        {
            const std::string name = cutName(object.name);
            system.appendListing(name + "\n");
            system.addControl(name.c_str(), type, object.offset, &device);
            continue;
        }
        for (int direction = 0; direction < 4; ++direction)
        {
            const char* word = getSimText(HAT_WORD_LINES[direction]);
            const std::string name =
                cutName(object.name + " " + (word != nullptr ? word : HAT_WORDS[direction]));
            system.appendListing(name + "\n");
            // Relies on the four hat types being consecutive, in the order of the words: 6 + 2 = 8
            // is left. All four share the hat's offset and differ only in how they decode it.
            system.addControl(name.c_str(), CONTROL_HAT_UP + direction, object.offset, &device);
        }
    }
    return true;
}

bool isLost(InputResult result)
{
    return result == InputResult::INPUT_LOST || result == InputResult::NOT_ACQUIRED;
}

// Reads the state; a device found lost or not acquired is acquired and read once more.
InputResult readWithReacquire(CInputPort& port, uint8_t* state, size_t bytes)
{
    InputResult result = port.readState(state, bytes);
    if (isLost(result))
    {
        port.acquire();
        // The result of acquire() is not looked at; if it failed, this second read reports the
        // loss.
        result = port.readState(state, bytes);
    }
    return result;
}

} // namespace

int upperKeyCase(int character)
{
    // Codes 0xE0 to 0xFD move down by 0x20 as well, so 0xE9 becomes 0xC9.
    if ((character >= 'a' && character <= 'z') || (character >= 0xE0 && character <= 0xFD))
    {
        return character - 0x20;
    }
    return character;
}

int lowerKeyCase(int character)
{
    if ((character >= 'A' && character <= 'Z') || (character >= 0xC1 && character <= 0xDD))
    {
        return character + 0x20;
    }
    return character;
}

CInputDevice::CInputDevice(const std::string& name)
{
    setName(name);
}

// The base class has no table and answers 0 for any character; the keyboard has its own version.
int CInputDevice::translateKey(int character, bool shifted) const
{
    (void)character;
    (void)shifted;
    return 0;
}

// Keyboard and mouse start with an empty name and call this again once their port can give the
// product name.
void CInputDevice::setName(const std::string& name)
{
    std::memset(m_name, 0, sizeof m_name);
    std::strncpy(m_name, name.c_str(), DEVICE_NAME_CHARS);
}

// Without an input service (its failure is already reported) the device stays without a port.
CKeyboardDevice::CKeyboardDevice(CInputSystem& system, CInput* input) : CInputDevice("")
{
    m_device = input != nullptr ? input->createDevice(InputDeviceKind::KEYBOARD, 0) : nullptr;
    if (m_device == nullptr)
    {
        if (input != nullptr)
        {
            fatal("Unable to create keyboard device");
        }
        return;
    }
    // Enumerated in background mode, then switched to foreground for play.
    if (!m_device->setForeground(false))
    {
        fatal("Unable to set keyboard\ncooperative level");
    }
    setName(m_device->productName());
    if (m_device->acquire() != InputResult::OK)
    {
        fatal("Unable to acquire keyboard");
    }
    system.appendListing("\n\nControls for Keyboard\n\n");
    if (!enumerateObjects(system, *this, *m_device, {CONTROL_KEY, 0, 0}))
    {
        fatal("Keyboard Object Enumeration Failure");
    }
    // DirectInput refuses to change the cooperative level of an acquired device, so it is released
    // before the switch.
    if (m_device->unacquire() != InputResult::OK)
    {
        fatal("Unable to acquire keyboard");
    }
    // The keyboard is not acquired again here; the first read that finds it unacquired does that.
    if (!m_device->setForeground(true))
    {
        fatal("Unable to set keyboard/ncooperative level");
    }
    loadKeyTranslation("keytrans.def");
}

// "keytrans.def": quoted strings in pairs, a one-character key and its translation.
void CKeyboardDevice::loadKeyTranslation(const char* fileName)
{
    CRecord record(fileName);
    // Without the file the table stays empty, and translateKey() returns characters unchanged.
    if (!record)
    {
        return;
    }
    std::string text(reinterpret_cast<const char*>(record.data()), record.size());
    // The text is a copy, so the record can go before the parsing starts.
    record.release();
    readKeyTranslation(std::move(text));
}

void CKeyboardDevice::readKeyTranslation(std::string text)
{
    CQuotedStrings strings(std::move(text));
    // Strings beyond the table's size are ignored.
    for (size_t entry = 0; entry < KEY_TRANSLATION_ENTRIES; ++entry)
    {
        const char* string = strings.next();
        if (string == nullptr)
        {
            break;
        }
        m_keyTranslation[entry] = string;
    }
}

int CKeyboardDevice::translateKey(int character, bool shifted) const
{
    // Upper-cased before the search, so only upper-case key strings can match a letter: a typed
    // "a" finds the entry "A", but an entry "a" is never found.
    const int key = upperKeyCase(character & 0xFF);
    // Even entries are keys and odd ones their translations; the + 1 in the test keeps the second
    // of the pair inside the table.
    for (size_t entry = 0; entry + 1 < KEY_TRANSLATION_ENTRIES; entry += 2)
    {
        const std::string& keyString = m_keyTranslation[entry];
        const std::string& translation = m_keyTranslation[entry + 1];
        // A key string without its translation (the file's last, unpaired string) is no match.
        if (keyString.size() == 1 && static_cast<uint8_t>(keyString[0]) == key &&
            !translation.empty())
        {
            // Only the first character of the translation counts, and shift alone sets its case:
            // "q" gives Q with shift and q without.
            const int translated = static_cast<uint8_t>(translation[0]);
            return shifted ? upperKeyCase(translated) : lowerKeyCase(translated);
        }
    }
    // With no entry the character comes back as it was passed in, whatever the shift state.
    return character;
}

InputResult CKeyboardDevice::readState()
{
    return readWithReacquire(*m_device, m_state.data(), m_state.size());
}

void CKeyboardDevice::update()
{
    m_state.fill(0);
    if (m_device == nullptr)
    {
        return;
    }
    const InputResult result = readState();
    if (result != InputResult::OK)
    {
        // A foreground device is lost whenever its window loses the focus, so a loss that outlasts
        // the retry stays silent.
        if (!isLost(result))
        {
            showMessageBox("Unable to read keyboard", "CKeyboardDevice::update");
        }
        return;
    }
    // Must follow the read, which fills the whole buffer and would overwrite the merged keys.
    mergeEvents();
}

// A key that went down since the last frame reads as down even when it is up again now, so a tap
// between two frames is seen.
void CKeyboardDevice::mergeEvents()
{
    std::vector<InputEvent> events;
    if (m_device->readEvents(events, KEYBOARD_EVENTS) != InputResult::OK)
    {
        // One retry after acquiring: a device that acquires but never reads must not hang us.
        if (m_device->acquire() != InputResult::OK ||
            m_device->readEvents(events, KEYBOARD_EVENTS) != InputResult::OK)
        {
            return;
        }
    }
    for (const InputEvent& event : events)
    {
        // Releases are skipped, so the up event of a tap cannot clear the down event before it.
        // Offsets outside the buffer are dropped.
        if ((event.data & 0x80) != 0 && event.offset < m_state.size())
        {
            m_state[event.offset] = static_cast<uint8_t>(event.data);
        }
    }
}

CMouseDevice::CMouseDevice(CInputSystem& system, CInput* input) : CInputDevice("")
{
    m_device = input != nullptr ? input->createDevice(InputDeviceKind::MOUSE, 0) : nullptr;
    if (m_device == nullptr)
    {
        if (input != nullptr)
        {
            fatal("Unable to create mouse device");
        }
        return;
    }
    if (!m_device->setForeground(false))
    {
        fatal("Unable to set mouse/ncooperative level");
    }
    setName(m_device->productName());
    if (m_device->acquire() != InputResult::OK)
    {
        fatal("Unable to acquire mouse");
    }
    system.appendListing("\n\nControls for Mouse\n\n");
    if (!enumerateObjects(system, *this, *m_device, {CONTROL_MOUSE_BUTTON, CONTROL_MOUSE_AXIS, 0}))
    {
        fatal("Mouse Object Enumeration Failure");
    }
    if (m_device->unacquire() != InputResult::OK)
    {
        fatal("Unable to acquire mouse");
    }
    // As with the keyboard, the mouse is left unacquired until its first read.
    if (!m_device->setForeground(true))
    {
        fatal("Unable to set mouse/ncooperative level");
    }
}

void CMouseDevice::update()
{
    m_state.fill(0);
    if (m_device == nullptr)
    {
        return;
    }
    const InputResult result = readWithReacquire(*m_device, m_state.data(), m_state.size());
    if (result != InputResult::OK && !isLost(result))
    {
        showMessageBox("Unable to read mouse", "CMouseDevice::update");
    }
}

// The port must not be null. Its product name is read before the move, as the base class is
// constructed ahead of the members.
CJoystickDevice::CJoystickDevice(CInputSystem& system, std::unique_ptr<CInputPort> device)
    : CInputDevice(device->productName()), m_device(std::move(device))
{
    system.appendListing("\n\nControls for " + std::string(name()) + "\n\n");
    // The hat entry only has to differ from 0 to let hats through; their types are counted up from
    // CONTROL_HAT_UP.
    const int32_t types[3] = {CONTROL_JOYSTICK_BUTTON, CONTROL_JOYSTICK_AXIS, CONTROL_HAT_UP};
    if (!enumerateObjects(system, *this, *m_device, types))
    {
        fatal("Joystick Object Enumeration Failure");
    }
    if (m_device->acquire() != InputResult::OK)
    {
        fatal("Unable to acquire joystick");
    }
}

void CJoystickDevice::update()
{
    m_state.fill(0);
    // Some DirectInput joysticks refresh their state only when polled, so the poll comes before
    // the read.
    InputResult result = m_device->poll();
    if (isLost(result))
    {
        m_device->acquire();
        result = m_device->poll();
    }
    if (result != InputResult::OK)
    {
        if (!isLost(result))
        {
            showMessageBox("Joystick Polling Failure", "CJoystickDevice::update");
        }
        // After a failed poll nothing is read and the state stays zeroed.
        return;
    }
    if (m_device->readState(m_state.data(), m_state.size()) != InputResult::OK)
    {
        fatal("Unable to read joystick");
    }
}
