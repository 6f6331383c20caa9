/*
 * Drives the headless keyboard, mouse and joystick from a text script and reads them back through
 * input ports. Each runScriptFrame call applies the lines up to the next "frame" line, after which
 * the tests read raw state bytes at fixed offsets. A port has to be acquired before it gives any
 * state, and a script error comes back with its line number.
 */
#include "platform/headless/CHeadlessInput.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

int32_t readInt(const uint8_t* state, size_t offset)
{
    // The state is a plain byte buffer, so the value is copied out; reading it through a cast
    // pointer could break alignment and aliasing rules.
    int32_t value = 0;
    std::memcpy(&value, state + offset, sizeof value);
    return value;
}

} // namespace

TEST(CHeadlessInput, ScriptDrivesTheDevicesFrameByFrame)
{
    CHeadlessInput input;
    input.attachJoystick("Stick");
    auto keyboard = input.createDevice(InputDeviceKind::KEYBOARD, 0);
    auto mouse = input.createDevice(InputDeviceKind::MOUSE, 0);
    auto stick = input.createDevice(InputDeviceKind::JOYSTICK, 0);
    for (CInputPort* port : {keyboard.get(), mouse.get(), stick.get()})
    {
        ASSERT_EQ(port->acquire(), InputResult::OK);
    }
    input.loadScript("# first frame\nkey 0x1e down\nmouse 10 -4\nbutton mouse 1 down\n"
                     "axis 0 1 -500\nhat 0 0 9000\nframe\nkey 0x1e up\nmouse 1 1 3\n"
                     "button 0 2 down\nhat 0 0 centred\n");
    std::string error;

    ASSERT_TRUE(input.runScriptFrame(error));
    uint8_t keys[KEYBOARD_STATE_BYTES];
    uint8_t pointer[MOUSE_STATE_BYTES];
    uint8_t joy[JOYSTICK_STATE_BYTES];
    ASSERT_EQ(keyboard->readState(keys, sizeof keys), InputResult::OK);
    ASSERT_EQ(mouse->readState(pointer, sizeof pointer), InputResult::OK);
    ASSERT_EQ(stick->poll(), InputResult::OK);
    ASSERT_EQ(stick->readState(joy, sizeof joy), InputResult::OK);
    EXPECT_EQ(keys[0x1E], 0x80);
    EXPECT_EQ(readInt(pointer, 0), 10);
    EXPECT_EQ(readInt(pointer, 4), -4);
    EXPECT_EQ(pointer[MOUSE_BUTTON_OFFSET + 1], 0x80);
    EXPECT_EQ(readInt(joy, 4), -500);
    EXPECT_EQ(readInt(joy, JOYSTICK_HAT_OFFSET), 9000);

    ASSERT_TRUE(input.runScriptFrame(error));
    ASSERT_EQ(keyboard->readState(keys, sizeof keys), InputResult::OK);
    ASSERT_EQ(mouse->readState(pointer, sizeof pointer), InputResult::OK);
    ASSERT_EQ(stick->readState(joy, sizeof joy), InputResult::OK);
    EXPECT_EQ(keys[0x1E], 0);
    EXPECT_EQ(readInt(pointer, 0), 1); // counts since the last read
    EXPECT_EQ(readInt(pointer, 8), 3);
    EXPECT_EQ(joy[JOYSTICK_BUTTON_OFFSET + 2], 0x80);
    EXPECT_EQ(static_cast<uint32_t>(readInt(joy, JOYSTICK_HAT_OFFSET)), HAT_CENTRED);
    std::vector<InputEvent> events;
    // Reading the state has not used up the buffered events: the press from the first frame and
    // the release from the second are both queued.
    ASSERT_EQ(keyboard->readEvents(events, 32), InputResult::OK);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data, 0x80u);
    EXPECT_EQ(events[1].data, 0u);

    // False with an empty error marks the normal end of the script; an unreadable line also gives
    // false, but with a message.
    EXPECT_FALSE(input.runScriptFrame(error));
    EXPECT_EQ(error, "");
}

TEST(CHeadlessInput, ScriptReportsLinesItCannotRead)
{
    // Besides an unknown word, a line is refused for a key number out of range, a missing number
    // or a joystick that is not attached, such as 3 here.
    const struct
    {
        const char* script;
        const char* error;
    } cases[] = {
        {"key 300 down", "input script:1: cannot read 'key 300 down'"},
        {"frame\nmouse 1", "input script:2: cannot read 'mouse 1'"},
        {"axis 3 0 5", "input script:1: cannot read 'axis 3 0 5'"},
        {"hat 0 0 sideways", "input script:1: cannot read 'hat 0 0 sideways'"},
        {"jump", "input script:1: cannot read 'jump'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        CHeadlessInput input;
        input.attachJoystick("Stick");
        input.loadScript(c.script);
        std::string error;
        while (input.runScriptFrame(error))
        {
        }
        EXPECT_EQ(error, c.error);
    }
}

TEST(CHeadlessInput, LostDeviceReadsNothingUntilAcquired)
{
    CHeadlessInput input;
    auto keyboard = input.createDevice(InputDeviceKind::KEYBOARD, 0);
    uint8_t keys[KEYBOARD_STATE_BYTES];
    EXPECT_EQ(keyboard->readState(keys, sizeof keys), InputResult::INPUT_LOST);
    keyboard->acquire();
    EXPECT_EQ(keyboard->readState(keys, sizeof keys), InputResult::OK);
    // The loss is caused on the device side and reaches the port made earlier.
    input.keyboard().loseInput();
    EXPECT_EQ(keyboard->readState(keys, sizeof keys), InputResult::INPUT_LOST);
}
