/*
 * Feeds made-up SDL events into SDL's own queue and checks what the input devices turn them into:
 * DirectInput key codes, buffered key events and a mouse state block. No window is opened, so a
 * device has to be acquired as a background one before it delivers anything. The keyboard is read
 * as a list of events, the mouse as a snapshot whose wheel movement is used up by the read. Dear
 * ImGui's text input flag decides whether key events are passed on or dropped.
 */
#include "platform/sdl2/CSdlInput.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <imgui.h>
#include <set>

namespace
{

// Only the scancode is filled in and the key symbol stays 0, so the device has to work from the
// key's position, not its meaning.
void pushKey(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat;
    SDL_PushEvent(&event);
}

} // namespace

TEST(CSdlInput, EveryMappedKeyHasItsDirectInputName)
{
    std::set<uint8_t> codes;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
    {
        const uint8_t code = directInputKeyCode(scancode);
        // Code 0 stands for a key without a DirectInput counterpart; such keys are left out of the
        // count below.
        if (code == 0)
        {
            continue;
        }
        SCOPED_TRACE(scancode);
        EXPECT_NE(keyName(code), nullptr);
        EXPECT_TRUE(codes.insert(code).second) << "code used twice";
    }
    EXPECT_EQ(codes.size(), 101u);
    EXPECT_EQ(directInputKeyCode(SDL_SCANCODE_A), 0x1E);
    EXPECT_EQ(directInputKeyCode(SDL_SCANCODE_UP), 0xC8);
}

TEST(CSdlInput, KeyEventsAndWheelReachTheDevices)
{
    CSdlInput input;
    auto keyboard = input.createDevice(InputDeviceKind::KEYBOARD, 0);
    auto mouse = input.createDevice(InputDeviceKind::MOUSE, 0);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(mouse, nullptr);
    // Without a focused window a foreground device cannot be acquired.
    ASSERT_TRUE(keyboard->setForeground(true));
    EXPECT_EQ(keyboard->acquire(), InputResult::FAILED);
    ASSERT_TRUE(keyboard->setForeground(false));
    ASSERT_EQ(keyboard->acquire(), InputResult::OK);
    ASSERT_EQ(mouse->acquire(), InputResult::OK);

    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A, 1); // auto-repeat: no new event
    pushKey(SDL_KEYUP, SDL_SCANCODE_A);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_APPLICATION); // no DirectInput code
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    SDL_PushEvent(&wheel);

    std::vector<InputEvent> events;
    ASSERT_EQ(keyboard->readEvents(events, 32), InputResult::OK);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].offset, 0x1Eu);
    EXPECT_EQ(events[0].data, 0x80u);
    EXPECT_EQ(events[1].data, 0u);

    // The wheel's movement is the 32-bit value at byte 8, after x and y. A notch counts 120, so y
    // = 2 gives 240, and the second read gives 0 because the first one took it.
    uint8_t state[MOUSE_STATE_BYTES];
    ASSERT_EQ(mouse->readState(state, sizeof state), InputResult::OK);
    int32_t z = 0;
    std::memcpy(&z, state + 8, sizeof z);
    EXPECT_EQ(z, 240);
    ASSERT_EQ(mouse->readState(state, sizeof state), InputResult::OK);
    std::memcpy(&z, state + 8, sizeof z);
    EXPECT_EQ(z, 0);
}

// While the user types into a dialog's edit field the keys are the field's: the keyboard device
// passes none of them on (a typed R would turn the carried object, Delete would delete it).
TEST(CSdlInput, KeysTypedIntoADialogFieldStayThere)
{
    CSdlInput input;
    auto keyboard = input.createDevice(InputDeviceKind::KEYBOARD, 0);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(keyboard->acquire(), InputResult::OK);
    ImGui::CreateContext();
    ImGui::GetIO().WantTextInput = true;
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_R);
    pushKey(SDL_KEYUP, SDL_SCANCODE_R);
    std::vector<InputEvent> events;
    ASSERT_EQ(keyboard->readEvents(events, 32), InputResult::OK);
    EXPECT_TRUE(events.empty());
    ImGui::GetIO().WantTextInput = false;
    // The one event found afterwards is this press: the two typed before were dropped, not held
    // back.
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_R);
    ASSERT_EQ(keyboard->readEvents(events, 32), InputResult::OK);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].offset, 0x13u);
    ImGui::DestroyContext();
}
